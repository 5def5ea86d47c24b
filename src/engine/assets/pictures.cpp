// Pictures drawn in code with signed distances: each shape says how far a pixel centre is
// from its edge (negative inside), and half a pixel either side of the edge blends, which
// gives clean anti-aliased edges without supersampling. Drawn y down, stored bottom up.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "engine/assets/assets.h"
#include "engine/core/math.h"

namespace farm {
namespace {

constexpr float kPi = 3.14159265f;

// Straight (not premultiplied) alpha, nominally 0 to 1. The four floats must stay in this order
// and of one type, because picture() steps through them from &c.r to write the bytes.
struct Rgba {
  float r, g, b, a;
};
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kDark{0.12f, 0.13f, 0.15f, 1};
constexpr Rgba kShade{0.05f, 0.08f, 0.14f, 0.72f};

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), kClear) {}
  int width() const { return w_; }
  int height() const { return h_; }

  // Blends `c` wherever sdf(x, y) < 0.5, over the box [x0, x1) x [y0, y1).
  void shape(float x0, float y0, float x1, float y1, const std::function<float(Vec2)>& sdf, Rgba c) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - 1))), iy0 = std::max(0, static_cast<int>(std::floor(y0 - 1)));
    const int ix1 = std::min(w_, static_cast<int>(std::ceil(x1 + 1))), iy1 = std::min(h_, static_cast<int>(std::ceil(y1 + 1)));
    for (int y = iy0; y < iy1; ++y)
      for (int x = ix0; x < ix1; ++x) {
        const float cover = std::clamp(0.5f - sdf({x + 0.5f, y + 0.5f}), 0.0f, 1.0f);
        if (cover > 0) blend(x, y, c, cover);
      }
  }
  void fill(Rgba c) { std::fill(px_.begin(), px_.end(), c); }
  void circle(Vec2 c, float r, Rgba col) {
    shape(
        c.x - r, c.y - r, c.x + r, c.y + r, [=](Vec2 p) { return glm::length(p - c) - r; }, col);
  }
  void ring(Vec2 c, float r, float thick, Rgba col) {
    const float R = r + thick / 2;
    shape(
        c.x - R, c.y - R, c.x + R, c.y + R, [=](Vec2 p) { return std::abs(glm::length(p - c) - r) - thick / 2; }, col);
  }
  void roundRect(float x, float y, float w, float h, float radius, Rgba col) {
    const Vec2 centre{x + w / 2, y + h / 2}, half{w / 2 - radius, h / 2 - radius};
    shape(
        x, y, x + w, y + h,
        [=](Vec2 p) {
          const Vec2 q = glm::abs(p - centre) - half;
          return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
        },
        col);
  }
  void line(Vec2 a, Vec2 b, float thick, Rgba col) {
    const float r = thick / 2;
    shape(
        std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
        [=](Vec2 p) {
          const Vec2 ab = b - a;
          const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
          return glm::length(p - (a + ab * t)) - r;
        },
        col);
  }
  void polygon(std::vector<Vec2> pts, Rgba col) {
    Vec2 lo = pts[0], hi = pts[0];
    for (Vec2 p : pts) lo = glm::min(lo, p), hi = glm::max(hi, p);
    shape(
        lo.x, lo.y, hi.x, hi.y,
        [pts](Vec2 p) {
          float d = 1e9f;
          bool inside = false;
          for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Vec2 a = pts[j], b = pts[i], ab = b - a;
            const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
            d = std::min(d, glm::length(p - (a + ab * t)));
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) inside = !inside;
          }
          return inside ? -d : d;
        },
        col);
  }
  // Per-pixel colour (textures).
  void paint(const std::function<Rgba(int x, int y)>& f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) px_[static_cast<size_t>(y * w_ + x)] = f(x, y);
  }

  Picture picture() const {
    Picture p{w_, h_, std::vector<uint8_t>(static_cast<size_t>(w_ * h_ * 4))};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const Rgba& c = px_[static_cast<size_t>(y * w_ + x)];
        // Turns the rows over: on a canvas 168 high, row 4 near the top is stored as row 163.
        uint8_t* out = &p.rgba[static_cast<size_t>(((h_ - 1 - y) * w_ + x) * 4)];
        // The clamp keeps a colour outside 0 to 1 from wrapping when it is cast to a byte; 0.5
        // becomes 127.5 and rounds to 128.
        for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(std::lround(std::clamp((&c.r)[k], 0.0f, 1.0f) * 255));
      }
    return p;
  }

 private:
  void blend(int x, int y, Rgba c, float cover) {
    Rgba& d = px_[static_cast<size_t>(y * w_ + x)];
    // The new colour goes over the old: `a` is its weight and `keep` is what still shows of the
    // old pixel. On a clear pixel keep is 0, so the colour stays pure and only its alpha falls,
    // and soft edges get no dark fringe.
    const float a = c.a * cover, keep = d.a * (1 - a), outA = a + keep;
    // Both layers are fully transparent here, and the next line would divide by zero.
    if (outA <= 0) return;
    d = {(c.r * a + d.r * keep) / outA, (c.g * a + d.g * keep) / outA, (c.b * a + d.b * keep) / outA, outA};
  }
  int w_, h_;
  std::vector<Rgba> px_;
};

