#include "platform/visual/Rope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/visual/LineRenderer.h"

namespace bg {

BG_COMPONENT(Rope, f) {
  f.field("handle", &Rope::handle);
  f.field("length", &Rope::length);
  f.field("segments", &Rope::segments, Range{0, 64});
  f.field("gravity", &Rope::gravity);
  f.field("damping", &Rope::damping);
  f.field("floorHeight", &Rope::floorHeight);
}

namespace {
constexpr float kGravity = 9.81f;    // m/s^2
constexpr int kIterations = 12;      // constraint passes per frame: enough for a rope that does not sag like elastic
constexpr int kMaxSegments = 64;

// Bit for bit, not by value: 0 and -0 are equal values that a later step may still tell apart, and
// the sleep must change no bit.
bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool same(const glm::vec3& a, const glm::vec3& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }
}  // namespace

bool Rope::StepInputs::sameAs(const StepInputs& o) const {
  return same(anchor, o.anchor) && same(end, o.end) && same(dt, o.dt) && same(gravity, o.gravity) &&
         same(damping, o.damping) && same(length, o.length) && same(floor, o.floor) && hasHandle == o.hasHandle;
}

void Rope::atFirstFrame() { reset(); }

void Rope::reset() {
  const int n = std::clamp(segments, 1, kMaxSegments);
  const glm::vec3 a = gameObject().position();
  const glm::vec3 b = handle ? handle->position() : a;
  if (length <= 0.0f) length = glm::length(b - a);
  points_.resize(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) points_[static_cast<std::size_t>(i)] = glm::mix(a, b, static_cast<float>(i) / static_cast<float>(n));
  previous_ = points_;
  started_ = true;
  resting_ = false;
}

void Rope::everyFrame() {
  if (!started_ || points_.size() != static_cast<std::size_t>(std::clamp(segments, 1, kMaxSegments)) + 1) reset();
  auto* line = gameObject().get<LineRenderer>();
  lineRadius_ = line ? std::max(line->width, 0.0f) * 0.5f : 0.0f;
  StepInputs in;
  in.anchor = gameObject().position();
  GameObject* end = handle.get();
  in.hasHandle = end != nullptr;
  if (end) in.end = end->position();
  in.dt = engine().time().deltaTime;
  in.gravity = gravity;
  in.damping = damping;
  in.length = length;
  in.floor = floorHeight + lineRadius_;
  if (!resting_ || !in.sameAs(lastInputs_)) step(in);
  if (line) {
    line->points.resize(points_.size());
    std::copy(points_.begin(), points_.end(), line->points.begin());
  }
}

void Rope::step(const StepInputs& in) {
  const std::size_t last = points_.size() - 1;
  // The state before the step, to tell whether it moved anything; the buffers are the rope's own, so
  // this does not allocate either.
  const glm::vec3 before0 = points_.front(), beforeN = points_.back();
  points_.front() = in.anchor;
  if (in.hasHandle) points_.back() = in.end;
  bool still = same(points_.front(), before0) && same(points_.back(), beforeN) && same(previous_.front(), before0) &&
               same(previous_.back(), beforeN);
  const float dt = in.dt;
  if (dt > 0.0f) {
    const glm::vec3 pull(0.0f, -kGravity * in.gravity * dt * dt, 0.0f);
    const float keep = std::clamp(in.damping, 0.0f, 1.0f);
    for (std::size_t i = 1; i < last; ++i) {
      const glm::vec3 p = points_[i];
      still = still && same(p, previous_[i]);
      points_[i] += (p - previous_[i]) * keep + pull;
      previous_[i] = p;
    }
  } else {
    for (std::size_t i = 1; i < last; ++i) still = still && same(points_[i], previous_[i]);
  }
  const float link = std::max(in.length, 0.0f) / static_cast<float>(last);
  const float floor = in.floor;
  for (int it = 0; it < kIterations; ++it) {
    for (std::size_t i = 0; i < last; ++i) {
      const glm::vec3 d = points_[i + 1] - points_[i];
      const float len = glm::length(d);
      // Pinned ends do not move; a free pair shares the correction.
      const bool pinA = i == 0, pinB = i + 1 == last;
      if (!(len < 1e-6f) && !(pinA && pinB)) {
        const glm::vec3 fix = d * ((len - link) / len);
        if (pinA) {
          points_[i + 1] -= fix;
        } else if (pinB) {
          points_[i] += fix;
        } else {
          points_[i] += fix * 0.5f;
          points_[i + 1] -= fix * 0.5f;
        }
      }
      // The pass is done with point i (no later pair reads or moves it): it comes out of the floor
      // now, as a second sweep over the points after the pass would bring it out.
      if (i != 0) points_[i].y = std::max(points_[i].y, floor);
    }
  }
  previous_.front() = points_.front();
  previous_.back() = points_.back();
  // At rest when every interior point came back to where it started (previous_ now holds those
  // starting places) and it started without speed; the ends were checked above.
  for (std::size_t i = 1; still && i < last; ++i) still = same(points_[i], previous_[i]);
  resting_ = still;
  lastInputs_ = in;
}

}  // namespace bg
