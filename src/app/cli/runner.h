// Runs the game for the farm command: builds the World with its services, loads the first
// scene and drives frames headless or in a window. Returns the process exit code.
#pragma once

#include <iosfwd>

#include "app/cli/options.h"

namespace farm::app {

int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace farm::app
