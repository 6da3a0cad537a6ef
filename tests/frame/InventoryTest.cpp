// The inventory: counters saved and shown the moment they change, slots shown only above zero, the
// enumeration-to-counter mapping, the first-frame read-back, and the ten-log tutorial step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/TutorialController.h"
#include "frame/UISecondManager.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

// Each test calls build() once, changes counts through the inventory's own methods, and then
// compares up to four places that must agree: the counter field, the saved preference, the label
// text and whether the slot is active. The index in UISecondManager::kCounters ties these
// together, since entry i supplies the key and the label member that sits in "Slot<i>".
class Inventory : public test::GameFixture {
 protected:
  // An inventory whose nineteen labels sit in slots "Slot<i>" under the inventory object, as the HUD
  // template lays them out, plus a player and the two tutorial guides of the ten-log step.
  UISecondManager* build(float slotSpacing = 0.0f) {
    // Nothing here assigns inv->player; the first test expects it to refer to this tagged object
    // once build() has run its frame.
    auto* player = engine->createStaged("Player");
    player->setTag("Player");
    auto* root = engine->createStaged("Inventory");
    auto* inv = root->add<UISecondManager>();
    inv->slotSpacing = slotSpacing;
    for (int i = 0; i < UISecondManager::kCounterCount; ++i) {
      auto* slot = engine->createStaged("Slot" + std::to_string(i), root);
      // The starting heights are spread out, so slot 13 begins at y = -130. When the packing test
      // later finds it at 0, the inventory must have moved it.
      slot->setLocalPosition({0.0f, -10.0f * static_cast<float>(i), 0.0f});
      // kCounters[i].label is a pointer to member, so inv->* picks the label field that entry i
      // names. Slot number and table index are therefore the same, which slot(i) and label(i) rely
      // on.
      inv->*UISecondManager::kCounters[i].label = Ref<Text>(engine->createStaged("Label", slot)->add<Text>());
    }
    auto* tutorial = engine->createStaged("Tutorial");
    auto* tc = tutorial->add<TutorialController>();
    tc->agacLR = ObjRef(engine->createStaged("agacLR", tutorial));
    tc->kazanLR = ObjRef(engine->createStaged("kazanLR", tutorial));
    // The guides start with the tree one active and the cauldron one hidden, the reverse of the
    // state after the tenth log, so the swap can be seen on both.
    tc->kazanLR->setActive(false);
    // Objects are placed only after their labels and guides are wired, and the frame that follows
    // performs the read-back. A test that needs saved values must therefore write its preferences
    // before calling build().
    engine->place(player);
    engine->place(root);
    engine->place(tutorial);
    frames(1);
    return inv;
  }
  // The tests use this on hidden slots too, so the lookup has to reach inactive objects.
  GameObject* slot(int i) { return find("Inventory/Slot" + std::to_string(i)); }
  std::string label(int i) { return slot(i)->find("Label")->get<Text>()->text; }
};

TEST_F(Inventory, SlotShowsOnlyWhileTheCountIsAboveZeroAndEveryChangeIsSaved) {
  UISecondManager* inv = build();
  EXPECT_EQ(inv->player, ObjRef(find("Player")));
  EXPECT_FALSE(slot(0)->activeSelf());

  // The steps share one inventory, so each count is a running sum: 0+1=1, 1-1=0, 0+2=2, 2-5=-3,
  // -3+4=1. The last step tells a kept negative from a clamped one, because clamping at zero would
  // give 4 instead of 1.
  struct Step {
    int amount;
    int count;
    bool shown;
  };
  // Taking more than there is leaves a negative count: stored and shown as it is, slot hidden.
  for (const Step& s : {Step{1, 1, true}, Step{-1, 0, false}, Step{2, 2, true}, Step{-5, -3, false},
                        Step{4, 1, true}}) {
    inv->AddMaterial(s.amount, MaterialType::woodenLog);
    EXPECT_EQ(inv->woodCount, s.count);
    EXPECT_EQ(prefs->getInt("woodCount"), s.count);
    EXPECT_EQ(label(0), std::to_string(s.count));
    EXPECT_EQ(slot(0)->activeSelf(), s.shown) << "after adding " << s.amount;
  }
}