// Blends alpha along with the colour. `t` is not clamped, so callers keep it within 0 to 1.
Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Leaves alpha alone, so an opaque colour gets darker without becoming see-through.
Rgba dim(Rgba c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Tileable value noise on a `cells` lattice that wraps at the picture's edge.
float noise(int x, int y, int size, int cells, uint32_t seed) {
  // Gives a lattice point a fixed value from 0 to 1. The indices wrap, so column `cells` has the
  // value of column 0 and the right edge meets the left; adding `cells` before the second
  // remainder would bring negative indices into range too.
  auto hash = [&](int i, int j) {
    uint32_t h = static_cast<uint32_t>((i % cells + cells) % cells) * 73856093u ^
                 static_cast<uint32_t>((j % cells + cells) % cells) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffff) / 65535.0f;
  };
  // Pixel to lattice units: with size 128 and 4 cells, x = 40 gives 1.25, a quarter of the way
  // across cell 1.
  const float fx = static_cast<float>(x) * cells / size, fy = static_cast<float>(y) * cells / size;
  const int i = static_cast<int>(fx), j = static_cast<int>(fy);
  float tx = fx - i, ty = fy - j;
  // Eases the fraction so its slope is zero at both ends of a cell, which hides creases along the
  // lattice lines: 0.25 becomes 0.0625 * 2.5 = 0.156.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float top = hash(i, j) + (hash(i + 1, j) - hash(i, j)) * tx;
  const float bottom = hash(i, j + 1) + (hash(i + 1, j + 1) - hash(i, j + 1)) * tx;
  return top + (bottom - top) * ty;
}
float fbm(int x, int y, int size, uint32_t seed) {
  // The weights add up to 1, so the sum stays within 0 to 1 like each layer. At size 128 the cells
  // are 32, 8 and 2 pixels wide, and each layer has its own seed so their patterns differ.
  return 0.5f * noise(x, y, size, 4, seed) + 0.3f * noise(x, y, size, 16, seed + 1) + 0.2f * noise(x, y, size, 64, seed + 2);
}

// ---------------------------------------------------------------- controls

Picture steering() {
  Canvas c(168, 168);
  const Vec2 o{84, 84};
  const Rgba rim{0.16f, 0.16f, 0.18f, 1}, spoke{0.30f, 0.31f, 0.34f, 1};
  c.ring(o, 72, 18, rim);
  c.ring(o, 76, 3, {0.38f, 0.39f, 0.42f, 1});  // highlight on the grip
  for (float deg : {0.0f, 180.0f, 90.0f}) {    // left, right and down (y down)
    const Vec2 dir{std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)};
    c.line(o, o + dir * 66.0f, 16, spoke);
  }
  c.circle(o, 24, rim);
  c.circle(o, 15, spoke);
  c.roundRect(78, 4, 12, 20, 3, {0.95f, 0.75f, 0.10f, 1});  // top mark shows the turn
  return c.picture();
}

Picture pedal(bool brake) {
  Canvas c(96, 160);
  // `x` centres the plate in the 96-pixel canvas: 84 wide starts at 6, 64 wide at 16.
  const float w = brake ? 84 : 64, x = (96 - w) / 2;
  c.roundRect(x, 6, w, 148, 14, {0.20f, 0.21f, 0.23f, 1});
  c.roundRect(x + 5, 11, w - 10, 138, 10, {0.33f, 0.34f, 0.37f, 1});
  // Seven grip bars, 18 pixels apart: the first starts at y = 24 and the last at 132, ending at
  // 139, above the inner plate's lower edge at 149.
  for (int i = 0; i < 7; ++i) c.roundRect(x + 12, 24 + i * 18.0f, w - 24, 7, 3.5f, {0.18f, 0.18f, 0.20f, 1});
  const Rgba accent = brake ? Rgba{0.85f, 0.15f, 0.12f, 1} : Rgba{0.20f, 0.75f, 0.25f, 1};
  c.roundRect(x + 5, 11, w - 10, 6, 3, accent);
  return c.picture();
}

Picture handbrake() {
  Canvas c(96, 96);
  c.circle({48, 48}, 44, kShade);
  c.line({30, 74}, {62, 26}, 14, {0.70f, 0.72f, 0.75f, 1});
  c.circle({64, 24}, 12, {0.85f, 0.15f, 0.12f, 1});
  c.roundRect(20, 70, 28, 12, 4, {0.25f, 0.26f, 0.28f, 1});
  return c.picture();
}

// The radii stop 2 pixels short of the canvas edge (30 of 32 for the knob, 62 of 64 for the base),
// which leaves room for the blended edge.
Picture joystick(bool knob) {
  const int s = knob ? 64 : 128;
  Canvas c(s, s);
  const Vec2 o{s / 2.0f, s / 2.0f};
  if (knob) {
    c.circle(o, 30, {0.85f, 0.87f, 0.90f, 0.95f});
    c.circle(o, 22, {0.70f, 0.72f, 0.76f, 1});
  } else {
    c.circle(o, 62, {0.05f, 0.08f, 0.14f, 0.45f});
    c.ring(o, 60, 4, {1, 1, 1, 0.7f});
  }
  return c.picture();
}

// ---------------------------------------------------------------- buttons and icons

void buttonBase(Canvas& c) {
  // Coordinates are fixed for a 96 x 96 canvas. The rim covers radii 40 to 44, so its outer edge
  // falls on the disc's.
  c.circle({48, 48}, 44, kShade);
  c.ring({48, 48}, 42, 4, {1, 1, 1, 0.9f});
}

