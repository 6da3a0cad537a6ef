// AnalyticsSender: drains the analytics outbox to the publisher's collector over HTTP(S).
//
// The game only adds events to the outbox (OutboxAnalytics); this sender takes them out from a thread of
// its own, through a SQLite connection of its own to the same database file (WAL lets the two work side
// by side), so no frame ever waits on the network. Delivery is at least once: an event leaves the outbox
// only after the collector acknowledged (2xx) the batch it was in, so a crash or kill between sending and
// the answer sends that batch again, and the collector deduplicates by (install id, sequence number).
//
// One request is a POST of application/json:
//   {"install_id": "<uuid>", "dropped": N,
//    "events": [{"seq": 1, "time": "2025-01-31T12:00:00.000Z", "event": "design", "args": [...]}, ...]}
// with events oldest first; `dropped` is how many events the full outbox ever lost on this install.
//
// Failures back off exponentially with jitter (`firstRetry` doubling up to `maxRetry`), and the time of
// the next attempt is saved, so a restart keeps the back-off instead of hammering the collector. 408,
// 429 and 5xx mean "try later" (a Retry-After in seconds is honoured within `maxRetry`); any other
// answer (3xx, 4xx) is a refusal that no retry soon would change, so the sender waits the longest
// back-off before offering the batch again; events are never thrown away for it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct sqlite3;

namespace bg {

struct CollectorSettings {
  std::string url;               ///< http:// or https:// URL of the collector
  double firstRetry = 2.0;       ///< s, back-off after the first failure in a row
  double maxRetry = 600.0;       ///< s, longest back-off; also the wait after a refusal
  double requestTimeout = 15.0;  ///< s, one whole request, connecting included
  double exitGrace = 1.0;        ///< s, the most a clean exit waits for the sender
  int batchSize = 100;           ///< events per request
};

/// Why `url` cannot be a collector (only http and https URLs with a host are), or nothing when it can.
/// The message never repeats the URL, which may hold credentials.
std::optional<std::string> collectorUrlProblem(const std::string& url);

class AnalyticsSender {
 public:
  /// Starts the sender on the store at `database` (created and migrated by PreferenceStore already).
  /// The URL must have passed collectorUrlProblem.
  AnalyticsSender(std::filesystem::path database, CollectorSettings settings);
  /// Same as stop().
  ~AnalyticsSender();
  AnalyticsSender(const AnalyticsSender&) = delete;
  AnalyticsSender& operator=(const AnalyticsSender&) = delete;

  /// New events are in the outbox. Cheap, never waits on the network; any thread.
  void wake();
  /// Lets a batch in flight (and more, while time is left and the collector answers) finish within
  /// `exitGrace`, then ends the thread. Never returns much later than `exitGrace` after the call.
  void stop();

 private:
  enum class Outcome { Acknowledged, TryLater, Refused, Aborted };
  struct Batch;
  struct Http;

  void run();
  bool openDatabase();
  void loadState();
  bool readBatch(Batch& b);
  Outcome post(const std::string& body, long& status, double& retryAfter, std::string& why);
  void acknowledge(const Batch& b);
  void backOff(Outcome o, double retryAfter, long status, const std::string& why);
  void saveBackOff(std::int64_t retryAtMs);
  bool pastDeadline() const;

  std::filesystem::path database_;
  CollectorSettings settings_;
  std::string where_;  // the collector's host and port, for messages
  sqlite3* db_ = nullptr;
  std::unique_ptr<Http> http_;
  std::string installId_;
  int failures_ = 0;
  bool saidTryLater_ = false;  // one message of each kind per run
  bool saidRefused_ = false;
  std::chrono::steady_clock::time_point retryAt_{};
  std::uint64_t jitterState_ = 0;

  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = true;  // the outbox may hold events from earlier runs
  std::atomic<bool> stopping_{false};
  std::atomic<std::int64_t> deadlineNs_{0};  // steady clock, valid once stopping_
  std::thread thread_;
};

}  // namespace bg
