// The crop missions. `Crop` stretches its object upward from 0.2 to 1 times its height,
// 0.0015 a frame, and reports the completion 9 s after it is fully grown.
// Must not touch: the level flags (it only reads them before reporting).
#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
}

namespace farm::game {

class Crop final : public Behaviour {
 public:
  static constexpr float kStartSize = 0.2f;
  static constexpr float kGrowth = 0.0015f;    // a frame
  static constexpr float kReportDelay = 9;     // scaled seconds
  static constexpr float kPausedRetry = 0.1f;  // scaled seconds after the pause ends

  Ref<GameObject> crops;  // held for the scene

  void update() override;
  void missionCompleted();

  bool grown() const { return grown_; }
  float size() const { return size_; }
  bool reported() const { return missionComplete; }

 private:
  bool grown_ = false;
  bool missionComplete = false;
  float size_ = kStartSize;
};

void registerHarvestTypes(Registry& r);

}  // namespace farm::game
