/*
 * Reads the settings JSON over a default-constructed Settings, so whatever is absent or rejected
 * keeps its default, and writes the whole object back on each save. Loading is strict and changing
 * is lenient: a bad value in the file is refused with a warning, while SettingsService::set pulls
 * it into range. The service holds one copy and one path, so open() has to come before set() for
 * changes to reach a disk. Its revision moves only when the held values really differ.
 */
#include "engine/prefs/settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace farm {

bool qualityFromName(const std::string& name, Quality& out) {
  if (name == "low") out = Quality::Low;
  else if (name == "default") out = Quality::Default;
  else if (name == "high") out = Quality::High;
  else return false;
  return true;
}

const char* qualityName(Quality q) {
  switch (q) {
    case Quality::Low: return "low";
    case Quality::Default: return "default";
    case Quality::High: return "high";
  }
  // Reached only by a Quality cast from a number outside the three cases.
  return "default";
}

std::filesystem::path defaultSettingsFile() {
  // An empty variable counts as unset. Without HOME either, the path is relative to the working
  // directory: ./.config/farm/settings.json.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::filesystem::path(x) / "farm" / "settings.json";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".config" / "farm" / "settings.json";
}

namespace {

// Keeps a file we could not read, so a hand edit gone wrong is not lost on the next save.
void setAsideDamaged(const std::filesystem::path& file, const std::string& what) {
  std::string why;
  const auto aside = setAside(file, why);
  if (aside.empty())
    Log::warning("settings " + file.string() + " are damaged (" + what + ") and cannot be set aside (" + why +
                 "); using the defaults");
  else
    Log::warning("settings " + file.string() + " are damaged (" + what + "); set aside as " + aside.string() +
                 ", using the defaults");
}

}  // namespace

Settings loadSettings(const std::filesystem::path& file) {
  Settings s;
  std::string why;
  const std::optional<std::string> text = readInputFile(file, why);
  if (!text) {
    // Not a file we wrote (a device, a folder, something huge): left where it is, unread.
    if (why != "does not exist") Log::warning("settings " + file.string() + " " + why + "; using the defaults");
    return s;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(*text);
  } catch (const std::exception& e) {
    setAsideDamaged(file, e.what());
    return s;
  }
  // Text such as 42 or [] parses without an exception, so the shape needs its own check.
  if (!j.is_object()) {
    setAsideDamaged(file, "no object");
    return s;
  }
  auto bad = [&](const char* field, const std::string& problem) {
    Log::warning("settings " + file.string() + ": \"" + field + "\" " + problem + "; keeping the default");
  };
  if (auto it = j.find("masterVolume"); it != j.end()) {
    // Integers pass too, so 1 is fine. 1.5 is refused rather than clamped, leaving 1.0.
    if (it->is_number() && std::isfinite(it->get<double>()) && it->get<double>() >= 0 && it->get<double>() <= 1)
      s.masterVolume = it->get<float>();
    else bad("masterVolume", "must be a number from 0 to 1");
  }
  for (auto [name, field] : {std::pair{"fullscreen", &s.fullscreen}, std::pair{"keyHints", &s.keyHints}}) {
    if (auto it = j.find(name); it != j.end()) {
      if (it->is_boolean()) *field = it->get<bool>();
      else bad(name, "must be true or false");
    }
  }
  if (auto it = j.find("quality"); it != j.end()) {
    // qualityFromName leaves its output alone on an unknown name, so s.quality is still the
    // default after a failure.
    if (!it->is_string() || !qualityFromName(it->get<std::string>(), s.quality))
      bad("quality", "must be \"low\", \"default\" or \"high\"");
  }
  for (auto [name, field] : {std::pair{"width", &s.width}, std::pair{"height", &s.height}}) {
    if (auto it = j.find(name); it != j.end()) {
      // The range is tested as long long before narrowing to int, so 5000000000 is refused rather
      // than cut down. 1280.0 is refused as well, being a float in JSON.
      if (it->is_number_integer() && it->get<long long>() >= 16 && it->get<long long>() <= 16384) *field = it->get<int>();
      else bad(name, "must be a whole number of pixels from 16 to 16384");
    }
  }
  return s;
}

bool saveSettings(const std::filesystem::path& file, const Settings& s) {
  // Whole thousandths, so a file shows 0.9 rather than the float's 0.8999999761581421.
  const nlohmann::json j = {{"masterVolume", std::round(static_cast<double>(s.masterVolume) * 1000) / 1000},
                            {"fullscreen", s.fullscreen},
                            {"quality", qualityName(s.quality)},
                            {"keyHints", s.keyHints},
                            {"width", s.width},
                            {"height", s.height}};
  // The error code keeps create_directories from throwing; the result of the save rests on the
  // replace below.
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  if (!replaceFileDurably(file, j.dump(2) + "\n", why)) {
    Log::warning("cannot save settings " + file.string() + ": " + why);
    return false;
  }
  return true;
}

SettingsService& SettingsService::of(World& world) {
  if (auto* s = world.get<SettingsService>()) return *s;
  return world.add(std::make_unique<SettingsService>());
}

void SettingsService::open(const std::filesystem::path& file) {
  file_ = file;
  const Settings loaded = file.empty() ? Settings{} : loadSettings(file);
  // Compared before the assignment, so opening a file that holds the current values does not make
  // appliers run again.
  if (loaded != settings_) ++revision_;
  settings_ = loaded;
}

void SettingsService::set(Settings s) {
  // Runs before the comparison: NaN never equals itself and would count as a change on every call.
  // With the volume at 1.0, asking for 1.7 clamps to 1.0 and neither saves nor bumps.
  s.masterVolume = std::isfinite(s.masterVolume) ? std::clamp(s.masterVolume, 0.0f, 1.0f) : 1.0f;
  s.width = std::clamp(s.width, 16, 16384);
  s.height = std::clamp(s.height, 16, 16384);
  if (s == settings_) return;
  settings_ = s;
  ++revision_;
  // The result is dropped: after a failed write the new settings still apply in memory.
  if (!file_.empty()) saveSettings(file_, settings_);
}

}  // namespace farm
