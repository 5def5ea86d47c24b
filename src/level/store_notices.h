// Tells the player on the notice line when progress is not being saved (a read-only folder,
// another game holding it, a full disk) or a damaged store was set aside: once each time it
// happens, from the store's own status, in whichever scene is up. The log has the details.
#pragma once

#include <string>

#include "engine/core/world.h"

namespace farm {
class PrefStore;
}

namespace farm::game {

class StoreNotices final : public Subsystem {
 public:
  void beginFrame(World& world) override;

  // The line for the store's status now; empty when there is nothing to say.
  static std::string lineFor(const PrefStore& store);

 private:
  int seen_ = 0;
};

}  // namespace farm::game
