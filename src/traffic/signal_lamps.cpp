/*
 * Reads one light controller each frame, reduces its state to a phase number and swaps the three
 * lamps' materials to match. The materials are touched only when that number changes.
 */
#include "traffic/signal_lamps.h"

#include "engine/core/reflect.h"
#include "engine/render/render.h"
#include "traffic/signals.h"

namespace farm::game {

void SignalLamps::update() {
  const SignalController& l = *light;
  // 3: the ending green's dark half of a blink.
  const int phase = l.isRedNow() ? 0 : l.isYellowNow() ? 1 : l.greenBlinkDark() ? 3 : 2;
  // shown_ starts at -1, which no phase equals, so the first update sets all three lamps. In phase
  // 3 none of the tests below matches, so the whole post goes dark until the lit half brings back
  // phase 2.
  if (phase == shown_) return;
  shown_ = phase;
  redLamp->setMaterial(phase == 0 ? redOn : redOff);
  yellowLamp->setMaterial(phase == 1 ? yellowOn : yellowOff);
  greenLamp->setMaterial(phase == 2 ? greenOn : greenOff);
}

void registerSignalLampTypes(Registry& r) {
  r.add<SignalLamps, Behaviour>("SignalLamps")
      .field("light", &SignalLamps::light)
      .required()
      .field("redLamp", &SignalLamps::redLamp)
      .field("yellowLamp", &SignalLamps::yellowLamp)
      .field("greenLamp", &SignalLamps::greenLamp)
      .field("redOn", &SignalLamps::redOn)
      .field("redOff", &SignalLamps::redOff)
      .field("yellowOn", &SignalLamps::yellowOn)
      .field("yellowOff", &SignalLamps::yellowOff)
      .field("greenOn", &SignalLamps::greenOn)
      .field("greenOff", &SignalLamps::greenOff);
}

}  // namespace farm::game
