/*
 * Serves assets from a cache keyed by kind and path, asking the kind's factory only on a miss, and
 * lets trim drop what is held nowhere else.
 */
#include "engine/core/resources.h"

#include "engine/core/log.h"

namespace farm {

void Resources::registerKind(std::string kind, Factory factory) { factories_[std::move(kind)] = std::move(factory); }

bool Resources::hasKind(std::string_view kind) const { return factories_.find(kind) != factories_.end(); }

std::shared_ptr<Asset> Resources::load(std::string_view kind, std::string_view path) {
  std::pair<std::string, std::string> key{std::string(kind), std::string(path)};
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  std::shared_ptr<Asset> made;
  if (auto f = factories_.find(kind); f != factories_.end()) made = f->second(path);
  // An unregistered kind and a factory's nullptr both end here. Failures are not cached, so a
  // later load asks the factory again; missing_ only silences the repeated log line.
  if (!made) {
    if (!missing_[key]) {
      missing_[key] = true;
      Log::error("missing resource: " + key.first + " \"" + key.second + "\"");
    }
    return nullptr;
  }
  made->path_ = key.second;
  cache_[key] = made;
  return made;
}

void Resources::trim() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    // A count of 1 is the cache's own reference.
    if (it->second.use_count() == 1) it = cache_.erase(it);
    else ++it;
  }
}

}  // namespace farm
