/*
 * Steps particles on the CPU and registers the component's settings. A system enters its world's
 * ParticleWorld list when it goes live and leaves it when it goes dead; the late update calls
 * simulate() on each listed system. A step moves and retires the living particles first, then
 * turns elapsed time into births, carrying the remainder in pending_. All randomness comes from
 * one state per system, so the order of the draws shapes the spray.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/render/mesh.h"

namespace farm {

namespace {
constexpr float kGravity = 9.81f;
}

void ParticleSystem::play() {
  // Only a start from idle drops the owed fraction; with particles still in the air it carries on.
  if (!emitting_ && particles_.empty()) pending_ = 0;
  emitting_ = true;
}

void ParticleSystem::stop() { emitting_ = false; }

// The random state and emitted_ stay, so a later play() continues the sequence instead of
// repeating it.
void ParticleSystem::clear() {
  emitting_ = false;
  particles_.clear();
  pending_ = 0;
}

Color ParticleSystem::colorAt(const Particle& p) const {
  const float t = lifetime > 0 ? std::clamp(p.age / lifetime, 0.0f, 1.0f) : 0.0f;
  return {color.r + (endColor.r - color.r) * t, color.g + (endColor.g - color.g) * t, color.b + (endColor.b - color.b) * t,
          color.a + (endColor.a - color.a) * t};
}

float ParticleSystem::random01() {
  // xorshift32: cheap, and the same seed replays the same spray in tests and headless runs.
  if (rng_ == 0) rng_ = static_cast<uint32_t>(seed) * 2654435761u + 1u;
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits over 2^24: each value fits a float exactly and the result stays below 1.
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

Vec3 ParticleSystem::birthPoint() {
  const Vec3 local{(random01() - 0.5f) * boxSize.x, (random01() - 0.5f) * boxSize.y, (random01() - 0.5f) * boxSize.z};
  return transform().transformPoint(local);
}

void ParticleSystem::simulate(float dt) {
  if (!awoken_) {
    // On its first frame live, so a scene's or a test's field values are in by then.
    awoken_ = true;
    if (playOnAwake) play();
  }
  if (!(dt > 0)) return;  // paused (time scale 0), or a broken clock
  const Vec3 fall{0, -gravity * kGravity * dt, 0};
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += fall;
    p.position += p.velocity * dt;
  }
  // Runs before the births, so places freed in this step count towards the cap at once.
  std::erase_if(particles_, [this](const Particle& p) { return p.age >= lifetime; });

  if (!emitting_ || !(rate > 0) || !(lifetime > 0)) return;
  // At rate 20 and dt 0.08 an empty balance grows to 1.6: one birth now, 0.6 carried over.
  pending_ += rate * dt;
  // Clamped before the cast, as a negative limit would turn into a huge unsigned one.
  const size_t cap = static_cast<size_t>(std::max(0, maxParticles));
  const Vec3 forward = transform().forward();
  while (pending_ >= 1.0f) {
    pending_ -= 1.0f;
    if (particles_.size() >= cap) continue;  // the owed births lapse rather than burst later
    Particle p;
    p.position = birthPoint();
    Vec3 jitter{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
    p.velocity = forward * speed + jitter * spread;
    p.spin = eulerDegrees(Vec3{random01() * 360, random01() * 360, random01() * 360});
    // Spread the births of one step over it, so a low frame rate does not emit in sheets.
    const float born = random01() * dt;
    p.age = born;
    p.velocity += Vec3{0, -gravity * kGravity * born, 0};
    p.position += p.velocity * born;
    particles_.push_back(p);
    ++emitted_;
  }
}

const std::shared_ptr<Mesh>& ParticleSystem::mesh() {
  static const std::shared_ptr<Mesh> box = makePrimitive(PrimitiveShape::Box);
  return box;
}

void ParticleSystem::onLiveChanged(bool live) {
  if (!live) {
    // get() rather than of(), so going dead does not create the service.
    if (auto* pw = world().get<ParticleWorld>()) std::erase(pw->systems_, this);
    return;
  }
  auto& list = ParticleWorld::of(world()).systems_;
  std::erase(list, this);
  list.push_back(this);
}

ParticleWorld& ParticleWorld::of(World& world) {
  if (auto* p = world.get<ParticleWorld>()) return *p;
  return world.add(std::make_unique<ParticleWorld>());
}

void ParticleWorld::lateUpdate(World& world) {
  const float dt = world.time().deltaTime();
  // The list must not change during this loop, so simulate() may not make a system live or dead.
  for (ParticleSystem* s : systems_) s->simulate(dt);
}

void registerParticleTypes(Registry& r) {
  r.add<ParticleSystem>("ParticleSystem")
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("rate", &ParticleSystem::rate)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("speed", &ParticleSystem::speed)
      .field("spread", &ParticleSystem::spread)
      .field("gravity", &ParticleSystem::gravity)
      .field("size", &ParticleSystem::size)
      .field("color", &ParticleSystem::color)
      .field("endColor", &ParticleSystem::endColor)
      .field("boxSize", &ParticleSystem::boxSize)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("seed", &ParticleSystem::seed);
}

}  // namespace farm
