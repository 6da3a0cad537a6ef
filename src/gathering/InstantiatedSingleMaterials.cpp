#include "gathering/InstantiatedSingleMaterials.h"

#include <algorithm>

#include "frame/TagManager.h"
#include "frame/UISecondManager.h"
#include "gathering/PiecePopups.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tween.h"
#include "production/MaterialDroppedMovement.h"

namespace bg {

BG_COMPONENT(InstantiatedSingleMaterials, f) {
  f.field("instantiateMaterial", &InstantiatedSingleMaterials::instantiateMaterial);
  f.field("instantiateTransform", &InstantiatedSingleMaterials::instantiateTransform);
  f.field("singleMaterialType", &InstantiatedSingleMaterials::singleMaterialType);
  f.field("uiSprite", &InstantiatedSingleMaterials::uiSprite);
}

namespace {
constexpr float kColumnStep = 0.65f;  // m, mushroom piles
constexpr float kLayerStep = 1.15f;   // m
constexpr float kLineStep = 1.3f;     // m along z
constexpr float kColumnWidth = 1.0f;  // m along x
constexpr float kPieceGap = 0.05f;    // s between two pieces leaving
constexpr float kSettleTime = 0.1f;   // s after the last piece before the pile can be collected again
constexpr const char* kMachineType = "MaterialDropperFirstSection";
constexpr const char* kMachineLabelMethod = "HandleTxtOgutucu";
}  // namespace

void InstantiatedSingleMaterials::atFirstFrame() {
  if (GameObject* drop = instantiateTransform.get()) startPos = drop->localPosition();
  // The grinder is reached by its registered name and its invokable label refresh, so the pile does not
  // depend on the machine's own header.
  for (GameObject* o = &gameObject(); o && !deneme; o = o->parent())
    if (Component* c = o->getByName(kMachineType)) deneme = Ref<Component>(c);
}

void InstantiatedSingleMaterials::InstantiateMaterialDropPointIncrease() {
  GameObject* drop = instantiateTransform.get();
  if (!drop) return;
  if (singleMaterialType == SingleMaterialType::singleMushroom) {
    drop->setLocalPosition(drop->localPosition() + glm::vec3(0.0f, kColumnStep, 0.0f));
    return;
  }
  DropPointHandle();
}

void InstantiatedSingleMaterials::DropPointHandle() {
  GameObject* drop = instantiateTransform.get();
  if (!drop) return;
  glm::vec3 p = drop->localPosition();
  if (line <= 0) {
    line = 1;
    p.z += kLineStep;
  } else if (column > 0) {
    p.y += kLayerStep;
    p.x -= static_cast<float>(column) * kColumnWidth;
    p.z += static_cast<float>(line) * -kLineStep;
    line = 0;
    column = 0;
  } else {
    column = 1;
    p.x += kColumnWidth;
    p.z += static_cast<float>(line) * -kLineStep;
    line = 0;
  }
  drop->setLocalPosition(p);
}

void InstantiatedSingleMaterials::InstantiateMaterialDropPointDecrease() {
  if (singleMaterialType != SingleMaterialType::singleMushroom) {
    line = 0;
    column = 0;
  }
  if (GameObject* drop = instantiateTransform.get()) drop->setLocalPosition(startPos);
}

void InstantiatedSingleMaterials::triggerEntry(Collider& other) {
  if (currentlyDestroying || !other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  begin(CollectFlowers());
}

void InstantiatedSingleMaterials::refreshMachineLabel() {
  Component* machine = deneme.get();
  if (!machine) return;
  if (const MethodEntry* m = ComponentRegistry::instance().findMethod(kMachineType, kMachineLabelMethod))
    m->call(*machine, CallArg{});
}

Routine InstantiatedSingleMaterials::CollectFlowers() {
  if (instantiatedMaterialList.empty()) co_return;
  // The pile's pieces leave, last laid first; the pile starts anew in the emptied list of the last run,
  // so neither list is made again. One run at a time (currentlyDestroying), so one spare list will do.
  leaving_.clear();
  leaving_.swap(instantiatedMaterialList);
  InstantiateMaterialDropPointDecrease();
  currentlyDestroying = true;

  for (std::size_t left = leaving_.size(); left-- > 0;) {
    const ObjRef pieceRef = leaving_[left];
    UISecondManager* inventory = UISecondManager::instance.get();
    GameObject* piece = pieceRef.get();
    // A piece that went missing from the pile was still made and counted by the machine: it is
    // counted here too, only without a flight and a sign.
    if (piece && !piece->pendingDestroy()) {
      if (auto* flight = piece->get<MaterialDroppedMovement>(); flight && inventory)
        begin(flight->MoneyStartGoingUp(inventory->player));
    }
    if (inventory) inventory->AddMaterial(1, singleMaterialType);
    Sound::Play(clip::pieceArrive);  // heard as it counts: a pile emptied into the player pips along
    PiecePopups::ShowFor(singleMaterialType);
    --singleCreatedMaterialCount;
    refreshMachineLabel();
    if (piece && uiSprite) {
      Random& random = engine().random();
      const float dx = random.range(-0.5f, 0.5f);
      const float dz = random.range(-0.5f, 0.5f);
      GameObject* sign = engine().instantiate(*uiSprite.get(), piece->position() + glm::vec3(dx, 1.0f, dz),
                                              glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
      Tween::moveY(*sign, 6.0f, 1.0f).setEase(Ease::Linear);
      engine().destroy(sign, 1.06f);
    }
    co_await seconds(kPieceGap);
  }
  co_await seconds(kSettleTime);
  currentlyDestroying = false;
}

}  // namespace bg
