// The prize picture of the level end: a quarter per level end, the claim of a completed prize (once),
// the next prize, and the panel that goes away when every prize is won.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/Events.h"
#include "frame/UIManager.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "rewards/PrizeSpritesManager.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

class Prize : public test::GameFixture {
 protected:
  /// The money, and a prize bar of three prizes listed out of order (b, c, a by name; a first by order)
  /// whose claims pay 1, 2 and 3 through ScoreAdd. `order` and `percent` are the saved progress.
  void build(std::optional<int> savedOrder = {}, std::optional<float> savedPercent = {}) {
    if (savedOrder) prefs->setInt("PrizeSpriteOrder", *savedOrder);
    if (savedPercent) prefs->setFloat("PrizeSpritePercentage", *savedPercent);
    auto* money = engine->createStaged("UIManager");
    ui = money->add<UIManager>();

    auto* root = engine->createStaged("Prize");
    auto* bar = engine->createStaged("Bar", root);
    bar->add<UIRect>();
    auto* back = bar->add<Image>();
    auto* fillObject = engine->createStaged("Fill", bar);
    auto* fillRect = fillObject->add<UIRect>();
    auto* fill = fillObject->add<Image>();
    auto* slider = bar->add<Slider>();
    slider->maxValue = 100.0f;
    slider->fillRect = Ref<UIRect>(fillRect);
    slider->direction = SliderDirection::BottomToTop;
    auto* percentObject = engine->createStaged("Percent", root);
    percentObject->add<UIRect>();
    auto* percentText = percentObject->add<Text>();
    auto* lightObject = engine->createStaged("Light", root);
    lightObject->add<UIRect>();
    auto* light = lightObject->add<Image>();
    button = engine->createStaged("Button", root);
    button->add<UIRect>();
    button->add<Image>();
    button->add<Button>();

    prize = root->add<PrizeSpritesManager>();
    const MethodEntry* pay = ComponentRegistry::instance().findMethod("UIManager", "ScoreAdd");
    auto entry = [&](int order, const char* name, int amount) {
      PrizeSprites p;
      p.order = order;
      p.original = Sprite{name, {200.0f, 180.0f}};
      p.maskedVersion = Sprite{std::string(name) + "_masked", {200.0f, 180.0f}};
      p.claimEvent.persistent().push_back(Callback{ObjRef(money), ui->id(), pay, CallArg(amount), "UIManager.ScoreAdd"});
      return p;
    };
    prize->prizeSprites = {entry(1, "b", 2), entry(2, "c", 3), entry(0, "a", 1)};
    prize->percentageText = Ref<Text>(percentText);
    prize->prizeSpriteArea = ObjRef(bar);
    prize->light = Ref<Image>(light);
    prize->sliderBackground = Ref<Image>(back);
    prize->fillImage = Ref<Image>(fill);
    prize->fillArea = Ref<UIRect>(fillRect);
    prize->nextButton = ObjRef(button);
    prize->getImage = Sprite{"gift", {96.0f, 96.0f}};
    prize->nextImage = Sprite{"lock", {80.0f, 80.0f}};
    engine->place(money);
    engine->place(root);
    frames(1);
  }
  void levelEnd() {
    Events::LevelCompletedEvent.raise();
    seconds(3.0);  // 1.5 s pause, 1 s of filling, the button's pop
  }
  void click() { button->get<Button>()->onClick.invoke(); }
  std::string shownPrize() { return prize->fillImage.get()->sprite.name; }
  std::string percentText() { return prize->percentageText.get()->text; }
  std::string buttonLook() { return button->get<Image>()->sprite.name; }

  UIManager* ui = nullptr;
  PrizeSpritesManager* prize = nullptr;
  GameObject* button = nullptr;
};

TEST_F(Prize, AFreshDeviceFillsTheFirstPrizeByAQuarterEachLevelEnd) {
  build();
  EXPECT_EQ(shownPrize(), "a");
  EXPECT_EQ(prize->sliderBackground.get()->sprite.name, "a_masked");
  EXPECT_EQ(prize->fillArea.get()->size, glm::vec2(200.0f, 180.0f));  // sized to the silhouette
  EXPECT_EQ(prize->fillImage.get()->fillMethod, FillMethod::Vertical);
  EXPECT_EQ(percentText(), "0%");
  Events::LevelCompletedEvent.raise();
  EXPECT_EQ(buttonLook(), "lock");
  seconds(1.5);
  EXPECT_FLOAT_EQ(prize->_slider.get()->value, 0.0f);  // the pause before the bar fills
  seconds(1.05);
  EXPECT_FLOAT_EQ(prize->_slider.get()->value, 25.0f);
  EXPECT_EQ(percentText(), "25%");
  EXPECT_FLOAT_EQ(prefs->getFloat("PrizeSpritePercentage"), 25.0f);
  EXPECT_EQ(prefs->getInt("PrizeSpriteOrder"), 0);
  seconds(0.6);
  EXPECT_FLOAT_EQ(button->localScale().x, 1.7f);
  EXPECT_TRUE(prize->light.get()->enabled());
  levelEnd();
  EXPECT_FLOAT_EQ(prefs->getFloat("PrizeSpritePercentage"), 50.0f);
}

