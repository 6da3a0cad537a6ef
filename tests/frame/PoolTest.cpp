// The object pool and the HUD effects: the ring's answers, effects that hand themselves back when they
// finish, the disable-at-stop walk, the first live pool, and clones left behind by a pool's scene.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "frame/Events.h"
#include "frame/PoolSystem.h"
#include "frame/UIManager.h"
#include "frame/VfxManager.h"
#include "platform/visual/ParticleEffect.h"
#include "platform/visual/UIParticleRenderer.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

// A template built in code: a splash whose effect lives `lifetime` seconds, with optional children.
class SplashTemplate : public Template {
 public:
  explicit SplashTemplate(std::function<void(Engine&, GameObject&)> children = {}) : children_(std::move(children)) {}
  GameObject* build(Engine& e) const override {
    GameObject* o = e.createStaged("Splash");
    auto* fx = o->add<ParticleEffect>();
    fx->duration = 0.1f;
    fx->lifetime = 0.2f;
    fx->burstCount = 5;
    if (children_) children_(e, *o);
    return o;
  }
  const std::string& path() const override { return path_; }

 private:
  std::function<void(Engine&, GameObject&)> children_;
  std::string path_ = "test/Splash.json";
};

class PoolFixture : public test::GameFixture {
 protected:
  PoolSystem* makePool(const std::string& name, std::vector<std::pair<std::string, int>> entries,
                       std::shared_ptr<const Template> t = std::make_shared<SplashTemplate>()) {
    GameObject* o = engine->createStaged(name);
    auto* pool = o->add<PoolSystem>();
    for (auto& [tag, size] : entries) pool->pools.push_back(Pool{tag, TemplateRef{t}, size});
    engine->place(o);
    return pool;
  }
};

TEST_F(PoolFixture, RingHandsOutEachIdleObjectOnceAndTakesItBackWhenItsEffectEnds) {
  PoolSystem* pool = makePool("Pool", {{"yellowSplash", 3}});
  GameObject* parent = engine->create("Parent");
  EXPECT_EQ(pool->gameObject().childCount(), 3u);
  for (GameObject* c : pool->gameObject().children()) EXPECT_FALSE(c->activeSelf());

  std::set<GameObject*> given;
  for (int i = 0; i < 3; ++i) {
    GameObject* o = pool->SpawnFromPool("yellowSplash", parent);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->activeInHierarchy());
    EXPECT_EQ(o->parent(), parent);
    VfxManager::DisableAfterPlay(*o);
    given.insert(o);
  }
  EXPECT_EQ(given.size(), 3u);
  EXPECT_EQ(pool->SpawnFromPool("yellowSplash", parent), nullptr);  // all three still playing

  seconds(0.5);  // every effect has finished and switched its object off
  for (GameObject* o : given) EXPECT_FALSE(o->activeSelf());
  GameObject* again = pool->SpawnFromPool("yellowSplash", parent);
  EXPECT_TRUE(given.count(again));
}

TEST_F(PoolFixture, UnknownTagsAndEmptyPoolsAnswerNone) {
  PoolSystem* pool = makePool("Pool", {{"empty", 0}, {"yellowSplash", 1}});
  EXPECT_EQ(pool->SpawnFromPool("leaderboard", nullptr), nullptr);
  EXPECT_EQ(pool->SpawnFromPool("empty", nullptr), nullptr);
  EXPECT_EQ(pool->SpawnFromPool("empty", nullptr), nullptr);
}

TEST_F(PoolFixture, BusyObjectsKeepTheirPlaceInTheRing) {
  PoolSystem* pool = makePool("Pool", {{"row", 3}});
  GameObject* a = pool->SpawnFromPool("row", nullptr);
  GameObject* b = pool->SpawnFromPool("row", nullptr);
  GameObject* c = pool->SpawnFromPool("row", nullptr);
  b->setActive(false);  // the caller handed the middle one back
  EXPECT_EQ(pool->SpawnFromPool("row", nullptr), b);
  EXPECT_EQ(pool->SpawnFromPool("row", nullptr), nullptr);
  // The walk goes on from where the last one stopped: c had not been looked at since b was taken.
  a->setActive(false);
  c->setActive(false);
  EXPECT_EQ(pool->SpawnFromPool("row", nullptr), c);
  EXPECT_EQ(pool->SpawnFromPool("row", nullptr), a);
}

