// The player's settings (sound volume, 3D quality, fullscreen, key hints on the buttons, the
// window's size), kept in a JSON file of their own in the XDG config folder, apart from the
// progress store, whose keys are fixed.
//
// Loading never fails: a missing file gives the defaults; a file that is not a settings
// object is set aside as <file>.damaged-<stamp> with a warning (as the store is) and the
// defaults apply; a bad value is a warning naming the file and the field, and that field
// keeps its default. Saving writes a temporary file and renames it over the old one.
//
// SettingsService is the World's copy: game code changes a setting through it, it saves at
// once and bumps its revision, and whoever applies a setting (the mixer's volume, the window,
// the renderer) compares revisions each frame. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/world.h"

namespace farm {

enum class Quality : int { Low = 0, Default = 1, High = 2 };

// "low", "default", "high"; false for any other name.
bool qualityFromName(const std::string& name, Quality& out);
const char* qualityName(Quality q);

struct Settings {
  float masterVolume = 1.0f;  // 0..1
  bool fullscreen = false;
  Quality quality = Quality::Default;
  bool keyHints = true;            // the keyboard and gamepad hints drawn on the buttons
  int width = 1280, height = 720;  // the window's size when not fullscreen, 16..16384

  friend bool operator==(const Settings&, const Settings&) = default;
};

// $XDG_CONFIG_HOME/farm/settings.json, else ~/.config/farm/settings.json.
std::filesystem::path defaultSettingsFile();

Settings loadSettings(const std::filesystem::path& file);
// False (with a warning) when the file could not be written.
bool saveSettings(const std::filesystem::path& file, const Settings& settings);

class SettingsService final : public Subsystem {
 public:
  // The world's settings; added on first use with the defaults and no file (kept in memory).
  static SettingsService& of(World& world);

  // Loads `file` (see loadSettings) and keeps it as the place to save to; empty: memory only.
  void open(const std::filesystem::path& file);
  const std::filesystem::path& file() const { return file_; }

  const Settings& settings() const { return settings_; }
  // Replaces the settings, saves them (when there is a file) and bumps the revision if
  // anything changed. Out-of-range values are clamped first.
  void set(Settings settings);
  // Counts the changes since the service was made; appliers keep the last one they saw.
  std::uint64_t revision() const { return revision_; }

 private:
  std::filesystem::path file_;
  Settings settings_;
  std::uint64_t revision_ = 0;
};

}  // namespace farm
