/*
 * Turns a change in the store's status into a line for the player. Each frame compares the store's
 * change count with the last one seen, and lineFor() picks the words. Without a store nothing is
 * shown.
 */
#include "level/store_notices.h"

#include "engine/prefs/pref_store.h"
#include "engine/ui/notice.h"

namespace farm::game {

std::string StoreNotices::lineFor(const PrefStore& store) {
  const PrefStore::Status& s = store.status();
  if (!s.why.empty()) {
    // These phrases are looked for in the store's own wording, so the two must change together.
    if (s.why.find("another game") != std::string::npos) return "Another game is using your progress: this one will not save";
    // Only a store that opened for writing retries; one opened read-only stays so this run.
    if (s.why.find("full") != std::string::npos)
      return s.readOnly ? "Progress cannot be saved: the disk is full"
                        : "Progress cannot be saved: the disk is full (still trying)";
    if (s.readOnly) return "Progress cannot be saved: the data folder is read-only";
    return "Progress cannot be saved: the data folder cannot be used";
  }
  if (!s.setAsideAs.empty()) return "Saved progress was damaged: it was kept aside and a fresh one started";
  return {};
}

void StoreNotices::beginFrame(World& world) {
  const PrefStore* store = world.get<PrefStore>();
  if (!store || store->statusChanges() == seen_) return;
  // Marked as seen even when there is no line to show, so each change is looked at once.
  seen_ = store->statusChanges();
  if (std::string line = lineFor(*store); !line.empty()) ui::notice(world, line);
}

}  // namespace farm::game
