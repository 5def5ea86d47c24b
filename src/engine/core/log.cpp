/*
 * Formats diagnostics and events into single lines and hands each to the live captures as well as
 * to stderr or stdout. All of it works on one process-wide State, holding the output switches, the
 * clock that stamps events and the list of captures. A capture adds itself to that list when
 * constructed and leaves it when destroyed.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace farm {
namespace {

struct State {
  bool printEvents = false;
  bool quiet = false;
  Log::Clock clock;
  const void* clockOwner = nullptr;
  std::vector<Log::Capture*> captures;
};

State& state() {
  static State s;
  return s;
}

const char* levelName(Log::Level l) {
  switch (l) {
    case Log::Level::Info: return "info";
    case Log::Level::Warning: return "warning";
    case Log::Level::Error: return "error";
  }
  return "?";
}

}  // namespace

void Log::write(Level level, std::string_view msg) {
  State& s = state();
  std::string line = std::string(levelName(level)) + ": " + std::string(msg);
  // Captures are fed before the quiet check, so quiet silences stderr alone.
  for (Capture* c : s.captures) c->messages_.push_back(line);
  if (!s.quiet) std::fprintf(stderr, "%s\n", line.c_str());
}

void Log::event(std::string_view kind, std::string_view details) {
  State& s = state();
  // With nobody to receive the line, neither the clock nor the formatting is run.
  if (!s.printEvents && s.captures.empty()) return;
  // Without a clock, events are stamped "0 0.000".
  const long long frame = s.clock.frame ? s.clock.frame() : 0;
  const double seconds = s.clock.seconds ? s.clock.seconds() : 0.0;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%lld %.3f ", frame, seconds);
  std::string line = stamp;
  line += kind;
  if (!details.empty()) {
    line += ' ';
    line += details;
  }
  for (Capture* c : s.captures) c->events_.push_back(line);
  if (s.printEvents) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
}

void Log::setPrintEvents(bool on) { state().printEvents = on; }
bool Log::printEvents() { return state().printEvents; }
void Log::setQuiet(bool quiet) { state().quiet = quiet; }
void Log::setClock(Clock clock, const void* owner) {
  state().clock = std::move(clock);
  state().clockOwner = owner;
}

void Log::clearClock(const void* owner) {
  // If world B installed its clock after world A, A's later clearClock finds B as owner and leaves
  // B's clock running.
  if (state().clockOwner != owner) return;
  state().clock = {};
  state().clockOwner = nullptr;
}

std::string Log::escape(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == ' ') out += '\\';
    out += c;
  }
  return out;
}

Log::Capture::Capture() { state().captures.push_back(this); }
Log::Capture::~Capture() {
  auto& v = state().captures;
  // The list holds plain pointers, so a capture left in it would be written to after its death.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<std::string> Log::Capture::eventsOf(std::string_view kind) const {
  std::vector<std::string> out;
  for (const std::string& line : events_) {
    // skip "<frame> <time> "
    size_t p = line.find(' ');
    if (p == std::string::npos) continue;
    p = line.find(' ', p + 1);
    if (p == std::string::npos) continue;
    std::string_view rest = std::string_view(line).substr(p + 1);
    // In "12 0.200 call hideObjective" the spaces at 2 and 8 are passed, leaving "call
    // hideObjective". The kind must be followed by a space or the end, so "call" does not match
    // "callback"; the end case covers events without details.
    if (rest.substr(0, kind.size()) == kind && (rest.size() == kind.size() || rest[kind.size()] == ' ')) out.emplace_back(rest);
  }
  return out;
}

bool Log::Capture::hasMessage(std::string_view fragment) const {
  return std::any_of(messages_.begin(), messages_.end(),
                     [&](const std::string& m) { return m.find(fragment) != std::string::npos; });
}

void Log::Capture::clear() {
  events_.clear();
  messages_.clear();
}

}  // namespace farm
