/*
 * Plays keyframed clips on a transform hierarchy, one clip at a time per component. Starting a
 * clip resolves its curves to transforms once, and each frame then moves the clock, wraps it into
 * the clip's length and writes the sampled values to those transforms. Components enter and leave
 * a per-world service as they go live or not, and that service drives their frames.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace farm {

Vec3 AnimationCurve::evaluate(float t) const {
  if (keys.empty()) return Vec3(0.0f);
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key strictly later than t. The two early returns leave t inside the keyed
  // range, so with keys in rising order both `next` and the key before it exist. With keys 0 at 0
  // s and 24 at 0.2 s, t = 0.1 gives f = 0.5 and the value 12.
  const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimationKey& k) { return v < k.time; });
  const AnimationKey& b = *next;
  const AnimationKey& a = *(next - 1);
  const float span = b.time - a.time;
  const float f = span > 0 ? (t - a.time) / span : 1.0f;
  return a.value + (b.value - a.value) * f;
}

Animation::~Animation() = default;

const AnimationClip* Animation::find(std::string_view name) const {
  // The list is searched before the default clip, the same precedence play() uses, so both pick
  // the same clip when names repeat.
  for (const auto& c : clips)
    if (c && c->name == name) return c.get();
  if (clip && clip->name == name) return clip.get();
  return nullptr;
}

bool Animation::play(std::string_view name) {
  if (playing_ && playing_->name == name) return true;
  std::shared_ptr<AnimationClip> found;
  for (const auto& c : clips)
    if (c && c->name == name) {
      found = c;
      break;
    }
  if (!found && clip && clip->name == name) found = clip;
  if (!found) {
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
      warned_.emplace_back(name);
      Log::warning(gameObject().path() + "/Animation: no clip named \"" + std::string(name) + "\"");
    }
    return false;
  }
  // Shared ownership keeps the clip alive while it plays, even if `clips` or `clip` is changed
  // meanwhile.
  playing_ = std::move(found);
  time_ = 0;
  fresh_ = true;
  targets_.clear();
  for (const AnimationCurve& curve : playing_->curves) {
    Transform* t = curve.path.empty() ? &transform() : transform().find(curve.path);
    if (!t && std::find(warned_.begin(), warned_.end(), curve.path) == warned_.end()) {
      // A rig without that part still plays the rest of the clip.
      warned_.push_back(curve.path);
      Log::warning(gameObject().path() + "/Animation: clip \"" + playing_->name + "\" moves \"" + curve.path +
                   "\", which is not below this object");
    }
    // Pushed even when null: pose() pairs targets_[i] with curves[i], so skipping a missing part
    // would shift every later curve onto the wrong transform.
    targets_.emplace_back(t);
  }
  return true;
}

bool Animation::play() {
  if (!clip) return false;
  return play(clip->name);
}

// Writes no transform, so the rig stays in the last pose it was given.
void Animation::stop() {
  playing_.reset();
  targets_.clear();
  time_ = 0;
}

void Animation::advance(float dt) {
  if (!playing_) return;
  if (fresh_) fresh_ = false;
  else time_ += std::max(0.0f, dt);
  const float len = playing_->length;
  WrapMode mode = wrapMode == WrapMode::Default ? playing_->wrapMode : wrapMode;
  if (mode == WrapMode::Default) mode = WrapMode::Once;
  // Handled apart because fmod by a zero length gives NaN.
  if (len <= 0) {
    pose(0);
    if (mode == WrapMode::Once) stop();
    return;
  }
  switch (mode) {
    case WrapMode::Loop: pose(std::fmod(time_, len)); break;
    case WrapMode::PingPong: {
      // One cycle is there and back: with len 4, time 5 gives f = 5 and poses at 8 - 5 = 3.
      const float f = std::fmod(time_, 2 * len);
      pose(f <= len ? f : 2 * len - f);
      break;
    }
    case WrapMode::ClampForever: pose(std::min(time_, len)); break;
    default:
      pose(std::min(time_, len));
      // Stops only after posing, since stop() clears the clip and targets pose() reads; the final
      // pose is thus shown.
      if (time_ >= len) stop();
      break;
  }
}

void Animation::pose(float t) {
  for (size_t i = 0; i < playing_->curves.size() && i < targets_.size(); ++i) {
    Transform* target = targets_[i].get();
    if (!target) continue;
    const AnimationCurve& c = playing_->curves[i];
    const Vec3 v = c.evaluate(t);
    switch (c.property) {
      case AnimationCurve::Property::LocalEulerAngles: target->setLocalEulerAngles(v); break;
      case AnimationCurve::Property::LocalPosition: target->setLocalPosition(v); break;
      case AnimationCurve::Property::LocalScale: target->setLocalScale(v); break;
    }
  }
}

void Animation::onLiveChanged(bool live) {
  // Going: only a service that exists can hold it (none is made while a world tears down).
  Animations* service = live ? &Animations::of(world()) : world().get<Animations>();
  if (!service) return;
  auto& list = service->live_;
  const auto at = std::find(list.begin(), list.end(), this);
  if (live && at == list.end()) {
    list.push_back(this);
    if (playAutomatically && !autoDone_ && clip) play();
    // Set even if nothing was started, so going live again never restarts the clip.
    autoDone_ = true;
  } else if (!live && at != list.end()) {
    list.erase(at);
  }
}

Animations& Animations::of(World& w) {
  if (Animations* a = w.get<Animations>()) return *a;
  return w.add(std::make_unique<Animations>());
}

void Animations::lateUpdate(World& w) {
  const float dt = w.time().deltaTime();
  // By index: a pose may not add or remove animations, but stay safe if it does.
  for (size_t i = 0; i < live_.size(); ++i) live_[i]->advance(dt);
}

void registerAnimationTypes(Registry& r) {
  // The numbers below must match WrapMode's values, which skip 3.
  r.add<Animation>("Animation")
      .field("clip", &Animation::clip)
      .field("clips", &Animation::clips)
      .field("playAutomatically", &Animation::playAutomatically)
      .enumField("wrapMode", &Animation::wrapMode,
                 {{"Default", 0}, {"Once", 1}, {"Loop", 2}, {"PingPong", 4}, {"ClampForever", 8}});
}

}  // namespace farm