Picture button(std::string_view icon) {
  Canvas c(96, 96);
  buttonBase(c);
  if (icon == "Camera") {
    c.roundRect(22, 34, 52, 34, 6, kWhite);
    c.roundRect(36, 27, 20, 10, 3, kWhite);
    c.circle({48, 51}, 11, kShade);
    c.circle({48, 51}, 6, kWhite);
  } else if (icon == "Lights") {
    c.circle({48, 42}, 15, {1, 0.92f, 0.55f, 1});
    c.roundRect(41, 55, 14, 12, 3, kWhite);
    for (int i = 0; i < 5; ++i) {
      const float a = kPi * (1.0f + i * 0.25f);
      const Vec2 d{std::cos(a), std::sin(a)};
      c.line(Vec2(48, 42) + d * 20.0f, Vec2(48, 42) + d * 28.0f, 4, {1, 0.92f, 0.55f, 1});
    }
  } else if (icon == "View") {
    // The driver's wheel: the view from the driver's seat.
    c.ring({48, 48}, 20, 6, kWhite);
    c.circle({48, 48}, 6, kWhite);
    for (float a : {kPi, 0.0f, kPi / 2}) {
      const Vec2 d{std::cos(a), std::sin(a)};
      c.line(Vec2(48, 48) + d * 5.0f, Vec2(48, 48) + d * 19.0f, 5, kWhite);
    }
  } else if (icon == "Pause") {
    c.roundRect(33, 28, 11, 40, 3, kWhite);
    c.roundRect(52, 28, 11, 40, 3, kWhite);
  } else if (icon == "Play" || icon == "Resume") {
    c.polygon({{38, 26}, {70, 48}, {38, 70}}, kWhite);
  } else if (icon == "Restart") {
    c.ring({48, 50}, 18, 7, kWhite);
    c.roundRect(44, 20, 16, 22, 0, kShade);  // a gap in the ring
    c.polygon({{50, 22}, {64, 32}, {50, 42}}, kWhite);
  } else if (icon == "Next") {
    c.polygon({{28, 30}, {48, 48}, {28, 66}}, kWhite);
    c.polygon({{50, 30}, {70, 48}, {50, 66}}, kWhite);
  } else if (icon == "Menu") {
    for (int i = 0; i < 3; ++i) c.roundRect(28, 32 + i * 13.0f, 40, 7, 3.5f, kWhite);
  } else if (icon == "Back") {
    c.polygon({{26, 48}, {48, 28}, {48, 68}}, kWhite);
    c.roundRect(44, 42, 26, 12, 3, kWhite);
  } else if (icon == "Upright") {
    // A vehicle on its wheels under the half turn that puts it back there.
    c.ring({48, 46}, 20, 5, kWhite);
    c.roundRect(22, 46, 52, 26, 0, kShade);
    c.polygon({{60, 40}, {74, 40}, {67, 52}}, kWhite);
    c.roundRect(28, 54, 40, 10, 3, kWhite);
    c.circle({37, 67}, 5, kWhite);
    c.circle({59, 67}, 5, kWhite);
  }
  return c.picture();
}

// Ten points, 36 degrees apart, alternating between the outer tips and the inner notches. The
// angle starts at -pi / 2, which is up with y down, so the first point is the top tip.
std::vector<Vec2> starPoints(Vec2 o, float outer, float inner) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 10; ++i) {
    const float a = -kPi / 2 + i * kPi / 5, r = i % 2 ? inner : outer;
    pts.push_back(o + Vec2(std::cos(a), std::sin(a)) * r);
  }
  return pts;
}

Picture star(bool filled) {
  Canvas c(64, 64);
  // The centre lies 2 pixels below the middle because a star reaches less far down than up: the
  // top tip is at 34 - 31 = 3, the lower tips at about 34 + 25 = 59.
  const Vec2 o{32, 34};
  // The larger star goes first and shows round the smaller one as an outline.
  c.polygon(starPoints(o, 31, 13), filled ? Rgba{0.85f, 0.45f, 0.05f, 1} : Rgba{0.25f, 0.26f, 0.28f, 1});
  c.polygon(starPoints(o, 26, 10.5f), filled ? Rgba{1, 0.82f, 0.15f, 1} : Rgba{0.50f, 0.52f, 0.55f, 1});
  return c.picture();
}

Picture lock() {
  Canvas c(64, 64);
  // The shackle is a full ring; the body drawn next hides everything from y = 28 down and leaves
  // an arch.
  c.ring({32, 26}, 13, 6, {0.75f, 0.77f, 0.80f, 1});
  c.roundRect(12, 28, 40, 30, 6, {0.95f, 0.75f, 0.15f, 1});
  c.circle({32, 40}, 5, kDark);
  c.roundRect(30, 40, 4, 10, 2, kDark);
  return c.picture();
}

Picture dialogFrame() {
  Canvas c(400, 260);
  c.roundRect(0, 0, 400, 260, 22, {0.95f, 0.80f, 0.30f, 1});
  // Inset by 6, which leaves that much of the first rectangle as a border. The alpha of 0.96 lets
  // a little of the gold through, but over an opaque layer the result is still opaque.
  c.roundRect(6, 6, 388, 248, 17, {0.10f, 0.20f, 0.36f, 0.96f});
  // The title strip has the panel's position, width and corner radius, so their upper corners
  // coincide.
  c.roundRect(6, 6, 388, 46, 17, {0.16f, 0.34f, 0.58f, 1});
  return c.picture();
}

Picture banner(std::string_view kind) {
  Canvas c(256, 96);
  Rgba base = {0.80f, 0.12f, 0.10f, 1};
  if (kind == "Success") base = {0.15f, 0.62f, 0.22f, 1};
  if (kind == "GameOver") base = {0.90f, 0.45f, 0.08f, 1};
  if (kind == "Pause") base = {0.15f, 0.35f, 0.70f, 1};
  c.polygon({{0, 18}, {24, 18}, {24, 84}, {0, 84}, {10, 51}}, dim(base, 0.7f));  // ribbon tails
  c.polygon({{256, 18}, {232, 18}, {232, 84}, {256, 84}, {246, 51}}, dim(base, 0.7f));
  c.roundRect(16, 8, 224, 72, 10, base);
  c.roundRect(22, 14, 212, 60, 7, mix(base, kWhite, 0.15f));
  const Vec2 o{128, 44};
  if (kind == "crashed") {
    c.line(o + Vec2(-18, -18), o + Vec2(18, 18), 10, kWhite);
    c.line(o + Vec2(-18, 18), o + Vec2(18, -18), 10, kWhite);
  } else if (kind == "Success") {
    c.line(o + Vec2(-20, 0), o + Vec2(-6, 16), 10, kWhite);
    c.line(o + Vec2(-6, 16), o + Vec2(22, -16), 10, kWhite);
  } else if (kind == "GameOver") {
    c.ring(o, 20, 6, kWhite);
    c.line(o, o + Vec2(0, -13), 5, kWhite);
    c.line(o, o + Vec2(10, 4), 5, kWhite);
  } else {
    c.roundRect(o.x - 16, o.y - 18, 11, 36, 3, kWhite);
    c.roundRect(o.x + 5, o.y - 18, 11, 36, 3, kWhite);
  }
  return c.picture();
}

