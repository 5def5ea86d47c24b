/*
 * Turns JSON text into a list of checked input actions, or into a message naming the action at
 * fault. parseInputScript goes over the text twice: a SAX pass with Locator finds syntax errors
 * and where they fall, then a parsed document is checked action by action in readAction. The
 * checking helpers throw Fault, which parseInputScript catches and reports as an empty result plus
 * an error text. loadInputScript reads the file first and puts its name in front of the message.
 */
#include "engine/input/input_script.h"
#include "engine/core/files.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace farm {

namespace {

using nlohmann::json;

// Follows the parse far enough to say which action a syntax error fell in: the index of
// the element of the top-level "actions" array being read, or the next one.
class Locator final : public json::json_sax_t {
 public:
  int action = 0;
  std::string message;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(json::number_integer_t) override { return value(); }
  bool number_unsigned(json::number_unsigned_t) override { return value(); }
  bool number_float(json::number_float_t, const json::string_t&) override { return value(); }
  bool string(json::string_t&) override { return value(); }
  bool binary(json::binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    // depth_ counts the containers already open, so 1 means directly inside the root object.
    if (depth_ == 1 && key_ == "actions") inActions_ = true;
    return open();
  }
  bool end_array() override {
    // The array being closed is still counted, so 2 is a direct child of the root.
    if (depth_ == 2) inActions_ = false;
    return close();
  }
  bool key(json::string_t& k) override {
    // Keys of nested objects are not recorded, so an "actions" key inside an action cannot be
    // taken for the top-level one.
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    std::string what = e.what();
    // nlohmann's text opens with "[json.exception.parse_error.101] parse error at line..."
    if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
    message = "bad JSON at byte " + std::to_string(position) + ": " + what;
    // False stops the parse, and sax_parse then returns false as well.
    return false;
  }

 private:
  bool value() {
    // A bare value directly in the array is also an element and has to be counted, or later
    // indices would be off by one.
    if (inActions_ && depth_ == 2) ++action;
    return true;
  }
  bool open() {
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    // Back at depth 2 means a whole element has just ended. After two complete actions the counter
    // is 2, the zero-based index of the third.
    if (inActions_ && depth_ == 2) ++action;
    return true;
  }
  int depth_ = 0;
  bool inActions_ = false;
  std::string key_;
};

// Carries the message without the action number, which the catch in parseInputScript adds.
struct Fault {
  std::string what;
};

// The result refers into `a`, so it must not outlive it.
const json& need(const json& a, const char* key, const char* what) {
  auto it = a.find(key);
  if (it == a.end()) throw Fault{std::string("'") + key + "' is missing (" + what + ")"};
  return *it;
}

std::string needString(const json& a, const char* key) {
  const json& v = need(a, key, "a string");
  if (!v.is_string()) throw Fault{std::string("'") + key + "' must be a string"};
  std::string s = v.get<std::string>();
  if (s.empty()) throw Fault{std::string("'") + key + "' must not be empty"};
  return s;
}

double needNumber(const json& a, const char* key) {
  const json& v = need(a, key, "a number");
  if (!v.is_number()) throw Fault{std::string("'") + key + "' must be a number"};
  const double d = v.get<double>();
  if (!std::isfinite(d)) throw Fault{std::string("'") + key + "' must be a finite number"};
  return d;
}

// Makes a misspelt key an error instead of a setting that is silently ignored.
void onlyKeys(const json& a, std::initializer_list<const char*> allowed) {
  for (auto it = a.begin(); it != a.end(); ++it) {
    bool ok = false;
    for (const char* k : allowed) ok = ok || it.key() == k;
    if (!ok) throw Fault{"unknown key '" + it.key() + "'"};
  }
}

ScriptAction readAction(const json& a) {
  if (!a.is_object()) throw Fault{"must be an object"};
  ScriptAction out;
  const json& f = need(a, "frame", "a scene frame number");
  // A number written as a float, such as 3.0, is refused too.
  if (!f.is_number_integer() || f.get<long long>() < 0) throw Fault{"'frame' must be a non-negative integer"};
  out.frame = f.get<long long>();

  static constexpr const char* kVerbs[] = {"tap", "press", "release", "touch", "key", "axis"};
  const char* verb = nullptr;
  // Runs on after the first match so that a second verb is noticed: an action with "tap" and "key"
  // faults with both names.
  for (const char* v : kVerbs)
    if (a.contains(v)) {
      if (verb) throw Fault{std::string("has both '") + verb + "' and '" + v + "'"};
      verb = v;
    }
  if (!verb) throw Fault{"needs one of 'tap', 'press', 'release', 'touch', 'key', 'axis'"};
  // As a std::string the comparisons below look at the text, not at pointers.
  const std::string v = verb;

  if (v == "tap" || v == "press" || v == "release") {
    // Only the verb that was found is allowed, so a tap cannot carry an "index" or a "value".
    onlyKeys(a, {"frame", verb});
    out.kind = v == "tap" ? ScriptAction::Kind::Tap : v == "press" ? ScriptAction::Kind::Press : ScriptAction::Kind::Release;
    out.path = needString(a, verb);
  } else if (v == "touch") {
    onlyKeys(a, {"frame", "touch", "index", "x", "y"});
    out.kind = ScriptAction::Kind::Touch;
    const std::string phase = needString(a, "touch");
    if (!touchPhaseFromName(phase, out.phase))
      throw Fault{"'touch' must be began, moved, stationary, ended or cancelled, not '" + phase + "'"};
    const json& i = need(a, "index", "the finger index");
    // Checked as long long before the value is narrowed to int, so a huge number cannot wrap into
    // the allowed range.
    if (!i.is_number_integer() || i.get<long long>() < 0 || i.get<long long>() > InputScript::kMaxTouchIndex)
      throw Fault{"'index' must be an integer from 0 to " + std::to_string(InputScript::kMaxTouchIndex)};
    out.index = i.get<int>();
    const double x = needNumber(a, "x"), y = needNumber(a, "y");
    if (std::abs(x) > 1e6 || std::abs(y) > 1e6) throw Fault{"'x' and 'y' must be screen pixels (|value| <= 1e6)"};
    out.position = {static_cast<float>(x), static_cast<float>(y)};
  } else if (v == "key") {
    onlyKeys(a, {"frame", "key", "name"});
    out.kind = ScriptAction::Kind::Key;
    const std::string dir = needString(a, "key");
    if (dir != "down" && dir != "up") throw Fault{"'key' must be down or up, not '" + dir + "'"};
    out.down = dir == "down";
    out.name = needString(a, "name");
    // Fails while the script is read; injectKey would only warn and ignore the name once the
    // script is running.
    if (!Input::isKeyName(out.name)) throw Fault{"unknown key name '" + out.name + "'"};
  } else {
    onlyKeys(a, {"frame", "axis", "value"});
    out.kind = ScriptAction::Kind::Axis;
    out.name = needString(a, "axis");
    if (!Input::isAxisName(out.name)) throw Fault{"'axis' must be Horizontal or Vertical, not '" + out.name + "'"};
    const double val = needNumber(a, "value");
    if (val < -1 || val > 1) throw Fault{"'value' must be within [-1, 1]"};
    out.value = static_cast<float>(val);
  }
  return out;
}

}  // namespace

