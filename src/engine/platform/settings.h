// The player's settings (master volume, fullscreen, quality, window size), kept in a file
// of their own in the XDG config folder, apart from the progress store, whose keys are fixed.
//
// The file is JSON. Loading never fails: a missing file gives the defaults; a damaged file
// or a bad value is a warning naming the file and the field, and that field keeps its
// default. Saving writes a temporary file and renames it over the old one.
#pragma once

#include <filesystem>
#include <string>

#include "engine/platform/desktop.h"

namespace farm::desktop {

struct Settings {
  float masterVolume = 1.0f;  // 0..1
  bool fullscreen = false;
  Quality quality = Quality::Default;
  int width = 1280, height = 720;  // the window's size when not fullscreen, 16..16384

  friend bool operator==(const Settings&, const Settings&) = default;
};

// $XDG_CONFIG_HOME/farm/settings.json, else ~/.config/farm/settings.json.
std::filesystem::path defaultSettingsFile();

Settings loadSettings(const std::filesystem::path& file);
// False (with a warning) when the file could not be written.
bool saveSettings(const std::filesystem::path& file, const Settings& settings);

}  // namespace farm::desktop