TEST_F(PoolFixture, DisableAtStopReachesTheObjectAndItsChildrenUpToThePlainOne) {
  auto t = std::make_shared<SplashTemplate>([](Engine& e, GameObject& root) {
    e.createStaged("Sparks", &root)->add<ParticleEffect>();
    e.createStaged("Plain", &root);
    e.createStaged("Glow", &root)->add<ParticleEffect>();
  });
  PoolSystem* pool = makePool("Pool", {{"fx", 1}}, t);
  GameObject* o = pool->SpawnFromPool("fx", nullptr);
  VfxManager::DisableAfterPlay(*o);
  EXPECT_EQ(o->get<ParticleEffect>()->stopAction, ParticleStopAction::Disable);
  EXPECT_EQ(o->find("Sparks")->get<ParticleEffect>()->stopAction, ParticleStopAction::Disable);
  EXPECT_EQ(o->find("Glow")->get<ParticleEffect>()->stopAction, ParticleStopAction::None);
}

class Vfx : public PoolFixture {
 protected:
  Vfx() {
    GameObject* ui = engine->createStaged("UIManager");
    ui->add<UIManager>();
    engine->place(ui);
    engine->create("Effects")->add<VfxManager>();
  }
};

TEST_F(Vfx, SplashPlaysOnTheHudAndComesBackWhole) {
  auto t = std::make_shared<SplashTemplate>([](Engine& e, GameObject& root) {
    auto* fx = e.createStaged("Sparks", &root)->add<ParticleEffect>();
    fx->duration = 0.05f;
    fx->lifetime = 0.05f;
    fx->burstCount = 3;
  });
  makePool("Pool", {{"yellowSplash", 1}}, t);
  frames(1);

  Events::SpawnVFXForUIEvent.raise("yellowSplash", {120, 800, 0}, 100.0f);
  GameObject* ui = find("UIManager");
  ASSERT_EQ(ui->childCount(), 1u);
  GameObject* splash = ui->child(0);
  EXPECT_TRUE(splash->activeInHierarchy());
  EXPECT_EQ(splash->position(), glm::vec3(120, 800, 0));
  ASSERT_NE(splash->get<UIParticleRenderer>(), nullptr);
  EXPECT_EQ(splash->get<UIParticleRenderer>()->scale, 100.0f);
  EXPECT_TRUE(splash->get<ParticleEffect>()->isPlaying());

  seconds(0.15);
  EXPECT_FALSE(splash->find("Sparks")->activeSelf());  // the short child finished first
  EXPECT_TRUE(splash->activeSelf());
  seconds(0.3);
  EXPECT_FALSE(splash->activeSelf());

  // Reused: the same object, with its child effect playing again.
  Events::SpawnVFXForUIEvent.raise("yellowSplash", {0, 0, 0}, 50.0f);
  EXPECT_TRUE(splash->activeSelf());
  EXPECT_TRUE(splash->find("Sparks")->activeInHierarchy());
  EXPECT_TRUE(splash->find("Sparks")->get<ParticleEffect>()->isPlaying());
  EXPECT_EQ(splash->get<UIParticleRenderer>()->scale, 50.0f);
  EXPECT_EQ(splash->get<UIParticleRenderer>(), splash->get<UIParticleRenderer>());
  std::size_t renderers = 0;
  for (auto& c : splash->components()) renderers += c->typeName() == "UIParticleRenderer";
  EXPECT_EQ(renderers, 1u);
}

TEST_F(Vfx, NothingShowsForATagNoPoolDeclares) {
  PoolSystem* pool = makePool("Pool", {{"yellowSplash", 2}});
  Events::SpawnVFXForUIEvent.raise("blueSplash", {0, 0, 0}, 100.0f);
  EXPECT_EQ(find("UIManager")->childCount(), 0u);
  for (GameObject* c : pool->gameObject().children()) EXPECT_FALSE(c->activeSelf());
}

TEST_F(PoolFixture, FirstLivePoolServesAndALaterOneTakesOverWhenItIsGone) {
  PoolSystem* first = makePool("First", {{"yellowSplash", 1}});
  PoolSystem* second = makePool("Second", {{"yellowSplash", 1}});
  EXPECT_EQ(PoolSystem::instance.get(), first);

  // A splash handed out below a surviving parent outlives its pool's scene...
  GameObject* hud = engine->create("Hud");
  GameObject* splash = first->SpawnFromPool("yellowSplash", hud);
  VfxManager::DisableAfterPlay(*splash);
  engine->destroy(&first->gameObject());
  engine->destroy(&second->gameObject());
  seconds(0.5);
  ASSERT_TRUE(ObjRef(splash));
  EXPECT_FALSE(splash->activeSelf());

  // ...until the next scene's pool takes over and clears away what can no longer be asked for.
  const ObjRef stray(splash);
  PoolSystem* third = makePool("Third", {{"yellowSplash", 1}});
  EXPECT_EQ(PoolSystem::instance.get(), third);
  frames(1);
  EXPECT_FALSE(stray);
  EXPECT_EQ(hud->childCount(), 0u);
}

}  // namespace
}  // namespace bg
