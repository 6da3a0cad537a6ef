// The "+1" that floats up over the character with the item's icon whenever a piece reaches it. The
// popups are a few objects of the level design under the character, used in turn (the oldest gives
// way when all are up), so a pile emptied into the player neither makes nor destroys anything: each
// popup is a sprite of the icon with a child sprite "plus_one", drawn with the other world quads.
#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/FieldTable.h"

namespace bg {

class SpriteRenderer;

class PiecePopups : public Component {
 public:
  /// The character's popups (the last one loaded).
  static Ref<PiecePopups> instance;

  /// The popups, each an object with a SpriteRenderer for the icon; kept switched off until used
  /// (level design).
  std::vector<ObjRef> popups;
  /// m above the character where a popup appears (level design).
  float height = 2.4f;
  /// m it rises over its life (level design).
  float rise = 1.2f;
  /// s it shows (level design).
  float life = 0.7f;

  void atLoad() override;
  void everyFrame() override;

  /// Shows a popup with the icon `icon` (a sprite name).
  void Show(std::string_view icon);
  /// Shows the popup of a piece of `type` on the character of the level, when it has popups.
  static void ShowFor(MaterialType type);
  static void ShowFor(SingleMaterialType type);
  /// The icon of each gathered and ground material.
  static std::string_view iconOf(MaterialType type);
  static std::string_view iconOf(SingleMaterialType type);

 private:
  struct Slot {
    ObjRef object;
    SpriteRenderer* icon = nullptr;
    float age = 0.0f;
    bool up = false;
  };
  void place(Slot& s) const;

  std::vector<Slot> slots_;
  std::size_t next_ = 0;
};

}  // namespace bg
