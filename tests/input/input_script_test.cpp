/*
 * Checks the parser that turns JSON text into a list of timed input actions, from a string or from
 * a file. One valid script with every kind of action serves twice: its parsed fields are compared
 * one by one, and it is the seed that the random test damages. Bad scripts must give no result and
 * an error that starts with the index of the action at fault, to which loading from a file adds
 * the path in front. Scene numbers are not written in the script but derived from the order of the
 * frame numbers.
 */
#include "engine/input/input_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

namespace farm {
namespace {

// Must stay valid, since the random test needs some of its lightly edited copies to be accepted.
// The release at frame 90 depends on the press of the same path at frame 11, and the frames never
// drop, which keeps it all in one scene.
const char* kExample = R"({"actions": [{"frame": 10, "tap": "Canvas/Controls/Race"},
  {"frame": 11, "press": "Canvas/Controls/Race"}, {"frame": 90, "release": "Canvas/Controls/Race"},
  {"frame": 95, "touch": "began", "index": 0, "x": 120, "y": 200},
  {"frame": 96, "touch": "moved", "index": 0, "x": 140, "y": 180},
  {"frame": 97, "touch": "ended", "index": 0, "x": 140, "y": 180},
  {"frame": 120, "key": "down", "name": "Escape"}, {"frame": 121, "key": "up", "name": "Escape"},
  {"frame": 130, "axis": "Horizontal", "value": 0.5}]})";

TEST(InputScriptParse, ReadsEveryKindOfAction) {
  std::string error;
  auto s = parseInputScript(kExample, error);
  // An assertion that stops the test, because the lines after it dereference the result; the same
  // holds for the size before the indexing.
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->actions.size(), 9u);
  using K = ScriptAction::Kind;
  EXPECT_EQ(s->actions[0].kind, K::Tap);
  EXPECT_EQ(s->actions[0].path, "Canvas/Controls/Race");
  EXPECT_EQ(s->actions[2].kind, K::Release);
  EXPECT_EQ(s->actions[4].kind, K::Touch);
  EXPECT_EQ(s->actions[4].phase, TouchPhase::Moved);
  EXPECT_EQ(s->actions[4].position, Vec2(140, 180));
  EXPECT_EQ(s->actions[6].kind, K::Key);
  EXPECT_TRUE(s->actions[6].down);
  EXPECT_EQ(s->actions[6].name, "Escape");
  EXPECT_EQ(s->actions[8].kind, K::Axis);
  EXPECT_FLOAT_EQ(s->actions[8].value, 0.5f);
  EXPECT_EQ(s->actions[8].frame, 130);
  for (const auto& a : s->actions) EXPECT_EQ(a.scene, 0);
}

// A frame lower than the one before it opens a new scene, and an equal one does not: 10, 30, 5, 5,
// 2 gives scenes 0, 0, 1, 1, 2.
TEST(InputScriptParse, ADropInFrameNumbersStartsTheNextScene) {
  std::string error;
  auto s = parseInputScript(R"({"actions": [{"frame": 10, "tap": "A"}, {"frame": 30, "tap": "B"},
      {"frame": 5, "tap": "C"}, {"frame": 5, "tap": "D"}, {"frame": 2, "key": "down", "name": "Escape"}]})",
                            error);
  ASSERT_TRUE(s) << error;
  std::vector<int> scenes;
  for (const auto& a : s->actions) scenes.push_back(a.scene);
  EXPECT_EQ(scenes, (std::vector<int>{0, 0, 1, 1, 2}));
}

