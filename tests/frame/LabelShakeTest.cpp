// The money box's shake as money arrives: a short sideways swing about where the box rests, that dies
// away and leaves the box exactly where it was, however many coins land in a row and even while the
// world is slowed; spending shakes nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/LabelShake.h"
#include "frame/UIManager.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

const glm::vec3 kRest{-330, 860, 0};

class LabelShakeTest : public test::GameFixture {
 protected:
  void build() {
    box = engine->create("Money");
    box->setLocalPosition(kRest);
    shake = box->add<LabelShake>();
    shake->amplitude = 6;
    shake->duration = 0.25f;
    shake->frequency = 16;
    frames(1);
  }
  /// Plays frames while the shake runs, keeping the widest swing each way; checks it stays on its line.
  void watch(float& left, float& right) {
    left = right = 0;
    for (int n = 0; shake->shaking() && n < 600; ++n) {
      frames(1);
      const glm::vec3 d = box->localPosition() - kRest;
      left = std::min(left, d.x);
      right = std::max(right, d.x);
      EXPECT_EQ(d.y, 0.0f);
      EXPECT_EQ(d.z, 0.0f);
    }
  }

  GameObject* box = nullptr;
  LabelShake* shake = nullptr;
};

TEST_F(LabelShakeTest, SwingsBothWaysWithinItsAmplitudeAndSettlesExactlyWhereItRests) {
  build();
  shake->Shake();
  float left, right;
  watch(left, right);
  EXPECT_LT(left, -shake->amplitude / 2);
  EXPECT_GT(right, shake->amplitude / 2);
  EXPECT_GE(left, -shake->amplitude);
  EXPECT_LE(right, shake->amplitude);
  EXPECT_EQ(box->localPosition(), kRest);
}

TEST_F(LabelShakeTest, AShowerOfCoinsKeepsItTremblingWithoutDriftingEvenWhileTheWorldIsSlowed) {
  build();
  engine->setTimeScale(0.0f);  // the level-end panel stops the world; the HUD still answers the coins
  for (int i = 0; i < 90; ++i) {
    if (i % 4 == 0) shake->Shake();
    frames(1);
    EXPECT_LE(std::abs(box->localPosition().x - kRest.x), shake->amplitude);
  }
  float left, right;
  watch(left, right);
  EXPECT_FALSE(shake->shaking());
  EXPECT_EQ(box->localPosition(), kRest);
}

// The real HUD: the money box of the frame template shakes when money comes in.
TEST_F(LabelShakeTest, TheMoneyBoxShakesWhenMoneyArrivesAndNotWhenItIsSpent) {
  copyGameTemplates();
  writeOneScene(R"([{"template": "templates/frame/UIManager.json"}])");
  useBuild(0);
  seconds(1.0);
  UIManager& ui = *UIManager::Instance;
  LabelShake* money = ui.hudScore->gameObject().getInParent<LabelShake>();
  ASSERT_NE(money, nullptr) << "the money label sits in a shaking box";
  const glm::vec3 rest = money->gameObject().localPosition();
  ASSERT_FALSE(money->shaking());

  ui.ScoreAdd(-5);
  EXPECT_FALSE(money->shaking()) << "spending";
  ui.ScoreAdd(1);
  EXPECT_TRUE(money->shaking()) << "a coin picked up";
  frames(3);
  EXPECT_NE(money->gameObject().localPosition(), rest);
  seconds(money->duration + 0.05);
  EXPECT_FALSE(money->shaking());
  EXPECT_EQ(money->gameObject().localPosition(), rest);
}

}  // namespace
}  // namespace bg