TEST_F(Inventory, EveryMemberReachesItsOwnCounterKeyAndLabel) {
  UISecondManager* inv = build();
  struct Case {
    std::function<void(int)> add;
    std::function<int()> check;
    // Points into the inventory that build() returned, so the field is read directly and a fault
    // in the check method cannot hide one in the add method.
    int* counter;
    int index;  // of its label and key in the counter table
    const char* key;
  };
  const std::vector<Case> cases = {
      {[&](int n) { inv->AddMaterial(n, MaterialType::flower); }, [&] { return inv->CheckMaterial(MaterialType::flower); }, &inv->flowerCount, 1, "flowerCount"},
      {[&](int n) { inv->AddMaterial(n, MaterialType::mushroom); }, [&] { return inv->CheckMaterial(MaterialType::mushroom); }, &inv->mushroomCount, 2, "mushroomCount"},
      {[&](int n) { inv->AddMaterial(n, MaterialType::pumpkin); }, [&] { return inv->CheckMaterial(MaterialType::pumpkin); }, &inv->pumpkinCount, 3, "pumpkinCount"},
      // Bees are gathered as frogs, butterflies fill the parrot counter.
      {[&](int n) { inv->AddMaterial(n, MaterialType::frog); }, [&] { return inv->CheckMaterial(MaterialType::frog); }, &inv->beeCount, 4, "beeCount"},
      {[&](int n) { inv->AddMaterial(n, MaterialType::butterfly); }, [&] { return inv->CheckMaterial(MaterialType::butterfly); }, &inv->parrotCount, 5, "parrotCount"},
      {[&](int n) { inv->AddMaterial(n, MaterialType::bone); }, [&] { return inv->CheckMaterial(MaterialType::bone); }, &inv->boneCount, 6, "boneCount"},
      {[&](int n) { inv->AddMaterial(n, SingleMaterialType::singleFlower); }, [&] { return inv->CheckSingleMaterial(SingleMaterialType::singleFlower); }, &inv->singleFlower, 7, "singleFlower"},
      {[&](int n) { inv->AddMaterial(n, SingleMaterialType::singleMushroom); }, [&] { return inv->CheckSingleMaterial(SingleMaterialType::singleMushroom); }, &inv->singleMushroom, 8, "singleMushroom"},
      {[&](int n) { inv->AddMaterial(n, SingleMaterialType::singlePumpkin); }, [&] { return inv->CheckSingleMaterial(SingleMaterialType::singlePumpkin); }, &inv->singlePumpkin, 9, "singlePumpkin"},
      {[&](int n) { inv->AddMaterial(n, SingleMaterialType::singleHoney); }, [&] { return inv->CheckSingleMaterial(SingleMaterialType::singleHoney); }, &inv->singleHoney, 10, "singleHoney"},
      {[&](int n) { inv->AddMaterial(n, SingleMaterialType::singleWing); }, [&] { return inv->CheckSingleMaterial(SingleMaterialType::singleWing); }, &inv->singleWing, 11, "singleWing"},
      {[&](int n) { inv->AddMaterial(n, SingleMaterialType::singleBone); }, [&] { return inv->CheckSingleMaterial(SingleMaterialType::singleBone); }, &inv->singleBone, 12, "singleBone"},
      {[&](int n) { inv->AddPotion(n, Potions::potion1); }, [&] { return inv->CheckPotionCount(Potions::potion1); }, &inv->potion_1, 13, "potion_1"},
      {[&](int n) { inv->AddPotion(n, Potions::potion2); }, [&] { return inv->CheckPotionCount(Potions::potion2); }, &inv->potion_2, 14, "potion_2"},
      {[&](int n) { inv->AddPotion(n, Potions::potion3); }, [&] { return inv->CheckPotionCount(Potions::potion3); }, &inv->potion_3, 15, "potion_3"},
      {[&](int n) { inv->AddPotion(n, Potions::potion4); }, [&] { return inv->CheckPotionCount(Potions::potion4); }, &inv->potion_4, 16, "potion_4"},
      {[&](int n) { inv->AddPotion(n, Potions::potion5); }, [&] { return inv->CheckPotionCount(Potions::potion5); }, &inv->potion_5, 17, "potion_5"},
      {[&](int n) { inv->AddPotion(n, Potions::potion6); }, [&] { return inv->CheckPotionCount(Potions::potion6); }, &inv->potion_6, 18, "potion_6"},
  };
  // Row by row the amounts run from 2 for flowers to 19 for the sixth potion. If mushrooms were
  // added to flowerCount by mistake, mushroomCount would read 0 where 3 is expected.
  int amount = 2;
  for (const Case& c : cases) {
    c.add(amount);
    EXPECT_EQ(*c.counter, amount) << c.key;
    EXPECT_EQ(c.check(), amount) << c.key;
    EXPECT_EQ(prefs->getInt(c.key), amount) << c.key;
    EXPECT_EQ(label(c.index), std::to_string(amount)) << c.key;
    EXPECT_TRUE(slot(c.index)->activeSelf()) << c.key;
    ++amount;  // distinct amounts, so a counter reached by two members shows up
  }
  // Wood has no row in the table, so a zero here shows that none of the eighteen additions leaked
  // into it.
  EXPECT_EQ(inv->woodCount, 0);
}

