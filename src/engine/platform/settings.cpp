/*
 * Reads and writes the player's settings as one flat JSON object. Loading starts from a default
 * Settings and overwrites a field only after its value passes a type and range check, so one bad
 * entry costs just that entry. Saving uses the same key names; a key renamed on one side alone
 * would quietly fall back to its default at the next load.
 */
#include "engine/platform/settings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace farm::desktop {

std::filesystem::path defaultSettingsFile() {
  // An empty variable counts as unset. With HOME missing too, the path becomes relative to the
  // working folder.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::filesystem::path(x) / "farm" / "settings.json";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".config" / "farm" / "settings.json";
}

Settings loadSettings(const std::filesystem::path& file) {
  Settings s;
  std::ifstream in(file);
  if (!in) return s;
  nlohmann::json j;
  // An empty file throws here as well and is treated as damaged.
  try {
    in >> j;
  } catch (const std::exception& e) {
    Log::warning("settings " + file.string() + " are damaged (" + e.what() + "); using the defaults");
    return s;
  }
  if (!j.is_object()) {
    Log::warning("settings " + file.string() + " hold no object; using the defaults");
    return s;
  }
  auto bad = [&](const char* field, const std::string& why) {
    Log::warning("settings " + file.string() + ": \"" + field + "\" " + why + "; keeping the default");
  };
  if (auto it = j.find("masterVolume"); it != j.end()) {
    // The type is tested first because get throws on a value that is not a number.
    if (it->is_number() && std::isfinite(it->get<double>()) && it->get<double>() >= 0 && it->get<double>() <= 1)
      s.masterVolume = it->get<float>();
    else
      bad("masterVolume", "must be a number from 0 to 1");
  }
  if (auto it = j.find("fullscreen"); it != j.end()) {
    if (it->is_boolean()) s.fullscreen = it->get<bool>();
    else bad("fullscreen", "must be true or false");
  }
  if (auto it = j.find("quality"); it != j.end()) {
    if (!it->is_string() || !qualityFromName(it->get<std::string>(), s.quality)) bad("quality", "must be \"low\", \"default\" or \"high\"");
  }
  for (auto [name, field] : {std::pair{"width", &s.width}, std::pair{"height", &s.height}}) {
    if (auto it = j.find(name); it != j.end()) {
      // Only JSON integers pass: 1280 is taken, while 1280.0 and "1280" are refused with a
      // warning.
      if (it->is_number_integer() && it->get<long long>() >= 16 && it->get<long long>() <= 16384)
        *field = it->get<int>();
      else
        bad(name, "must be a whole number of pixels from 16 to 16384");
    }
  }
  return s;
}

bool saveSettings(const std::filesystem::path& file, const Settings& s) {
  const nlohmann::json j = {{"masterVolume", s.masterVolume},
                            {"fullscreen", s.fullscreen},
                            {"quality", qualityName(s.quality)},
                            {"width", s.width},
                            {"height", s.height}};
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // The temporary file sits in the same folder, so the rename stays within one file system and
  // replaces the old file in a single step.
  const std::filesystem::path tmp = file.string() + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the rename.
    std::ofstream out(tmp, std::ios::trunc);
    out << j.dump(2) << "\n";
    if (!out.good()) {
      Log::warning("cannot write settings to " + tmp.string());
      return false;
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    Log::warning("cannot replace settings " + file.string() + ": " + ec.message());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace farm::desktop
