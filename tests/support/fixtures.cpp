/*
 * Gives tests the game's own class registration and a table check that reports each missing class,
 * field or method separately.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include "app/cli/setup.h"
#include "engine/core/reflect.h"

namespace farm::test {

// One list of classes for the game and its tests: app/cli/setup.cpp.
void registerAllTypes() { app::registerAllTypes(); }

void expectRegistered(const std::vector<RegisteredClass>& table) {
  registerAllTypes();
  for (const RegisteredClass& e : table) {
    const ClassInfo* info = Registry::instance().find(std::string_view(e.cls));
    // Nothing below can run without the class info, so the failure is recorded and the loop goes
    // on to the next entry.
    if (!info) {
      ADD_FAILURE() << e.cls << " is not registered";
      continue;
    }
    EXPECT_TRUE(info->create) << e.cls << " cannot be placed by scenes";
    for (const char* f : e.fields) EXPECT_NE(info->field(f), nullptr) << e.cls << "." << f;
    for (const char* m : e.methods) EXPECT_NE(info->method(m), nullptr) << e.cls << "." << m;
  }
}

}  // namespace farm::test
