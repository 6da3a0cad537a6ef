// A small production world built in code on top of the gathering world (ground, inventory, player):
// GM with its log template and icon, the tutorial's guides, and cauldrons and second sections with
// their potion piles, each station's volume well away from the others so that the player stands in
// one at a time. Templates are built in code too, so each test shows the setup it relies on.
#pragma once

#include <functional>
#include <string>

#include "frame/GM.h"
#include "frame/TutorialController.h"
#include "gathering/GatheringWorld.h"
#include "platform/ui/Text.h"
#include "platform/visual/SpriteRenderer.h"
#include "player/RotateArounZ.h"
#include "production/KazanController.h"
#include "production/KazanFireController.h"
#include "production/MaterialDropperSecondSection.h"
#include "production/MaterialDroppedMovement.h"
#include "production/PotionCollectingController.h"

namespace bg::test {

struct CauldronRig {
  GameObject* root = nullptr;
  KazanFireController* kazan = nullptr;
  PotionCollectingController* pile = nullptr;
  GameObject* fire = nullptr;
  SpriteRenderer* icon = nullptr;
  Text* label = nullptr;
};

struct SectionRig {
  GameObject* root = nullptr;
  MaterialDropperSecondSection* section = nullptr;
  PotionCollectingController* pile = nullptr;
  RotateArounZ* blade = nullptr;
};

class ProductionWorld : public GatheringWorld {
 protected:
  static inline const glm::vec3 kAway{0, 0, -30};

  /// The gathering world with GM and the tutorial's guides; the player stands away from everything.
  void buildProduction() {
    buildWorld(kAway);
    auto* gmObject = engine->createStaged("GM");
    gm = gmObject->add<GM>();
    gm->woodObject = flightTemplate("Log");
    gm->odunSprite = Sprite{"log"};
    auto* tutorialObject = engine->createStaged("Tutorial");
    tutorial = tutorialObject->add<TutorialController>();
    kazanGuide = engine->createStaged("KazanGuide", tutorialObject);
    potionGuide = engine->createStaged("PotionGuide", tutorialObject);
    potionGuide->setActive(false);
    tutorial->kazanLR = kazanGuide->ref();
    tutorial->potToplamaLR = potionGuide->ref();
    engine->place(gmObject);
    engine->place(tutorialObject);
    frames(1);
  }

  /// An item that flies into a machine, as the ingredient and log templates make it.
  static TemplateRef flightTemplate(std::string name) {
    return codeTemplate(name, [name](Engine& e) {
      auto* o = e.createStaged(name);
      o->setLayer(kPieceLayer);
      auto* rb = o->add<Rigidbody>();
      rb->isKinematic = true;
      o->add<BoxCollider>()->trigger = true;
      o->add<MaterialDroppedMovement>();
      e.createStaged("Model", o);
      return o;
    });
  }
  static TemplateRef potionTemplate() {
    return codeTemplate("Potion", [](Engine& e) {
      auto* o = e.createStaged("Potion");
      e.createStaged("Bottle", o);
      return o;
    });
  }

  /// A pile with its own volume and spawn point, `offset` from its station.
  PotionCollectingController* addPile(GameObject* station, Potions kind, glm::vec3 offset = {0, 0, 8}) {
    auto* o = engine->createStaged("Pile", station);
    o->setLocalPosition(offset);
    auto* volume = o->add<BoxCollider>();
    volume->trigger = true;
    volume->center = {0, 1, 0};
    volume->size = {3, 2, 3};
    auto* pile = o->add<PotionCollectingController>();
    auto* spawn = engine->createStaged("Spawn", o);
    spawn->setLocalPosition({-1.25f, 0.1f, -1.4f});
    pile->spawnPosition = spawn->ref();
    pile->potionInstantiated = potionTemplate();
    pile->uiSprite = signTemplate();
    pile->potion = kind;
    return pile;
  }

