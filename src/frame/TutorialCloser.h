// A trigger volume that marks one tutorial step as done when the player walks into it and, if the
// step before it is done, fires the next step's event of the level design. Both steps are flag keys:
// presence alone counts, so a step done once stays done after a restart.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/EventList.h"

namespace bg {

class TutorialCloser : public Component {
 public:
  /// Hidden when the step is done, usually the guide of this step (level design).
  ObjRef tutorialCloser;
  /// This step's flag key (level design).
  std::string nameForSave;
  /// The previous step's flag key (level design).
  std::string onceki;
  /// Fired when this step completes in order (level design).
  EventList nextObjectOpener;

  /// A step done in an earlier run (its own and the previous flag present) hides its guide at once.
  void atFirstFrame() override;
  void triggerEntry(Collider& other) override;

  /// Shows the tree guide while the player carries fewer than 10 logs, otherwise the cauldron guide
  /// (invoked from the level design).
  void SendPlayerToTheKazan();
};

}  // namespace bg
