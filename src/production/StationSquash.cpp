#include "production/StationSquash.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(StationSquash, f) {
  f.field("parts", &StationSquash::parts);
  f.field("amount", &StationSquash::amount);
  f.field("duration", &StationSquash::duration);
}

void StationSquash::atLoad() {
  amount = std::isfinite(amount) ? std::clamp(amount, 0.0f, 0.5f) : 0.0f;
  if (!std::isfinite(duration) || duration < 0.0f) duration = 0.0f;
  restPosition_.clear();
  restScale_.clear();
  for (const ObjRef& r : parts) {
    const GameObject* o = r.get();
    restPosition_.push_back(o ? o->localPosition() : glm::vec3(0.0f));
    restScale_.push_back(o ? o->localScale() : glm::vec3(1.0f));
  }
}

void StationSquash::Poke(GameObject& station) {
  if (auto* s = station.getInChildren<StationSquash>()) s->Squash();
}

void StationSquash::Squash() {
  if (duration > 0.0f && amount > 0.0f) left_ = duration;
}

void StationSquash::everyFrame() {
  if (!squashing()) return;
  left_ = std::max(left_ - engine().time().deltaTime, 0.0f);
  // Down first, then a smaller stretch up, dying away: one and a half swings over the duration.
  const float u = 1.0f - left_ / duration;
  apply(amount * std::sin(3.0f * 3.14159265f * u) * (1.0f - u));
}

void StationSquash::apply(float squash) {
  // Volume kept roughly: what the height loses the width gains by half.
  const glm::vec3 k(1.0f + 0.5f * squash, 1.0f - squash, 1.0f + 0.5f * squash);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    GameObject* o = parts[i].get();
    if (!o) continue;
    o->setLocalPosition(restPosition_[i] * k);
    o->setLocalScale(restScale_[i] * k);
  }
}

}  // namespace bg
