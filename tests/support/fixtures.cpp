#include "support/fixtures.h"

#include "app/cli/setup.h"

namespace farm::test {

// One list of classes for the game and its tests: app/cli/setup.cpp.
void registerAllTypes() { app::registerAllTypes(); }

}  // namespace farm::test
