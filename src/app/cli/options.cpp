/*
 * Turns the command line into an Options value, or into one message saying why it cannot. A single
 * static table holds each flag's name, value placeholder, help text and a function that checks the
 * value and stores it. Parsing walks the arguments, looks each one up in that table and runs its
 * function, stopping at the first message. Rules that involve several flags are checked once at
 * the end, so the order of flags on the command line does not matter to them. The help text is
 * printed from the same table, so a new entry is parsed and documented together.
 */
#include "app/cli/options.h"

#include <charconv>
#include <functional>
#include <sstream>

namespace farm::app {
namespace {

// The arg text has two jobs: when set, it makes the parser demand a value, and it is the
// placeholder shown in the help and in the "needs a value" message.
struct Flag {
  const char* name;
  const char* arg;  // nullptr: takes no value
  const char* help;
  // Applies the flag; returns an error message or "".
  std::function<std::string(Options&, const std::string&)> apply;
};

// Accepts only a string that is a number from end to end: "12x" fails because parsing stops before
// the end, and " 12", "+12" and an empty string fail too, as does a value too large for long long.
// On failure out may be left unset, so callers must not read it.
bool parseInt(const std::string& s, long long& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && !s.empty();
}

std::string needsNumber(const char* flag, const std::string& v) {
  return std::string(flag) + " needs a whole number, not \"" + v + "\"";
}

// Built on the first call and unchanged afterwards, so pointers to its entries stay valid. The
// order here is the order of the help text.
const std::vector<Flag>& table() {
  static const std::vector<Flag> flags = {
      {"--help", nullptr, "show this help and exit",
       [](Options& o, const std::string&) {
         // Parsing goes on after this flag, so a bad flag later on the line still ends in an error
         // instead of the help.
         o.help = true;
         return std::string();
       }},
      {"--version", nullptr, "print the version and exit",
       [](Options& o, const std::string&) {
         o.version = true;
         return std::string();
       }},
      {"--headless", nullptr, "run with no window, GL or sound until the game quits, --frames or --autoplay ends it",
       [](Options& o, const std::string&) {
         o.headless = true;
         return std::string();
       }},
      {"--build", "FILE", "the build order to use (default assets/scenes/build.json)",
       [](Options& o, const std::string& v) {
         o.build = v;
         o.buildGiven = true;
         return std::string();
       }},
      {"--scene", "N|NAME", "start in the scene of build index N, or of that name",
       [](Options& o, const std::string& v) {
         // An empty value can arrive as "--scene=" or as an empty argument.
         if (v.empty()) return std::string("--scene needs a build index or a scene name");
         o.scene = v;
         return std::string();
       }},
      {"--level", "K", "start level K (build index K + 3)",
       [](Options& o, const std::string& v) {
         long long k;
         if (!parseInt(v, k)) return needsNumber("--level", v);
         // The range is checked before the narrowing to int. Level 9, the highest, is build index
         // 12.
         if (k < 0 || k > 9) return "--level takes 0 to 9, not " + v;
         o.level = static_cast<int>(k);
         return std::string();
       }},
      {"--frames", "N", "stop after N frames (0 runs none)",
       [](Options& o, const std::string& v) {
         long long n;
         if (!parseInt(v, n)) return needsNumber("--frames", v);
         // Zero passes here because a run without frames is allowed; the combination check refuses
         // it for --screenshot.
         if (n < 0) return "--frames takes 0 or more, not " + v;
         o.frames = n;
         return std::string();
       }},
      {"--size", "WxH", "the view size in pixels (default 1280x720; a played window: the size it was last left at)",
       [](Options& o, const std::string& v) {
         // Splits at the first x, so "1280x720x2" leaves "720x2" as the height, which parseInt
         // refuses. The missing x must be tested first, since the substrings depend on its
         // position.
         const size_t x = v.find('x');
         long long w, h;
         if (x == std::string::npos || !parseInt(v.substr(0, x), w) || !parseInt(v.substr(x + 1), h))
           return "--size needs WIDTHxHEIGHT, such as 1280x720, not \"" + v + "\"";
         if (w < 16 || h < 16 || w > 16384 || h > 16384) return "--size takes 16 to 16384 pixels a side, not " + v;
         o.width = static_cast<int>(w);
         o.height = static_cast<int>(h);
         // Tells an explicit 1280x720 from the same default: the runner opens a played window at
         // the remembered size only when this is false.
         o.sizeGiven = true;
         return std::string();
       }},
      {"--data-dir", "DIR", "keep every file of the game (progress, settings, logs) under DIR",
       [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("--data-dir needs a folder");
         o.dataDir = v;
         return std::string();
       }},
      {"--platform", "android|desktop", "take the phone's or the desktop's code paths",
       [](Options& o, const std::string& v) {
         if (v != "android" && v != "desktop") return "--platform takes android or desktop, not \"" + v + "\"";
         o.platform = v;
         return std::string();
       }},
      {"--ads", "PLAN",
       "what the phone's ad networks do: fill (default), none, or items such as "
       "admob=fail,audience=ok,video=none,chartboost=ok,startapp=decline,latency=60,autoclose=90",
       [](Options& o, const std::string& v) {
         // A plan that does not parse leaves o.ads empty, and the parser's own message is passed
         // on behind the flag's name.
         std::string error;
         o.ads = adnet::parsePlan(v, error);
         return o.ads ? std::string() : "--ads: " + error;
       }},
      {"--input", "FILE", "apply the scripted actions of FILE (JSON) at the frames they name",
       [](Options& o, const std::string& v) {
         o.input = v;
         return std::string();
       }},
      {"--log-events", nullptr, "print one line per engine event",
       [](Options& o, const std::string&) {
         o.logEvents = true;
         return std::string();
       }},
      {"--dump-prefs", nullptr, "print the progress store as JSON at exit",
       [](Options& o, const std::string&) {
         o.dumpPrefs = true;
         return std::string();
       }},
      {"--check-scenes", nullptr, "validate every scene of the build and exit",
       [](Options& o, const std::string&) {
         o.checkScenes = true;
         return std::string();
       }},
      {"--autoplay", nullptr,
       "let the built-in drivers play (the whole game from the main menu, or --level K; with --screenshot or --bench render, in "
       "the window)",
       [](Options& o, const std::string&) {
         o.autoplay = true;
         return std::string();
       }},
      {"--novice", "SEED",
       "with --autoplay: play as a new player would (late, inexact hands, 30 frames a second); SEED picks the noise",
       [](Options& o, const std::string& v) {
         long long n;
         if (!parseInt(v, n)) return needsNumber("--novice", v);
         // Reading into a long long first lets a negative seed or one above 32 bits be refused
         // instead of wrapping in the cast to unsigned.
         if (n < 0 || n > 0xffffffffLL) return "--novice takes a seed of 0 to 4294967295, not " + v;
         o.novice = static_cast<unsigned>(n);
         return std::string();
       }},
      {"--screenshot", "FILE", "render --frames N frames (default 1) and write the last as PNG",
       [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("--screenshot needs a file name");
         o.screenshot = v;
         return std::string();
       }},
      {"--proving-ground", nullptr, "drive the physics proving ground and print its metrics",
       [](Options& o, const std::string&) {
         o.provingGround = true;
         return std::string();
       }},
      {"--bench", "frame|physics|render|levels", "run a benchmark (levels: the table of every level)",
       [](Options& o, const std::string& v) {
         if (v != "frame" && v != "physics" && v != "render" && v != "levels")
           return "--bench takes frame, physics, render or levels, not \"" + v + "\"";
         o.bench = v;
         return std::string();
       }},
      {"--fullscreen", nullptr, "start in fullscreen (F11 toggles)",
       [](Options& o, const std::string&) {
         o.fullscreen = true;
         return std::string();
       }},
      {"--fixed-dt", nullptr, "run the window at the fixed 1/60 s frame of headless runs",
       [](Options& o, const std::string&) {
         o.fixedDt = true;
         return std::string();
       }},
      {"--quality", "low|default|high", "the 3D quality (default: the settings file's)",
       [](Options& o, const std::string& v) {
         if (v != "low" && v != "default" && v != "high") return "--quality takes low, default or high, not \"" + v + "\"";
         o.quality = v;
         return std::string();
       }},
  };
  return flags;
}

// Returns the message of the first rule broken, or an empty string. It needs the finished options:
// run any earlier, "--ads fill --platform android" would be refused because the platform is still
// the default desktop.
std::string checkCombinations(const Options& o) {
  if (o.level && o.scene) return "--level and --scene both choose the first scene: give one";
  if (o.ads && o.platform != "android") return "--ads plans the phone's ad networks: add --platform android";
  if (o.screenshot && o.headless) return "--screenshot renders, so it cannot go with --headless";
  // Only an explicit 0 is refused; without --frames a screenshot renders one frame.
  if (o.screenshot && o.frames && *o.frames < 1) return "--screenshot needs --frames 1 or more";
  // The render bench is the one bench that may be joined with --autoplay, so the rules below make
  // an exception for it.
  const bool renderBench = o.bench && *o.bench == "render";
  if (o.bench && (o.checkScenes || o.screenshot || (o.autoplay && !renderBench))) return "--bench runs alone";
  if (o.autoplay && !o.headless && !o.screenshot && !renderBench)
    return "--autoplay runs headless (or with --screenshot or --bench render): add --headless";
  // The runner reads o.level without a check when it picks the driver for these runs, so this rule
  // must hold before it gets there.
  if (o.autoplay && (o.screenshot || renderBench) && !o.level)
    return std::string(o.screenshot ? "--autoplay with --screenshot" : "--autoplay with --bench render") + " needs --level K";
  if (o.novice && !o.autoplay) return "--novice is a way to --autoplay: add --autoplay";
  if (o.checkScenes && (o.autoplay || o.screenshot || o.provingGround)) return "--check-scenes runs alone";
  return {};
}

}  // namespace

// Flags are applied from left to right, so a repeated flag that sets a value keeps the last one.
// After an error the options hold whatever was applied before it and should not be used.
ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string value;
    bool inlineValue = false;
    // Only the first equals sign splits, so "--ads=admob=fail" gives the flag "--ads" and the
    // value "admob=fail".
    if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inlineValue = true;
    }
    const Flag* flag = nullptr;
    for (const Flag& f : table())
      if (a == f.name) flag = &f;
    if (!flag) {
      r.error = "unknown flag \"" + args[i] + "\" (farm --help lists the flags)";
      return r;
    }
    if (flag->arg) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          r.error = std::string(flag->name) + " needs a value: " + flag->arg;
          return r;
        }
        // The next argument is taken as it stands, even with leading dashes, so "--frames -1"
        // reaches the flag's own range message. Advancing i keeps the value from being read as a
        // flag.
        value = args[++i];
      }
    } else if (inlineValue) {
      r.error = std::string(flag->name) + " takes no value";
      return r;
    }
    if (std::string e = flag->apply(r.options, value); !e.empty()) {
      r.error = e;
      return r;
    }
  }
  r.error = checkCombinations(r.options);
  return r;
}

std::string helpText() {
  std::ostringstream out;
  out << "farm: drive tractors, trucks, a forklift and an excavator through timed farm missions.\n\n"
      << "usage: farm [flags]\n\nflags:\n";
  for (const Flag& f : table()) {
    std::string left = std::string("  ") + f.name + (f.arg ? std::string(" ") + f.arg : "");
    // Pads short entries to a 30-character column. A longer one, such as that of --bench, is not
    // cut; its help text just starts further right.
    if (left.size() < 30) left.resize(30, ' ');
    out << left << " " << f.help << "\n";
  }
  out << "\nexit codes: 0 done, 1 the run failed, 2 bad flags\n";
  return out.str();
}

std::string versionText() { return "farm 0.1.0"; }

// The runner refuses to start, with exit code 2, when this list has an entry, and names the first
// one.
std::vector<std::string> unavailableFlagsUsed(const Options& o) {
  (void)o;
  return {};
}

}  // namespace farm::app