// The failure dialog's small icon beside the cause line, one of its own for each way a
// level ends: a clock, an impact, a car, a red lamp, a fence with the way out over it.
Picture causeIcon(std::string_view kind) {
  Canvas c(64, 64);
  const Vec2 o{32, 32};
  const Rgba amber{1, 0.82f, 0.25f, 1}, red{0.95f, 0.22f, 0.16f, 1};
  c.circle(o, 31, {0.05f, 0.08f, 0.14f, 0.85f});
  c.ring(o, 29, 3, amber);
  if (kind == "TimeUp") {
    c.ring(o, 17, 5, kWhite);
    c.line(o, o + Vec2(0, -12), 4, kWhite);
    c.line(o, o + Vec2(9, 3), 4, kWhite);
  } else if (kind == "Crash") {  // a burst of points
    std::vector<Vec2> pts;
    for (int i = 0; i < 16; ++i) {
      const float a = i * kPi / 8, r = i % 2 ? 9.0f : 21.0f;
      pts.push_back(o + Vec2(std::cos(a), std::sin(a)) * r);
    }
    c.polygon(pts, amber);
    c.circle(o, 6, kWhite);
  } else if (kind == "Traffic") {  // a car from the side
    c.roundRect(12, 30, 40, 13, 4, kWhite);
    c.polygon({{20, 31}, {25, 21}, {40, 21}, {46, 31}}, kWhite);
    c.polygon({{25, 30}, {28, 24}, {38, 24}, {42, 30}}, kShade);
    c.circle({22, 44}, 5, kDark);
    c.circle({42, 44}, 5, kDark);
    c.circle({22, 44}, 2, kWhite);
    c.circle({42, 44}, 2, kWhite);
  } else if (kind == "RedLight") {  // the signal with its top lamp lit
    c.roundRect(23, 10, 18, 44, 5, kDark);
    c.circle({32, 19}, 7, {red.r, red.g, red.b, 0.35f});
    c.circle({32, 19}, 5, red);
    c.circle({32, 32}, 4, {0.35f, 0.3f, 0.1f, 1});
    c.circle({32, 45}, 4, {0.1f, 0.3f, 0.12f, 1});
  } else if (kind == "LeftFarm") {  // a fence and an arrow leaping over it
    for (float x : {16.0f, 32.0f, 48.0f}) c.line({x, 34}, {x, 52}, 4, kWhite);
    c.line({11, 38}, {53, 38}, 3, kWhite);
    c.line({11, 46}, {53, 46}, 3, kWhite);
    c.line({14, 26}, {44, 16}, 4, amber);
    c.polygon({{42, 9}, {54, 14}, {46, 24}}, amber);
  }
  return c.picture();
}

// The lit lamp differs by place and shape as well as colour: red a disc at the top,
// yellow a triangle in the middle, green a square at the bottom.
Picture signal(int lit) {
  Canvas c(64, 160);
  c.roundRect(4, 2, 56, 156, 12, {0.08f, 0.08f, 0.09f, 1});
  c.roundRect(8, 6, 48, 148, 9, {0.18f, 0.18f, 0.20f, 1});
  const std::array<Rgba, 3> on{{{1, 0.15f, 0.10f, 1}, {1, 0.80f, 0.10f, 1}, {0.20f, 0.95f, 0.30f, 1}}};
  for (int i = 0; i < 3; ++i) {
    // The other lamps keep a quarter of their brightness, so their shapes can still be made out.
    const Rgba col = i == lit ? on[i] : dim(on[i], 0.25f);
    // Centres are at y = 30, 80 and 130. The glow's radius of 22 and a lamp's 17 add up to less
    // than the 50 between them, so it does not reach the next lamp.
    const Vec2 o{32, 30 + 50.0f * i};
    if (i == lit) c.circle(o, 22, {on[i].r, on[i].g, on[i].b, 0.3f});  // glow
    if (i == 0) c.circle(o, 17, col);
    if (i == 1) c.polygon({{o.x, o.y - 17}, {o.x + 18, o.y + 14}, {o.x - 18, o.y + 14}}, col);
    if (i == 2) c.roundRect(o.x - 15, o.y - 15, 30, 30, 3, col);
  }
  return c.picture();
}

