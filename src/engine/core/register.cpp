/*
 * Gives both core classes an entry without a base link.
 */
#include "engine/core/register.h"

#include "engine/core/reflect.h"

namespace farm {

void registerCoreTypes(Registry& r) {
  r.add<Transform>("Transform");
  r.add<Behaviour>("Behaviour");
}

}  // namespace farm
