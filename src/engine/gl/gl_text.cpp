/*
 * Turns UTF-8 strings into textured glyph quads with stb_truetype. The constructor reads the font
 * and stores glyph advances in font units, so measuring and wrapping need only that table and a
 * scale, no GL. draw() rounds the size to whole pixels, fetches or bakes the atlas for it, wraps
 * the string and hands the quads to the layer. Measuring and drawing decode text through the same
 * two helpers, so they agree on which glyph a byte sequence selects.
 */
#include "engine/gl/gl_text.h"

#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/log.h"
#include "engine/gl/gl_device.h"

namespace farm::gl {
namespace {

constexpr int kFirst = 32;
constexpr int kCount = 224;  // 32..255: ASCII and Latin-1
// A few more the game's texts use: the arrow of the ad overlay's fallback line.
constexpr int kExtra[] = {0x2192};
constexpr int kExtraCount = static_cast<int>(std::size(kExtra));
// Slots 0..223 are the contiguous range and slot 224 is the arrow. The advance table and the
// packed glyphs of an atlas share this numbering, so one index serves both.
constexpr int kGlyphs = kCount + kExtraCount;

// Next code point of `s` from `i`; malformed bytes read as '?'.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  // Number of continuation bytes the lead byte announces; -1 for 0x80..0xBF, a continuation byte
  // with no lead before it.
  int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
  if (extra < 0) return '?';
  // The shift leaves the payload bits of the lead byte. E2 86 92: 0xE2 & 0x0F = 2, then 0x86, then
  // 0x2192, the arrow.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call decodes it on its own: a letter after a
    // cut-off sequence still shows.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

// Code points outside the table, control characters included, share the slot of '?', so the result
// is a valid index for any input.
int glyphIndex(uint32_t cp) {
  if (cp >= kFirst && cp < kFirst + kCount) return static_cast<int>(cp) - kFirst;
  for (int j = 0; j < kExtraCount; ++j)
    if (cp == static_cast<uint32_t>(kExtra[j])) return kCount + j;
  return '?' - kFirst;
}

}  // namespace

struct TextBaker::Impl {
  // stb_truetype keeps a pointer into these bytes instead of copying them, so they must stay
  // unchanged while `font` is in use.
  std::vector<unsigned char> data;
  stbtt_fontinfo font{};
  bool ok = false;
  int ascent = 0, descent = 0, lineGap = 0;
  float advances[kGlyphs] = {};  // font units

  struct Atlas {
    GLuint texture = 0;
    int size = 0;
    stbtt_packedchar chars[kGlyphs];
  };
  // A map keeps its nodes in place, so a pointer returned by atlas() survives later bakes and ends
  // only with release().
  std::map<int, Atlas> atlases;

  // `px` spans ascent to descent, not the em. A positive font_size in the packer means the same,
  // so measured widths match baked glyphs.
  float scale(float px) const { return stbtt_ScaleForPixelHeight(&font, px); }

  // Returns the cached atlas of this size or bakes one. When packing cannot start it returns null
  // and caches nothing, so the next call tries again.
  Atlas* atlas(int px) {
    auto it = atlases.find(px);
    if (it != atlases.end()) return &it->second;
    Atlas a;
    // Room for 224 glyphs of this size, rounded to a power of two.
    const int need = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(kGlyphs)) * px * 1.1f)) + 16;
    // Doubles up to the first size that fits, capped at 4096: 16 px needs about 15 * 16 * 1.1 + 16
    // = 280 and gets 512.
    a.size = 64;
    while (a.size < need && a.size < 4096) a.size *= 2;
    std::vector<unsigned char> pixels(static_cast<size_t>(a.size) * a.size);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, pixels.data(), a.size, a.size, 0, 1, nullptr)) return nullptr;
    // Small sizes are baked at twice the horizontal resolution; stbtt_GetPackedQuad scales the
    // quads back.
    if (px < 24) stbtt_PackSetOversampling(&pc, 2, 1);
    stbtt_pack_range ranges[2] = {};
    ranges[0].font_size = static_cast<float>(px);
    ranges[0].first_unicode_codepoint_in_range = kFirst;
    ranges[0].num_chars = kCount;
    ranges[0].chardata_for_range = a.chars;
    ranges[1].font_size = static_cast<float>(px);
    ranges[1].array_of_unicode_codepoints = const_cast<int*>(kExtra);
    ranges[1].num_chars = kExtraCount;
    // The extras go right behind the first 224 entries, where glyphIndex looks for them.
    ranges[1].chardata_for_range = a.chars + kCount;
    stbtt_PackFontRanges(&pc, data.data(), 0, ranges, 2);
    stbtt_PackEnd(&pc);
    glGenTextures(1, &a.texture);
    glBindTexture(GL_TEXTURE_2D, a.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.size, a.size, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    return &atlases.emplace(px, a).first->second;
  }
};

TextBaker::TextBaker(const std::string& fontPath) : impl_(std::make_unique<Impl>()) {
  std::ifstream in(fontPath, std::ios::binary);
  impl_->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A missing file gives an empty buffer, so both failures end here with `ok` still false, which
  // the other methods test.
  if (impl_->data.empty() || !stbtt_InitFont(&impl_->font, impl_->data.data(), 0)) {
    Log::error("font " + fontPath + " could not be read: texts draw nothing");
    return;
  }
  impl_->ok = true;
  stbtt_GetFontVMetrics(&impl_->font, &impl_->ascent, &impl_->descent, &impl_->lineGap);
  for (int i = 0; i < kGlyphs; ++i) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->font, i < kCount ? kFirst + i : kExtra[i - kCount], &adv, &lsb);
    impl_->advances[i] = static_cast<float>(adv);
  }
}