Picture arrow(std::string_view dir) {
  Canvas c(64, 64);
  const bool guide = dir == "Guide";
  const Rgba fill = guide ? Rgba{0.25f, 0.90f, 0.30f, 1} : kWhite;
  float angle = 0;  // pointing up
  if (dir == "Right") angle = kPi / 2;
  if (dir == "Down") angle = kPi;
  if (dir == "Left") angle = -kPi / 2;
  auto turn = [&](Vec2 p) {
    const Vec2 q = p - Vec2(32, 32);
    return Vec2(32, 32) + Vec2(q.x * std::cos(angle) - q.y * std::sin(angle), q.x * std::sin(angle) + q.y * std::cos(angle));
  };
  auto shapeAt = [&](float grow) {
    std::vector<Vec2> pts{
        {32, 4 - grow},         {60 + grow, 34 + grow * 0.5f}, {42 + grow, 34 + grow * 0.5f}, {42 + grow, 60 + grow},
        {22 - grow, 60 + grow}, {22 - grow, 34 + grow * 0.5f}, {4 - grow, 34 + grow * 0.5f}};
    for (Vec2& p : pts) p = turn(p);
    return pts;
  };
  c.polygon(shapeAt(0), kDark);
  c.polygon(shapeAt(-3), fill);
  return c.picture();
}

// The tutorial's instruction pictures: the control to use, and on the excavator's side view
// the part it moves, in yellow, with the way it goes.
Picture helpPicture(std::string_view step) {
  Canvas c(128, 128);
  c.roundRect(2, 2, 124, 124, 16, {0.08f, 0.10f, 0.13f, 0.85f});
  const Rgba grey{0.55f, 0.57f, 0.6f, 1}, hot{0.98f, 0.74f, 0.12f, 1};
  if (step == "Camera") {
    c.roundRect(30, 38, 68, 44, 8, kWhite);
    c.roundRect(48, 29, 28, 13, 4, kWhite);
    c.circle({64, 60}, 14, kShade);
    c.circle({64, 60}, 8, kWhite);
    // The five presses to make are marks over the picture's foot that light as they land.
    return c.picture();
  }
  if (step == "Throttle") {
    c.roundRect(54, 18, 20, 92, 8, grey);
    c.roundRect(50, 52, 28, 24, 5, hot);
    c.polygon({{64, 6}, {78, 20}, {50, 20}}, kWhite);
    c.polygon({{64, 122}, {50, 108}, {78, 108}}, kWhite);
    return c.picture();
  }
  // Side view, facing right: tracks, house, boom, arm, bucket.
  const Vec2 foot{46, 74}, tip{86, 36}, wrist{102, 82};
  auto col = [&](std::string_view part) { return step == part ? hot : grey; };
  c.roundRect(14, 92, 64, 16, 8, grey);
  c.roundRect(18, 62, 46, 28, 4, col("Swing"));
  c.roundRect(22, 46, 20, 18, 3, col("Swing"));
  c.line(foot, tip, 8, col("Boom"));
  c.line(tip, wrist, 6, col("Arm"));
  c.polygon({wrist + Vec2(-8, -4), wrist + Vec2(10, -2), wrist + Vec2(8, 16), wrist + Vec2(-6, 10)}, col("Bucket"));
  if (step == "Swing") {
    c.line({12, 30}, {60, 30}, 4, kWhite);
    c.polygon({{4, 30}, {16, 22}, {16, 38}}, kWhite);
    c.polygon({{68, 30}, {56, 22}, {56, 38}}, kWhite);
  } else {
    const Vec2 at = step == "Boom" ? Vec2(66, 40) : step == "Arm" ? Vec2(108, 52) : Vec2(116, 96);
    c.line(at + Vec2(0, -18), at + Vec2(0, 18), 4, kWhite);
    c.polygon({at + Vec2(0, -26), at + Vec2(8, -14), at + Vec2(-8, -14)}, kWhite);
    c.polygon({at + Vec2(0, 26), at + Vec2(-8, 14), at + Vec2(8, 14)}, kWhite);
  }
  return c.picture();
}

Picture plain(int w, int h, float radius) {
  Canvas c(w, h);
  if (radius <= 0) c.fill(kWhite);
  else c.roundRect(0, 0, static_cast<float>(w), static_cast<float>(h), radius, kWhite);
  return c.picture();
}

// ---------------------------------------------------------------- front-end screens
// Drawn at twice the in-game buttons' size: the menus show them large, up to 4K.

