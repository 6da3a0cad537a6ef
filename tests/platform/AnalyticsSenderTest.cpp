// The analytics sender against the real local collector on the loopback address: every event arrives
// once and in order whatever the collector does, nothing leaves the outbox before it is acknowledged, a
// refusal is not retried in a loop, the outbox keeps its cap, and stopping never waits past the grace.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsSender.h"
#include "platform/services/PreferenceStore.h"
#include "support/Collector.h"
#include "support/TempDir.h"

namespace bg {
namespace {

using test::Collector;
using test::eventually;

// The i-th event of a run, cycling through the three kinds with every kind of arg.
AnalyticsEvent nthEvent(int i) {
  // The area text carries the index, so a swapped or repeated event shows up in its args. For
  // example i = 4 gives 4 % 3 = 1: a "progression" event with "save_name : area4" and the int 1.
  const std::string area = "area" + std::to_string(i);
  switch (i % 3) {
    case 0:
      return {"resource", {std::string("sink"), std::string("buying section..."), 0.0f, "buyed name : " + area,
                           std::string(" : 0")}};
    case 1:
      return {"progression", {std::string("complete"), "save_name : " + area, 1}};
    default:
      return {"design", {"save_name : " + area, 1.5f}};
  }
}

// Visiting each variant pushes its value with its own type, so a float or an int that comes back
// as a string would not compare equal. Starting from array() gives [] rather than null for an
// event without args.
nlohmann::json argsJson(const AnalyticsEvent& e) {
  nlohmann::json a = nlohmann::json::array();
  for (const auto& v : e.args) std::visit([&](const auto& x) { a.push_back(x); }, v);
  return a;
}

class AnalyticsSenderTest : public ::testing::Test {
 protected:
  AnalyticsSenderTest() { open(); }

  // Reopens the save as a new run would. The outbox goes first because it was built on *store, and
  // the old store is released before the same path is opened again. The new outbox has no recorded
  // callback and takes the cap as it is now, so a test that changes cap must call this again.
  void open() {
    outbox.reset();
    store.reset();
    store = std::make_unique<PreferenceStore>(dir / "save");
    outbox = std::make_unique<OutboxAnalytics>(*store, cap);
  }
  void add(int first, int count) {
    for (int i = first; i < first + count; ++i) outbox->send(nthEvent(i));
  }
  // Quick back-off and small batches, so a test sees many requests in little time.
  CollectorSettings settings(const std::string& url) const {
    // With three events to a batch, the seven events queued in the first test need at least three
    // requests.
    CollectorSettings s;
    s.url = url;
    s.firstRetry = 0.02;
    s.maxRetry = 0.2;
    s.requestTimeout = 2.0;
    s.exitGrace = 0.5;
    s.batchSize = 3;
    return s;
  }
  // The sender is given the database path, not the store object. It must exist before the callback
  // is set, because the callback dereferences it at the next recorded event.
  void startSender(const CollectorSettings& s) {
    sender = std::make_unique<AnalyticsSender>(store->databasePath(), s);
    outbox->setOnRecorded([this] { sender->wake(); });
  }
  // The callback is cleared first, since an event recorded after the reset would call wake()
  // through a null pointer. Destroying the sender is what stops it, so timing this call times the
  // stop.
  void stopSender() {
    outbox->setOnRecorded({});
    sender.reset();
  }
  bool outboxEmpties() {
    return eventually([&] { return outbox->outbox().empty(); });
  }

  // The collector kept events first..last of nthEvent, once each, in order, from one install.
  void expectDelivered(const Collector& c, int first, int last) {
    const auto got = c.events();
    // Guards got[0] below. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(got.size(), static_cast<std::size_t>(last - first + 1));
    // A random UUID: the third group starts with the version digit 4, the fourth with the variant
    // digit 8, 9, a or b.
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    EXPECT_TRUE(std::regex_match(got[0]["install_id"].get<std::string>(), uuid)) << got[0];
    for (std::size_t k = 0; k < got.size(); ++k) {
      const int i = first + static_cast<int>(k);
      const AnalyticsEvent e = nthEvent(i);
      EXPECT_EQ(got[k]["install_id"], got[0]["install_id"]);
      // Event 0 has sequence number 1, so a call for events 3 to 6 expects 4 to 7.
      EXPECT_EQ(got[k]["seq"], i + 1) << "sequence numbers count from 1 in the order the game added them";
      EXPECT_EQ(got[k]["event"], e.event);
      EXPECT_EQ(got[k]["args"], argsJson(e));
      EXPECT_TRUE(std::regex_match(got[k]["time"].get<std::string>(), time)) << got[k];
    }
  }

