/*
 * Steps a private copy of the local position each frame and writes it back, so a move made from
 * outside does not last while this runs. Height, depth and heading each stop by their own test.
 */
#include "frontend/car_position.h"

#include "engine/core/reflect.h"

namespace farm::game {

void CarPosition::start() {
  rotY = kStartHeading;
  done = false;
  const Vec3 p = transform().localPosition();
  posX = p.x;
  posY = p.y;
  posZ = p.z;
  xx = p.x;
  yy = p.z;
  zz = p.y;
  const Vec3 e = transform().localEulerAngles();
  _x = e.x;
  _y = e.y;
  _z = e.z;
}

void CarPosition::update() {
  // From 190 at 1.5 a frame, 220 is reached after 20 frames.
  if (rotY < kEndHeading) rotY += kHeadingStep;
  if (posZ > kEndZ) posZ -= kZStep;
  if (posY > kEndY) posY -= kYStep;
  transform().setLocalEulerAngles({15, rotY, 3});
  transform().setLocalPosition({posX, posY, posZ});
}

void CarPosition::reset() {
  transform().setEulerAngles({12, kStartHeading, 2});
  transform().setPosition({36, -45, 900});
  rotY = kStartHeading;
  // Read back as local, since update() writes local positions and the one set above is in world
  // space.
  const Vec3 p = transform().localPosition();
  posX = p.x;
  posY = p.y;
  posZ = p.z;
}

void registerCarPositionTypes(Registry& r) {
  r.add<CarPosition, Behaviour>("CarPosition").field("done", &CarPosition::done).method("reset", &CarPosition::reset);
}

}  // namespace farm::game
