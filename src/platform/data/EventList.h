// A list of callbacks bound in the level design (button clicks, tutorial and purchase events), plus
// listeners added in code at run time. Invoking it calls the level design's entries in file order,
// then the run-time listeners in the order they were added.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Ref.h"
#include "platform/data/Value.h"

namespace bg {

struct MethodEntry;

struct Callback {
  ObjRef target;                     ///< the object whose component is called
  SlotId component;                  ///< resolved at load
  const MethodEntry* method = nullptr;
  CallArg arg;
  std::string description;           ///< "Path Type.Method", for messages
};

class EventList {
 public:
  /// Calls every entry; entries whose target is gone are skipped.
  void invoke() const;
  /// Adds a run-time listener (not saved anywhere).
  void addListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
  void removeAllListeners() { listeners_.clear(); }
  std::vector<Callback>& persistent() { return persistent_; }
  const std::vector<Callback>& persistent() const { return persistent_; }
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<Callback> persistent_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace bg
