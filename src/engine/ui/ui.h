// Setting up the UI module on a World: its component classes, its resource kinds and its
// Subsystems in the order the frame needs (Input, then EventSystem, then Notices).
#pragma once

namespace farm {
class Registry;
class Resources;
class World;
}  // namespace farm

namespace farm::ui {

class EventSystem;

// Canvas, RectTransform, Image, Text, Button, Scrollbar, EventTrigger.
void registerUiTypes(Registry& r);
// Headless placeholders for "sprite" and "texture": every path is 64 x 64 except the known
// ones ("steering" 168 x 168). The presentation layer replaces the content, not the API.
void registerUiResources(Resources& resources);
// Adds Input, EventSystem and the notice line (each if missing) to `world`, in that order,
// and the resource kinds (if missing). Returns the event system.
EventSystem& installUi(World& world);

}  // namespace farm::ui
