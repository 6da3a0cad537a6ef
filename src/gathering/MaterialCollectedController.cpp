/*
 * Takes one raw-material piece from its spawn into the inventory. PopAndFly throws it to a random
 * spot, lets it lie, then starts the flight to the player, while RotateObject spins it alongside.
 * The flight itself counts nothing: triggerStay does, once PopAndFly has made the collider a
 * trigger and set isCollectibleNow.
 */
#include "gathering/MaterialCollectedController.h"

#include <algorithm>

#include "frame/Helper.h"
#include "frame/TagManager.h"
#include "frame/UISecondManager.h"
#include "gathering/PiecePopups.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tween.h"
#include "player/PlayerMovement.h"

namespace bg {

BG_COMPONENT(MaterialCollectedController, f) {
  f.field("materialType", &MaterialCollectedController::materialType);
  f.field("minForce", &MaterialCollectedController::minForce);
  f.field("maxForce", &MaterialCollectedController::maxForce);
}

namespace {
constexpr float kScatter = 1.5f;          // m, each way on x and z
constexpr float kLieTime = 1.5f;          // s from the first frame until the flight
constexpr float kFlightTime = 0.3f;       // s
constexpr float kUncountableTime = 0.25f; // s of flight before the piece may count
constexpr float kFallSpeed = -10.0f;      // m/s once the pop has landed
}  // namespace

void MaterialCollectedController::atFirstFrame() { begin(PopAndFly()); }

Routine MaterialCollectedController::PopAndFly() {
  GameObject& o = gameObject();
  _rigidbody = Ref<Rigidbody>(o.get<Rigidbody>());
  _collider = Ref<Collider>(o.get<Collider>());

  Random& random = engine().random();
  const float a = random.range(-kScatter, kScatter);
  // A world height, not an offset: with a range of 2 to 3, a piece spawned at y = 10 still ends
  // between 2 and 3.
  const float h = random.range(minForce, maxForce);
  const float b = random.range(-kScatter, kScatter);
  const float duration = random.range(0.2f, 0.4f);
  const glm::vec3 p = o.position();
  // The callback holds a checked reference instead of this component, so it does nothing if the
  // body has gone before the move ends.
  const Ref<Rigidbody> body = _rigidbody;
  Tween::move(o, {p.x + a, h, p.z + b}, duration).setEase(Ease::InOutQuart).onComplete([body] {
    if (Rigidbody* rb = body.get()) rb->velocity = {0.0f, kFallSpeed, 0.0f};
  });

  // Mushrooms and pumpkins tumble head over heels; everything else spins flat.
  if (materialType == MaterialType::mushroom || materialType == MaterialType::pumpkin) {
    const float x = random.range(-1500.0f, 1500.0f);
    const float y = random.range(-500.0f, 500.0f);
    rotPos = {x, y, 0.0f};
  } else {
    const float y = random.range(-500.0f, 500.0f);
    const float z = random.range(-1500.0f, 1500.0f);
    rotPos = {0.0f, y, z};
  }
  begin(RotateObject(1.0f));

  co_await seconds(kLieTime);
  if (Collider* c = _collider.get()) c->trigger = true;
  UISecondManager* inventory = UISecondManager::instance.get();
  GameObject* player = inventory ? inventory->player.get() : nullptr;
  PlayerMovement* movement = player ? player->get<PlayerMovement>() : nullptr;
  // Without a player or target there is no flight, yet the piece still becomes countable below.
  if (movement && movement->collectedMaterialTargetTransform)
    begin(Helper::MovetoMovingObject(o.ref(), movement->collectedMaterialTargetTransform, kFlightTime));

  // Counting opens 1.5 + 0.25 = 1.75 s after the first frame, 0.05 s before the 0.3 s flight is
  // due to end.
  co_await seconds(kUncountableTime);
  isCollectibleNow = true;
}

Routine MaterialCollectedController::RotateObject(float duration) {
  float elapsed = 0.0f, t = 0.0f;
  while (Helper::TimedStep(elapsed, duration, t)) {
    // Sets the rotation outright as a share of rotPos, so the rotation the piece was spawned with
    // is replaced.
    gameObject().setRotation(eulerToQuat(rotPos * t));
    co_await nextFrame();
  }
}

// Uses stay, not entry, so a piece already touching the player when isCollectibleNow turns true
// still counts.
void MaterialCollectedController::triggerStay(Collider& other) {
  // A piece already marked for destruction may be reported again; without this check it would be
  // added twice.
  if (!isCollectibleNow || gameObject().pendingDestroy()) return;
  if (!other.gameObject().compareTag(TagManager::PLAYER_CHULD_TAG)) return;
  UISecondManager* inventory = UISecondManager::instance.get();
  // Leaves before the destroy, so the piece is kept and a later contact can still count it.
  if (!inventory) return;
  inventory->AddMaterial(1, materialType);
  Sound::Play(clip::pieceArrive);
  PiecePopups::ShowFor(materialType);
  engine().destroy(&gameObject());
}

}  // namespace bg
