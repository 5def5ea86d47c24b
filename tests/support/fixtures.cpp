#include "support/fixtures.h"

#include "engine/core/reflect.h"
#include "engine/core/register.h"
#include "engine/audio/audio.h"
#include "engine/render/render.h"

namespace farm::test {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry& r = Registry::instance();
  registerCoreTypes(r);
  registerRenderTypes(r);
  registerAudioTypes(r);
}

}  // namespace farm::test
