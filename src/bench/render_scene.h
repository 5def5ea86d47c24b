// The render benchmark (`farm --bench render`): its scene, and the run that renders it or a
// loaded level through the desktop loop and reports the frame rate and the slowest second.
#pragma once

#include <iosfwd>

#include "engine/core/world.h"
#include "engine/platform/desktop.h"

namespace farm::desktop {

// Fills `world` with the render benchmark's scene: 300 meshes on a ground, a shadowed sun,
// fog, a tractor driving down the rows with the camera following it, and a canvas of 40
// images.
void buildRenderBenchScene(World& world);
// `farm --bench render`: renders the bench scene for `frames` frames at `options`' size
// and quality as fast as it can (in a window under a display, else offscreen) and prints
// frames per second and milliseconds per frame. Returns the exit code.
int runRenderBench(const Options& options, long long frames, std::ostream& out);
// The same on a scene the caller loaded into `world` (`farm --bench render --scene N`).
int runRenderBench(World& world, const Options& options, long long frames, std::ostream& out);

}  // namespace farm::desktop