  // Members are destroyed in reverse order: the sender goes first, then the outbox, the store and
  // last the directory they live in. That holds even when a failed ASSERT skips stopSender().
  test::TempDir dir;
  std::int64_t cap = OutboxAnalytics::kDefaultCap;
  std::unique_ptr<PreferenceStore> store;
  std::unique_ptr<OutboxAnalytics> outbox;
  std::unique_ptr<AnalyticsSender> sender;
};

TEST_F(AnalyticsSenderTest, EveryEventArrivesOnceAndInOrderWhateverTheCollectorDoes) {
  struct Case {
    const char* collector;
    std::vector<std::string> flags;
    bool downAtFirst = false;
  };
  const std::vector<Case> cases = {
      {"answers at once", {}},
      {"fails every other request", {"--fail-every-other"}},
      {"is slow", {"--delay", "0.3"}},
      {"asks to try later", {"--try-later", "3"}},
      {"is down at first", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collector);
    // A fresh directory for each case keeps one collector's events out of the next one's count. It
    // is declared before the collector, so it outlives it.
    test::TempDir run;
    int port = 0;
    if (c.downAtFirst) {
      Collector probe(run.path() / "probe");  // finds a free port, then leaves it closed
      port = probe.port();
    }
    // Without the old save the sequence starts again at 1, which expectDelivered relies on when it
    // is asked for events 0 to 8.
    std::filesystem::remove_all(dir / "save");
    open();
    add(0, 7);  // from an earlier run without a network
    std::unique_ptr<Collector> collector;
    if (c.downAtFirst) {
      startSender(settings("http://127.0.0.1:" + std::to_string(port) + "/events"));
      // The back-off is capped at 0.2 s, so the closed port is tried more than once in this time.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(outbox->outbox().size(), 7u) << "nothing leaves without an acknowledgement";
      collector = std::make_unique<Collector>(run.path(), c.flags, port);
      sender->wake();
    } else {
      collector = std::make_unique<Collector>(run.path(), c.flags);
      startSender(settings(collector->url()));
    }
    ASSERT_TRUE(outboxEmpties());
    // These two are recorded while the sender runs, so they go through the recorded callback
    // instead of being found at start.
    add(7, 2);  // while the game plays
    ASSERT_TRUE(outboxEmpties());
    stopSender();
    expectDelivered(*collector, 0, 8);
  }
}

TEST_F(AnalyticsSenderTest, ARefusalIsNotRetriedInALoopAndLosesNothing) {
  for (int status : {400, 404}) {
    SCOPED_TRACE(status);
    test::TempDir run;
    Collector collector(run.path(), {"--status", std::to_string(status)});
    std::filesystem::remove_all(dir / "save");
    open();
    add(0, 3);
    CollectorSettings s = settings(collector.url());
    // The two limits are set far apart so that the wrong policy shows: a back-off that began near
    // 0.01 s would fit more than five tries into the second.
    s.firstRetry = 0.01;
    s.maxRetry = 0.5;
    startSender(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    stopSender();
    const auto requests = collector.requests();
    // A refusal waits the longest back-off (0.25 to 0.5 s with jitter): at most five tries in a second.
    EXPECT_GE(requests.size(), 1u);
    // With the shortest wait of 0.25 s the tries fall at 0, 0.25, 0.5, 0.75 and 1.0 s, which makes
    // five.
    EXPECT_LE(requests.size(), 5u);
    EXPECT_TRUE(collector.events().empty());
    EXPECT_EQ(outbox->outbox().size(), 3u);
  }
}

TEST_F(AnalyticsSenderTest, TheOutboxDropsItsOldestAtTheCapAndCountsThem) {
  // The fixture already opened an outbox with the default cap, so it is opened again. Seven events
  // against a cap of 4 push out events 0, 1 and 2.
  cap = 4;
  open();
  add(0, 7);
  ASSERT_EQ(outbox->outbox().size(), 4u);
  EXPECT_EQ(outbox->outbox()[0].args, nthEvent(3).args) << "the oldest went first";
  open();  // the counter is saved
  EXPECT_EQ(outbox->dropped(), 3);

  Collector collector(dir.path() / "collector");
  startSender(settings(collector.url()));
  ASSERT_TRUE(outboxEmpties());
  stopSender();
  expectDelivered(collector, 3, 6);
  EXPECT_EQ(collector.requests().back()["dropped"], 3) << "the collector is told what was lost";

  // Sequence numbers are never reused, even once the outbox was emptied and the store reopened.
  open();
  // The outbox is empty here, so the number 8 cannot come from the events still in it; it has to
  // come from a saved counter.
  add(7, 1);
  startSender(settings(collector.url()));
  ASSERT_TRUE(outboxEmpties());
  stopSender();
  ASSERT_EQ(collector.events().size(), 5u);
  EXPECT_EQ(collector.events().back()["seq"], 8);
  EXPECT_EQ(collector.events().back()["install_id"], collector.events().front()["install_id"])
      << "one install id per save, made once";
}

TEST_F(AnalyticsSenderTest, EachSaveHasItsOwnInstallId) {
  Collector collector(dir.path() / "collector");
  add(0, 1);
  startSender(settings(collector.url()));
  ASSERT_TRUE(outboxEmpties());
  stopSender();

  test::TempDir other;
  PreferenceStore otherStore(other.path());
  OutboxAnalytics otherOutbox(otherStore);
  otherOutbox.send(nthEvent(0));
  // No recorded callback is set here: the event was recorded before the sender started, and the
  // sender must find it by itself.
  AnalyticsSender otherSender(otherStore.databasePath(), settings(collector.url()));
  ASSERT_TRUE(eventually([&] { return otherOutbox.outbox().empty(); }));
  const auto got = collector.events();
  ASSERT_EQ(got.size(), 2u) << "the same sequence number from two installs is two events";
  EXPECT_NE(got[0]["install_id"], got[1]["install_id"]);
}

TEST_F(AnalyticsSenderTest, StoppingWaitsNoLongerThanTheGraceAndKeepsWhatWasNotAcknowledged) {
  // The reply takes 5 s, well past the 0.3 s grace and the 1 s limit below, so a stop that waited
  // for the answer would fail the test.
  Collector collector(dir.path() / "collector", {"--delay", "5"});
  add(0, 3);
  CollectorSettings s = settings(collector.url());
  s.exitGrace = 0.3;
  startSender(s);
  // Without this wait the stop could come before the request was sent, and the test would time an
  // idle sender.
  ASSERT_TRUE(eventually([&] { return !collector.requests().empty(); })) << "the batch is in flight";
  const auto t0 = std::chrono::steady_clock::now();
  stopSender();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(took, 1.0);
  EXPECT_EQ(outbox->outbox().size(), 3u) << "kept by the collector, but never acknowledged";
}

TEST(CollectorUrl, OnlyHttpAndHttpsWithAHostAreAccepted) {
  // The scheme is matched without regard to case, and neither a port nor a path is required.
  for (const char* ok : {"http://127.0.0.1:8765/events", "https://collector.example/v1?key=x", "HTTP://host"})
    EXPECT_FALSE(collectorUrlProblem(ok)) << ok;
  for (const char* bad : {"ftp://host/x", "file:///etc/passwd", "my-collector:8765/events", "http://", "",
                          "https://ho st/", "javascript:alert(1)", "gopher://h"}) {
    const auto problem = collectorUrlProblem(bad);
    ASSERT_TRUE(problem) << bad;
    // Searching for an empty string succeeds at position 0 in any text, so the check would fail
    // for an empty URL whatever the message said.
    if (*bad) {
      EXPECT_EQ(problem->find(bad), std::string::npos) << "the URL is not repeated: " << *problem;
    }
  }
}

}  // namespace
}  // namespace bg
