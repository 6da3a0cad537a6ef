// A small gathering world built in code: ground, an inventory, and a player with a capsule mover,
// the collection point pieces fly to and the "PlayerChild" collector volume around it. Templates are
// built in code too, so each test shows exactly the scene setup it relies on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "frame/UISecondManager.h"
#include "gathering/MaterialCollectedController.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/FieldTable.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "player/PlayerMovement.h"
#include "support/GameFixture.h"

namespace bg::test {

/// A template whose tree is made by a function (staged objects, no hooks until placed).
class CodeTemplate final : public Template {
 public:
  CodeTemplate(std::string path, std::function<GameObject*(Engine&)> make) : path_(std::move(path)), make_(std::move(make)) {}
  GameObject* build(Engine& engine) const override { return make_(engine); }
  const std::string& path() const override { return path_; }

 private:
  std::string path_;
  std::function<GameObject*(Engine&)> make_;
};

inline TemplateRef codeTemplate(std::string name, std::function<GameObject*(Engine&)> make) {
  return TemplateRef{std::make_shared<CodeTemplate>(std::move(name), std::move(make))};
}

class GatheringWorld : public GameFixture {
 protected:
  static constexpr int kStarterLayer = 8;
  static constexpr int kPieceLayer = 9;

  /// A new engine on an empty save folder, for the next case of a table.
  void startOver() {
    engine.reset();
    prefs.reset();
    std::filesystem::remove_all(dir / "save");
    reopen();
  }

  /// Ground, inventory and player at `at`; the world is placed and one frame has run.
  void buildWorld(glm::vec3 at = {0, 0, 0}) {
    auto* ground = engine->createStaged("Ground");
    auto* floor = ground->add<BoxCollider>();
    floor->center = {0, -0.5f, 0};
    floor->size = {200, 1, 200};

    auto* hud = engine->createStaged("Inventory");
    inventory = hud->add<UISecondManager>();

    player = engine->createStaged("Player");
    player->setTag("Player");
    player->setLocalPosition(at);
    auto* mover = player->add<CharacterMover>();
    mover->center = {0, 1, 0};
    mover->collisionMask = LayerMask{~(1u << kPieceLayer)};
    movement = player->add<PlayerMovement>();
    movement->speed = 0.0f;  // stands where the test puts it
    auto* target = engine->createStaged("CollectedMaterialTarget", player);
    target->setLocalPosition({0, 1.3f, 0});
    movement->collectedMaterialTargetTransform = target->ref();
    auto* collector = engine->createStaged("Collector", player);
    collector->setTag("PlayerChild");
    auto* volume = collector->add<SphereCollider>();
    volume->trigger = true;
    volume->center = {0, 1, 0};
    volume->radius = 0.6f;

    for (auto* o : {ground, player, hud}) engine->place(o);  // the inventory finds the player at load
    frames(1);
  }

  /// A raw piece like the level's: a rigid body, a solid box and the counting component.
  static TemplateRef pieceTemplate(MaterialType material, std::string name = "Piece") {
    return codeTemplate(name, [material, name](Engine& e) {
      auto* o = e.createStaged(name);
      o->setLayer(kPieceLayer);
      o->add<Rigidbody>();
      o->add<BoxCollider>()->size = glm::vec3(0.3f);
      auto* piece = o->add<MaterialCollectedController>();
      piece->materialType = material;
      piece->minForce = 1.5f;
      piece->maxForce = 2.0f;
      return o;
    });
  }
  /// A floating sign: an empty object.
  static TemplateRef signTemplate() {
    return codeTemplate("Sign", [](Engine& e) { return e.createStaged("Sign"); });
  }

  /// An animation controller with the given bool and trigger parameters and one state.
  static AnimatorController controllerWith(std::initializer_list<const char*> bools,
                                           std::initializer_list<const char*> triggers = {}) {
    AnimatorController c;
    for (const char* b : bools) c.parameters.push_back({b, ParameterKind::Bool});
    for (const char* t : triggers) c.parameters.push_back({t, ParameterKind::Trigger});
    c.states.push_back({});
    c.states.back().name = "Idle";
    return c;
  }

  /// Objects whose name is `name`, in scene order.
  int countNamed(const std::string& name) const {
    int n = 0;
    engine->forEachObject([&](GameObject& o) { n += o.name() == name && !o.pendingDestroy(); });
    return n;
  }

  UISecondManager* inventory = nullptr;
  GameObject* player = nullptr;
  PlayerMovement* movement = nullptr;
};

}  // namespace bg::test
