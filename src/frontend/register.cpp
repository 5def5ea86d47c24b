/*
 * Passes one registry on to the menu, level selection, shop and vehicle fly-in, so callers need
 * one call.
 */
#include "frontend/register.h"

#include "frontend/car_position.h"
#include "frontend/level_selection.h"
#include "frontend/main_menu.h"
#include "frontend/shop.h"

namespace farm::game {

void registerFrontendTypes(Registry& r) {
  registerMainMenuTypes(r);
  registerLevelSelectionTypes(r);
  registerShopTypes(r);
  registerCarPositionTypes(r);
}

}  // namespace farm::game
