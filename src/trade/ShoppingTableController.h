// A shopping table: where the player's potions of one kind become money.
//
// While the player stands in the table's trigger volume, one potion of the table's kind leaves the
// inventory every 0.5 s and arcs onto the next free spot; each potion set down calls one customer into
// the level (the first customer on a device comes at once, every later one 10 to 19 whole seconds after
// its potion). A customer that this table called reaches the volume, takes the potion set down last,
// and the table's money drop point drops `moneyEarningAmount` pieces.
//
// Spots fill from 0 upwards and empty from the top down, so spots 0 .. currentPotionCount - 1 are the
// occupied ones, and `potionList_Created` holds exactly `currentPotionCount` potions between steps.
// Nothing of a table is saved.
//
// Only customers called to this table's own buy place for this table's kind are served: the special
// customer, and customers of another table that walk through the volume, pass untouched. Tables notice
// a customer by its box collider, which is on only while it walks, so a customer flying over a table
// is not served from its broom.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"

namespace bg {

class Collider;
class CustomerController;
class MoneyManager;

class ShoppingTableController : public Component {
 public:
  /// The spots on the table, in filling order; their number is the table's capacity (level design).
  std::vector<ObjRef> potionDropPoints;
  /// The potions standing on (or flying onto) the table, in the order they were set down.
  std::vector<ObjRef> potionList_Created;
  /// Occupied spots; the next potion goes to spot number currentPotionCount.
  int currentPotionCount = 0;
  /// The potion set on the table; it carries MaterialDroppedMovement (level design).
  TemplateRef potionToPut;
  /// The one potion kind this table takes and sells (level design).
  Potions potion = Potions::potion1;
  /// The placing routine now running, stopped when the player leaves.
  RoutineHandle PotionDropCorotine;
  /// The spot in front of the table that the table's customers walk to (level design).
  ObjRef potionBuyPlace;
  /// The money drop point: the first on this object or under it, found at the first frame.
  Ref<MoneyManager> moneyManager;
  /// Money pieces one sale drops (level design; below 0 counts as 0).
  int moneyEarningAmount = 0;

  /// s between two potions set down.
  static constexpr double kPlacingGap = 0.5;

  /// Finds the money drop point.
  void atFirstFrame() override;
  /// The player starts the placing; a customer this table serves buys.
  void triggerEntry(Collider& other) override;
  /// The player leaving stops the placing; launched potions, calls and sales go on.
  void triggerExit(Collider& other) override;

  /// Sets one potion down while the player stays, the inventory holds the kind and a spot is free,
  /// then starts itself again 0.5 s later.
  Routine PutPotionOnTheTable();
  /// Clones one potion at the player, sends it to `targetPos` (world, m) and calls its customer.
  void InstantiatePotionAndPutOnTable(glm::vec3 targetPos);
  /// Waits, then creates one customer for this table at a random appearance point.
  Routine CustomerCreate();
  /// One sale to `customer`: the potion set down last flies to it, and money is dropped 0.4 s later.
  Routine CustomerBought(ObjRef customer);
  /// The sold potion's arc to the customer it follows, in `duration` s.
  Routine MovetoMovingObjectWithRising(ObjRef changePositionObject, ObjRef stopPos, float duration);

  /// Whether this table serves `customer`: called by a table of this kind to this table's buy place,
  /// not the special customer, and not served before.
  bool Serves(const CustomerController& customer) const;

 private:
  int spotCount() const { return static_cast<int>(potionDropPoints.size()); }
  /// The inventory counter of the table's kind; 0 without an inventory or for a kind outside the six.
  int potionsInInventory() const;
};

}  // namespace bg
