#include "platform/visual/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_ENUM_NAMES(ParticleStopAction, "none", "disable")

BG_COMPONENT(ParticleEffect, f) {
  f.field("duration", &ParticleEffect::duration);
  f.field("looping", &ParticleEffect::looping);
  f.field("playOnAwake", &ParticleEffect::playOnAwake);
  f.field("emissionRate", &ParticleEffect::emissionRate);
  f.field("burstCount", &ParticleEffect::burstCount, Range{0, 10000});
  f.field("startSpeed", &ParticleEffect::startSpeed);
  f.field("spreadAngle", &ParticleEffect::spreadAngle);
  f.field("radius", &ParticleEffect::radius);
  f.field("lifetime", &ParticleEffect::lifetime);
  f.field("size", &ParticleEffect::size);
  f.field("sizeOverLifetime", &ParticleEffect::sizeOverLifetime);
  f.field("color", &ParticleEffect::color);
  f.field("endColor", &ParticleEffect::endColor);
  f.field("gravity", &ParticleEffect::gravity);
  f.field("sprite", &ParticleEffect::sprite);
  f.field("maxParticles", &ParticleEffect::maxParticles, Range{0, 10000});  // reserved at load
  f.field("seed", &ParticleEffect::seed);
  f.field("stopAction", &ParticleEffect::stopAction);
  f.keep(ParticleEffect::particleBuffer());  // a recycled burst plays without growing it again
  f.method("Play", &ParticleEffect::play);
  f.method("Stop", &ParticleEffect::stop);
}

namespace {
constexpr float kGravity = 9.81f;  // m/s^2
}

void ParticleEffect::whenEnabled() {
  VisualRegistry::of(engine()).add(this);
  if (playOnAwake) play();
}

void ParticleEffect::whenDisabled() {
  VisualRegistry::of(engine()).remove(this);
  particles_.clear();
  playing_ = emitting_ = false;
}

void ParticleEffect::everyFrame() { simulate(engine().time().deltaTime); }

void ParticleEffect::play() {
  // Seeded per play: replays of a pooled splash differ from each other, yet every run repeats exactly.
  random_.reseed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) * 0x9E3779B97F4A7C15ull + plays_++);
  particles_.clear();
  particles_.reserve(static_cast<std::size_t>(std::max(maxParticles, 0)));
  cycleTime_ = 0.0f;
  emitCarry_ = 0.0f;
  playing_ = emitting_ = true;
  emit(burstCount);
}

void ParticleEffect::stop() { emitting_ = false; }

void ParticleEffect::clear() { particles_.clear(); }

void ParticleEffect::emit(int n) {
  const std::size_t cap = static_cast<std::size_t>(std::max(maxParticles, 0));
  if (n <= 0 || particles_.size() >= cap) return;
  const glm::quat rot = gameObject().rotation();
  const float cosMax = std::cos(glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f)));
  for (int i = 0; i < n && particles_.size() < cap; ++i) {
    // Uniform over the spherical cap around +Y, then into the object's orientation.
    const float cosT = 1.0f - random_.value() * (1.0f - cosMax);
    const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    const float phi = random_.value() * glm::two_pi<float>();
    const glm::vec3 dir = rot * glm::vec3(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
    Particle p;
    if (radius > 0.0f) {
      // A point in the ball: a random direction at a cube-root-distributed distance.
      const float u = random_.value() * 2.0f - 1.0f;
      const float a = random_.value() * glm::two_pi<float>();
      const float s = std::sqrt(std::max(0.0f, 1.0f - u * u));
      p.offset = glm::vec3(s * std::cos(a), u, s * std::sin(a)) * (radius * std::cbrt(random_.value()));
    }
    p.velocity = dir * startSpeed;
    p.lifetime = std::max(lifetime, 1e-3f);
    particles_.push_back(p);
  }
}

void ParticleEffect::simulate(float dt) {
  if (!playing_) return;
  if (dt < 0.0f) dt = 0.0f;

  // Age and move what is alive; the dead are swapped out (their order carries no meaning).
  const glm::vec3 pull(0.0f, -kGravity * gravity * dt, 0.0f);
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += pull;
    p.offset += p.velocity * dt;
    ++i;
  }

  // Emission for the part of this frame that lies inside the cycle (every cycle, when looping).
  float remaining = dt;
  while (emitting_ && remaining > 0.0f) {
    const float cycle = std::max(duration, 0.0f);
    const float inCycle = std::min(remaining, std::max(cycle - cycleTime_, 0.0f));
    emitCarry_ += std::max(emissionRate, 0.0f) * inCycle;
    const int n = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(n);
    emit(n);
    cycleTime_ += inCycle;
    remaining -= inCycle;
    if (cycleTime_ < cycle) break;
    if (!looping) {
      emitting_ = false;
      break;
    }
    if (cycle <= 0.0f) break;  // a looping effect of no length would never leave this loop
    cycleTime_ = 0.0f;
    emit(burstCount);
  }

  if (!emitting_ && particles_.empty()) finish();
}

void ParticleEffect::finish() {
  playing_ = false;
  if (stopAction == ParticleStopAction::Disable) gameObject().setActive(false);
}

float ParticleEffect::sizeOf(const Particle& p) const {
  const float t = std::clamp(p.life01(), 0.0f, 1.0f);
  return size * (1.0f + (sizeOverLifetime - 1.0f) * t);
}

glm::vec4 ParticleEffect::colorOf(const Particle& p) const {
  return glm::mix(color, endColor, std::clamp(p.life01(), 0.0f, 1.0f));
}

}  // namespace bg
