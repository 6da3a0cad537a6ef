/*
 * Runs the whole inventory from one table, kCounters, whose rows tie a count to its label and its
 * key. The public methods turn an enumeration value into a row number, and add() then changes the
 * count, saves it, refreshes the label through show() and repacks the column if a slot appeared or
 * vanished. atLoad must note the first slot's place before atFirstFrame reads the counts and
 * packs. Row order therefore decides both which counter an enumeration value reaches and the order
 * of slots on screen.
 */
#include "frame/UISecondManager.h"

#include <string>

#include "frame/SavedKeys.h"
#include "frame/TagManager.h"
#include "frame/TutorialController.h"
#include "platform/core/Engine.h"
#include "platform/core/Saturating.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Text.h"

namespace bg {

Ref<UISecondManager> UISecondManager::instance;

using M = UISecondManager;

// In enumeration order: MaterialType woodenLog..bone, then SingleMaterialType, then Potions.
const UISecondManager::Counter UISecondManager::kCounters[kCounterCount] = {
    {&M::woodCount, &M::woodCountTxt, "woodCountTxt", SavedKeys::WoodCount},
    {&M::flowerCount, &M::flowerCountTxt, "flowerCountTxt", SavedKeys::FlowerCount},
    {&M::mushroomCount, &M::mushroomCountTxt, "mushroomCountTxt", SavedKeys::MushroomCount},
    {&M::pumpkinCount, &M::pumpkinCountTxt, "pumpkinCountTxt", SavedKeys::PumpkinCount},
    {&M::beeCount, &M::beeCountTxt, "beeCountTxt", SavedKeys::BeeCount},
    {&M::parrotCount, &M::parrotCountTxt, "parrotCountTxt", SavedKeys::ButterflyCount},
    {&M::boneCount, &M::boneCountTxt, "boneCountTxt", SavedKeys::BoneCount},
    {&M::singleFlower, &M::singleFlowerTxt, "singleFlowerTxt", SavedKeys::SingleFlower},
    {&M::singleMushroom, &M::singleMushroomTxt, "singleMushroomTxt", SavedKeys::SingleMushroom},
    {&M::singlePumpkin, &M::singlePumpkinTxt, "singlePumpkinTxt", SavedKeys::SinglePumpkin},
    {&M::singleHoney, &M::singleHoneyTxt, "singleHoneyTxt", SavedKeys::SingleHoney},
    {&M::singleWing, &M::singleWingTxt, "singleWingTxt", SavedKeys::SingleWing},
    {&M::singleBone, &M::singleBoneTxt, "singleBoneTxt", SavedKeys::SingleBone},
    {&M::potion_1, &M::pot_Txt_1, "pot_Txt_1", SavedKeys::Potion1},
    {&M::potion_2, &M::pot_Txt_2, "pot_Txt_2", SavedKeys::Potion2},
    {&M::potion_3, &M::pot_Txt_3, "pot_Txt_3", SavedKeys::Potion3},
    {&M::potion_4, &M::pot_Txt_4, "pot_Txt_4", SavedKeys::Potion4},
    {&M::potion_5, &M::pot_Txt_5, "pot_Txt_5", SavedKeys::Potion5},
    {&M::potion_6, &M::pot_Txt_6, "pot_Txt_6", SavedKeys::Potion6},
};

// The counters are run state read from the store; only the labels and the packing are level design.
BG_COMPONENT(UISecondManager, f) {
  // labelName is the name under which a level file sets the label, so changing one breaks the link
  // to existing levels.
  for (const auto& c : M::kCounters) f.field(c.labelName, c.label);
  f.field("slotSpacing", &M::slotSpacing);
}

BG_CLEAR_ON_TEARDOWN(UISecondManager::instance);

namespace {
// Null when the label is unset or has no parent; callers check for it.
GameObject* slotOf(const Ref<Text>& label) {
  Text* t = label.get();
  return t ? t->gameObject().parent() : nullptr;
}
}  // namespace

void UISecondManager::atLoad() {
  instance = Ref<UISecondManager>(this);
  player = ObjRef(engine().findWithTag(TagManager::PLAYER_TAG));
  // Taken at load because packSlots moves the slots later, and the first slot's position would
  // then no longer be the designed one.
  if (GameObject* first = slotOf(this->*kCounters[0].label)) {
    firstSlotPlace_ = first->localPosition();
    hasFirstSlotPlace_ = true;
  }
}

void UISecondManager::atFirstFrame() {
  PreferenceStore& prefs = *engine().prefs();
  for (int i = 0; i < kCounterCount; ++i) {
    const Counter& c = kCounters[i];
    if (!prefs.hasKey(c.key)) prefs.setInt(c.key, 0);
    this->*c.count = prefs.getInt(c.key);
    show(i);
  }
  // Packed once after the loop, when show() has settled which slots are visible.
  packSlots();
}

// The text is updated even at zero or below, where the slot itself is hidden.
void UISecondManager::show(int index) {
  const Counter& c = kCounters[index];
  Text* label = (this->*c.label).get();
  if (!label) return;
  const int n = this->*c.count;
  label->text = std::to_string(n);
  if (GameObject* slot = label->gameObject().parent()) slot->setActive(n > 0);
}

// With spacing 40 and only flowers and bones held, flowers take the first place and bones sit 40
// below it. Positions are local, so the slots need a common parent to line up.
void UISecondManager::packSlots() {
  if (slotSpacing <= 0.0f || !hasFirstSlotPlace_) return;
  glm::vec3 place = firstSlotPlace_;
  for (const Counter& c : kCounters) {
    GameObject* slot = slotOf(this->*c.label);
    // Tests the slot's own switch, which show() sets, so packing also works while the HUD above it
    // is hidden.
    if (!slot || !slot->activeSelf()) continue;
    slot->setLocalPosition(place);
    place.y -= slotSpacing;
  }
}

void UISecondManager::add(int index, int amount) {
  const Counter& c = kCounters[index];
  int& count = this->*c.count;
  // Read before the change, since count refers to the stored member itself.
  const bool wasShown = count > 0;
  count = saturatingAdd(count, amount);
  engine().prefs()->setInt(c.key, count);
  show(index);
  // Going from 5 to 2 leaves the column alone; going from 3 to 0 hides a slot, so those below move
  // up.
  if (wasShown != (count > 0)) packSlots();
}

void UISecondManager::AddMaterial(int materialAmout, MaterialType materialType) {
  const int i = static_cast<int>(materialType);
  if (i < 0 || i >= kFirstSingle) return;  // sea_shell has no counter
  add(i, materialAmout);
  // Runs after the add, so the tenth log already counts.
  if (materialType == MaterialType::woodenLog) CheckTutorial();
}

void UISecondManager::AddMaterial(int materialAmout, SingleMaterialType materialType) {
  const int i = static_cast<int>(materialType);
  // Six values are valid, 0 to 5; value 2 becomes row 9, singlePumpkin.
  if (i < 0 || i >= kFirstPotion - kFirstSingle) return;
  add(kFirstSingle + i, materialAmout);
}

void UISecondManager::AddPotion(int materialAmount, Potions potions) {
  const int i = static_cast<int>(potions);
  if (i < 0 || i >= kCounterCount - kFirstPotion) return;
  add(kFirstPotion + i, materialAmount);
}

int UISecondManager::CheckMaterial(MaterialType materialType) const {
  const int i = static_cast<int>(materialType);
  // A value without a counter reads as 0, so a caller that checks first finds nothing to take.
  return i >= 0 && i < kFirstSingle ? this->*kCounters[i].count : 0;
}

int UISecondManager::CheckSingleMaterial(SingleMaterialType materialType) const {
  const int i = static_cast<int>(materialType);
  return i >= 0 && i < kFirstPotion - kFirstSingle ? this->*kCounters[kFirstSingle + i].count : 0;
}

int UISecondManager::CheckPotionCount(Potions potions) const {
  const int i = static_cast<int>(potions);
  return i >= 0 && i < kCounterCount - kFirstPotion ? this->*kCounters[kFirstPotion + i].count : 0;
}

void UISecondManager::CheckTutorial() {
  PreferenceStore& prefs = *engine().prefs();
  // Only the presence of the two keys matters here, not their values. The step fires at 10 logs or
  // more.
  if (!prefs.hasKey(SavedKeys::TutorialCauldronOrTree) || prefs.hasKey(SavedKeys::TutorialGuideToCauldron) || woodCount <= 9) return;
  // Stored before the guides are touched and even without a TutorialController, so the step does
  // not run a second time.
  prefs.setInt(SavedKeys::TutorialGuideToCauldron, 1111);
  if (TutorialController* tc = TutorialController::instance.get()) {
    if (GameObject* g = tc->kazanLR.get()) g->setActive(true);
    if (GameObject* g = tc->agacLR.get()) g->setActive(false);
  }
}

}  // namespace bg
