// Animation clips and the component that plays them by name.
//
// An AnimationClip (resource kind "animation") is a set of curves, each moving one property
// (local Euler angles, position or scale) of a transform named by its path below the
// animated object ("Leg FL", "Body/Head"), by keyframes interpolated linearly. Clips are
// shared assets: nothing in them is per object.
//
// `Animation` holds named clips and plays one at a time. play(name) starts a clip from its
// beginning, or leaves it running when it is already the one playing, so calling it every
// frame lets the clip go on. The clip's time advances in scaled seconds once a frame, after
// late update (the Animations service), so headless runs and the window pose alike, and a
// paused world (time scale 0) holds the pose. The frame in which a clip starts shows its
// pose at time 0.
//
// Owns: the local poses its curves name while a clip plays. Must not touch: anything else.
// Units: seconds, degrees, metres.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"

namespace farm {

class Registry;

// What happens past the clip's end. Default on the component defers to the clip's own mode.
enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct AnimationKey {
  float time = 0;
  Vec3 value{0.0f};
};

struct AnimationCurve {
  enum class Property : int { LocalEulerAngles, LocalPosition, LocalScale };
  std::string path;  // below the animated object; empty: the object itself
  Property property = Property::LocalEulerAngles;
  std::vector<AnimationKey> keys;  // by rising time, at least one

  // Linear between the keys, held before the first and after the last.
  Vec3 evaluate(float t) const;
};

class AnimationClip final : public Asset {
 public:
  static constexpr const char* kAssetKind = "animation";

  std::string name;  // what play() asks for
  float length = 0;  // seconds
  WrapMode wrapMode = WrapMode::Once;
  std::vector<AnimationCurve> curves;
};

class Animation final : public Component {
 public:
  ~Animation() override;

  std::shared_ptr<AnimationClip> clip;                // the default clip
  std::vector<std::shared_ptr<AnimationClip>> clips;  // the named clips (the default one may be among them)
  bool playAutomatically = true;                      // plays `clip` when it first goes live
  WrapMode wrapMode = WrapMode::Default;              // applies to the playing clip too

  // Starts the clip named `name`, or lets it run on when it is the one playing. False, with
  // a warning once per name, when the component has no clip of that name.
  bool play(std::string_view name);
  // Plays the default clip.
  bool play();
  void stop();

  bool isPlaying() const { return playing_ != nullptr; }
  bool isPlaying(std::string_view name) const { return playing_ && playing_->name == name; }
  // The clip playing now, or null.
  const AnimationClip* playingClip() const { return playing_.get(); }
  // Seconds into the playing clip (before wrapping).
  float time() const { return time_; }
  const AnimationClip* find(std::string_view name) const;

  // One frame: advances the playing clip by `dt` scaled seconds and poses the rig. The
  // Animations service calls it; tests may too.
  void advance(float dt);

 protected:
  void onLiveChanged(bool live) override;

 private:
  void pose(float t);
  std::shared_ptr<AnimationClip> playing_;
  std::vector<Ref<Transform>> targets_;  // per curve of the playing clip; empty where missing
  float time_ = 0;
  bool fresh_ = false;     // started this frame: show time 0
  bool autoDone_ = false;  // playAutomatically has had its turn
  std::vector<std::string> warned_;
};

// Advances every live Animation once a frame, after late update, in the order they went live.
class Animations final : public Subsystem {
 public:
  static Animations& of(World& w);
  void lateUpdate(World& w) override;
  size_t liveCount() const { return live_.size(); }

 private:
  friend class Animation;
  std::vector<Animation*> live_;
};

void registerAnimationTypes(Registry& r);

}  // namespace farm
