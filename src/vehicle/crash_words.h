// The failure dialog's words for a crash of a guarded part: what the player's vehicle hit,
// said as a player would ("Your cab hit a tree"), never an object's own name.
//
// Things are named by a rule over the names of the touched object and the objects above
// it, nearest first: each name is split into words ("Road Oak 1" -> road, oak; "SideGuardL"
// -> side, guard) and the last word the table knows, the name's head, gives the phrase. A name with no known
// word says nothing, and the next one up is tried. Scenery that adds a new kind of thing
// adds its word to the table (a test walks every level's solid colliders against it).
// Must not touch: the crash rule itself (chassis.h decides what counts as a crash).
#pragma once

#include <string>

namespace farm {
class GameObject;
}

namespace farm::game {

// "a tree", "the road", "a car"; empty when no name on the way up says what it is.
std::string thingName(const GameObject& touched);
// The vehicle as a player calls it, from its object's names: "tractor", "harvester".
std::string vehicleName(const GameObject& vehicle);
// The whole cause line for `guard` of `vehicle` touching `touched`.
std::string crashLine(const GameObject& guard, const GameObject& vehicle, const GameObject& touched);

}  // namespace farm::game
