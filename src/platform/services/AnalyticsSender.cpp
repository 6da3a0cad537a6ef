// The analytics sender.
//
// One thread, one loop: wait (for events, for the back-off, or for the stop), read the oldest batch, POST
// it, and on an acknowledgement delete exactly the rows that were sent. Rows added meanwhile have higher
// ids and are untouched; rows the cap dropped meanwhile are simply gone from the range.
//
// The transfer runs on a curl multi handle so that the loop can wait on the socket and on a wake-up
// together: stop() wakes it at once, and a transfer still running at the stop deadline is abandoned
// (nothing is deleted, so it is sent again next run). SQLite waits on the sender's connection give up at
// the deadline as well, so the exit is bounded by `exitGrace` plus a few milliseconds.
//
// The install id is a version 4 UUID from the kernel's random source (not the engine's seeded random
// source: it is an identity and must differ between devices, and the game's draws must not move). It is
// made the first time a sender runs on a save and kept in `analytics_state`, beside the back-off (the
// failures in a row and the wall-clock time of the next attempt, so a restart keeps waiting).
#include "platform/services/AnalyticsSender.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

namespace bg {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kGather = std::chrono::milliseconds(20);

std::int64_t wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Fills `out` from the kernel's random source; false when none could be read.
bool realRandom(unsigned char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (got == n) return true;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (got < n) {
    ssize_t r = ::read(fd, out + got, n - got);
    if (r > 0)
      got += static_cast<std::size_t>(r);
    else if (!(r < 0 && errno == EINTR))
      break;
  }
  ::close(fd);
  return got == n;
}

std::string newInstallId() {
  unsigned char b[16];
  if (!realRandom(b, sizeof b)) return {};
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[b[i] >> 4];
    s += hex[b[i] & 0x0f];
  }
  return s;
}

std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// libcurl is loaded when a collector is first named, not with the program: it brings some thirty
// shared libraries, and loading those would cost every run without a collector a good part of its start.
// Only the system's own libcurl is asked for, by its library name.
#define BG_CURL_FUNCTIONS(X)                                                                             \
  X(global_init) X(url) X(url_set) X(url_get) X(url_cleanup) X(free) X(easy_init) X(easy_setopt)          \
  X(easy_getinfo) X(easy_cleanup) X(easy_strerror) X(multi_init) X(multi_add_handle) X(multi_remove_handle) \
  X(multi_perform) X(multi_info_read) X(multi_poll) X(multi_wakeup) X(multi_cleanup) X(slist_append)    \
  X(slist_free_all)

struct CurlLibrary {
#define BG_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
  BG_CURL_FUNCTIONS(BG_CURL_MEMBER)
#undef BG_CURL_MEMBER
  std::string error;  // why it could not be loaded; empty when it was
};

