// Clones given back for reuse.
//
// What it must do. Destroying a clone of a template keeps its objects here, and the next clone of that
// template is made of them instead of being built anew from the template: no object, component, name or
// list is allocated once a level has warmed up. To everything else a recycled clone is a fresh one.
// Each of its components is destroyed and constructed again in its storage and takes the template's
// level-design values; its objects take the template's names, tags, layers, active flags and poses;
// it wakes through the same hooks in the same order as a new build (atLoad, whenEnabled, atFirstFrame,
// ...). Its handles are new: the destroyed clone's slots were given back when it went (their generation
// rose), so every handle to the old clone still reads as none, whatever slots the new one takes.
//
// Which clones. Those of templates whose clones hold nothing but what the template describes
// (Template::recyclable: the level files' templates), when every component class in them can be made
// fresh and copied (ComponentType::recyclable: the registered classes whose fields all have a known
// copy; an animator's controller, for one, has none). A clone whose tree no longer has its template's
// shape when it is destroyed (a child added, moved out or destroyed, a component added) is freed as
// before. A component destroyed on its own in a clone (a piece bound for a machine drops its body and
// box at launch) is set aside instead of freed, made fresh at once as a freed one would be destroyed,
// and put back in its place when the clone goes, so that the clone can be kept whole. Only clones
// destroyed at the end of a frame are kept; a scene load empties the pool.
//
// Algorithm and data. At a template's first clone, a prototype: one more build of it, never placed,
// whose slots are given back at once, so nothing can reach it. Its objects and components listed in
// tree order give each copied reference its counterpart in a clone: the prototype's ids, sorted, lead
// to a place in that order, and the clone's id at that place replaces it. Kept trees sit in one list
// per template, objects in tree order, one tree after another; a clone takes the last. Making a
// component fresh moves its level-design fields aside, destroys and default-constructs it in place and
// moves the fields back (so their buffers stay), then copies the prototype's values over them.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/ComponentType.h"
#include "platform/core/Handle.h"

namespace bg {

class Engine;
class GameObject;
class Template;

class ClonePool {
 public:
  explicit ClonePool(Engine& engine);
  ~ClonePool();
  ClonePool(const ClonePool&) = delete;
  ClonePool& operator=(const ClonePool&) = delete;

  /// Readies recycling for `t` before one of its clones is made (its prototype is built at the first);
  /// false when clones of `t` are not recycled.
  bool prepare(const Template& t);
  /// A clone of `t` made from a kept tree: staged like a new build, fresh, with new handles; nullptr
  /// when none is kept. Needs prepare(t).
  GameObject* take(const Template& t);
  /// Whether the tree of clone root `root` still has its template's shape.
  bool fits(const GameObject& root) const;
  /// Keeps the tree of `root`, which fits() and has been destroyed (hooks run, systems told, its
  /// components' slots given back, detached): gives its objects' slots back and renews its components.
  void keep(GameObject& root);
  /// Sets aside `owned`, a component destroyed on its own (hooks run, systems told, slot given back) at
  /// `place` in its object's list, when the object is in the tree of a clone that can be kept: renews it
  /// and takes it, leaving `owned` empty. False, `owned` untouched, otherwise.
  bool park(std::unique_ptr<Component>& owned, std::uint32_t place);
  /// Puts the components set aside from objects of the tree of `root` back in their places.
  void reclaim(GameObject& root);
  /// Frees every kept tree, prototype and component set aside.
  void clear();
  /// Trees kept, over every template.
  std::size_t kept() const;

 private:
  struct Pool {
    std::uint64_t serial = 0;  // of the template
    bool recycled = false;     // every component class of the prototype can be renewed and copied
    std::vector<std::unique_ptr<GameObject>> prototype;  // in tree order
    std::vector<std::pair<SlotId, std::uint32_t>> objectIds;     // prototype's, sorted: id, tree place
    std::vector<std::pair<SlotId, std::uint32_t>> componentIds;  // prototype's, sorted: id, tree place
    std::vector<std::unique_ptr<GameObject>> kept;  // whole trees, each in tree order
  };
  struct Parked {
    GameObject* object;
    std::uint32_t place;
    std::unique_ptr<Component> component;
  };
  class Remap;

  Pool* find(std::uint64_t serial);
  const Pool* find(std::uint64_t serial) const;
  void makePrototype(Pool& p, const Template& t);
  /// Lists the tree of `root` in tree order (the object, then each child's tree) into `out`.
  static void inOrder(GameObject& root, std::vector<GameObject*>& out);
  /// Destroys `owned` and constructs it anew in place, keeping the engine's hold on it.
  static void renew(std::unique_ptr<Component>& owned);

  Engine& engine_;
  std::vector<Pool> pools_;
  std::vector<Parked> parked_;  // in the order they were set aside
  // Scratch of take() and keep(), kept for its capacity.
  std::vector<GameObject*> order_;
  std::vector<SlotId> newObjects_, newComponents_;
};

}  // namespace bg
