// The farm command's flags: one table (options.cpp) that parsing, --help and the tests use.
// Parsing never exits: it returns the options or a message, and the caller exits 2.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/adnet/adnet.h"

namespace farm::app {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  std::filesystem::path build = "assets/scenes/build.json";
  bool buildGiven = false;
  std::optional<std::string> scene;  // build index or scene name
  std::optional<int> level;          // level index: build index level + 3
  std::optional<long long> frames;
  int width = 1280, height = 720;
  bool sizeGiven = false;
  std::optional<std::filesystem::path> dataDir;
  std::string platform = "desktop";  // or "android"
  std::optional<adnet::Plan> ads;    // the simulated phone's networks (--platform android)
  std::optional<std::filesystem::path> input;
  bool logEvents = false;
  bool dumpPrefs = false;
  bool checkScenes = false;
  bool autoplay = false;
  std::optional<unsigned> novice;  // --autoplay as a new player, with this seed
  std::optional<std::filesystem::path> screenshot;
  bool provingGround = false;
  std::optional<std::string> bench;  // frame, physics, render
  bool fullscreen = false;
  bool fixedDt = false;
  std::optional<std::string> quality;  // low, default, high (else the settings file's)
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is fine
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string helpText();
std::string versionText();

// Flags that are in the table but whose feature this build does not have yet.
std::vector<std::string> unavailableFlagsUsed(const Options& o);

}  // namespace farm::app