  /// A cauldron at `at` with its fire, icon, label and pile; `setup` sets level-design values before
  /// its first frame. One frame has run when it returns.
  CauldronRig buildCauldron(BlendSections mode, glm::vec3 at, const std::function<void(KazanFireController&)>& setup = {}) {
    CauldronRig r;
    r.root = engine->createStaged("Cauldron");
    r.root->setLocalPosition(at);
    auto* volume = r.root->add<BoxCollider>();
    volume->trigger = true;
    volume->center = {0, 1, 0};
    volume->size = {4, 2, 4};
    r.kazan = r.root->add<KazanFireController>();
    r.kazan->blendSections = mode;
    r.kazan->singleMaterialType = SingleMaterialType::singleFlower;
    r.kazan->secondMaterialType = SingleMaterialType::singleMushroom;
    r.kazan->singleMaterial = flightTemplate("Flower");
    r.kazan->multipleMaterial = flightTemplate("Mushroom");
    r.kazan->currentSprite = Sprite{"flower"};
    r.fire = engine->createStaged("Fire", r.root);
    r.kazan->kazanParticleEffect = r.fire->ref();
    auto* drop = engine->createStaged("Drop", r.root);
    drop->setLocalPosition({0, 1.9f, 0});
    r.kazan->targetOfBoiler = drop->ref();
    r.icon = engine->createStaged("Sign", r.root)->add<SpriteRenderer>();
    r.label = engine->createStaged("Label", r.root)->add<Text>();
    r.kazan->odunSayisitxt = Ref<Text>(r.label);
    r.pile = addPile(r.root, mode == BlendSections::firstBlades ? Potions::potion1 : Potions::potion2);
    if (setup) setup(*r.kazan);
    engine->place(r.root);
    frames(1);
    return r;
  }

  /// A second section at `at` linked to `kazan`, with one blade and its pile.
  SectionRig buildSection(KazanFireController* kazan, glm::vec3 at,
                          const std::function<void(MaterialDropperSecondSection&)>& setup = {}) {
    SectionRig r;
    r.root = engine->createStaged("Section");
    r.root->setLocalPosition(at);
    auto* volume = r.root->add<BoxCollider>();
    volume->trigger = true;
    volume->center = {0, 1, 0};
    volume->size = {4, 2, 4};
    r.section = r.root->add<MaterialDropperSecondSection>();
    r.section->materialOne = MaterialType::flower;
    r.section->materialTwo = MaterialType::pumpkin;
    r.section->_kazanFireController = Ref<KazanFireController>(kazan);
    r.section->grists = {flightTemplate("RawFlower"), flightTemplate("RawPumpkin")};
    auto* drop = engine->createStaged("Drop", r.root);
    drop->setLocalPosition({0, 1.9f, 0});
    r.section->targetPosOfGristeds = drop->ref();
    auto* blade = engine->createStaged("Blade", r.root);
    r.blade = blade->add<RotateArounZ>();
    r.blade->setEnabled(false);
    r.section->rotationAnimations = {Ref<RotateArounZ>(r.blade)};
    r.pile = addPile(r.root, Potions::potion3);
    if (setup) setup(*r.section);
    engine->place(r.root);
    frames(1);
    return r;
  }

  /// The player steps into `station`'s volume (or its pile's), or away from everything.
  void walkTo(GameObject* station) { player->setPosition(station->position()); }
  void walkTo(const PotionCollectingController* pile) { player->setPosition(pile->gameObject().position()); }
  void walkAway() { player->setPosition(kAway); }

  /// Gives the player `n` of each listed raw material or ingredient.
  void carry(MaterialType m, int n) { inventory->AddMaterial(n, m); }
  void carry(SingleMaterialType m, int n) { inventory->AddMaterial(n, m); }

  GM* gm = nullptr;
  TutorialController* tutorial = nullptr;
  GameObject* kazanGuide = nullptr;
  GameObject* potionGuide = nullptr;
};

}  // namespace bg::test