TEST_F(Prize, ACompletedPrizeIsClaimedOnceAndTheNextOneFollows) {
  build(0, 75.0f);
  Events::LevelCompletedEvent.raise();
  EXPECT_EQ(buttonLook(), "gift");
  seconds(3.0);
  EXPECT_EQ(percentText(), "100%");
  EXPECT_EQ(prefs->getInt("PrizeSpriteOrder"), 1);
  EXPECT_FLOAT_EQ(prefs->getFloat("PrizeSpritePercentage"), 0.0f);
  EXPECT_FALSE(prize->destroyAfterLoad);  // two prizes are still to be won

  const int before = ui->score;
  click();
  EXPECT_EQ(ui->score, before + 5);
  click();
  EXPECT_EQ(ui->score, before + 5);  // the claim is spent

  levelEnd();  // the next prize, from nothing
  EXPECT_EQ(shownPrize(), "b");
  EXPECT_EQ(percentText(), "25%");
  EXPECT_EQ(buttonLook(), "lock");
  click();
  EXPECT_EQ(ui->score, before + 5);  // nothing new to claim, and the old claim stays spent
}

TEST_F(Prize, TheSecondOfThreePrizesLeavesTheThirdToWin) {
  build(1, 75.0f);
  levelEnd();
  EXPECT_EQ(prefs->getInt("PrizeSpriteOrder"), 2);
  EXPECT_FALSE(prize->destroyAfterLoad);
  engine->sceneLoaded.raise(0);
  seconds(1.5);
  ASSERT_TRUE(prize->gameObject().activeSelf());
  levelEnd();
  EXPECT_EQ(shownPrize(), "c");
  EXPECT_EQ(percentText(), "25%");
}

TEST_F(Prize, WhenTheLastPrizeIsWonThePanelGoesAwayAfterTheNextLoad) {
  build(2, 75.0f);
  levelEnd();
  EXPECT_EQ(prefs->getInt("PrizeSpriteOrder"), 3);
  EXPECT_TRUE(prize->destroyAfterLoad);
  const int before = ui->score;
  click();
  EXPECT_EQ(ui->score, before + 15);  // the last prize is claimed too
  Events::LevelCompletedEvent.raise();  // another level end before the load: nothing to fill or claim
  seconds(3.0);
  click();
  EXPECT_EQ(ui->score, before + 15);
  EXPECT_EQ(prefs->getInt("PrizeSpriteOrder"), 3);
  engine->sceneLoaded.raise(0);
  seconds(0.9);
  EXPECT_TRUE(prize->gameObject().activeSelf());
  seconds(0.2);
  EXPECT_FALSE(prize->gameObject().activeSelf());
}

TEST_F(Prize, TheSavedOrderDecidesWhatShowsAtStart) {
  struct {
    int order;
    bool shown;
    const char* prize;
  } cases[] = {{0, true, "a"}, {2, true, "c"}, {3, false, ""}, {99, false, ""}, {-3, true, "a"}};
  for (auto c : cases) {
    SCOPED_TRACE(c.order);
    engine.reset();
    prefs.reset();
    std::filesystem::remove_all(dir / "save");
    reopen();
    build(c.order);
    EXPECT_EQ(prize->gameObject().activeSelf(), c.shown);
    if (c.shown) {
      EXPECT_EQ(shownPrize(), c.prize);
    }
  }
}

TEST(PrizePercent, RoundsHalvesToTheEvenNeighbour) {
  struct {
    float value;
    const char* shown;
  } cases[] = {{0.0f, "0%"}, {12.5f, "12%"}, {13.5f, "14%"}, {12.49f, "12%"}, {24.6f, "25%"}, {99.5f, "100%"},
               {100.0f, "100%"}};
  for (auto c : cases) EXPECT_EQ(PrizeSpritesManager::PercentText(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace bg
