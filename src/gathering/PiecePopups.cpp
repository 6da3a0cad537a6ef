#include "gathering/PiecePopups.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/visual/SpriteRenderer.h"

namespace bg {

BG_COMPONENT(PiecePopups, f) {
  f.field("popups", &PiecePopups::popups);
  f.field("height", &PiecePopups::height);
  f.field("rise", &PiecePopups::rise);
  f.field("life", &PiecePopups::life);
}

Ref<PiecePopups> PiecePopups::instance;
BG_CLEAR_ON_TEARDOWN(PiecePopups::instance);

namespace {
constexpr float kGrowTime = 0.12f;  // s to full size
constexpr float kFadeTime = 0.15f;  // s of shrinking away at the end
constexpr float kSideStep = 0.35f;  // m between popups that follow one another
}  // namespace

void PiecePopups::atLoad() {
  instance = Ref<PiecePopups>(this);
  for (float* v : {&height, &rise}) if (!std::isfinite(*v)) *v = 0.0f;
  if (!std::isfinite(life) || life < 0.0f) life = 0.0f;
  slots_.clear();
  for (const ObjRef& r : popups) {
    GameObject* o = r.get();
    if (!o) continue;
    Slot s;
    s.object = r;
    s.icon = o->get<SpriteRenderer>();
    slots_.push_back(s);
    o->setActive(false);
  }
}

void PiecePopups::Show(std::string_view icon) {
  if (slots_.empty() || life <= 0.0f) return;
  Slot& s = slots_[next_];
  const std::size_t index = next_;
  next_ = (next_ + 1) % slots_.size();
  GameObject* o = s.object.get();
  if (!o) return;
  if (s.icon) s.icon->sprite.name.assign(icon);
  s.age = 0.0f;
  s.up = true;
  // Alternate left and right of the head, so a quick run of pieces reads as a run, not one popup.
  const float side = (index % 2 == 0 ? -1.0f : 1.0f) * kSideStep * static_cast<float>((index / 2) % 2 + 1) * 0.5f;
  o->setLocalPosition({side, height, 0.0f});
  o->setActive(true);
  place(s);
}

void PiecePopups::everyFrame() {
  const float dt = engine().time().deltaTime;
  for (Slot& s : slots_) {
    if (!s.up) continue;
    s.age += dt;
    GameObject* o = s.object.get();
    if (!o) {
      s.up = false;
      continue;
    }
    if (s.age >= life) {
      s.up = false;
      o->setActive(false);
      continue;
    }
    place(s);
  }
}

void PiecePopups::place(Slot& s) const {
  GameObject* o = s.object.get();
  const float u = s.age / life;
  // Eases out as it rises: quick off the head, then hanging a moment before it goes.
  const float lift = rise * (1.0f - (1.0f - u) * (1.0f - u));
  glm::vec3 p = o->localPosition();
  p.y = height + lift;
  o->setLocalPosition(p);
  // Upright in the world whichever way the character faces, so the "+1" stays left of its icon.
  o->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  const float grow = std::min(s.age / kGrowTime, 1.0f);
  const float shrink = std::clamp((life - s.age) / kFadeTime, 0.0f, 1.0f);
  // A little overshoot as it pops in.
  const float pop = grow < 1.0f ? grow * (1.0f + 0.25f * std::sin(3.14159265f * grow)) : 1.0f;
  o->setLocalScale(glm::vec3(pop * shrink));
}

void PiecePopups::ShowFor(MaterialType type) {
  if (PiecePopups* p = instance.get()) p->Show(iconOf(type));
}

void PiecePopups::ShowFor(SingleMaterialType type) {
  if (PiecePopups* p = instance.get()) p->Show(iconOf(type));
}

std::string_view PiecePopups::iconOf(MaterialType type) {
  switch (type) {
    case MaterialType::woodenLog: return "log";
    case MaterialType::flower: return "flower";
    case MaterialType::mushroom: return "mushroom";
    case MaterialType::pumpkin: return "pumpkin";
    case MaterialType::frog: return "bee";
    case MaterialType::butterfly: return "butterfly";
    case MaterialType::bone: return "bone";
    case MaterialType::sea_shell: return "circle";
  }
  return "circle";
}

std::string_view PiecePopups::iconOf(SingleMaterialType type) {
  switch (type) {
    case SingleMaterialType::singleFlower: return "flower";
    case SingleMaterialType::singleMushroom: return "mushroom";
    case SingleMaterialType::singlePumpkin: return "pumpkin";
    case SingleMaterialType::singleHoney: return "honey";
    case SingleMaterialType::singleWing: return "wing";
    case SingleMaterialType::singleBone: return "bone";
  }
  return "circle";
}

}  // namespace bg
