// Test entry: registers every component class once, then runs GoogleTest.
#include <gtest/gtest.h>

#include "support/fixtures.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  farm::test::registerAllTypes();
  return RUN_ALL_TESTS();
}
