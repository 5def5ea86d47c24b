/*
 * Turns a material path into a new Material by reading it left to right: the prefix, then an entry
 * that is looked up in a fixed colour table or parsed as hex, then any modifiers. The entry sets
 * the base colour and blending first, because the modifiers work on that colour. An unknown entry
 * or modifier rejects the whole path with null instead of giving a partly built material.
 */
#include "engine/render/material.h"

#include <array>
#include <string>

#include "engine/ui/texture.h"

namespace farm {
namespace {

struct Entry {
  std::string_view name;
  Color color;
  std::string_view texture;  // texture path of textured entries
};

// Muted, readable colours for a clean low-poly look (linear values).
const std::array<Entry, 36> kPalette{{
    {"White", {0.92f, 0.92f, 0.90f, 1}, ""},
    {"Black", {0.03f, 0.03f, 0.03f, 1}, ""},
    {"Grey", {0.45f, 0.45f, 0.45f, 1}, ""},
    {"DarkGrey", {0.18f, 0.18f, 0.19f, 1}, ""},
    {"Red", {0.80f, 0.10f, 0.08f, 1}, ""},
    {"DarkRed", {0.40f, 0.04f, 0.03f, 1}, ""},
    {"Green", {0.20f, 0.65f, 0.18f, 1}, ""},
    {"DarkGreen", {0.08f, 0.30f, 0.08f, 1}, ""},
    {"Blue", {0.12f, 0.30f, 0.80f, 1}, ""},
    {"DarkBlue", {0.05f, 0.10f, 0.35f, 1}, ""},
    {"Yellow", {0.95f, 0.80f, 0.10f, 1}, ""},
    {"Orange", {0.95f, 0.45f, 0.08f, 1}, ""},
    {"Brown", {0.40f, 0.24f, 0.12f, 1}, ""},
    {"Wood", {0.55f, 0.36f, 0.18f, 1}, ""},
    {"Hay", {0.88f, 0.75f, 0.35f, 1}, ""},
    {"Maize", {0.55f, 0.70f, 0.20f, 1}, ""},
    {"MaizeRow", {1, 1, 1, 1}, "Textures/MaizeRow"},
    {"MaizeTop", {1, 1, 1, 1}, "Textures/MaizeTop"},
    {"Soil", {0.35f, 0.22f, 0.12f, 1}, "Textures/Soil"},
    {"Grass", {1, 1, 1, 1}, "Textures/Grass"},
    {"Road", {1, 1, 1, 1}, "Textures/Road"},
    {"Sand", {1, 1, 1, 1}, "Textures/Sand"},
    {"Dirt", {1, 1, 1, 1}, "Textures/Dirt"},
    {"Metal", {0.60f, 0.62f, 0.65f, 1}, ""},
    {"Rubber", {0.06f, 0.06f, 0.06f, 1}, ""},
    {"Glass", {0.60f, 0.80f, 0.90f, 0.35f}, ""},
    {"Chrome", {0.85f, 0.86f, 0.88f, 1}, ""},
    {"TractorRed", {0.75f, 0.08f, 0.05f, 1}, ""},
    {"TractorGreen", {0.10f, 0.50f, 0.12f, 1}, ""},
    {"TractorBlue", {0.08f, 0.25f, 0.65f, 1}, ""},
    {"Skin", {0.90f, 0.70f, 0.55f, 1}, ""},
    {"Wool", {0.95f, 0.93f, 0.85f, 1}, ""},
    {"Sky", {0.45f, 0.65f, 0.95f, 1}, ""},
    {"Water", {0.15f, 0.35f, 0.60f, 0.7f}, ""},
    {"Amber", {1.00f, 0.60f, 0.05f, 1}, ""},
    {"Lamp", {1.00f, 0.95f, 0.75f, 1}, ""},
}};

// Exact, case-sensitive linear search. The pointer refers to the constant table, so callers may
// keep it without owning it.
const Entry* findEntry(std::string_view name) {
  for (const auto& e : kPalette)
    if (e.name == name) return &e;
  return nullptr;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Copies field by field, so a field added to Material must be added here too or clones get its
// default. The texture pointer is shared, not duplicated.
std::shared_ptr<Material> Material::clone() const {
  auto copy = std::make_shared<Material>();
  copy->color = color;
  copy->texture = texture;
  copy->tiling = tiling;
  copy->emission = emission;
  copy->transparent = transparent;
  copy->unlit = unlit;
  return copy;
}

std::optional<Color> paletteColor(std::string_view name) {
  if (const Entry* e = findEntry(name)) return e->color;
  return std::nullopt;
}

const std::vector<std::string_view>& paletteNames() {
  // Built once on the first call, so the returned reference stays valid for later callers. The
  // views point at string literals.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const auto& e : kPalette) v.push_back(e.name);
    return v;
  }();
  return names;
}

std::optional<Color> parseHexColor(std::string_view text) {
  // Allowing just 7 or 9 characters guarantees complete digit pairs in the loop below and at most
  // four channels.
  if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return std::nullopt;
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
    const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "#3080ff" gives 48/255, 128/255 and 255/255, about 0.19, 0.50 and 1; alpha keeps its preset
    // 1.
    channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::shared_ptr<Asset> loadMaterialResource(Resources& resources, std::string_view path) {
  constexpr std::string_view prefix = "Materials/";
  // substr clamps its length, so a path shorter than the prefix fails the comparison and never
  // reaches the next substr, which would throw.
  if (path.substr(0, prefix.size()) != prefix) return nullptr;
  std::string_view rest = path.substr(prefix.size());
  const size_t slash = rest.find('/');
  // Without a slash the count is npos, which takes the whole remainder.
  const std::string_view entry = rest.substr(0, slash);
  auto m = std::make_shared<Material>();
  if (const Entry* e = findEntry(entry)) {
    m->color = e->color;
    m->transparent = e->color.a < 1;
    if (!e->texture.empty()) m->texture = resources.load<ui::Texture>(e->texture);
  } else if (auto hex = parseHexColor(entry)) {
    m->color = *hex;
    m->transparent = hex->a < 1;
  } else {
    return nullptr;
  }
  std::string_view mods = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  // A single trailing slash leaves nothing to read and is accepted, but a doubled slash yields an
  // empty modifier, which is rejected.
  while (!mods.empty()) {
    const size_t next = mods.find('/');
    const std::string_view mod = mods.substr(0, next);
    if (mod == "Emissive") {
      m->emission = m->color;
      // Fixing emission alpha at 1 makes Emissive and Transparent give the same result in either
      // order.
      m->emission.a = 1;
    } else if (mod == "Transparent") {
      m->transparent = true;
      // A colour that is already see-through keeps its alpha: Water stays at 0.7, while Red drops
      // to 0.5.
      if (m->color.a >= 1) m->color.a = 0.5f;
    } else if (mod == "Unlit") {
      m->unlit = true;
    } else {
      return nullptr;
    }
    mods = next == std::string_view::npos ? std::string_view{} : mods.substr(next + 1);
  }
  return m;
}

}  // namespace farm