// `error` is written only on failure.
std::optional<InputScript> parseInputScript(std::string_view text, std::string& error) {
  Locator where;
  // The last two arguments make text after the document an error and refuse comments.
  if (!json::sax_parse(text.begin(), text.end(), &where, json::input_format_t::json, true, false)) {
    error = "action " + std::to_string(where.action) + ": " + (where.message.empty() ? std::string("bad JSON") : where.message);
    return std::nullopt;
  }
  // The syntax has already passed, and exceptions are off here; a discarded result would fail the
  // object check below.
  const json doc = json::parse(text.begin(), text.end(), nullptr, false);
  InputScript script;
  // Declared outside the try so the catch can name the action. Faults found before the loop are
  // reported as action 0.
  size_t index = 0;
  try {
    if (!doc.is_object()) throw Fault{"the script must be an object with an 'actions' array"};
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "actions") throw Fault{"unknown top-level key '" + it.key() + "'"};
    auto acts = doc.find("actions");
    if (acts == doc.end() || !acts->is_array()) throw Fault{"the script needs an 'actions' array"};
    std::set<std::pair<int, std::string>> pressed;  // (scene, path) held by a press
    long long lastFrame = 0;
    int scene = 0;
    for (; index < acts->size(); ++index) {
      ScriptAction a = readAction((*acts)[index]);
      // A frame number lower than the one before starts a new scene: frames 10, 20, 5 give scenes
      // 0, 0, 1. Equal frames stay in the same scene, so the order of the actions carries meaning.
      if (a.frame < lastFrame) ++scene;
      lastFrame = a.frame;
      a.scene = scene;
      if (a.kind == ScriptAction::Kind::Press) pressed.insert({scene, a.path});
      // erase returns 0 when the path is not held, so a second release of one press faults. A
      // press from an earlier scene cannot match, because the scene is part of the entry; a press
      // that is never released is accepted.
      if (a.kind == ScriptAction::Kind::Release && !pressed.erase({scene, a.path}))
        throw Fault{"release of '" + a.path + "' without an earlier press in the same scene"};
      script.actions.push_back(std::move(a));
    }
  } catch (const Fault& f) {
    error = "action " + std::to_string(index) + ": " + f.what;
    return std::nullopt;
  }
  return script;
}

std::optional<InputScript> loadInputScript(const std::string& file, std::string& error) {
  std::string why;
  const std::optional<std::string> text = readInputFile(file, why);
  if (!text) {
    error = "input script " + file + " " + why;
    return std::nullopt;
  }
  auto script = parseInputScript(*text, error);
  // Keeps the parser's message, action number included, behind the file name.
  if (!script) error = "input script " + file + ": " + error;
  return script;
}

}  // namespace farm
