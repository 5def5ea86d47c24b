// The progress store: the game's keys over the engine's preference store (PrefStore), with
// the default each reader assumes. Every key the game reads or writes is named here.
//
// A wrapper for the length of one call: it holds the World's PrefStore, which owns the
// data and absorbs per-frame writes ("Seconds") in memory, reaching the disk at most once
// a second and at once on save and scene load. A World without a store gets an in-memory
// one (with a warning) so a scene never crashes for want of it.
#pragma once

#include <string>
#include <string_view>

namespace farm {
class PrefStore;
class World;
}  // namespace farm

namespace farm::game {

namespace keys {
inline constexpr const char* levels = "levels";
inline constexpr const char* level = "level";
inline constexpr const char* Score = "Score";
inline constexpr const char* Seconds = "Seconds";
inline constexpr const char* myCar = "myCar";
inline constexpr const char* GunName = "GunName";
inline constexpr const char* GunPass = "Gun Pass";
inline constexpr const char* Carname = "Carname";
inline constexpr const char* tg = "tg";
inline constexpr const char* tg1 = "tg1";
// "Car" + N, N in decimal with no padding: Car(2) is "Car2".
std::string Car(int n);
}  // namespace keys

// Readers' defaults where they differ by reader.
inline constexpr int kLevelsDefaultAtSelection = 0;
inline constexpr int kLevelsDefaultAtSuccess = 1;

// Score arithmetic (wins, prices) stays within the 32-bit ints the store keeps: a long career
// stops at the largest one instead of wrapping to a negative score.
int addScore(int score, int amount);

class ProgressStore {
 public:
  explicit ProgressStore(World& world);

  // The stored integer, or `def` when the key is absent.
  int getInt(std::string_view key, int def = 0) const;
  void setInt(std::string_view key, int value);
  // The stored string, or "" when absent.
  std::string getString(std::string_view key) const;
  void setString(std::string_view key, std::string_view value);
  // Makes every write so far durable at once.
  void save();

 private:
  PrefStore* store_;
};

}  // namespace farm::game