TEST_F(Inventory, SeaShellChangesAndStoresNothing) {
  UISecondManager* inv = build();
  // Taken after build(), because the first frame itself writes the absent keys and would otherwise
  // count as a change.
  const auto before = prefs->all();
  inv->AddMaterial(5, MaterialType::sea_shell);
  EXPECT_EQ(prefs->all(), before);
  EXPECT_EQ(inv->CheckMaterial(MaterialType::sea_shell), 0);
  for (int i = 0; i < UISecondManager::kCounterCount; ++i) EXPECT_FALSE(slot(i)->activeSelf()) << i;
}

TEST_F(Inventory, FirstFrameWritesAbsentKeysAndShowsWhatWasSaved) {
  // These must be saved before build(), whose frame reads them.
  prefs->setInt("potion_3", 4);
  prefs->setInt("woodCount", 12);
  prefs->setInt("kazan_yada_agac", 0);
  UISecondManager* inv = build();
  // Covers counters that stayed at zero as well, so a key has to be written even when there is
  // nothing to show.
  for (int i = 0; i < UISecondManager::kCounterCount; ++i)
    EXPECT_TRUE(prefs->hasKey(UISecondManager::kCounters[i].key)) << UISecondManager::kCounters[i].key;
  EXPECT_EQ(inv->potion_3, 4);
  EXPECT_EQ(label(15), "4");
  EXPECT_TRUE(slot(15)->activeSelf());
  EXPECT_EQ(label(1), "0");
  EXPECT_FALSE(slot(1)->activeSelf());
  // Twelve logs and the previous step done, but reading back is not a change of wood.
  EXPECT_FALSE(prefs->hasKey("tut_devam_ediyor"));
}

TEST_F(Inventory, TenthLogSwapsTheTreeGuideForTheCauldronGuideOnce) {
  UISecondManager* inv = build();
  GameObject* tree = find("Tutorial/agacLR");
  GameObject* cauldron = find("Tutorial/kazanLR");

  inv->AddMaterial(12, MaterialType::woodenLog);  // previous step not done yet
  EXPECT_FALSE(prefs->hasKey("tut_devam_ediyor"));
  // Brings the count back to 12-3=9, one short of the threshold, before the previous step is
  // marked as done.
  inv->AddMaterial(-3, MaterialType::woodenLog);

  prefs->setInt("kazan_yada_agac", 0);
  inv->AddMaterial(1, MaterialType::flower);  // only wood runs the check
  EXPECT_FALSE(prefs->hasKey("tut_devam_ediyor"));
  // Adding nothing still goes through the wood path, so this tests the threshold itself: the
  // previous step is done, yet nine logs are not enough.
  inv->AddMaterial(0, MaterialType::woodenLog);  // 9 logs
  EXPECT_FALSE(prefs->hasKey("tut_devam_ediyor"));
  inv->AddMaterial(1, MaterialType::woodenLog);  // 10
  EXPECT_EQ(prefs->getInt("tut_devam_ediyor"), 1111);
  EXPECT_TRUE(cauldron->activeSelf());
  EXPECT_FALSE(tree->activeSelf());

  // Later changes of wood leave the guides to whoever switches them next.
  tree->setActive(true);
  // Both guides are put back as they were before the swap, so a second swap at 10+5=15 logs would
  // be visible.
  cauldron->setActive(false);
  inv->AddMaterial(5, MaterialType::woodenLog);
  EXPECT_TRUE(tree->activeSelf());
  EXPECT_FALSE(cauldron->activeSelf());
}

TEST_F(Inventory, PackedSlotsCloseUpTheGapsOfHiddenOnes) {
  // A non-zero spacing is what this test needs: each shown slot should sit 100 units below the
  // shown one before it, whatever its index.
  UISecondManager* inv = build(100.0f);
  inv->AddPotion(1, Potions::potion1);
  EXPECT_EQ(slot(13)->localPosition(), glm::vec3(0.0f));
  inv->AddMaterial(2, MaterialType::woodenLog);
  EXPECT_EQ(slot(0)->localPosition(), glm::vec3(0.0f));
  // One shown slot comes before it, so the offset is 1 * -100 rather than 13 * -100.
  EXPECT_EQ(slot(13)->localPosition(), glm::vec3(0.0f, -100.0f, 0.0f));
  // Wood falls to 0 and its slot hides, so the potion becomes the first shown slot again and moves
  // back to the top.
  inv->AddMaterial(-2, MaterialType::woodenLog);
  EXPECT_EQ(slot(13)->localPosition(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace bg
