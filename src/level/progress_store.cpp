/*
 * Forwards the game's progress reads and writes to the World's PrefStore, with no cache of its
 * own, and keeps score sums within range. The constructor looks the store up, or adds an in-memory
 * one, and keeps a plain pointer to it, so a ProgressStore must not outlive that store.
 */
#include "level/progress_store.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/pref_store.h"

namespace farm::game {

std::string keys::Car(int n) { return "Car" + std::to_string(n); }

// The sum is taken in 64 bits before the clamp: 2147483600 + 100 gives 2147483647.
int addScore(int score, int amount) {
  const long long sum = static_cast<long long>(score) + amount;
  return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

namespace {

PrefStore& storeOf(World& world) {
  if (PrefStore* s = world.get<PrefStore>()) return *s;
  Log::warning("the world has no preference store; progress is kept in memory only for this run");
  return world.add(PrefStore::openInMemory());
}

}  // namespace

ProgressStore::ProgressStore(World& world) : store_(&storeOf(world)) {}

int ProgressStore::getInt(std::string_view key, int def) const { return store_->getInt(key, def); }
void ProgressStore::setInt(std::string_view key, int value) { store_->setInt(key, value); }
std::string ProgressStore::getString(std::string_view key) const { return store_->getString(key); }
void ProgressStore::setString(std::string_view key, std::string_view value) { store_->setString(key, value); }
void ProgressStore::save() { store_->save(); }

}  // namespace farm::game
