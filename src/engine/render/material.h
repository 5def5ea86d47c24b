// Material assets (resource kind "material"): how a surface looks. Plain data that the GL
// renderer reads each frame; nothing here touches GL.
//
// Loaded materials are shared by every renderer that loads the same path: change a
// loaded one and all of them change. To vary one renderer (a signal lamp lighting up),
// give it its own copy (clone()) or a material from the palette.
//
// Paths: "Materials/<entry>[/<modifier>...]" where entry is a palette name (table below)
// or a hex colour "#rrggbb" / "#rrggbbaa", and modifiers are
//   Emissive     emission = the colour (lamps, lit signals)
//   Transparent  drawn blended, in the transparent pass (alpha from the colour; 0.5 if opaque)
//   Unlit        not shaded by lights or fog
// e.g. "Materials/Red/Emissive", "Materials/#3080ff/Transparent". Names are case-sensitive.
// A textured entry names its texture path (Grass -> "Textures/Grass", ...).
//
// Palette: White Black Grey DarkGrey Red DarkRed Green DarkGreen Blue DarkBlue Yellow
// Orange Brown Wood Hay Maize Soil Grass Road Sand Dirt Metal Rubber Glass Chrome
// TractorRed TractorGreen TractorBlue Skin Wool Sky Water Amber Lamp.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"

namespace farm {
namespace ui {
class Texture;
}

class Material : public Asset {
 public:
  static constexpr const char* kAssetKind = "material";

  Color color;                           // albedo, multiplied with the texture
  std::shared_ptr<ui::Texture> texture;  // optional; tiled by `tiling` over the mesh's uv
  Vec2 tiling{1.0f, 1.0f};
  Color emission{0, 0, 0, 1};  // added after lighting; black = none
  bool transparent = false;    // blended with colour alpha, drawn after opaque
  bool unlit = false;

  // An unshared copy (path empty).
  std::shared_ptr<Material> clone() const;
};

// Palette colour by name ("Red"); nullopt when the palette has none.
std::optional<Color> paletteColor(std::string_view name);
// Every palette name, in table order.
const std::vector<std::string_view>& paletteNames();
// "#rrggbb" or "#rrggbbaa"; nullopt when malformed.
std::optional<Color> parseHexColor(std::string_view text);

// Factory of the "material" kind. `resources` loads the textures of textured entries.
std::shared_ptr<Asset> loadMaterialResource(Resources& resources, std::string_view path);

}  // namespace farm