// Icons on a 192-pixel round button; shapes are laid out in a 96 grid and doubled.
Picture menuIcon(std::string_view icon) {
  constexpr float k = 2;
  Canvas c(192, 192);
  // Turns a grid point into pixels, so P(48, 48) is (96, 96), the centre. It scales points only:
  // radii, widths and thicknesses need their own `* k`.
  auto P = [](float x, float y) { return Vec2(x * k, y * k); };
  c.circle(P(48, 48), 44 * k, kShade);
  c.ring(P(48, 48), 42 * k, 4 * k, {1, 1, 1, 0.9f});
  const Rgba gold{1, 0.82f, 0.15f, 1};
  if (icon == "Shop") {  // a cart
    c.line(P(20, 30), P(30, 30), 5 * k, kWhite);
    c.polygon({P(30, 34), P(74, 34), P(68, 58), P(36, 58)}, kWhite);
    c.circle(P(40, 68), 5 * k, kWhite);
    c.circle(P(64, 68), 5 * k, kWhite);
  } else if (icon == "Help") {  // a question mark
    c.ring(P(48, 38), 12 * k, 7 * k, kWhite);
    c.roundRect(30 * k, 38 * k, 18 * k, 14 * k, 0, kShade);  // open the ring's lower left
    c.line(P(52, 48), P(48, 56), 7 * k, kWhite);
    c.circle(P(48, 70), 5 * k, kWhite);
  } else if (icon == "Rate") {
    c.polygon(starPoints(P(48, 50), 30 * k, 13 * k), gold);
  } else if (icon == "MoreApps") {  // four tiles
    // Tiles start at 26 and 50 and are 20 wide, so the block spans 26 to 70 and is centred on 48
    // with a gap of 4.
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) c.roundRect((26 + 24 * i) * k, (26 + 24 * j) * k, 20 * k, 20 * k, 4 * k, kWhite);
  } else if (icon == "Exit") {  // a door with an arrow out
    c.roundRect(26 * k, 24 * k, 30 * k, 48 * k, 3 * k, kWhite);
    c.roundRect(31 * k, 29 * k, 20 * k, 38 * k, 2 * k, kShade);
    c.line(P(44, 48), P(66, 48), 7 * k, {1, 0.45f, 0.35f, 1});
    c.polygon({P(62, 38), P(76, 48), P(62, 58)}, {1, 0.45f, 0.35f, 1});
  } else if (icon == "Swap") {  // two arrows, one each way
    c.line(P(26, 38), P(62, 38), 7 * k, kWhite);
    c.polygon({P(60, 28), P(74, 38), P(60, 48)}, kWhite);
    c.line(P(34, 58), P(70, 58), 7 * k, kWhite);
    c.polygon({P(36, 48), P(22, 58), P(36, 68)}, kWhite);
  } else if (icon == "Select") {  // a tick
    c.line(P(28, 50), P(42, 64), 9 * k, {0.45f, 1, 0.5f, 1});
    c.line(P(42, 64), P(70, 32), 9 * k, {0.45f, 1, 0.5f, 1});
  } else if (icon == "Buy") {  // a coin
    c.circle(P(48, 48), 24 * k, {0.85f, 0.55f, 0.05f, 1});
    c.circle(P(48, 48), 19 * k, gold);
    c.roundRect(44 * k, 34 * k, 8 * k, 28 * k, 3 * k, {0.85f, 0.55f, 0.05f, 1});
  } else if (icon == "Settings") {  // a cog: eight teeth round a ring
    for (int i = 0; i < 8; ++i) {
      // Teeth are 45 degrees apart. They begin at radius 14, inside the disc of radius 20 drawn
      // afterwards, which hides their inner ends.
      const float a = static_cast<float>(i) * 3.14159265f / 4;
      const Vec2 d(std::cos(a), std::sin(a));
      c.line(P(48, 48) + d * (14 * k), P(48, 48) + d * (28 * k), 10 * k, kWhite);
    }
    c.circle(P(48, 48), 20 * k, kWhite);
    c.circle(P(48, 48), 8 * k, kShade);
  } else if (icon == "Left" || icon == "Right") {
    // `d` mirrors the triangle about x = 48: right has its base at 36 and tip at 64, left its base
    // at 60 and tip at 32.
    const float d = icon == "Left" ? -1.0f : 1.0f;
    c.polygon({P(48 - 12 * d, 26), P(48 + 16 * d, 48), P(48 - 12 * d, 70)}, kWhite);
  }
  return c.picture();
}

// A wide button: a rounded bar with a light rim, tinted by the Image's colour; the label is
// the scene's text over it.
Picture menuBar() {
  Canvas c(512, 128);
  // Only its outer 4 pixels stay visible, as a translucent edge; the opaque rim covers the rest.
  c.roundRect(0, 0, 512, 128, 40, {0.05f, 0.08f, 0.14f, 0.55f});
  c.roundRect(4, 4, 504, 116, 36, {1, 1, 1, 1});
  c.roundRect(12, 12, 488, 104, 30, {0.82f, 0.86f, 0.90f, 1});
  c.roundRect(12, 12, 488, 48, 24, {0.92f, 0.94f, 0.97f, 1});  // the shine on top
  return c.picture();
}

// A level's tile: a card the level's number sits on, with a plain dark rim. Gold belongs
// to the highlight alone, so an open tile never reads as the one chosen.
Picture levelTile() {
  Canvas c(256, 256);
  c.roundRect(0, 0, 256, 256, 36, {0.06f, 0.12f, 0.07f, 1});
  c.roundRect(6, 6, 244, 244, 31, {0.12f, 0.30f, 0.16f, 1});
  c.roundRect(18, 18, 220, 150, 22, {0.30f, 0.58f, 0.26f, 1});
  for (int i = 0; i < 5; ++i)  // furrows of a field
    c.line({34, 44 + 26.0f * i}, {222, 36 + 26.0f * i}, 6, {0.22f, 0.46f, 0.18f, 1});
  return c.picture();
}

// The highlight around the tapped tile: a glowing rounded frame, clear inside.
Picture levelHighlight() {
  Canvas c(256, 256);
  auto frame = [&](float inset, float thick, Rgba col) {
    const Vec2 centre{128, 128}, half{128 - inset - 36, 128 - inset - 36};
    c.shape(
        0, 0, 256, 256,
        [=](Vec2 p) {
          const Vec2 q = glm::abs(p - centre) - half;
          const float d = glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - 36;
          return std::abs(d) - thick / 2;
        },
        col);
  };
  frame(8, 16, {1, 0.95f, 0.45f, 0.35f});
  frame(10, 7, {1, 0.92f, 0.35f, 1});
  return c.picture();
}

// A locked level's shade with a padlock in its upper right corner, so the level's number and
// name stay readable beneath.
Picture lockOverlay() {
  Canvas c(256, 256);
  // Same size and corner radius as levelTile(), so the shade fits the tile when laid over it.
  c.roundRect(0, 0, 256, 256, 36, {0.04f, 0.05f, 0.08f, 0.56f});
  const Vec2 o{204, 62};  // the padlock's body centre
  // A darker patch behind the padlock: over the shade's 0.56 its alpha comes to 0.6 + 0.56 * 0.4 =
  // 0.824.
  c.circle(o + Vec2(0, -6), 42, {0.04f, 0.05f, 0.08f, 0.6f});
  // The ring reaches down to about y = 58 and the body starts at 42, so drawing the body next
  // leaves only the arch.
  c.ring(o + Vec2(0, -24), 16, 9, {0.80f, 0.82f, 0.86f, 1});
  c.roundRect(o.x - 29, o.y - 20, 58, 44, 8, {0.95f, 0.75f, 0.15f, 1});
  c.circle(o + Vec2(0, -2), 7, kDark);
  c.roundRect(o.x - 3, o.y - 2, 6, 15, 3, kDark);
  return c.picture();
}

