#include "support/fixtures.h"

#include "engine/core/reflect.h"
#include "engine/core/register.h"
#include "engine/ui/ui.h"
#include "engine/audio/audio.h"
#include "engine/render/render.h"
#include "ads/adstest.h"
#include "level/register.h"

namespace farm::test {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry& r = Registry::instance();
  registerCoreTypes(r);
  ui::registerUiTypes(r);
  registerRenderTypes(r);
  registerAudioTypes(r);
  game::registerAdsTypes(r);
  game::registerLevelTypes(r);
}

}  // namespace farm::test
