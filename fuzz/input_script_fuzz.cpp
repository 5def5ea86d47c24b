// --input scripts: parsed or rejected with the action's index; never a crash.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto script = farm::parseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!script && error.empty()) __builtin_trap();  // a rejection must say why
  return 0;
}
