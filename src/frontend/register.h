// The front end's component classes: the main menu, the level selection and the shop.
#pragma once

namespace farm {
class Registry;
}

namespace farm::game {

void registerFrontendTypes(Registry& r);

}  // namespace farm::game
