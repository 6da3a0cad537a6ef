// A multicast event: handlers are called at once, in the order they subscribed, on the raiser's stack.
//
// Subscriptions are keyed by a token so the same handler can be removed again. A handler that subscribes
// during a raise is not called by that raise; one that is removed during a raise is not called after its
// removal. Raising allocates nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace bg {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = std::uint64_t;

  /// Adds `handler`; the returned token removes it again.
  Token subscribe(Handler handler) {
    Token t = ++lastToken_;
    // While a raise runs, a handler is executing out of `entries_`: growing it then would move the very
    // function that is running. New subscriptions wait in `pending_` until the raise is over.
    (depth_ > 0 ? pending_ : entries_).push_back({t, std::move(handler)});
    return t;
  }

  /// Removes the subscription; unknown or zero tokens are ignored.
  void unsubscribe(Token token) {
    if (token == 0) return;
    for (auto* list : {&entries_, &pending_}) {
      for (auto& e : *list) {
        if (e.token == token) {
          e.token = 0;
          dirty_ = true;
        }
      }
    }
    if (depth_ == 0) compact();
  }

  /// Calls every handler; does nothing when none is subscribed.
  void raise(Args... args) {
    ++depth_;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (entries_[i].token != 0) entries_[i].handler(args...);
    }
    if (--depth_ == 0) compact();
  }

  std::size_t count() const {
    std::size_t c = 0;
    for (auto& e : entries_) c += e.token != 0;
    for (auto& e : pending_) c += e.token != 0;
    return c;
  }
  bool empty() const { return count() == 0; }
  void clear() {
    for (auto& e : entries_) e.token = 0;
    for (auto& e : pending_) e.token = 0;
    dirty_ = true;
    if (depth_ == 0) compact();
  }

 private:
  struct Entry {
    Token token;
    Handler handler;
  };
  void compact() {
    if (!pending_.empty()) {
      for (auto& e : pending_) entries_.push_back(std::move(e));
      pending_.clear();
    }
    if (!dirty_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.token == 0; });
    dirty_ = false;
  }
  std::vector<Entry> entries_;
  std::vector<Entry> pending_;
  Token lastToken_ = 0;
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace bg
