// The engine systems' order, in one place. Systems are created in this order and, within each phase of
// the frame (see Engine.h), their hooks run in it; each slot holds exactly one system, so no two can
// tie and the order never depends on which object file the linker initialised first.
#pragma once

namespace bg {

enum class SystemSlot : int {
  Physics,     ///< phase 3: bodies integrate, then trigger pairs are found and sent
  Pointer,     ///< the pointer event system: fed by the input, no frame phase of its own
  Navigation,  ///< phase 4, after the everyFrame hooks: agents walk
  Animation,   ///< phase 6: controllers' transitions and state hooks
  Tweens,      ///< phase 7: tweens advance, their callbacks run
  Audio,       ///< phase 7, after the tweens: a listener switched anywhere in the frame counts at its end
  Camera,      ///< phase 7, after the tweens: the camera follows what they moved
  Visuals,     ///< phase 7, last: the view handed on is the one after every system moved the camera
  Count
};

}  // namespace bg
