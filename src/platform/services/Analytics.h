// Analytics: the publisher's events (resource, progression, design) that the game reports.
//
// The real default writes each event into the outbox table of the preference database; nothing is sent
// anywhere by the game itself. Tests use RecordingAnalytics. Every event is also kept in `sent()` for the
// state dump of the run.
#pragma once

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

/// Writes each event as one committed row of `analytics_outbox` (id, event, args as JSON, created).
class OutboxAnalytics final : public Analytics {
 public:
  explicit OutboxAnalytics(PreferenceStore& store);
  /// Rows of the outbox, oldest first (for tests and tools).
  std::vector<AnalyticsEvent> outbox() const;

 protected:
  void deliver(const AnalyticsEvent& e) override;

 private:
  sqlite3* db_;
};

/// Keeps events in memory only.
class RecordingAnalytics final : public Analytics {
 protected:
  void deliver(const AnalyticsEvent&) override {}
};

}  // namespace bg
