// Analytics: the publisher's events (resource, progression, design) that the game reports.
//
// The real default writes each event into the outbox table of the preference database; the game code only
// adds events. When a collector is set, AnalyticsSender drains the outbox from its own thread; without one
// the events stay there. Tests use RecordingAnalytics. Every event is also kept in `sent()` for the state
// dump of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace bg {

class PreferenceStore;

/// One argument of an event: a string, an int or a float.
using AnalyticsArg = std::variant<std::string, int, float>;

struct AnalyticsEvent {
  std::string event;               ///< "resource", "progression" or "design"
  std::vector<AnalyticsArg> args;  ///< in the order the game passed them
};

class Analytics {
 public:
  virtual ~Analytics() = default;
  /// Reports one event.
  void send(AnalyticsEvent e);
  /// Every event reported in this run, in order.
  const std::vector<AnalyticsEvent>& sent() const { return sent_; }

 protected:
  virtual void deliver(const AnalyticsEvent& e) = 0;

 private:
  std::vector<AnalyticsEvent> sent_;
};

/// Writes each event as one committed row of `analytics_outbox` (id, event, args as JSON, created). The
/// id is the event's sequence number: increasing, never reused. At most `cap` rows are kept; the oldest
/// go first, and how many went is the saved counter `dropped()`.
class OutboxAnalytics final : public Analytics {
 public:
  /// Enough for years of purchases on a device that never gets online.
  static constexpr std::int64_t kDefaultCap = 10000;

  explicit OutboxAnalytics(PreferenceStore& store, std::int64_t cap = kDefaultCap);
  /// Rows of the outbox, oldest first (for tests and tools).
  std::vector<AnalyticsEvent> outbox() const;
  /// Events ever dropped from the full outbox in this save.
  std::int64_t dropped() const;
  /// Called after each event is committed (the sender's wake-up); runs on the caller's thread.
  void setOnRecorded(std::function<void()> f) { onRecorded_ = std::move(f); }

 protected:
  void deliver(const AnalyticsEvent& e) override;

 private:
  sqlite3* db_;
  std::int64_t cap_;
  std::function<void()> onRecorded_;
};

/// Keeps events in memory only.
class RecordingAnalytics final : public Analytics {
 protected:
  void deliver(const AnalyticsEvent&) override {}
};

}  // namespace bg
