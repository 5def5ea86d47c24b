// The farm command. Everything but argument collection lives in app/cli (tested there).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/options.h"
#include "app/cli/runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const farm::app::ParseResult parsed = farm::app::parseOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << "farm: " << parsed.error << "\n";
    return 2;
  }
#ifdef __EMSCRIPTEN__
  // In a page an escaped exception is only "Exception" on the console: say what it was.
  try {
    return farm::app::run(parsed.options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "error: farm: " << e.what() << "\n";
    return 1;
  }
#else
  return farm::app::run(parsed.options, std::cout, std::cerr);
#endif
}
