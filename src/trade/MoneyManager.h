// A money point: the pile beside a shopping table (or the special cauldron) where the money of a sale
// lands as pieces, and where the player picks it up by walking in.
//
// Dropping: each piece is cloned at the cursor `spawnPosition`, grows in 0.1 s, joins `moneyList` and
// becomes a child of the point; the cursor then steps to the next place of a grid that grows in
// layers: 3 places along local z (0.8 m apart) by 4 along local x (0.5 m apart), filled row by row
// within a column; every 13th piece starts a new layer 0.1 m higher. Pieces come 0.05 s apart. Several
// drops may run at once and share the cursor.
//
// Picking up: when the "Player" collider enters the point's trigger, the cursor goes back to its first
// place and every piece lying there at that moment is sent to the player, the last dropped first, one
// per frame. Each piece counts as it leaves: ScoreAdd(1) (5 money) and one unit of the level's
// earnings. Pieces dropped meanwhile wait for the next entry. A piece is only ever taken once: an
// overlapping pick-up (the player stepped out and back in before the first finished) passes over the
// pieces the other has already sent, without spending a frame on them.
//
// templates/trade/MoneyPoint.json is a point with its tray, cursor and trigger; MoneyPiece.json the
// piece it drops.
//
// Nothing of the pile is saved: money lying on the ground is lost with the scene; only what ScoreAdd
// counted stays.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"

namespace bg {

class Collider;

class MoneyManager : public Component {
 public:
  /// The cursor where the next piece is cloned; a child of the point, moved in its local space (level
  /// design).
  ObjRef spawnPosition;
  /// The money piece: MoneyMovement, a box collider and a first child that tumbles (level design).
  TemplateRef moneyTemplate;
  /// The pieces lying at the point, in drop order.
  std::vector<ObjRef> moneyList;
  /// World position of the cursor at load (m): its first place.
  glm::vec3 origPoisitonOfSpawnPoint{0.0f};
  /// The cursor's row within the current column, 0..2.
  int line = 0;
  /// The cursor's column within the current layer, 0..3.
  int column = 0;

  void atLoad() override;
  void triggerEntry(Collider& other) override;

  /// Drops `moneyCount` pieces at the cursor (invokable: the tables and the special cauldron call it).
  void MoneyCreaterRacing(int moneyCount);
  /// Drops `moneyAmount` pieces, 0.05 s apart, starting at `spawnPoint`'s world position.
  Routine MoneyEarned(ObjRef spawnPoint, int moneyAmount);
  /// Steps the cursor to the next place of the grid.
  void DropPointHandle();
  /// After a drop: shows the money-collection guide the first time money has landed anywhere.
  void MoneyEarnedTut();
  /// Sends the pieces lying here to `player`, one per frame, counting each as it leaves.
  Routine MoneyCollecting(ObjRef player);
  /// After a pick-up: shows the purchase guide once at 50 money or more, hides the collection guide.
  void CheckTutorial();

 private:
  /// Counts one piece leaving the pile: money, the level's earnings, a short vibration.
  void countPiece();

  std::vector<std::vector<ObjRef>> spareLists_;  // lent to the pick-ups under way (MoneyCollecting)
};

}  // namespace bg
