// Rings of ready-made inactive clones, one ring per tag, so that short-lived objects (the splash
// effects on the HUD, the rows of the leaderboard) are reused instead of created and destroyed.
//
// An object handed out stays in its ring and is available again as soon as it is inactive; the
// effects switch themselves off when they finish. A request walks the ring from its head, moving each
// object it looks at to the tail, so successive requests go round the ring and one request costs at
// most one pass over its own ring.
//
// Clones handed out to a parent outside the pool (the HUD splashes go under the surviving UIManager)
// would outlive the pool's scene and pile up below that parent, scene after scene. A pool that takes
// over from a destroyed one therefore removes those of them that are no longer in use.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/Pool.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class PoolSystem : public Component {
 public:
  /// The pool callers use: the first live one.
  static Ref<PoolSystem> instance;

  /// The pools of this scene; tags must be unique (a repeated tag keeps its first entry) (level design).
  std::vector<Pool> pools;
  /// Tag to ring, built at load.
  std::map<std::string, std::deque<ObjRef>, std::less<>> poolDictionary;

  void atLoad() override;

  /// The first inactive object of the ring under `tag`, moved under `parent` (keeping its world pose)
  /// and activated; nullptr when no pool declares the tag or every object of the ring is in use.
  GameObject* SpawnFromPool(std::string_view tag, GameObject* parent);

 /// Forgets the clones handed out outside their pools (when the run that made them ends).
  static void forgetStrays() { strays_.clear(); }

 private:
  // Clones handed out below a parent outside their pool, across pools and scenes.
  static std::vector<ObjRef> strays_;
};

}  // namespace bg
