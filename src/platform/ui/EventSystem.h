// The pointer event system: turns presses, moves and releases of fingers (or the mouse) into
// notifications for the UI widgets under them. One per engine, created with it (an engine system), so
// it runs the same headless and in the window: the app feeds it the pointer, the play script's `tap`
// goes through `tap`.
//
// Hit order. Screen canvases lie over world canvases. Screen canvases are tried from the highest
// `sortOrder` down (equal orders: the one later in the scene first); world canvases, which need a
// camera (setCamera), from the nearest to the farthest. Within a canvas, later siblings and children
// are drawn over earlier ones and their parents, so the tree is walked children-last-first, depth
// first. Only active objects count; a disabled or non-receiving nested canvas hides its subtree, and a
// scroll view clips its children to its viewport. A pointer target is an object with a UIRect and an
// enabled Image or Text whose `raycastTarget` is set; the first target containing the point is the
// hit, and it blocks everything below it, handler or not (a full-screen protect panel with a
// transparent raycast image stops every touch).
//
// Dispatch. For each kind of notification, the first object from the hit object upwards that has an
// enabled PointerHandler taking it is chosen at press time (a down, a drag, an up and a click
// object), and every such handler on that object is told, in component order (a debug button's own
// drag handler hears the press next to its Button). The chosen objects keep the press until it is
// released. Drags start when the pointer has moved `dragThreshold` pixels from where it went down (at
// once for handlers that ask for it). When the drag object is another than the click object (a list
// row inside a scroll view), the drag takes the press over: the click is cancelled and the up object
// is released early. On release, the click goes to the click object if the object under the finger
// leads to that same object. A press on no target goes to the play area (the joystick). Handlers are
// checked again before every call: one that was disabled or destroyed during the press is left out.
//
// Data: a fixed table of presses (one per finger), a list of canvases that registered themselves when
// enabled, and scratch space for ordering canvases, so that no pointer event allocates. A hit test is
// linear in the number of UI objects under the canvases.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

namespace bg {

class Canvas;
class GameObject;
struct PointerEvent;

class EventSystem : public EngineSystem {
 public:
  /// Fingers that can be down at once; further presses are ignored until one lifts.
  static constexpr std::size_t kMaxPresses = 8;
  /// The pointer id that `tap` uses, kept apart from real fingers.
  static constexpr int kTapPointerId = -1;

  explicit EventSystem(Engine& engine);
  /// The event system of `engine` (nullptr only if none was linked in).
  static EventSystem* of(Engine& engine);

  // Feeding the pointer: screen pixels, origin top-left, +Y down. Also mirrored into Input
  // (pointerPosition, pointerDown).
  void pointerDown(glm::vec2 screen, int pointerId = 0);
  void pointerMove(glm::vec2 screen, int pointerId = 0);
  void pointerUp(glm::vec2 screen, int pointerId = 0);
  /// Ends a press without a click (the window lost focus, the touch was cancelled by the system).
  void pointerCancel(int pointerId = 0);
  /// Presses and releases at the centre of `o`'s rectangle through the normal hit order, so whatever
  /// is drawn over `o` takes the tap instead. Returns whether the tap landed on `o` or inside it;
  /// false when `o` has no UIRect or its canvas cannot be mapped to the screen.
  bool tap(GameObject& o);
  /// Presses and releases at a screen point.
  void tapAt(glm::vec2 screen);

  /// The topmost pointer target under a screen point, or nullptr.
  GameObject* raycast(glm::vec2 screen);
  /// Whether pointer `pointerId` is pressed and its press went down on a UI pointer target (as
  /// opposed to the play area).
  bool isPointerOverUI(int pointerId = 0) const;
  bool isPressed(int pointerId = 0) const;
  /// Pixels a press must move before it counts as a drag.
  float dragThreshold = 10.0f;

  /// The camera through which world canvases are seen (projection x view); without one they are not
  /// hit. The renderer or the camera director sets it each frame.
  void setCamera(const glm::mat4& viewProjection) { camera_ = viewProjection; }
  void clearCamera() { camera_.reset(); }
  const glm::mat4* camera() const { return camera_ ? &*camera_ : nullptr; }

  // Registration (by Canvas and Joystick when they are enabled and disabled).
  void addCanvas(Canvas& c);
  void removeCanvas(Canvas& c);
  void addPlayAreaHandler(Component& handler);
  void removePlayAreaHandler(Component& handler);
  /// Root canvases from back to front, as the renderer draws them (world ones first).
  void canvasesInDrawOrder(std::vector<Canvas*>& out);

 private:
  struct Press {
    bool active = false;
    bool dragging = false;
    bool onUI = false;
    int id = 0;
    glm::vec2 pressPosition{0.0f};
    glm::vec2 lastPosition{0.0f};
    ObjRef down, drag, up, click;
  };
  struct CanvasEntry {
    Canvas* canvas;
    float depth;  // along the camera ray; 0 for screen canvases
  };
  enum class Phase { Down, Drag, Up, Click };

  Press* findPress(int id);
  const Press* findPress(int id) const;
  Press* freePress();
  ObjRef press(glm::vec2 screen, int id);
  void release(glm::vec2 screen, int id, bool allowClick);
  void beginDrag(Press& p);
  void send(const ObjRef& target, Phase phase, const Press& p, glm::vec2 screen, glm::vec2 delta, GameObject* hit);
  void updateInput(glm::vec2 screen);
  void orderCanvases(glm::vec2 screen, bool forHits);
  GameObject* hitIn(GameObject& o, const GameObject& space, glm::vec2 p, bool isRoot);

  Engine& engine_;
  std::array<Press, kMaxPresses> presses_{};
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<Component>> playArea_;
  std::vector<CanvasEntry> order_;  // scratch, reused
  std::optional<glm::mat4> camera_;
};

}  // namespace bg
