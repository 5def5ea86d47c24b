// The engine's log: diagnostics (info, warnings, errors) and the event stream.
//
// Diagnostics go to standard error prefixed with their level. Events are one line each,
// "<frame> <seconds> <kind> <details...>", printed to standard output only while event
// printing is on (farm --log-events); the frame and the scaled seconds since the scene
// loaded come from the clock the frame loop installs. Kinds used by the engine: scene,
// message, call, sound, fault; game code adds its own (result ...).
//
// Tests read both streams through Log::Capture. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace farm {

class Log {
 public:
  enum class Level { Info, Warning, Error };

  static void info(std::string_view msg) { write(Level::Info, msg); }
  static void warning(std::string_view msg) { write(Level::Warning, msg); }
  static void error(std::string_view msg) { write(Level::Error, msg); }
  static void write(Level level, std::string_view msg);

  // One event; details are already escaped (see escape()).
  static void event(std::string_view kind, std::string_view details);
  static void setPrintEvents(bool on);
  static bool printEvents();
  // Silence diagnostics on stderr (captures still see them).
  static void setQuiet(bool quiet);

  // Where events get their frame number and time stamp.
  struct Clock {
    std::function<long long()> frame;
    std::function<double()> seconds;
  };
  // The newest World's clock stamps events; `owner` clears only its own.
  static void setClock(Clock clock, const void* owner = nullptr);
  static void clearClock(const void* owner);

  // A name or path with each space escaped by a backslash, as event lines need.
  static std::string escape(std::string_view name);

  // Collects every diagnostic and event while alive (nested captures each see all).
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    // Event lines as printed ("12 0.200 call hideObjective").
    const std::vector<std::string>& events() const { return events_; }
    // Diagnostics as "warning: ...", "error: ...", "info: ...".
    const std::vector<std::string>& messages() const { return messages_; }
    // Events whose kind is `kind`, without frame and time ("call hideObjective").
    std::vector<std::string> eventsOf(std::string_view kind) const;
    bool hasMessage(std::string_view fragment) const;
    void clear();

   private:
    friend class Log;
    std::vector<std::string> events_;
    std::vector<std::string> messages_;
  };
};

}  // namespace farm