const CurlLibrary& loadCurl() {
  static const CurlLibrary loaded = [] {
    CurlLibrary c;
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      c.error = std::string("libcurl could not be loaded: ") + (why ? why : "not found");
      return c;
    }
#define BG_CURL_LOAD(name)                                                            \
    c.name = reinterpret_cast<decltype(c.name)>(::dlsym(handle, "curl_" #name));       \
    if (!c.name && c.error.empty()) c.error = "libcurl has no curl_" #name;
    BG_CURL_FUNCTIONS(BG_CURL_LOAD)
#undef BG_CURL_LOAD
    if (c.error.empty()) c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return loaded;
}

/// The loaded library; only on paths that made sure it is there (initCurlOnce returned true).
const CurlLibrary& lib() { return loadCurl(); }

/// Loads libcurl once; false when it cannot be had.
bool initCurlOnce() { return loadCurl().error.empty(); }

void say(const std::string& text) { std::fprintf(stderr, "brewgrove: analytics: %s\n", text.c_str()); }

struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Stmt() { sqlite3_finalize(s); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
};

bool setState(sqlite3* db, const char* name, std::int64_t value) {
  Stmt st(db, "INSERT INTO analytics_state(name, value) VALUES(?1, ?2) "
              "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  if (!st.s) return false;
  sqlite3_bind_text(st.s, 1, name, -1, SQLITE_STATIC);
  sqlite3_bind_int64(st.s, 2, value);
  return sqlite3_step(st.s) == SQLITE_DONE;
}

std::int64_t getState(sqlite3* db, const char* name) {
  Stmt st(db, "SELECT value FROM analytics_state WHERE name = ?1");
  if (!st.s) return 0;
  sqlite3_bind_text(st.s, 1, name, -1, SQLITE_STATIC);
  return sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
}

}  // namespace

std::optional<std::string> collectorUrlProblem(const std::string& url) {
  if (!initCurlOnce()) return loadCurl().error + "; the collector needs it";
  CURLU* u = lib().url();
  if (!u) return "the collector URL could not be checked (out of memory)";
  std::optional<std::string> problem;
  if (lib().url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    problem = "the collector is not a well-formed URL; give one such as https://collector.example/events";
  } else {
    char* scheme = nullptr;
    char* host = nullptr;
    lib().url_get(u, CURLUPART_SCHEME, &scheme, 0);
    const bool web = scheme && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
    if (!web)
      problem = "the collector URL must start with http:// or https://";
    else if (lib().url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host)
      problem = "the collector URL has no host";
    lib().free(scheme);
    lib().free(host);
  }
  lib().url_cleanup(u);
  return problem;
}

struct AnalyticsSender::Batch {
  std::int64_t first = 0;
  std::int64_t last = 0;
  int count = 0;
  std::string body;
};

struct AnalyticsSender::Http {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  double retryAfter = 0;  // s, from the last answer; 0 when absent

  ~Http() {  // anything here was made by the loaded library
    if (easy) lib().easy_cleanup(easy);
    if (multi) lib().multi_cleanup(multi);
    if (headers) lib().slist_free_all(headers);
  }

  // Only the status acknowledges; the body is read and dropped, whatever its size.
  static std::size_t onBody(char*, std::size_t size, std::size_t n, void*) { return size * n; }

  static std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* self) {
    auto* h = static_cast<Http*>(self);
    const std::string line(data, size * n);
    constexpr const char* name = "retry-after:";
    if (line.size() > std::strlen(name) &&
        strncasecmp(line.c_str(), name, std::strlen(name)) == 0) {
      // Only the delay-seconds form; an HTTP date is rare from a collector and ignoring it is safe.
      const char* v = line.c_str() + std::strlen(name);
      char* end = nullptr;
      double s = std::strtod(v, &end);
      if (end != v && std::isfinite(s) && s > 0) h->retryAfter = s;
    }
    return size * n;
  }
};

AnalyticsSender::AnalyticsSender(std::filesystem::path database, CollectorSettings settings)
    : database_(std::move(database)), settings_(std::move(settings)), http_(std::make_unique<Http>()) {
  const bool http = initCurlOnce();
  if (CURLU* u = http ? lib().url() : nullptr) {
    char* host = nullptr;
    char* port = nullptr;
    if (lib().url_set(u, CURLUPART_URL, settings_.url.c_str(), 0) == CURLUE_OK &&
        lib().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      where_ = host;
      if (lib().url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) where_ += std::string(":") + port;
    }
    lib().free(host);
    lib().free(port);
    lib().url_cleanup(u);
  }
  if (where_.empty()) where_ = "the collector";
  unsigned char seed[8] = {};
  realRandom(seed, sizeof seed);  // jitter only; a zero seed still spreads retries a little
  std::memcpy(&jitterState_, seed, sizeof seed);
  if (http) http_->multi = lib().multi_init();
  thread_ = std::thread([this] { run(); });
}

AnalyticsSender::~AnalyticsSender() {
  stop();
  if (db_) sqlite3_close_v2(db_);
}

void AnalyticsSender::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_one();
}

void AnalyticsSender::stop() {
  if (!thread_.joinable()) return;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(settings_.exitGrace));
  {
    std::lock_guard lock(mutex_);
    deadlineNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    stopping_ = true;
  }
  cv_.notify_one();
  if (http_->multi) lib().multi_wakeup(http_->multi);
  thread_.join();
}

bool AnalyticsSender::pastDeadline() const {
  if (!stopping_) return false;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count() >=
         deadlineNs_.load();
}

bool AnalyticsSender::openDatabase() {
  int rc = sqlite3_open_v2(database_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    say("the save could not be opened for sending (" + std::string(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)) +
        "); the events stay on the device.");
    return false;
  }
  // The game's connection writes one short transaction at a time; wait for it, but never past the
  // exit deadline.
  sqlite3_busy_handler(
      db_,
      [](void* self, int tries) -> int {
        if (static_cast<AnalyticsSender*>(self)->pastDeadline() || tries > 400) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 1;
      },
      this);
  return true;
}

