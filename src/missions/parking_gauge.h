// The parking gauge both the trailer's bay and the transporter's slots fill: while the
// vehicle is inside it grows by a fixed step a frame (frame-counted, as the levels are
// tuned), outside it drops to empty. Must not touch: anything but the gauge's image.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/elements.h"

namespace farm::game {

// One frame of the gauge; true on the frame it is full (hidden then, for the caller to park).
inline bool fillParkingGauge(ui::Image& gauge, bool inside, float step) {
  if (!inside) {
    gauge.setFillAmount(0);
    return false;
  }
  gauge.setFillAmount(std::clamp(gauge.fillAmount(), 0.0f, 1.0f) + step);
  gauge.gameObject().setActive(true);
  if (std::abs(gauge.fillAmount() - 1.0f) > 1e-6f) return false;
  gauge.gameObject().setActive(false);
  return true;
}

}  // namespace farm::game