// ---------------------------------------------------------------- ground textures

Picture groundTexture(std::string_view kind) {
  constexpr int S = 128;
  Canvas c(S, S);
  c.paint([&](int x, int y) -> Rgba {
    // The noise wraps at S, the picture's own size, which is what makes the grain tile. A
    // different size here would leave a seam.
    const float n = fbm(x, y, S, 11);
    if (kind == "Road") {
      Rgba asphalt = mix({0.20f, 0.20f, 0.22f, 1}, {0.30f, 0.30f, 0.32f, 1}, n);
      // The half-pixel shift centres the line: columns 62 to 65 pass. Dashes are 36 pixels long
      // with gaps of 28, and the period of 64 goes twice into the tile, so they carry on across a
      // join.
      const bool line = std::abs(x - S / 2 + 0.5f) < 2.5f && (y % 64) < 36;  // dashed centre line
      const bool edge = x < 5 || x >= S - 5;
      // The paint keeps a tenth of the asphalt colour, so some grain shows through.
      return line || edge ? mix(asphalt, {0.92f, 0.90f, 0.80f, 1}, 0.9f) : asphalt;
    }
    if (kind == "Soil") {
      // One ridge every 16 pixels, eight whole waves to the tile, so the sides meet without a
      // step.
      const float furrow = 0.5f + 0.5f * std::sin(static_cast<float>(x) * 2 * kPi / 16);
      return mix({0.25f, 0.15f, 0.08f, 1}, {0.45f, 0.30f, 0.16f, 1}, 0.6f * furrow + 0.4f * n);
    }
    if (kind == "Sand") return mix({0.78f, 0.68f, 0.45f, 1}, {0.90f, 0.82f, 0.60f, 1}, n);
    if (kind == "Dirt") return mix({0.32f, 0.22f, 0.13f, 1}, {0.50f, 0.37f, 0.22f, 1}, n);
    return mix({0.22f, 0.45f, 0.14f, 1}, {0.38f, 0.62f, 0.22f, 1}, n);  // Ground, Grass
  });
  return c.picture();
}

// A maize stand seen from the side, for the boxes that stand in for distant patches: eight
// stalks a tile with their leaves, cobs and tassels over the shade between the rows, soil
// at the foot. Tiles side by side, so the stalks keep the plants' spacing.
Picture maizeRow() {
  constexpr int S = 128;
  Canvas c(S, S);
  c.paint([&](int x, int y) -> Rgba {
    // The background is painted in bands by height before the plants are drawn over it.
    const float depth = static_cast<float>(y) / S;  // 0 at the top
    const float n = fbm(x, y, S, 23);
    if (depth > 0.94f) return mix({0.26f, 0.17f, 0.09f, 1}, {0.36f, 0.24f, 0.12f, 1}, n);
    // The sunlit crowns on top, the shade of the rows beneath.
    if (depth < 0.16f) return mix({0.62f, 0.62f, 0.24f, 1}, {0.46f, 0.58f, 0.18f, 1}, n);
    return mix({0.42f, 0.54f, 0.16f, 1}, {0.20f, 0.29f, 0.08f, 1}, depth * 0.7f + 0.3f * n);
  });
  const Rgba stalk{0.52f, 0.66f, 0.22f, 1}, leafA{0.45f, 0.62f, 0.18f, 1}, leafB{0.56f, 0.72f, 0.24f, 1};
  const Rgba cob{0.88f, 0.75f, 0.32f, 1}, tassel{0.92f, 0.80f, 0.40f, 1};
  for (int i = 0; i < 8; ++i) {
    // Stalks are 16 pixels apart, shifted by -1 to 1. The shift comes from `i` and not from a
    // random source, so each run draws the same picture: i = 0 gives 7, i = 1 gives 25.
    const float x = 8.0f + 16.0f * static_cast<float>(i) + static_cast<float>((i * 5) % 3) - 1.0f;
    // Tops lie between 14 and 18, so the tassels, 10 pixels higher, stay on the canvas.
    const float top = 14.0f + static_cast<float>((i * 7) % 5);
    c.line({x, top}, {x, 122}, 2.4f, stalk);
    for (int k = 0; k < 4; ++k) {  // leaves, alternating sides, shorter towards the top
      const float y = 34.0f + 22.0f * static_cast<float>(k) + static_cast<float>((i + k) % 3) * 3.0f;
      const float side = (i + k) % 2 ? 1.0f : -1.0f;
      // From 7.5 pixels for the top leaf (k = 0) to 12 for the lowest (k = 3).
      const float reach = 12.0f - 1.5f * static_cast<float>(3 - k);
      const Rgba leaf = k % 2 ? leafA : leafB;
      c.line({x, y}, {x + side * reach, y - 9.0f}, 2.4f, leaf);
      // The tip bends over: 4 pixels further out and 4 lower.
      c.line({x + side * reach, y - 9.0f}, {x + side * (reach + 4.0f), y - 5.0f}, 1.8f, leaf);
    }
    c.roundRect(x + 1.0f, 58.0f + static_cast<float>(i % 3) * 4.0f, 3.5f, 10.0f, 1.7f, cob);
    c.line({x, top}, {x, top - 10.0f}, 2.0f, tassel);
    c.line({x, top - 4.0f}, {x - 4.0f, top - 10.0f}, 1.5f, tassel);
    c.line({x, top - 4.0f}, {x + 4.0f, top - 10.0f}, 1.5f, tassel);
  }
  return c.picture();
}

