// Resources loaded by path ("Sounds/win", "steering"): one cache per kind, so the same path
// always gives the same object (a sprite compared by identity must match).
//
// Core knows only the Asset base and the cache; each module registers a factory for the
// kinds it makes (textures and sprites, audio clips, meshes, materials). A factory returns
// nullptr for a path it does not know; load() then logs an error naming kind and path once
// and returns nullptr, and the caller carries on without it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace farm {

class Asset {
 public:
  virtual ~Asset() = default;
  const std::string& path() const { return path_; }

 private:
  friend class Resources;
  std::string path_;
};

class Resources {
 public:
  using Factory = std::function<std::shared_ptr<Asset>(std::string_view path)>;

  void registerKind(std::string kind, Factory factory);
  bool hasKind(std::string_view kind) const;
  std::shared_ptr<Asset> load(std::string_view kind, std::string_view path);

  template <class T>
  std::shared_ptr<T> load(std::string_view path) {
    return std::dynamic_pointer_cast<T>(load(T::kAssetKind, path));
  }

  // Drops cached assets nothing else holds (called between scenes).
  void trim();

 private:
  std::map<std::string, Factory, std::less<>> factories_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Asset>, std::less<>> cache_;
  std::map<std::pair<std::string, std::string>, bool, std::less<>> missing_;
};

}  // namespace farm
