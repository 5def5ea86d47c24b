/*
 * Turns scene object names into the sentence shown after a crash. `crashLine` looks up the touched
 * object through `known`, which climbs the hierarchy and matches the pieces cut by `words` against
 * `kThings`, then adds the vehicle's name or the kind of guard. The functions share only constant
 * tables, so they can be called in any order. A name that matches nothing ends in a neutral
 * result: an empty string, "vehicle" or "something".
 */
#include "vehicle/crash_words.h"

#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace farm::game {

namespace {

// Lower-case words of an object's name: split at spaces, digits, punctuation and where a
// lower-case letter meets a capital ("RoofGuard" -> roof, guard).
std::vector<std::string> words(std::string_view name) {
  // Letters collect in `w` until a boundary hands them to `out`. A run of capitals stays together,
  // because the split needs a lower-case letter before the capital: "BigRock2" gives big, rock,
  // but "ABox" gives abox.
  std::vector<std::string> out;
  std::string w;
  auto flush = [&] {
    if (!w.empty()) out.push_back(std::move(w));
    // A moved-from string holds an unspecified value, so it is cleared before it is filled again.
    w.clear();
  };
  for (size_t i = 0; i < name.size(); ++i) {
    // The character tests are undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    const auto c = static_cast<unsigned char>(name[i]);
    if (!std::isalpha(c)) {
      flush();
      continue;
    }
    // Flushing before the append makes the capital open the new word.
    if (std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(name[i - 1]))) flush();
    w += static_cast<char>(std::tolower(c));
  }
  // A name that ends in a letter still has its last word in `w`.
  flush();
  return out;
}

// Word -> what a player calls the thing. The ground's words also mark a roll-over.
struct Word {
  std::string_view word, phrase;
  bool ground = false;
};
// Entries are compared whole with lower-cased words, so a new one must be lower case and a plural
// needs its own row: "hedges" has one, while "trees" does not match "tree".
constexpr Word kThings[] = {
    {"tree", "a tree"},
    {"oak", "a tree"},
    {"pine", "a tree"},
    {"birch", "a tree"},
    {"bough", "a tree"},
    {"trunk", "a tree"},
    {"canopy", "a tree"},
    {"hedge", "a hedge"},
    {"hedges", "a hedge"},
    {"hedgerow", "a hedge"},
    {"bush", "a bush"},
    {"fence", "a fence"},
    {"fencing", "a fence"},
    {"rail", "a fence"},
    {"rails", "a fence"},
    {"railing", "a fence"},
    {"gate", "a gate"},
    {"barn", "the barn"},
    {"shed", "the shed"},
    {"house", "the farm house"},
    {"silo", "the silo"},
    {"building", "a building"},
    {"window", "a building"},
    {"rock", "a rock"},
    {"rocks", "a rock"},
    {"stone", "a rock"},
    {"boulder", "a rock"},
    {"cliff", "a rock"},
    {"wall", "a wall"},
    {"berm", "a bank of earth"},
    {"bank", "a bank of earth"},
    {"embankment", "a bank of earth"},
    {"bund", "a bank of earth"},
    {"ridge", "a bank of earth"},
    {"mound", "a heap"},
    {"heap", "a heap"},
    {"pile", "a heap"},
    {"stockpile", "a heap"},
    {"barrier", "a barrier"},
    {"block", "a barrier"},
    {"lamp", "a lamp post"},
    {"signpost", "a signpost"},
    {"sign", "a signpost"},
    {"trough", "the water trough"},
    {"signal", "a traffic light"},
    {"light", "a traffic light"},
    {"trailer", "the trailer"},
    {"bed", "the trailer"},
    {"drawbar", "the trailer"},
    {"ramp", "the ramp"},
    {"pallet", "a pallet"},
    {"runner", "a pallet"},
    {"trolley", "the trolley"},
    {"deck", "the trolley"},
    {"bale", "a bale"},
    {"crate", "a crate"},
    {"filler", "the silage filler"},
    {"cow", "the cow"},
    {"car", "a car"},
    {"truck", "a truck"},
    {"tractor", "a tractor"},
    {"excavator", "the excavator"},
    {"dumper", "the dumper"},
    {"harvester", "the harvester"},
    {"loader", "the loader"},
    {"forklift", "the forklift"},
    {"transporter", "the car transporter"},
    {"road", "the road", true},
    {"ground", "the ground", true},
    {"grass", "the ground", true},
    {"field", "the ground", true},
    {"slope", "the ground", true},
    {"floor", "the ground", true},
    {"upland", "the ground", true},
    {"terrain", "the ground", true},
    {"quarry", "the ground", true},
    {"valley", "the ground", true},
    {"yard", "the ground", true},
    {"verge", "the ground", true},
    {"hill", "the ground", true},
    {"hillside", "the ground", true},
    {"ditch", "the ground", true},
};

// A name's last known word is its head: "Road Oak" is an oak, "Fence Gate" a gate.
const Word* known(const GameObject& touched) {
  for (const Transform* t = &touched.transform(); t; t = t->parent()) {
    // Neither loop below stops at a match, so a later known word replaces an earlier one, and an
    // unknown word leaves the head standing: "FenceLeft" is still a fence.
    const Word* head = nullptr;
    for (const std::string& w : words(t->gameObject().name()))
      for (const Word& k : kThings)
        if (k.word == w) head = &k;
    if (head) return head;
  }
  return nullptr;
}

}  // namespace

std::string thingName(const GameObject& touched) {
  const Word* k = known(touched);
  return k ? std::string(k->phrase) : std::string();
}

std::string vehicleName(const GameObject& vehicle) {
  static constexpr std::string_view kVehicles[] = {"tractor",  "truck",     "car",    "harvester",  "loader",
                                                   "forklift", "excavator", "dumper", "transporter"};
  // Here the first known word wins, the reverse of `known`: "Tractor Loader" is a tractor.
  for (const Transform* t = &vehicle.transform(); t; t = t->parent())
    for (const std::string& w : words(t->gameObject().name()))
      for (std::string_view v : kVehicles)
        if (v == w) return w == "transporter" ? "car transporter" : w;
  return "vehicle";
}

std::string crashLine(const GameObject& guard, const GameObject& vehicle, const GameObject& touched) {
  // The ground test precedes the roof test, so a "RoofGuard" on "Road" reports a roll-over, while
  // on "Road Oak 1" the head is oak and the line is "Your cab roof hit a tree".
  const Word* k = known(touched);
  // A guard on the ground means the vehicle went over, whichever part met it.
  if (k && k->ground) return "Your " + vehicleName(vehicle) + " turned over";
  bool roof = false;
  for (const std::string& w : words(guard.name())) roof = roof || w == "roof";
  return std::string(roof ? "Your cab roof hit " : "Your cab hit ") + (k ? std::string(k->phrase) : "something");
}

}  // namespace farm::game
