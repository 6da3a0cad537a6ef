// A small CPU particle system: sparks of a grinder, the fire of a lit cauldron, the splash on the HUD
// when money arrives, the confetti of a won level.
//
// Each play is one cycle of `duration` seconds: `burstCount` particles at its start, then
// `emissionRate` particles per second until the cycle ends (a looping effect starts the next cycle at
// once). Particles leave the object's position within `radius`, inside a cone of `spreadAngle` around
// the object's up axis, at `startSpeed`, fall with `gravity`, and live `lifetime` seconds while their
// colour and size move from the start to the end values. Particle positions are kept relative to the
// emitter, so an effect carried by a moving object moves with it.
//
// The effect has finished when it is not looping (or was stopped), its cycle is over and every
// particle has died. With the stop action `Disable` it then deactivates its own object, which is how
// pooled effects hand themselves back.
//
// Randomness comes from the effect's own generator, seeded from `seed` and the number of plays so far:
// an effect never draws from the game's random source, so showing effects cannot change how a run
// with a given seed plays out, and a run is repeatable to the particle.
//
// Simulated in everyFrame with the scaled frame time (a paused game freezes its effects). The particle
// buffer is sized once per play to `maxParticles`; nothing allocates per frame.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Random.h"
#include "platform/data/Value.h"
#include "platform/visual/VisualRegistry.h"

namespace bg {

enum class ParticleStopAction : std::uint8_t { None, Disable };

struct Particle {
  glm::vec3 offset{0.0f};    ///< m, from the emitter's position, world axes
  glm::vec3 velocity{0.0f};  ///< m/s
  float age = 0.0f;          ///< s
  float lifetime = 1.0f;     ///< s
  /// 0 at birth, 1 at death.
  float life01() const { return lifetime > 0.0f ? age / lifetime : 1.0f; }
};

class ParticleEffect : public Component {
 public:
  // Level-design settings.
  float duration = 1.0f;        ///< s, one emission cycle
  bool looping = false;
  bool playOnAwake = true;      ///< play each time the effect becomes enabled
  float emissionRate = 10.0f;   ///< particles per second during a cycle
  int burstCount = 0;           ///< particles at the start of each cycle
  float startSpeed = 2.0f;      ///< m/s
  float spreadAngle = 25.0f;    ///< degrees from the object's up axis; 180 sends them every way
  float radius = 0.0f;          ///< m, particles start anywhere within this ball
  float lifetime = 1.0f;        ///< s
  float size = 0.2f;            ///< m, at birth
  float sizeOverLifetime = 1.0f;  ///< size at death as a fraction of `size`
  glm::vec4 color{1.0f};          ///< RGBA at birth
  glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};  ///< RGBA at death
  float gravity = 0.0f;         ///< multiple of 9.81 m/s^2, pulling along world -Y
  Sprite sprite;                ///< shape of one particle; empty: a soft round dot
  int maxParticles = 100;       ///< particles alive at once; further emission waits
  int seed = 1;                 ///< seed of the effect's own generator
  ParticleStopAction stopAction = ParticleStopAction::None;

  void whenEnabled() override;
  void whenDisabled() override;
  void everyFrame() override;

  /// Starts a new cycle from scratch (clears the particles alive now).
  void play();
  /// Stops emitting; the particles alive live out their lifetime, then the effect finishes.
  void stop();
  /// Removes every particle at once (the effect keeps playing if it was).
  void clear();
  /// Emitting, or particles still alive.
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  /// Seconds into the current cycle.
  float cycleTime() const { return cycleTime_; }

  /// Advances the effect by `dt` seconds (everyFrame does this with the frame time).
  void simulate(float dt);

  const std::vector<Particle>& particles() const { return particles_; }
  /// The particle buffer as a member, for the field table: a recycled effect keeps its storage.
  static std::vector<Particle> ParticleEffect::*particleBuffer() { return &ParticleEffect::particles_; }
  /// Size and colour of a particle now, from its age.
  float sizeOf(const Particle& p) const;
  glm::vec4 colorOf(const Particle& p) const;

 private:
  friend class VisualRegistry;
  void emit(int n);
  void finish();
  std::uint32_t registrySlot_ = VisualRegistry::kNotListed;
  std::vector<Particle> particles_;
  Random random_;
  std::uint64_t plays_ = 0;
  float cycleTime_ = 0.0f;
  float emitCarry_ = 0.0f;
  bool playing_ = false;
  bool emitting_ = false;
};

}  // namespace bg