// Defined here because Impl is incomplete in the header. It frees memory but no GL textures, so
// release() has to come first.
TextBaker::~TextBaker() = default;

bool TextBaker::loaded() const { return impl_->ok; }

float TextBaker::lineHeight(float px) const {
  // Without a font a line still has a plausible height, while measure() reports width 0.
  if (!impl_->ok) return px;
  // The descent is negative below the baseline, so subtracting it adds to the height.
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * impl_->scale(px);
}

float TextBaker::measure(std::string_view s, float px) const {
  if (!impl_->ok) return 0;
  float w = 0;
  // Plain sum of advances without kerning, the same way the pen moves in draw().
  for (size_t i = 0; i < s.size();) w += impl_->advances[glyphIndex(nextCodepoint(s, i))];
  return w * impl_->scale(px);
}

std::vector<TextLine> TextBaker::wrap(std::string_view s, float px, float maxWidth) const {
  std::vector<TextLine> lines;
  size_t start = 0;
  // `<=` lets an empty string, or the empty piece after a trailing newline, produce a line of its
  // own.
  while (start <= s.size()) {
    const size_t nl = s.find('\n', start);
    std::string_view para = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // Greedy word wrap; a single word wider than the rect stays whole on its line.
    std::string line;
    size_t p = 0;
    while (p <= para.size()) {
      size_t sp = para.find(' ', p);
      if (sp == std::string_view::npos) sp = para.size();
      const std::string_view word = para.substr(p, sp - p);
      // Runs of spaces inside a line survive as empty words; leading ones vanish because an empty
      // line takes the next word without a space.
      const std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      if (!line.empty() && measure(candidate, px) > maxWidth) {
        lines.push_back({line, measure(line, px)});
        line = std::string(word);
      } else {
        line = candidate;
      }
      p = sp + 1;
    }
    lines.push_back({line, measure(line, px)});
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

void TextBaker::draw(Layer2D& layer, std::string_view s, Rect rect, const TextStyle& st) {
  if (!impl_->ok || s.empty() || st.pixelSize < 1) return;
  // From here on the layout uses the rounded size, so it matches the atlas: 14.6 is laid out and
  // drawn at 15.
  const int px = std::clamp(static_cast<int>(std::lround(st.pixelSize)), 4, 256);
  Impl::Atlas* a = impl_->atlas(px);
  if (!a) return;
  // Half a pixel of slack keeps a line that just fits from wrapping on a float error.
  const std::vector<TextLine> lines = wrap(s, static_cast<float>(px), rect.width + 0.5f);
  const float lh = lineHeight(static_cast<float>(px));
  const float total = lh * static_cast<float>(lines.size());
  // Alignment 5 gives row 1, column 2: middle right.
  const int row = st.alignment / 3, col = st.alignment % 3;
  float top = rect.y;
  if (row == 1) top = rect.y + (rect.height - total) * 0.5f;
  if (row == 2) top = rect.y + rect.height - total;
  const float ascent = static_cast<float>(impl_->ascent) * impl_->scale(static_cast<float>(px));

  auto emit = [&](Vec2 offset, Color color) {
    float y = top + ascent;
    for (const TextLine& line : lines) {
      float x = rect.x;
      if (col == 1) x = rect.x + (rect.width - line.width) * 0.5f;
      if (col == 2) x = rect.x + rect.width - line.width;
      // Whole pixels keep small glyphs sharp.
      x = std::round(x + offset.x);
      const float baseline = std::round(y + offset.y);
      float pen = x;
      float penY = baseline;
      for (size_t i = 0; i < line.text.size();) {
        const int g = glyphIndex(nextCodepoint(line.text, i));
        stbtt_aligned_quad q;
        // Advances `pen`; the final 0 turns off snapping to whole pixels, so fractional advances
        // add up as in measure().
        stbtt_GetPackedQuad(a->chars, a->size, a->size, g, &pen, &penY, &q, 0);
        if (q.x1 > q.x0)
          layer.glyphQuad(a->texture, Rect{q.x0, q.y0, q.x1 - q.x0, q.y1 - q.y0}, Rect{q.s0, q.t0, q.s1 - q.s0, q.t1 - q.t0},
                          color);
      }
      y += lh;
    }
  };
  if (st.outline) {
    const Vec2 o = st.outlineOffset;
    // An outlined string costs up to five quads per glyph: four diagonal copies, then the text
    // itself.
    for (Vec2 d : {Vec2(o.x, o.y), Vec2(-o.x, o.y), Vec2(o.x, -o.y), Vec2(-o.x, -o.y)}) emit(d, st.outlineColor);
  }
  emit(Vec2(0.0f), st.color);
}

// Font bytes and advances stay, so measure() and wrap() go on working and a later draw() bakes its
// atlas anew.
void TextBaker::release() {
  for (auto& [px, a] : impl_->atlases) glDeleteTextures(1, &a.texture);
  impl_->atlases.clear();
}

}  // namespace farm::gl
