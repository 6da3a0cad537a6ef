/*
 * Moves units of two raw materials from the inventory into two counters and turns pairs of them,
 * plus a log from a linked cauldron, into potions on a pile. Entering the volume begins three
 * routines: one intake per material and a brewing loop. They meet only in the counters, which
 * intake raises and brewing lowers. Counting is done in the routines; the pieces that fly in
 * change no number here. Whatever can vanish during a wait is looked up again after it.
 */
#include "production/MaterialDropperSecondSection.h"

#include <algorithm>

#include "frame/TagManager.h"
#include "frame/UISecondManager.h"
#include "gathering/MaterialCollectedController.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "player/RotateArounZ.h"
#include "production/KazanFireController.h"
#include "production/MaterialDroppedMovement.h"
#include "production/PotionCollectingController.h"
#include "production/StationSquash.h"

namespace bg {

// The two in-machine counts are registered along with the capacities, so a level can start with a
// partly filled machine.
BG_COMPONENT(MaterialDropperSecondSection, f) {
  f.field("materialOne", &MaterialDropperSecondSection::materialOne);
  f.field("materialTwo", &MaterialDropperSecondSection::materialTwo);
  f.field("_kazanFireController", &MaterialDropperSecondSection::_kazanFireController);
  f.field("rotationAnimations", &MaterialDropperSecondSection::rotationAnimations);
  f.field("maxFlowerCount", &MaterialDropperSecondSection::maxFlowerCount);
  f.field("maxMushroomCount", &MaterialDropperSecondSection::maxMushroomCount);
  f.field("material_One_InMachine", &MaterialDropperSecondSection::material_One_InMachine);
  f.field("material_Two_InMachine", &MaterialDropperSecondSection::material_Two_InMachine);
  f.field("grists", &MaterialDropperSecondSection::grists);
  f.field("targetPosOfGristeds", &MaterialDropperSecondSection::targetPosOfGristeds);
}

namespace {
constexpr float kTakeDelay = 0.2f;       // s from finding a unit to taking it
// The next unit's run begins only after this wait, so the jitter also stretches the gap between
// units.
constexpr float kLaunchJitter = 0.2f;    // s, the most a piece waits after its unit was taken
constexpr float kBrewStart = 0.25f;      // s
constexpr float kBrewTime = 1.25f;       // s
constexpr float kBladesRunOn = 1.0f;     // s the blades turn after a collider leaves
constexpr float kLaunchSpread = 0.5f;    // m around the player
constexpr float kLaunchHeight = 0.45f;   // m, the most a piece starts above the player
constexpr float kDropSpread = 0.35f;     // m around the drop point

// May be null, so callers test the result, and the intake asks again after each wait.
UISecondManager* inventory() { return UISecondManager::instance.get(); }
}  // namespace

void MaterialDropperSecondSection::atLoad() {
  // Going through pointers writes the clamped value back into the members. A capacity of -3
  // becomes 0, and the intake then ends at its first test because 0 >= 0.
  for (int* n : {&maxFlowerCount, &maxMushroomCount, &material_One_InMachine, &material_Two_InMachine})
    *n = std::max(*n, 0);
}

void MaterialDropperSecondSection::atFirstFrame() {
  potionCollectingController = Ref<PotionCollectingController>(gameObject().getInChildren<PotionCollectingController>());
}

void MaterialDropperSecondSection::triggerEntry(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  UISecondManager* inv = inventory();
  KazanFireController* kazan = _kazanFireController.get();
  // The intake runs never ask about the fire again, so they keep filling the machine if it goes
  // out after this test.
  if (!inv || inv->flowerCount <= 0 || !kazan || !kazan->isKazanWorking) return;
  RotationAnimationStart();
  GrindingCorotine = begin(StartSendingMaterialsToMachine());
  SecondGrindingCorotine = begin(StartSendingSecondMaterialsToMachine());
  // The handle is not kept, so leaving cannot stop the loop. Its first test comes after 0.25 s,
  // just behind the first units counted at 0.2 s; with kBrewStart shorter than kTakeDelay, an
  // empty machine would end it at once.
  begin(StartMakingPotion());
}

void MaterialDropperSecondSection::triggerExit(Collider& /*other*/) {
  stop(GrindingCorotine);
  stop(SecondGrindingCorotine);
  begin(RotationAnimationStop());
}

Routine MaterialDropperSecondSection::StartSendingMaterialsToMachine() {
  return sendMaterial(materialOne, &material_One_InMachine, maxFlowerCount, 0, &GrindingCorotine);
}

Routine MaterialDropperSecondSection::StartSendingSecondMaterialsToMachine() {
  return sendMaterial(materialTwo, &material_Two_InMachine, maxMushroomCount, 1, &SecondGrindingCorotine);
}

// Handles one unit, then begins its successor. Both pointers refer to members of this component,
// so a run must not outlive it.
Routine MaterialDropperSecondSection::sendMaterial(MaterialType material, int* inMachine, int capacity, int gristIndex,
                                                   RoutineHandle* handle) {
  UISecondManager* inv = inventory();
  // A full machine ends the chain instead of pausing it: at 10 of 10 no successor follows, and
  // units brewed away later are replaced only after a new entry.
  if (*inMachine >= capacity || !inv || inv->CheckMaterial(material) <= 0) co_return;
  co_await seconds(kTakeDelay);
  // Asked again: the other intake (when both materials are the same) or another station may have
  // taken the last unit while this run waited.
  if (!(inv = inventory()) || inv->CheckMaterial(material) <= 0) co_return;
  inv->AddMaterial(-1, material);
  ++*inMachine;
  StationSquash::Poke(gameObject());
  // The unit is already counted, so a stop during this wait loses only its flight and the
  // successor run.
  co_await seconds(engine().random().range(0.0f, kLaunchJitter));
  InstantiateGristsMaterials(gristIndex);
  if ((inv = inventory()) && inv->CheckMaterial(material) > 0)
    *handle = begin(sendMaterial(material, inMachine, capacity, gristIndex, handle));
}

// With two units of each material, enough logs and no further intake, potions land at about 1.5 s
// and 3 s, and the pass at 3.25 s ends the loop.
Routine MaterialDropperSecondSection::StartMakingPotion() {
  for (;;) {
    co_await seconds(kBrewStart);
    KazanFireController* kazan = _kazanFireController.get();
    PotionCollectingController* pile = potionCollectingController.get();
    if (material_One_InMachine <= 0 || material_Two_InMachine <= 0 || !kazan || !kazan->isKazanWorking) co_return;
    // Nothing is burned for a potion that could never be placed.
    if (!pile || !pile->CanTakePotions()) co_return;
    // No wait may come between the tests above and these decrements; otherwise loops running side
    // by side could spend the same unit or log.
    --kazan->currentWood;
    --material_One_InMachine;
    --material_Two_InMachine;
    kazan->CheckKazanWorking();
    ++pile->potionCount;
    co_await seconds(kBrewTime);
    if (!(pile = potionCollectingController.get())) co_return;
    pile->PlaceBrewedPotion(*this);
  }
}

void MaterialDropperSecondSection::InstantiateGristsMaterials(int index) {
  UISecondManager* inv = inventory();
  GameObject* player = inv ? inv->player.get() : nullptr;
  GameObject* drop = targetPosOfGristeds.get();
  // With a single entry in grists, the second material is still counted but nothing flies.
  if (!player || !drop || index < 0 || static_cast<std::size_t>(index) >= grists.size()) return;
  const Template* item = grists[static_cast<std::size_t>(index)].get();
  if (!item) return;
  Random& random = engine().random();
  glm::vec3 from = player->position();
  from.x += random.range(-kLaunchSpread, kLaunchSpread);
  from.y += random.range(0.0f, kLaunchHeight);
  from.z += random.range(-kLaunchSpread, kLaunchSpread);
  glm::vec3 to = drop->position();
  to.x += random.range(-kDropSpread, kDropSpread);
  to.z += random.range(-kDropSpread, kDropSpread);
  // The result can be null, hence the test before the clone's component is fetched.
  GameObject* piece = MaterialDroppedMovement::LaunchIntoMachine(engine(), *item, from, to);
  // A raw piece would otherwise fly back to the player and count again.
  if (auto* gathered = piece ? piece->get<MaterialCollectedController>() : nullptr) gathered->setEnabled(false);
}

void MaterialDropperSecondSection::RotationAnimationStart() {
  for (const Ref<RotateArounZ>& blade : rotationAnimations)
    if (RotateArounZ* r = blade.get()) r->setEnabled(true);
}

Routine MaterialDropperSecondSection::RotationAnimationStop() {
  co_await seconds(kBladesRunOn);
  // Blades are resolved after the wait, so one removed meanwhile is skipped.
  for (const Ref<RotateArounZ>& blade : rotationAnimations)
    if (RotateArounZ* r = blade.get()) r->setEnabled(false);
}

}  // namespace bg
