// farm --bench frame and --bench physics: headless timings printed one figure a line.
// (--bench render belongs to the desktop backend.)
#pragma once

#include <iosfwd>

#include "app/cli/options.h"

namespace farm::app {

// The mean cost of one physics step of the mission-sized bench scene (one vehicle with a
// trailer, 20 bodies, 6 kinematic cars, 400 triggers), run through the whole engine.
int benchPhysics(long long frames, std::ostream& out);
// The mean headless frame of the first scene (--level/--scene, else build index 0).
int benchFrame(const Options& o, std::ostream& out, std::ostream& err);

}  // namespace farm::app
