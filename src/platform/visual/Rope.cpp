#include "platform/visual/Rope.h"

#include <algorithm>
#include <cmath>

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
}  // namespace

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
}

void Rope::everyFrame() {
  if (!started_ || points_.size() != static_cast<std::size_t>(std::clamp(segments, 1, kMaxSegments)) + 1) reset();
  auto* line = gameObject().get<LineRenderer>();
  lineRadius_ = line ? std::max(line->width, 0.0f) * 0.5f : 0.0f;
  step(engine().time().deltaTime);
  if (line) {
    line->points.resize(points_.size());
    std::copy(points_.begin(), points_.end(), line->points.begin());
  }
}

void Rope::step(float dt) {
  const std::size_t last = points_.size() - 1;
  points_.front() = gameObject().position();
  if (handle) points_.back() = handle->position();
  if (dt > 0.0f) {
    const glm::vec3 pull(0.0f, -kGravity * gravity * dt * dt, 0.0f);
    const float keep = std::clamp(damping, 0.0f, 1.0f);
    for (std::size_t i = 1; i < last; ++i) {
      const glm::vec3 p = points_[i];
      points_[i] += (p - previous_[i]) * keep + pull;
      previous_[i] = p;
    }
  }
  const float link = std::max(length, 0.0f) / static_cast<float>(last);
  for (int it = 0; it < kIterations; ++it) {
    for (std::size_t i = 0; i < last; ++i) {
      const glm::vec3 d = points_[i + 1] - points_[i];
      const float len = glm::length(d);
      if (len < 1e-6f) continue;
      const glm::vec3 fix = d * ((len - link) / len);
      // Pinned ends do not move; a free pair shares the correction.
      const bool pinA = i == 0, pinB = i + 1 == last;
      if (pinA && pinB) continue;
      if (pinA) points_[i + 1] -= fix;
      else if (pinB) points_[i] += fix;
      else {
        points_[i] += fix * 0.5f;
        points_[i + 1] -= fix * 0.5f;
      }
    }
    const float floor = floorHeight + lineRadius_;
    for (std::size_t i = 1; i < last; ++i) points_[i].y = std::max(points_[i].y, floor);
  }
  previous_.front() = points_.front();
  previous_.back() = points_.back();
}

}  // namespace bg
