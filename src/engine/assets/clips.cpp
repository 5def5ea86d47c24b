#include <array>

#include "engine/anim/animation.h"
#include "engine/assets/assets.h"

namespace farm {
namespace {

using Property = AnimationCurve::Property;

AnimationCurve turn(std::string path, std::vector<AnimationKey> keys) {
  return AnimationCurve{std::move(path), Property::LocalEulerAngles, std::move(keys)};
}

// A leg swinging about its hip (x axis) by +-amp degrees over `len` seconds, starting at
// `phase` (0 or 0.5 of the cycle); first and last keys agree, so the loop has no seam.
AnimationCurve swing(std::string path, float len, float amp, bool half) {
  const float s = half ? -amp : amp;
  return turn(std::move(path),
              {{0, {0, 0, 0}}, {len * 0.25f, {s, 0, 0}}, {len * 0.5f, {0, 0, 0}}, {len * 0.75f, {-s, 0, 0}}, {len, {0, 0, 0}}});
}

std::shared_ptr<AnimationClip> walk() {
  auto c = std::make_shared<AnimationClip>();
  c->name = "walk";
  c->length = 0.8f;
  c->wrapMode = WrapMode::Loop;
  const float L = c->length;
  // Diagonal pairs move together, as a walking four-legged animal's do.
  c->curves.push_back(swing("Leg FL", L, 24, false));
  c->curves.push_back(swing("Leg BR", L, 24, false));
  c->curves.push_back(swing("Leg FR", L, 24, true));
  c->curves.push_back(swing("Leg BL", L, 24, true));
  c->curves.push_back(
      turn("Head", {{0, {0, 0, 0}}, {L * 0.25f, {6, 0, 0}}, {L * 0.5f, {0, 0, 0}}, {L * 0.75f, {6, 0, 0}}, {L, {0, 0, 0}}}));
  c->curves.push_back(turn("Tail", {{0, {10, 0, 0}}, {L * 0.5f, {16, 0, 0}}, {L, {10, 0, 0}}}));
  return c;
}

std::shared_ptr<AnimationClip> idle() {
  auto c = std::make_shared<AnimationClip>();
  c->name = "idle";
  c->length = 4.0f;
  c->wrapMode = WrapMode::Loop;
  // Legs at rest (a walk stopped mid-stride straightens them), the head down to graze and
  // up again, the tail swishing.
  for (const char* leg : {"Leg FL", "Leg FR", "Leg BL", "Leg BR"}) c->curves.push_back(turn(leg, {{0, {0, 0, 0}}}));
  c->curves.push_back(
      turn("Head", {{0, {0, 0, 0}}, {1.2f, {28, 0, 0}}, {2.6f, {28, 0, 0}}, {3.6f, {0, 0, 0}}, {4.0f, {0, 0, 0}}}));
  c->curves.push_back(
      turn("Tail", {{0, {10, 0, 0}}, {0.5f, {10, 18, 0}}, {1.0f, {10, -18, 0}}, {1.5f, {10, 0, 0}}, {4.0f, {10, 0, 0}}}));
  return c;
}

}  // namespace

const std::vector<ClipInfo>& madeClips() {
  static const std::vector<ClipInfo> table = {{"Animals/walk", "walk"}, {"Animals/idle", "idle"}};
  return table;
}

std::shared_ptr<AnimationClip> makeClip(std::string_view path) {
  if (path == "Animals/walk") return walk();
  if (path == "Animals/idle") return idle();
  return nullptr;
}

}  // namespace farm
