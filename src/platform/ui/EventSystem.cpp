/*
 * Keeps a table of active presses and turns pointer input into handler calls. A press hit-tests
 * the canvases and fixes its down, drag, up and click objects in a table slot; later moves and
 * releases find that slot by pointer id and send to those objects. Handlers can call back in, so
 * the table and the mirrored Input are updated before a send, which works from a copy of the
 * press. Canvases and play-area handlers are held as references that may go empty, so they are
 * tested when used. Hit testing and draw ordering share one scratch list, refilled on each use.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cassert>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvent.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace bg {

namespace {

const bool kRegistered = [] {
  Engine::registerSystem(SystemSlot::Pointer, [](Engine& e) { return std::make_unique<EventSystem>(e); });
  return true;
}();

std::size_t depthOf(const GameObject* o) {
  std::size_t d = 0;
  for (; o->parent(); o = o->parent()) ++d;
  return d;
}

// Whether `a` comes before `b` in depth-first scene order (parents before their children, earlier
// siblings before later ones): the order in which the renderer draws them.
bool sceneBefore(const GameObject* a, const GameObject* b) {
  // std::sort needs a strict order, so an object must not come before itself.
  if (a == b) return false;
  std::size_t da = depthOf(a), db = depthOf(b);
  const GameObject* x = a;
  const GameObject* y = b;
  // Both sides are brought to the same depth so that they can then climb in step. With a at depth
  // 3 and b at depth 1, x rises two levels and y stays.
  for (; da > db; --da) x = x->parent();
  for (; db > da; --db) y = y->parent();
  if (x == y) return x == a;  // one contains the other: the container comes first
  // Stops at two siblings under the common parent. Objects in separate trees stop at their top
  // objects, whose parents are both null, and the sibling indices decide there too.
  while (x->parent() != y->parent()) {
    x = x->parent();
    y = y->parent();
  }
  return x->siblingIndex() < y->siblingIndex();
}

bool isPointerTarget(const GameObject& o) {
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (const auto* img = dynamic_cast<const Image*>(c.get()); img && img->raycastTarget) return true;
    if (const auto* txt = dynamic_cast<const Text*>(c.get()); txt && txt->raycastTarget) return true;
  }
  return false;
}

PointerHandler* handlerOf(Component* c, unsigned interest) {
  if (!c || !c->isActiveAndEnabled()) return nullptr;
  auto* h = dynamic_cast<PointerHandler*>(c);
  return h && (h->pointerInterests() & interest) ? h : nullptr;
}

// Whether `o` has a live handler taking any of `interest` (all of it with `all`).
bool hasHandler(const GameObject& o, unsigned interest, bool all = false) {
  for (const auto& c : o.components()) {
    if (!c->isActiveAndEnabled()) continue;
    const auto* h = dynamic_cast<const PointerHandler*>(c.get());
    if (!h) continue;
    const unsigned got = h->pointerInterests() & interest;
    // With `all`, one handler must take the whole set by itself: bits spread over two components
    // do not add up.
    if (all ? got == interest : got != 0) return true;
  }
  return false;
}

// The first object on `from` or its parents with a handler taking `interest`, as a notification
// bubbles up.
GameObject* firstHandler(GameObject* from, unsigned interest) {
  for (GameObject* o = from; o; o = o->parent())
    if (hasHandler(*o, interest)) return o;
  return nullptr;
}

}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) {
  canvases_.reserve(16);
  order_.reserve(16);
  playArea_.reserve(2);
}

EventSystem* EventSystem::of(Engine& engine) {
  // The slot registered above holds it (or nothing): read straight, not searched for by type.
  auto* s = static_cast<EventSystem*>(engine.systemIn(SystemSlot::Pointer));
  assert(s == engine.system<EventSystem>());
  return s;
}

// ---------------------------------------------------------------------------------------------------
// Registration

void EventSystem::addCanvas(Canvas& c) {
  // Removing first keeps one entry per canvas. The same pass drops entries whose canvas no longer
  // exists.
  removeCanvas(c);
  canvases_.push_back(Ref<Canvas>(&c));
}

void EventSystem::removeCanvas(Canvas& c) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return r.id() == c.id() || !r; });
}

void EventSystem::addPlayAreaHandler(Component& handler) {
  removePlayAreaHandler(handler);
  playArea_.push_back(Ref<Component>(&handler));
}

void EventSystem::removePlayAreaHandler(Component& handler) {
  std::erase_if(playArea_, [&](const Ref<Component>& r) { return r.id() == handler.id() || !r; });
}

// ---------------------------------------------------------------------------------------------------
// Hit testing

void EventSystem::orderCanvases(glm::vec2 screen, bool forHits) {
  order_.clear();
  for (const auto& r : canvases_) {
    Canvas* c = r.get();
    // Nested canvases are reached through their root's tree in hitIn, so they get no entry of
    // their own.
    if (!c || !c->isActiveAndEnabled() || !c->isRoot()) continue;
    float depth = 0.0f;
    if (forHits) {
      if (!c->receivesPointer) continue;
      if (c->worldSpace && !c->screenToCanvas(screen, &depth)) continue;
    }
    order_.push_back({c, depth});
  }
  if (forHits) {
    // Front to back: screen canvases over world ones; the higher order, then the nearer, then the
    // later in the scene first.
    std::sort(order_.begin(), order_.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
      if (a.canvas->worldSpace != b.canvas->worldSpace) return !a.canvas->worldSpace;
      // Depth is a fraction of the near-to-far span, so smaller is nearer; equal depths fall
      // through to sortOrder.
      if (a.canvas->worldSpace && a.depth != b.depth) return a.depth < b.depth;
      if (a.canvas->sortOrder != b.canvas->sortOrder) return a.canvas->sortOrder > b.canvas->sortOrder;
      return sceneBefore(&b.canvas->gameObject(), &a.canvas->gameObject());
    });
  } else {
    std::sort(order_.begin(), order_.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
      if (a.canvas->worldSpace != b.canvas->worldSpace) return a.canvas->worldSpace;
      if (a.canvas->sortOrder != b.canvas->sortOrder) return a.canvas->sortOrder < b.canvas->sortOrder;
      return sceneBefore(&a.canvas->gameObject(), &b.canvas->gameObject());
    });
  }
}

void EventSystem::canvasesInDrawOrder(std::vector<Canvas*>& out) {
  // The point is unused when forHits is false, and canvases that receive no pointer stay in the
  // list.
  orderCanvases({0.0f, 0.0f}, false);
  out.clear();
  for (const auto& e : order_) out.push_back(e.canvas);
}

GameObject* EventSystem::hitIn(GameObject& o, const GameObject& space, glm::vec2 p, bool isRoot) {
  if (!o.activeInHierarchy()) return nullptr;
  if (!isRoot) {
    // The root has passed the same tests in orderCanvases. For a nested canvas they end the walk
    // here, before its children are visited.
    if (const Canvas* c = o.get<Canvas>(); c && (!c->enabled() || !c->receivesPointer)) return nullptr;
  }
  bool childrenShown = true;
  // A point outside the viewport skips the children only; the scroll view's own object can still
  // be hit.
  if (const ScrollView* sv = o.get<ScrollView>(); sv && sv->isActiveAndEnabled())
    childrenShown = sv->viewportContains(&space, p);
  if (childrenShown) {
    // Later children are drawn over earlier ones, and every child over its parent.
    for (std::size_t i = o.childCount(); i-- > 0;) {
      if (GameObject* h = hitIn(*o.child(i), space, p, false)) return h;
    }
  }
  if (isPointerTarget(o)) {
    const UIRect* r = o.get<UIRect>();
    if (r && r->containsIn(&space, p)) return &o;
  }
  return nullptr;
}

GameObject* EventSystem::raycast(glm::vec2 screen) {
  orderCanvases(screen, true);
  for (const auto& e : order_) {
    const auto p = e.canvas->screenToCanvas(screen);
    if (!p) continue;
    GameObject& root = e.canvas->gameObject();
    if (GameObject* h = hitIn(root, root, *p, true)) return h;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Presses

EventSystem::Press* EventSystem::findPress(int id) {
  for (auto& p : presses_)
    if (p.active && p.id == id) return &p;
  return nullptr;
}

const EventSystem::Press* EventSystem::findPress(int id) const {
  for (const auto& p : presses_)
    if (p.active && p.id == id) return &p;
  return nullptr;
}

EventSystem::Press* EventSystem::freePress() {
  for (auto& p : presses_)
    if (!p.active) return &p;
  return nullptr;
}

bool EventSystem::isPointerOverUI(int pointerId) const {
  // onUI is fixed at press time, so sliding off the widget does not change the answer; an id that
  // is not pressed gives false.
  const Press* p = findPress(pointerId);
  return p && p->onUI;
}

bool EventSystem::isPressed(int pointerId) const { return findPress(pointerId) != nullptr; }

void EventSystem::updateInput(glm::vec2 screen) {
  Input& in = engine_.input();
  // The position follows whichever pointer reported last, while pointerDown stays true until the
  // last press ends.
  in.pointerPosition = screen;
  in.pointerDown = std::any_of(presses_.begin(), presses_.end(), [](const Press& p) { return p.active; });
}

void EventSystem::send(const ObjRef& target, Phase phase, const Press& p, glm::vec2 screen, glm::vec2 delta,
                       GameObject* hit) {
  GameObject* o = target.get();
  if (!o || !o->activeInHierarchy()) return;
  const Canvas* canvas = o->getInParent<Canvas>();
  const glm::vec2 screenSize = engine_.input().screenSize;
  // Falls back to reference units when there is no canvas above the target or its canvas cannot
  // map the point.
  auto toCanvas = [&](glm::vec2 s) {
    if (canvas) {
      if (auto q = canvas->screenToCanvas(s)) return *q;
    }
    return Canvas::screenToReference(s, screenSize);
  };
  PointerEvent e;
  e.pointerId = p.id;
  e.position = screen;
  e.pressPosition = p.pressPosition;
  e.delta = delta;
  e.canvasPosition = toCanvas(screen);
  e.canvasPressPosition = toCanvas(p.pressPosition);
  // Mapping both ends and subtracting suits world canvases, where pixels and canvas units have no
  // fixed ratio.
  e.canvasDelta = e.canvasPosition - toCanvas(screen - delta);
  e.hit = hit;
  const unsigned interest = phase == Phase::Down   ? PointerHandler::kDown
                            : phase == Phase::Drag ? PointerHandler::kDrag
                            : phase == Phase::Up   ? PointerHandler::kUp
                                                   : PointerHandler::kClick;
  // By index: a handler may add components to its own object.
  for (std::size_t i = 0; i < o->components().size(); ++i) {
    PointerHandler* h = handlerOf(o->components()[i].get(), interest);
    if (!h) continue;
    switch (phase) {
      case Phase::Down: h->onPointerDown(e); break;
      case Phase::Drag: h->onDrag(e); break;
      case Phase::Up: h->onPointerUp(e); break;
      case Phase::Click: h->onPointerClick(e); break;
    }
  }
}

ObjRef EventSystem::press(glm::vec2 screen, int id) {
  // A second down without an up in between (a lost release) ends the old press first.
  if (findPress(id)) release(findPress(id)->lastPosition, id, false);
  Press* p = freePress();
  // All slots are taken: the press is dropped, and later moves and releases for this id find
  // nothing to act on.
  if (!p) return {};
  GameObject* hit = raycast(screen);
  *p = Press{};
  p->active = true;
  p->id = id;
  p->pressPosition = p->lastPosition = screen;
  p->onUI = hit != nullptr;
  if (hit) {
    // Each search climbs on its own, so the objects may differ: a button in a list can take down,
    // up and click while the list takes the drag.
    p->down = firstHandler(hit, PointerHandler::kDown);
    p->drag = firstHandler(hit, PointerHandler::kDrag);
    p->up = firstHandler(hit, PointerHandler::kUp);
    p->click = firstHandler(hit, PointerHandler::kClick);
  } else {
    // The play area: the stick enabled last takes it (there is normally one).
    for (auto it = playArea_.rbegin(); it != playArea_.rend(); ++it) {
      Component* c = it->get();
      // Stale, disabled or uninterested entries are passed over. The click object stays unset
      // here, so a play-area press never clicks.
      if (!handlerOf(c, PointerHandler::kDown)) continue;
      GameObject* o = &c->gameObject();
      p->down = o;
      if (hasHandler(*o, PointerHandler::kDrag)) p->drag = o;
      if (hasHandler(*o, PointerHandler::kUp)) p->up = o;
      break;
    }
  }
  updateInput(screen);
  const ObjRef hitRef(hit);
  // A down handler may end this press or start another in the same slot, so the send must not read
  // the slot itself.
  const Press copy = *p;
  send(copy.down, Phase::Down, copy, screen, {0.0f, 0.0f}, hit);
  return hitRef;
}

void EventSystem::beginDrag(Press& p) {
  p.dragging = true;
  GameObject* d = p.drag.get();
  if (!d) return;
  // A drag handled elsewhere (the list around a row button) takes the press away from its target.
  if (GameObject* c = p.click.get(); c && c != d) p.click = {};
  if (GameObject* u = p.up.get(); u && u != d) {
    const ObjRef early = p.up;
    // The up passes to the drag object, or to none, before the early notification goes out, so the
    // old target is not told again on release.
    p.up = hasHandler(*d, PointerHandler::kUp) ? p.drag : ObjRef{};
    const Press copy = p;
    send(early, Phase::Up, copy, p.lastPosition, {0.0f, 0.0f}, nullptr);
  }
}

void EventSystem::pointerDown(glm::vec2 screen, int pointerId) { press(screen, pointerId); }

void EventSystem::pointerMove(glm::vec2 screen, int pointerId) {
  Press* p = findPress(pointerId);
  if (!p) {
    updateInput(screen);
    return;
  }
  glm::vec2 delta = screen - p->lastPosition;
  p->lastPosition = screen;
  updateInput(screen);
  if (!p->dragging) {
    GameObject* d = p->drag.get();
    // Without a drag handler `dragging` stays false, so the press may wander any distance and
    // still click if it is released over its click object.
    if (!d || !hasHandler(*d, PointerHandler::kDrag)) return;
    const glm::vec2 moved = screen - p->pressPosition;
    const bool atOnce = hasHandler(*d, PointerHandler::kDrag | PointerHandler::kDragAtOnce, true);
    // Compares squares to avoid a root: at a threshold of 10, a move of (6, 8) gives 100, which is
    // not below 100, so the drag starts.
    if (!atOnce && glm::dot(moved, moved) < dragThreshold * dragThreshold) return;
    beginDrag(*p);
    // The first drag carries the whole way from the press, so what is dragged stays under the finger.
    delta = moved;
  }
  const Press copy = *p;
  send(copy.drag, Phase::Drag, copy, screen, delta, nullptr);
}

void EventSystem::release(glm::vec2 screen, int id, bool allowClick) {
  Press* p = findPress(id);
  if (!p) return;
  const Press copy = *p;
  p->active = false;  // freed before the handlers run: they may press again
  updateInput(screen);
  // Hit-tested before the up handlers run, so a widget they move or hide does not change where the
  // release landed.
  GameObject* hit = allowClick ? raycast(screen) : nullptr;
  send(copy.up, Phase::Up, copy, screen, screen - copy.lastPosition, hit);
  if (!allowClick || !copy.click || !hit) return;
  // Compares the click objects, not the hits, so pressing a button's label and releasing on its
  // background still clicks.
  if (firstHandler(hit, PointerHandler::kClick) == copy.click.get())
    send(copy.click, Phase::Click, copy, screen, {0.0f, 0.0f}, hit);
}

void EventSystem::pointerUp(glm::vec2 screen, int pointerId) { release(screen, pointerId, true); }

void EventSystem::pointerCancel(int pointerId) {
  if (const Press* p = findPress(pointerId)) release(p->lastPosition, pointerId, false);
}

bool EventSystem::tap(GameObject& o) {
  const UIRect* r = o.get<UIRect>();
  if (!r) return false;
  const auto s = r->screenCenter();
  if (!s) return false;
  const ObjRef hit = press(*s, kTapPointerId);
  release(*s, kTapPointerId, true);
  // Climbing from the hit lets a label inside `o` count as `o`. An empty hit, as when the press
  // table is full, gives false.
  for (const GameObject* h = hit.get(); h; h = h->parent())
    if (h == &o) return true;
  return false;
}

void EventSystem::tapAt(glm::vec2 screen) {
  press(screen, kTapPointerId);
  release(screen, kTapPointerId, true);
}

}  // namespace bg
