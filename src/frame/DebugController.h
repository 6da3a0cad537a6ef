// Shows and hides the debug menu and the small debug button that opens it. Each opening builds a fresh
// set of level buttons (DebugSceneManagement) and each closing destroys them.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class DebugMenu;
class DebugSceneManagement;

class DebugController : public Component {
 public:
  /// The debug button's scene management (level design).
  Ref<DebugSceneManagement> debugScene;
  /// The menu panel (level design).
  Ref<DebugMenu> debugMenu;
  /// The level buttons created so far. Closing destroys the buttons but keeps the entries.
  std::vector<ObjRef> items;

  void atFirstFrame() override;

  /// Shows the menu and hides the debug button.
  void OpenDebug();
  /// Shows the debug button, hides the menu and destroys every level button in it.
  void CloseDebug();
  void AddList(GameObject& item);
  /// Destroys every listed object (the entries stay).
  void ClearList();

  /// The container of the level buttons: the menu panel's second child's first child, or nullptr.
  GameObject* buttonContainer() const;
};

}  // namespace bg