TEST(InputScriptParse, RejectsBadActionsNamingTheIndexAndTheFault) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // A fault of the script as a whole is reported as action 0. Broken JSON takes the index reached
  // so far: a comma missing after two complete actions gives 2, and text cut off inside the second
  // gives 1.
  const Case cases[] = {
      {R"({"actions": [{"frame": 1, "tap": "A"}, {"tap": "B"}]})", "action 1: 'frame' is missing"},
      {R"({"actions": [{"frame": -3, "tap": "A"}]})", "action 0: 'frame' must be a non-negative integer"},
      {R"({"actions": [{"frame": 1.5, "tap": "A"}]})", "action 0: 'frame' must be a non-negative integer"},
      {R"({"actions": [{"frame": 1}]})", "action 0: needs one of"},
      {R"({"actions": [{"frame": 1, "tap": "A", "press": "A"}]})", "action 0: has both 'tap' and 'press'"},
      {R"({"actions": [{"frame": 1, "tap": ""}]})", "action 0: 'tap' must not be empty"},
      {R"({"actions": [{"frame": 1, "tap": 7}]})", "action 0: 'tap' must be a string"},
      {R"({"actions": [{"frame": 1, "tap": "A", "x": 1}]})", "action 0: unknown key 'x'"},
      {R"({"actions": [{"frame": 1, "touch": "pressed", "index": 0, "x": 1, "y": 1}]})", "action 0: 'touch' must be began"},
      {R"({"actions": [{"frame": 1, "touch": "began", "index": 32, "x": 1, "y": 1}]})",
       "action 0: 'index' must be an integer from 0 to 31"},
      {R"({"actions": [{"frame": 1, "touch": "began", "index": 0, "y": 1}]})", "action 0: 'x' is missing"},
      {R"({"actions": [{"frame": 1, "touch": "began", "index": 0, "x": "1", "y": 1}]})", "action 0: 'x' must be a number"},
      {R"({"actions": [{"frame": 1, "touch": "began", "index": 0, "x": 1e300, "y": 1}]})",
       "action 0: 'x' and 'y' must be screen pixels"},
      {R"({"actions": [{"frame": 1, "key": "held", "name": "A"}]})", "action 0: 'key' must be down or up"},
      {R"({"actions": [{"frame": 1, "key": "down", "name": "Esc"}]})", "action 0: unknown key name 'Esc'"},
      {R"({"actions": [{"frame": 1, "axis": "Sideways", "value": 0}]})", "action 0: 'axis' must be Horizontal or Vertical"},
      {R"({"actions": [{"frame": 1, "axis": "Vertical", "value": 1.5}]})", "action 0: 'value' must be within [-1, 1]"},
      {R"({"actions": [{"frame": 1, "press": "A"}, {"frame": 2, "release": "B"}]})",
       "action 1: release of 'B' without an earlier press"},
      {R"({"actions": [{"frame": 1, "tap": "A"}, 3]})", "action 1: must be an object"},
      {R"({"actions": [{"frame": 1, "tap": "A"}, {"frame": 2, "tap": "B"} {"frame": 3}]})", "action 2: bad JSON at byte"},
      {R"({"actions": [{"frame": 1, "tap": "A"}, {"frame": 2, "tap": "B)", "action 1: bad JSON"},
      {R"({"actions": {}})", "action 0: the script needs an 'actions' array"},
      {R"({"action": []})", "action 0: unknown top-level key 'action'"},
      {R"([1, 2])", "action 0: the script must be an object"},
      {"", "action 0: bad JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parseInputScript(c.json, error)) << c.json;
    // Looks for a part of the message, so a row can leave out details such as the byte offset
    // after "bad JSON at byte".
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << "\n  gave: " << error;
  }
}

TEST(InputScriptParse, LoadNamesTheFile) {
  std::string error;
  EXPECT_FALSE(loadInputScript("/nonexistent/script.json", error));
  EXPECT_NE(error.find("/nonexistent/script.json"), std::string::npos);

  const std::string path = ::testing::TempDir() + "farm_input_script_test.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path) << R"({"actions": [{"frame": 1, "tap": "A"}, {"frame": 1, "tap": 3}]})";
  EXPECT_FALSE(loadInputScript(path, error));
  EXPECT_NE(error.find(path + ": action 1: 'tap' must be a string"), std::string::npos) << error;
}

// Mutates valid scripts at random: the parser never crashes, and every rejection names the
// action index.
TEST(InputScriptFuzz, MutatedScriptsNeverCrashAndRejectionsNameTheAction) {
  // A fixed seed repeats the same sequence of inputs on each run; the time limit decides only how
  // far along it the loop gets.
  std::mt19937 rng(20240611);
  const std::string seed = kExample;
  const std::string alphabet = "{}[]\":,0123456789.-+eE truefalsnul\\/abcxyzframe";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int accepted = 0, rejected = 0;
  // A floor of cases, so a loaded machine still reaches both outcomes.
  for (int n = 0; n < 2000 || std::chrono::steady_clock::now() < until; ++n) {
    // Each case starts from the valid script again, so damage does not pile up and some inputs
    // remain acceptable.
    std::string s = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    // An erase can leave the string empty, and the remainder by s.size() below would then divide
    // by zero, so the edits stop there.
    for (int e = 0; e < edits && !s.empty(); ++e) {
      const size_t at = rng() % s.size();
      switch (rng() % 5) {
        case 0: s.erase(at, 1 + rng() % 6); break;
        case 1: s.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        case 2: s[at] = alphabet[rng() % alphabet.size()]; break;
        // Any byte value, including zero and bytes that are not valid UTF-8, which the alphabet of
        // case 2 does not contain.
        case 3: s[at] = static_cast<char>(rng() % 256); break;
        case 4: {  // duplicate a slice
          // At most 39 characters, and no more than remain after the start. The slice is copied by
          // substr before the insert moves the text.
          const size_t len = std::min<size_t>(s.size() - at, rng() % 40);
          s.insert(rng() % s.size(), s.substr(at, len));
          break;
        }
      }
    }
    std::string error;
    if (parseInputScript(s, error)) {
      ++accepted;
    } else {
      ++rejected;
      // Searching backwards from position 0 can match only at the very start, so this tests the
      // prefix. It stops at the first failure to keep that input in the output.
      ASSERT_EQ(error.rfind("action ", 0), 0u) << "input: " << s << "\nerror: " << error;
    }
  }
  // Both outcomes must occur; otherwise the edits would be too heavy or too light to exercise the
  // parser.
  EXPECT_GT(rejected, 0);
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace farm