// The same stand from above: tassels and leaf tips over the leaves below, for the thin
// box on top of a distant patch.
Picture maizeTop() {
  constexpr int S = 128;
  Canvas c(S, S);
  c.paint([&](int x, int y) -> Rgba {
    const float n = fbm(x, y, S, 29);
    return mix({0.28f, 0.40f, 0.11f, 1}, {0.46f, 0.62f, 0.19f, 1}, n);
  });
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      // An 8 x 8 grid, 16 pixels apart, shifted by -2 to 2. The shift in x depends on `j` and the
      // one in y on `i`, which breaks up the straight rows and columns.
      const Vec2 p{8.0f + 16.0f * static_cast<float>(i) + static_cast<float>((j * 3) % 5) - 2.0f,
                   8.0f + 16.0f * static_cast<float>(j) + static_cast<float>((i * 7) % 5) - 2.0f};
      // One of seven angles from 0 to 2.7 radians. The leaf runs both ways from the centre, so
      // staying below pi gives seven different directions.
      const float turn = static_cast<float>((i * 5 + j * 3) % 7) * 0.45f;
      const Vec2 d{std::cos(turn), std::sin(turn)};
      c.line(p - d * 7.0f, p + d * 7.0f, 2.2f, {0.55f, 0.70f, 0.23f, 1});
      c.circle(p, 2.6f, {0.90f, 0.78f, 0.38f, 1});
    }
  return c.picture();
}

// The size in `info` is written separately from the canvas size in `draw`, and nothing here
// compares them, so change both together.
struct Entry {
  PictureInfo info;
  std::function<Picture()> draw;
};

const std::vector<Entry>& table() {
  static const std::vector<Entry> t = [] {
    std::vector<Entry> v;
    auto add = [&](std::string path, int w, int h, std::function<Picture()> f) {
      v.push_back({{std::move(path), w, h}, std::move(f)});
    };
    add("steering", 168, 168, steering);
    add("Controls/Accelerator", 96, 160, [] { return pedal(false); });
    add("Controls/Brake", 96, 160, [] { return pedal(true); });
    add("Controls/Handbrake", 96, 96, handbrake);
    add("Controls/JoystickBase", 128, 128, [] { return joystick(false); });
    add("Controls/JoystickKnob", 64, 64, [] { return joystick(true); });
    for (const char* b : {"Camera", "View", "Lights", "Pause", "Play", "Resume", "Restart", "Next", "Menu", "Back", "Upright"})
      add(std::string("Buttons/") + b, 96, 96, [b] { return button(b); });
    add("Stars/Star", 64, 64, [] { return star(true); });
    add("Stars/StarEmpty", 64, 64, [] { return star(false); });
    add("Icons/Lock", 64, 64, lock);
    add("Dialogs/Frame", 400, 260, dialogFrame);
    for (const char* b : {"crashed", "Success", "GameOver", "Pause"})
      add(std::string("Dialogs/") + b, 256, 96, [b] { return banner(b); });
    for (const char* k : {"TimeUp", "Crash", "Traffic", "RedLight", "LeftFarm"})
      add(std::string("Causes/") + k, 64, 64, [k] { return causeIcon(k); });
    add("Help/Red", 64, 160, [] { return signal(0); });
    add("Help/Yellow", 64, 160, [] { return signal(1); });
    add("Help/Green", 64, 160, [] { return signal(2); });
    for (const char* a : {"Up", "Down", "Left", "Right", "Guide"})
      add(std::string("Arrows/") + a, 64, 64, [a] { return arrow(a); });
    for (const char* b : {"Shop", "Help", "Rate", "MoreApps", "Exit", "Swap", "Select", "Buy", "Left", "Right", "Settings"})
      add(std::string("Menu/") + b, 192, 192, [b] { return menuIcon(b); });
    add("Menu/Bar", 512, 128, menuBar);
    add("Menu/Tile", 256, 256, levelTile);
    add("Menu/Highlight", 256, 256, levelHighlight);
    add("Menu/Lock", 256, 256, lockOverlay);
    for (const char* h : {"Camera", "Throttle", "Swing", "Boom", "Arm", "Bucket"})
      add(std::string("Help/") + h, 128, 128, [h] { return helpPicture(h); });
    add("UI/White", 4, 4, [] { return plain(4, 4, 0); });
    add("UI/Panel", 64, 64, [] { return plain(64, 64, 14); });
    add("UI/Dot", 32, 32, [] { return plain(32, 32, 16); });
    add("UI/Ring", 96, 96, [] {  // a loading mark's track; tinted and radially filled by the scene
      Canvas c(96, 96);
      c.ring({48, 48}, 38, 12, kWhite);
      return c.picture();
    });
    for (const char* g : {"Ground", "Grass", "Road", "Soil", "Sand", "Dirt"})
      add(std::string("Textures/") + g, 128, 128, [g] { return groundTexture(g); });
    add("Textures/MaizeRow", 128, 128, maizeRow);
    add("Textures/MaizeTop", 128, 128, maizeTop);
    return v;
  }();
  return t;
}

}  // namespace

// Copied once from table(), in its order, so a picture added there is listed here too. The
// reference stays valid for the whole run.
const std::vector<PictureInfo>& madePictures() {
  static const std::vector<PictureInfo> list = [] {
    std::vector<PictureInfo> v;
    for (const auto& e : table()) v.push_back(e.info);
    return v;
  }();
  return list;
}

// Looks for an exact, case-sensitive match and takes the first, so a second entry with the same
// path would not be reached. Each call draws the picture afresh; nothing is cached here.
std::optional<Picture> drawPicture(std::string_view path) {
  for (const auto& e : table())
    if (e.info.path == path) return e.draw();
  return std::nullopt;
}

}  // namespace farm
