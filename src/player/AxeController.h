// The character's axe: a trigger volume that cuts a tree when it enters the tree's trunk collider
// (tagged "Tree") during a swing. The tree switches its trunk off for the length of the hit, so one
// pass of the axe counts once. Other tags are ignored.
#pragma once

#include "platform/core/Component.h"

namespace bg {

class AxeController : public Component {
 public:
  void triggerEntry(Collider& other) override;
};

}  // namespace bg
