// Scene files: whatever the bytes, the loader makes the whole scene or nothing, and never crashes.
#include <cstdint>
#include <string_view>

#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/register.h"
#include "engine/render/render.h"
#include "engine/scene/scenes.h"
#include "engine/ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    farm::Log::setQuiet(true);
    farm::Registry& r = farm::Registry::instance();
    farm::registerCoreTypes(r);
    farm::ui::registerUiTypes(r);
    farm::registerRenderTypes(r);
    farm::registerAudioTypes(r);
    return true;
  }();
  (void)once;
  farm::World world;
  farm::ui::registerUiResources(world.resources());
  farm::registerRenderResources(world.resources());
  farm::registerAssetResources(world.resources());
  farm::SceneLoadOptions options;
  options.templatesDir = "assets/templates";
  const auto result =
      farm::loadSceneText(world, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", options);
  if (result.ok) {
    world.runFrame(1.0 / 60);
    world.runFrame(1.0 / 60);
  } else if (result.errors.empty() || world.objectCount() != 0) {
    __builtin_trap();  // a failed load must say why and make nothing
  }
  return 0;
}
