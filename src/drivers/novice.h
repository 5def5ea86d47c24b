// The novice: a level's driver played as a new player on a phone would play it. Its hands
// are late and inexact (reflexes.h), it aims only at what the screen shows, and the run
// goes at the phone's 30 frames a second, so frame-counted gauges and turns take as long
// as they would there. `farm --autoplay --novice SEED`; the seed and the level pick the
// noise.
// Must not touch: the game's state.
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/level_driver.h"
#include "drivers/reflexes.h"

namespace farm::drivers {

class Novice final : public LevelDriver {
 public:
  static constexpr double kFrame = 1.0 / 30.0;

  Novice(std::unique_ptr<LevelDriver> driver, uint32_t seed) : reflexes_(seed), driver_(std::move(driver)) {
    driver_->playAsNovice(reflexes_);
  }
  void step(World& w) override {
    driver_->step(w);
    reflexes_.play(w);
  }
  std::string failure() const override { return driver_->failure(); }
  double frameSeconds() const override { return kFrame; }
  LevelDriver& driver() { return *driver_; }

 private:
  Reflexes reflexes_;
  std::unique_ptr<LevelDriver> driver_;
};

}  // namespace farm::drivers
