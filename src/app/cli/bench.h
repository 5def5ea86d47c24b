// farm --bench frame, physics and levels: headless timings (levels adds render runs in
// child processes).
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
// farm --bench levels: every level with a scripted driver (or --level K) as one table row:
// headless frames to completion, the frame's cost and its ratio to the plain Bullet step,
// the engine's physics step against the plain one from the drive's end state side by side,
// then the render bench of the same drive in a child farm at default quality on all cores
// and at low quality with LP_NUM_THREADS=2, average and slowest second.
int benchLevels(const Options& o, std::ostream& out, std::ostream& err);

}  // namespace farm::app