void AnalyticsSender::loadState() {
  {
    const std::string fresh = newInstallId();
    Stmt st(db_, "INSERT OR IGNORE INTO analytics_state(name, value) VALUES('install_id', ?1)");
    if (st.s && !fresh.empty()) {
      sqlite3_bind_text(st.s, 1, fresh.data(), static_cast<int>(fresh.size()), SQLITE_STATIC);
      sqlite3_step(st.s);
    }
  }
  {
    Stmt st(db_, "SELECT value FROM analytics_state WHERE name = 'install_id'");
    if (st.s && sqlite3_step(st.s) == SQLITE_ROW)
      if (const unsigned char* t = sqlite3_column_text(st.s, 0)) installId_ = reinterpret_cast<const char*>(t);
  }
  const std::int64_t failures = getState(db_, "failures");
  failures_ = static_cast<int>(std::clamp<std::int64_t>(failures, 0, 64));
  // A saved time further off than the longest back-off is from a clock that moved, or from a run with
  // other settings: cap it.
  const double waitS = std::clamp(static_cast<double>(getState(db_, "retry_at_ms") - wallMs()) / 1000.0, 0.0,
                                  settings_.maxRetry);
  retryAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(waitS));
}

bool AnalyticsSender::readBatch(Batch& b) {
  b = Batch{};
  // One read transaction, so the count of drops and the rows agree.
  if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  nlohmann::json events = nlohmann::json::array();
  bool ok = false;
  {
    Stmt st(db_, "SELECT id, event, args, created FROM analytics_outbox ORDER BY id LIMIT ?1");
    if (st.s) {
      sqlite3_bind_int(st.s, 1, std::max(1, settings_.batchSize));
      int rc;
      while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const std::int64_t id = sqlite3_column_int64(st.s, 0);
        auto text = [&](int col) {
          const unsigned char* t = sqlite3_column_text(st.s, col);
          return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        // A row whose args cannot be parsed still goes, with null args: holding it back would hold back
        // every later event too.
        nlohmann::json args = nlohmann::json::parse(text(2), nullptr, false);
        if (args.is_discarded()) args = nullptr;
        events.push_back({{"seq", id}, {"time", text(3)}, {"event", text(1)}, {"args", std::move(args)}});
        if (b.count++ == 0) b.first = id;
        b.last = id;
      }
      ok = rc == SQLITE_DONE;
    }
  }
  const std::int64_t dropped = getState(db_, "dropped");
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (!ok) return false;
  if (b.count > 0) {
    nlohmann::json body = {{"install_id", installId_}, {"dropped", dropped}, {"events", std::move(events)}};
    b.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return true;
}

AnalyticsSender::Outcome AnalyticsSender::post(const std::string& body, long& status, double& retryAfter,
                                               std::string& why) {
  Http& h = *http_;
  if (!h.easy) {
    if (!h.multi) {  // no library, or no memory for it
      why = initCurlOnce() ? "no HTTP client" : loadCurl().error;
      return Outcome::TryLater;
    }
    h.easy = lib().easy_init();
    if (!h.easy || !h.multi) {
      why = "no HTTP client";
      return Outcome::TryLater;
    }
    h.headers = lib().slist_append(h.headers, "Content-Type: application/json");
    h.headers = lib().slist_append(h.headers, "Expect:");  // no 100-continue round trip
    lib().easy_setopt(h.easy, CURLOPT_URL, settings_.url.c_str());
    lib().easy_setopt(h.easy, CURLOPT_HTTPHEADER, h.headers);
    lib().easy_setopt(h.easy, CURLOPT_USERAGENT, "brewgrove");
    lib().easy_setopt(h.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    lib().easy_setopt(h.easy, CURLOPT_FOLLOWLOCATION, 0L);  // a redirect is not an acknowledgement
    lib().easy_setopt(h.easy, CURLOPT_SSL_VERIFYPEER, 1L);
    lib().easy_setopt(h.easy, CURLOPT_SSL_VERIFYHOST, 2L);
    lib().easy_setopt(h.easy, CURLOPT_NOSIGNAL, 1L);
    lib().easy_setopt(h.easy, CURLOPT_WRITEFUNCTION, &Http::onBody);
    lib().easy_setopt(h.easy, CURLOPT_HEADERFUNCTION, &Http::onHeader);
    lib().easy_setopt(h.easy, CURLOPT_HEADERDATA, &h);
    const long timeoutMs = static_cast<long>(std::ceil(settings_.requestTimeout * 1000.0));
    lib().easy_setopt(h.easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    lib().easy_setopt(h.easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  }
  h.retryAfter = 0;
  lib().easy_setopt(h.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  lib().easy_setopt(h.easy, CURLOPT_POSTFIELDS, body.data());

  lib().multi_add_handle(h.multi, h.easy);
  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!finished) {
    int running = 0;
    if (lib().multi_perform(h.multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg* m = lib().multi_info_read(h.multi, &left)) {
      if (m->msg == CURLMSG_DONE) {
        result = m->data.result;
        finished = true;
      }
    }
    if (finished) break;
    if (pastDeadline()) {
      lib().multi_remove_handle(h.multi, h.easy);
      return Outcome::Aborted;
    }
    lib().multi_poll(h.multi, nullptr, 0, 100, nullptr);
  }
  lib().multi_remove_handle(h.multi, h.easy);

  retryAfter = h.retryAfter;
  if (result != CURLE_OK) {
    why = lib().easy_strerror(result);
    return Outcome::TryLater;
  }
  lib().easy_getinfo(h.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 200 && status < 300) return Outcome::Acknowledged;
  why = "HTTP " + std::to_string(status);
  if (status == 408 || status == 429 || status >= 500) return Outcome::TryLater;
  return Outcome::Refused;
}

void AnalyticsSender::acknowledge(const Batch& b) {
  Stmt st(db_, "DELETE FROM analytics_outbox WHERE id BETWEEN ?1 AND ?2");
  int rc = SQLITE_ERROR;
  if (st.s) {
    sqlite3_bind_int64(st.s, 1, b.first);
    sqlite3_bind_int64(st.s, 2, b.last);
    rc = sqlite3_step(st.s);
  }
  // Rows left behind are offered again and the collector drops the copies: a nuisance, not a loss.
  if (rc != SQLITE_DONE) say(std::string("delivered events could not be cleared from the outbox (") +
                             sqlite3_errmsg(db_) + "); they will be sent again.");
  if (failures_ > 0) {
    failures_ = 0;
    setState(db_, "failures", 0);
    setState(db_, "retry_at_ms", 0);
  }
}

void AnalyticsSender::saveBackOff(std::int64_t retryAtMs) {
  setState(db_, "failures", failures_);
  setState(db_, "retry_at_ms", retryAtMs);
}

void AnalyticsSender::backOff(Outcome o, double retryAfter, long status, const std::string& why) {
  failures_ = std::min(failures_ + 1, 64);
  double delay = std::min(settings_.maxRetry, settings_.firstRetry * std::ldexp(1.0, std::min(failures_ - 1, 40)));
  if (o == Outcome::Refused) delay = settings_.maxRetry;
  // Half fixed, half random: devices that failed together do not come back together.
  const double unit = static_cast<double>(splitmix(jitterState_) >> 11) / 9007199254740992.0;
  delay = delay * (0.5 + 0.5 * unit);
  if (retryAfter > 0) delay = std::max(delay, std::min(retryAfter, settings_.maxRetry));
  retryAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
  saveBackOff(wallMs() + static_cast<std::int64_t>(delay * 1000.0));
  // Once a run: a phone that is offline for a day must not fill its log with the same line.
  bool& said = o == Outcome::Refused ? saidRefused_ : saidTryLater_;
  if (!said) {
    said = true;
    char when[32];
    std::snprintf(when, sizeof when, "%.3g s", delay);
    if (o == Outcome::Refused)
      say("the collector at " + where_ + " refused the events (HTTP " + std::to_string(status) +
          "); they stay on the device and are offered again in " + when + ".");
    else
      say("the collector at " + where_ + " could not take the events (" + why +
          "); they stay on the device and are offered again in " + when + ", then less often.");
  }
}

void AnalyticsSender::run() {
  if (!openDatabase()) return;
  loadState();
  if (installId_.empty()) {
    say("no install id could be made (no random source); the events stay on the device.");
    return;
  }
  Batch batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait_until(lock, retryAt_, [&] { return stopping_.load(); });
    // At the exit, a sender that is backing off or out of time has nothing more to do.
    if (stopping_ && (Clock::now() < retryAt_ || pastDeadline())) break;
    if (!stopping_ && !woken_) {
      cv_.wait(lock, [&] { return woken_ || stopping_; });
      continue;
    }
    woken_ = false;
    // Events come in bursts (a purchase adds three in one frame): gather them into one request.
    if (!stopping_ && failures_ == 0) cv_.wait_for(lock, kGather, [&] { return stopping_.load(); });
    lock.unlock();

    long status = 0;
    double retryAfter = 0;
    std::string why;
    Outcome o;
    if (!readBatch(batch)) {
      o = Outcome::TryLater;
      why = std::string("the outbox could not be read: ") + sqlite3_errmsg(db_);
    } else if (batch.count == 0) {
      lock.lock();
      if (stopping_) break;
      continue;  // waits for the next wake
    } else {
      o = post(batch.body, status, retryAfter, why);
    }
    if (o == Outcome::Aborted) {
      lock.lock();
      break;
    }
    if (o == Outcome::Acknowledged) {
      acknowledge(batch);
    } else {
      backOff(o, retryAfter, status, why);
    }
    lock.lock();
    woken_ = true;  // a full batch may have left more behind; a failed one is offered again
  }
}

}  // namespace bg
