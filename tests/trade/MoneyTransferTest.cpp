// Money on its way to the money counter: the burst of icons that pays in shares as each one arrives,
// and the coin of the level-end shower that flies to the money display and splashes there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/Events.h"
#include "frame/UIManager.h"
#include "gathering/GatheringWorld.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/visual/Camera.h"
#include "support/GameFixture.h"
#include "trade/CoinUIMovementController.h"
#include "trade/MoneyTransformer.h"

namespace bg {
namespace {

// Builds its small scene in code: a tagged camera, a HUD canvas holding the money label and its
// icon, a second canvas for shower coins, and the two components that tests drive by events or by
// placing a coin.
class MoneyTransfer : public test::GameFixture {
 protected:
  // Objects are staged and wired first and placed last, so the manager and the transformer have
  // their references before the one frame that runs here.
  void SetUp() override {
    auto* cam = engine->createStaged("Camera");
    cam->setTag("MainCamera");
    cam->setPosition({0.0f, 12.0f, -12.0f});
    cam->setEulerAngles({45.0f, 0.0f, 0.0f});
    camera = cam->add<Camera>();

    auto* root = engine->createStaged("UIManager");
    auto* hud = engine->createStaged("HUD", root);
    hud->add<Canvas>();
    hud->add<UIRect>()->size = {1080.0f, 1920.0f};
    label = engine->createStaged("Label", hud);
    // Label and icon sit 150 units apart, so a test can tell which of them a coin or a splash went
    // to.
    label->setLocalPosition({-290.0f, 860.0f, 0.0f});
    label->add<UIRect>()->size = {200.0f, 90.0f};
    auto* text = label->add<Text>();
    icon = engine->createStaged("Icon", hud);
    icon->setLocalPosition({-440.0f, 860.0f, 0.0f});
    icon->add<UIRect>();
    coins = engine->createStaged("Coins", root);
    coins->add<Canvas>()->sortOrder = 30;
    coins->add<UIRect>()->size = {1080.0f, 1920.0f};
    ui = root->add<UIManager>();
    ui->hudScore = Ref<Text>(text);
    ui->scoreHudCenter = ObjRef(icon);

    auto* mover = engine->createStaged("MoneyTransformer", root);
    transformer = mover->add<MoneyTransformer>();
    transformer->coin2D = flatIcon("coin");
    transformer->money2D = flatIcon("money");
    transformer->isCoin = true;
    transformer->scaleOfCoinOrMoney = glm::vec3(0.8f);
    engine->place(cam);
    engine->place(root);
    frames(1);
  }
  // The lambda keeps the bare pointer, so `sprite` must outlive the template; callers pass string
  // literals.
  static TemplateRef flatIcon(const char* sprite) {
    return test::codeTemplate(sprite, [sprite](Engine& e) {
      auto* o = e.createStaged(sprite);
      o->add<UIRect>()->size = {70.0f, 70.0f};
      o->add<Image>()->sprite = Sprite{sprite};
      return o;
    });
  }
  // Icons already marked for destruction can still be children of the label, so they are left out
  // here.
  int liveIcons() const {
    int n = 0;
    for (const GameObject* c : label->children()) n += c->activeSelf() && !c->pendingDestroy();
    return n;
  }
  int buzzes(int ms) const {
    int n = 0;
    for (int v : vibration.requests()) n += v == ms;
    return n;
  }

