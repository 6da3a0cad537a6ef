/*
 * Runs a list's stored callbacks, then its run-time listeners.
 */
#include "platform/data/EventList.h"

#include "platform/core/Component.h"
#include "platform/data/MethodTable.h"

namespace bg {

void EventList::invoke() const {
  for (std::size_t i = 0; i < persistent_.size(); ++i) {
    const Callback& cb = persistent_[i];
    // Looked up just before each call, so a component destroyed by an earlier callback is skipped.
    Component* c = lookupComponent(cb.component);
    if (c && cb.method) cb.method->call(*c, cb.arg);
  }
  for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i]();
}

}  // namespace bg
