// Math vocabulary of the engine: vectors, quaternions, colours and rectangles (GLM underneath).
// Conventions: y is up, +z is an object's forward, +x its right. Euler angles are degrees,
// applied z first, then x, then y (so a yaw about y is the outermost turn).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace farm {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Linear RGBA, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// Axis-aligned rectangle: x, y of the minimum corner, then width and height.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Rotation from Euler degrees (applied z, then x, then y).
Quat eulerDegrees(Vec3 degrees);
Quat eulerDegrees(float x, float y, float z);
// Euler degrees of a rotation, each in [0, 360), same order as eulerDegrees.
Vec3 toEulerDegrees(Quat q);

inline Vec3 forwardOf(Quat q) { return q * Vec3(0, 0, 1); }
inline Vec3 upOf(Quat q) { return q * Vec3(0, 1, 0); }
inline Vec3 rightOf(Quat q) { return q * Vec3(1, 0, 0); }

}  // namespace farm