  Camera* camera = nullptr;
  UIManager* ui = nullptr;
  MoneyTransformer* transformer = nullptr;
  GameObject* label = nullptr;
  GameObject* icon = nullptr;
  GameObject* coins = nullptr;
};

// The cases share one scene, so score and buzzes are compared with counts taken at the start of
// each.
TEST_F(MoneyTransfer, TenIconsFlyToTheMoneyLabelAndPayInEqualShares) {
  // The sums fit whole shares: 25 over ten icons is 2 each, and at 5 money a unit that pays 2 x 10
  // x 5 = 100, the odd 5 being dropped. 7 gives shares of 0, and a negative count takes nothing
  // away.
  struct {
    int moneyCount, money;
  } cases[] = {{25, 100}, {100, 500}, {7, 0}, {-30, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.moneyCount);
    const int before = ui->score;
    const int buzzedBefore = buzzes(5);
    const glm::vec3 where{1.0f, 0.0f, 2.0f};
    Events::SpawnMoneyEvent.raise(where, c.moneyCount);
    ASSERT_EQ(liveIcons(), MoneyTransformer::kIcons);
    // The burst starts over the reported point as the player sees it.
    const glm::vec3 seen = camera->worldToScreenPoint(where);
    // The icon lives in canvas space and the point in the world, so both are brought to screen
    // pixels before comparing.
    const Canvas& hud = *label->parent()->get<Canvas>();
    const auto start = hud.canvasToScreen(hud.worldToCanvas(label->child(0)->position()));
    ASSERT_TRUE(start.has_value());
    EXPECT_NEAR(start->x, seen.x, 30.0f);
    EXPECT_NEAR(start->y, seen.y, 30.0f);

    // The first icon lands after 0.4 s, the last 0.85 s after the first left.
    int framesToAll = 0;
    // The cap of 120 frames lets a burst that never ends fail the timing check below instead of
    // hanging the test.
    while (liveIcons() > 0 && framesToAll < 120) {
      frames(1);
      ++framesToAll;
    }
    // 0.85 s is 51 frames; two frames either way are accepted.
    EXPECT_NEAR(framesToAll / 60.0, 0.85, 2.0 / 60.0);
    EXPECT_EQ(ui->score - before, c.money);
    EXPECT_EQ(prefs->getInt("Score"), ui->score);
    // Each icon buzzes on landing, even in the cases that pay nothing.
    EXPECT_EQ(buzzes(5) - buzzedBefore, MoneyTransformer::kIcons);
    // The last icons may still be waiting for removal, which `childCount` would count.
    frames(1);
    EXPECT_EQ(label->childCount(), 0u);  // nothing is left behind under the surviving label
  }
}

TEST_F(MoneyTransfer, TheChosenIconIsTheCoinOrTheNote) {
  Events::SpawnMoneyEvent.raise({0.0f, 0.0f, 0.0f}, 10);
  EXPECT_EQ(label->child(0)->get<Image>()->sprite.name, "coin");
  EXPECT_FLOAT_EQ(label->child(0)->localScale().x, 0.8f);
}

TEST_F(MoneyTransfer, AShowerCoinPopsFliesToTheMoneyAndSplashesAtTheLabel) {
  std::vector<std::pair<std::string, glm::vec3>> splashes;
  std::vector<double> splashTimes;
  auto token = Events::SpawnVFXForUIEvent.subscribe([&](std::string tag, glm::vec3 p, float scale) {
    splashes.emplace_back(tag, p);
    splashTimes.push_back(engine->time().time);
    EXPECT_FLOAT_EQ(scale, 100.0f);
  });
  const TemplateRef coinTemplate = test::codeTemplate("coin", [](Engine& e) {
    auto* o = e.createStaged("CoinUI");
    o->add<UIRect>()->size = {90.0f, 90.0f};
    o->add<Image>()->sprite = Sprite{"coin"};
    o->add<CoinUIMovementController>();
    return o;
  });
  GameObject* coin = engine->instantiate(*coinTemplate.get(), coins);
  coin->setLocalPosition({40.0f, -60.0f, 0.0f});
  // The coin destroys itself during the test, so its end is read through a reference that turns
  // empty, not through the raw pointer.
  const ObjRef ref(coin);
  const double start = engine->time().time;
  frames(1);  // its first frame
  EXPECT_LT(coin->localScale().x, 0.2f);
  seconds(0.2);
  EXPECT_FLOAT_EQ(coin->localScale().x, 1.0f);
  // About 0.72 s have now passed. The coin has arrived and splashed at about 0.7 s but is not yet
  // removed, a gap of only some three frames.
  seconds(0.5);
  ASSERT_TRUE(ref.get());
  EXPECT_NEAR(glm::distance(coin->position(), icon->position()), 0.0f, 0.01f);
  ASSERT_EQ(splashes.size(), 1u);
  EXPECT_EQ(splashes[0].first, "yellowSplash");
  EXPECT_NEAR(glm::distance(splashes[0].second, label->position()), 0.0f, 0.01f);  // the label, not the icon
  EXPECT_NEAR(splashTimes[0] - start, 0.7 + 1.0 / 60.0, 1.5 / 60.0);
  seconds(0.1);
  EXPECT_FALSE(ref.get());  // gone 0.75 s after its first frame
  Events::SpawnVFXForUIEvent.unsubscribe(token);
}

}  // namespace
}  // namespace bg
