// Particle systems: sprays of small boxes simulated on the CPU in world space (falling
// silage, dust). A system emits from a box volume around its object at `rate` particles a
// scaled second while it is emitting; each particle leaves along the object's forward (+z)
// at `speed`, spread by `spread`, falls with `gravity` times 9.81 m/s² and dies after
// `lifetime` seconds, shading from `color` to `endColor`. stop() ends the emission only:
// what is in the air finishes its fall. Time scale 0 freezes them.
//
// Simulation runs in the late-update phase of every world, headless too, so tests read the
// particles; the desktop collector draws all live particles of a scene with one shared
// mesh and look, which the GL renderer sends as one instanced batch.
// Units: metres, seconds; `size` is a particle's edge length.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace farm {

class Registry;
class Mesh;

class ParticleSystem final : public Component {
 public:
  struct Particle {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    float age = 0;  // seconds
    Quat spin{1, 0, 0, 0};
  };

  bool playOnAwake = true;
  float rate = 20;     // particles per scaled second while emitting
  float lifetime = 2;  // seconds
  float speed = 1;     // m/s along the object's forward at birth
  float spread = 0;    // random extra speed in any direction, m/s, up to this much
  float gravity = 0;   // times 9.81 m/s², downwards in world space
  float size = 0.1f;   // edge, metres
  Color color{1, 1, 1, 1};
  Color endColor{1, 1, 1, 1};  // the colour at the end of a particle's life
  Vec3 boxSize{0.0f};          // the emitter's box, in the object's local axes (0: a point)
  int maxParticles = 500;      // births beyond this wait for deaths
  int seed = 1;                // same seed, same spray

  void play();
  // Stops emitting; live particles run out their lifetime.
  void stop();
  // Stops emitting and removes every particle.
  void clear();
  bool isEmitting() const { return emitting_; }
  // Emitting, or particles still alive.
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  size_t particleCount() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Particles emitted since the system was made.
  uint64_t emittedCount() const { return emitted_; }
  Color colorAt(const Particle& p) const;

  // One step of `dt` scaled seconds (the world calls it each frame).
  void simulate(float dt);

  // The shared box mesh every particle is drawn with.
  static const std::shared_ptr<Mesh>& mesh();

 protected:
  void onLiveChanged(bool live) override;

 private:
  float random01();
  Vec3 birthPoint();
  std::vector<Particle> particles_;
  float pending_ = 0;  // fraction of a particle owed to the next step
  bool emitting_ = false;
  bool awoken_ = false;
  uint64_t emitted_ = 0;
  uint32_t rng_ = 0;
};

// The live particle systems of one world, stepped after the behaviours' late update.
class ParticleWorld final : public Subsystem {
 public:
  static ParticleWorld& of(World& world);
  const std::vector<ParticleSystem*>& systems() const { return systems_; }
  void lateUpdate(World& world) override;

 private:
  friend class ParticleSystem;
  std::vector<ParticleSystem*> systems_;
};

void registerParticleTypes(Registry& registry);

}  // namespace farm
