// A purchase played by script in the real program, with its analytics sent to the local collector: the
// events arrive with the game's exact strings, a kill before the acknowledgement neither loses nor
// doubles any, a collector that is down neither delays the exit nor shows a password, and a collector
// that is not an http(s) URL is refused before the save is touched.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"
#include "support/Collector.h"
#include "support/ProgramRun.h"
#include "trade/TradeWorld.h"

namespace bg {
namespace {

using test::Collector;

const nlohmann::json kPurchase = nlohmann::json::parse(R"([
  {"event": "resource", "args": ["sink", "buying section...", 0.0, "buyed name : raf1", " : 0"]},
  {"event": "progression", "args": ["complete", "save_name : raf1", 1]},
  {"event": "design", "args": ["save_name : raf1", 1.0]}])");

class CollectorProgram : public test::TradeWorld {
 protected:
  // A scene with one spot of price 25, and a script that buys it, then plays on for `afterS` seconds.
  void writePurchase(double afterS) {
    writeScene(R"({"name": "Areas", "children": [)" + test::spotJson({"S0", 25, "raf1", "", false, 0}) + "]}");
    writeLevelFile("play.txt", "teleport Player 0 0 0\nwait 2\nteleport Player 0 0 -30\nwait " +
                                   std::to_string(afterS) + "\n");
  }
  std::string args(const std::string& collectorUrl, bool script = true) const {
    return "--headless --build " + (dir / "levels/build.json").string() + " --save-dir " + save().string() +
           (script ? " --script " + (dir / "levels/play.txt").string() : " --frames 1") +
           " --collector '" + collectorUrl + "'";
  }
  std::filesystem::path save() const { return dir / "run-save"; }
  std::size_t outboxRows() {
    PreferenceStore store(save());
    return OutboxAnalytics(store).outbox().size();
  }
  static void expectPurchase(const std::vector<nlohmann::json>& got) {
    ASSERT_EQ(got.size(), kPurchase.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i]["seq"], i + 1);
      EXPECT_EQ(got[i]["event"], kPurchase[i]["event"]);
      EXPECT_EQ(got[i]["args"], kPurchase[i]["args"]);
      EXPECT_EQ(got[i]["install_id"], got[0]["install_id"]);
    }
  }
};

TEST_F(CollectorProgram, APurchaseArrivesWithTheGamesOwnStrings) {
  writePurchase(0.5);
  Collector collector(dir / "collector");
  const auto dump = dir / "dump.json";
  const test::ProgramRun r = test::runProgram(args(collector.url()) + " --dump-state " + dump.string());
  ASSERT_EQ(r.status, 0) << r.output;
  expectPurchase(collector.events());
  EXPECT_EQ(outboxRows(), 0u) << "acknowledged events leave the outbox";
  std::ifstream in(dump);
  EXPECT_EQ(nlohmann::json::parse(in)["analytics"], kPurchase) << "the dump still lists what the game added";
}

TEST_F(CollectorProgram, AKillBeforeTheAcknowledgementLosesAndDoublesNothing) {
  writePurchase(100000);  // plays on until killed
  Collector slow(dir / "collector", {"--delay", "30"});  // keeps the batch, then sits on the answer
  const std::string shell = std::string(BREWGROVE_BINARY) + " " + args(slow.url()) + " >" +
                            (dir / "game.log").string() + " 2>&1";
  const pid_t game = ::fork();
  if (game == 0) {
    ::execl("/bin/sh", "sh", "-c", ("exec " + shell).c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(game, 0);
  const bool kept = test::eventually([&] { return !slow.events().empty(); }, 20.0);
  ::kill(game, SIGKILL);
  int st = 0;
  ::waitpid(game, &st, 0);
  ASSERT_TRUE(kept) << "the collector never got the purchase";
  ASSERT_LE(slow.events().size(), kPurchase.size());
  ASSERT_TRUE(WIFSIGNALED(st));
  slow.stop();
  EXPECT_EQ(outboxRows(), kPurchase.size()) << "unacknowledged events stay in the outbox";

  Collector collector(dir / "collector");  // the same file: it knows what it kept
  const test::ProgramRun r = test::runProgram(args(collector.url(), false));
  ASSERT_EQ(r.status, 0) << r.output;
  expectPurchase(collector.events());
  bool resent = false;
  for (const auto& q : collector.requests())
    if (q.value("status", 0) == 200 && q["seqs"] == nlohmann::json({1, 2, 3})) resent = true;
  EXPECT_TRUE(resent) << "the restart offered the batch again";
  EXPECT_EQ(outboxRows(), 0u);
}

TEST_F(CollectorProgram, ACollectorThatIsDownNeitherDelaysTheExitNorShowsItsPassword) {
  writePurchase(0.5);
  int port = 0;
  {
    Collector probe(dir / "probe");
    port = probe.port();
  }
  const auto t0 = std::chrono::steady_clock::now();
  const test::ProgramRun r =
      test::runProgram(args("http://player:s3cret@127.0.0.1:" + std::to_string(port) + "/events?key=k3y"));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("could not take the events"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("s3cret"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("k3y"), std::string::npos) << r.output;
  EXPECT_LT(took, 10.0) << "a back-off does not hold the exit";
  EXPECT_EQ(outboxRows(), kPurchase.size());
}

TEST_F(CollectorProgram, ACollectorThatIsNotAWebUrlIsRefusedBeforeTheSaveIsOpened) {
  writePurchase(0.5);
  for (const char* url : {"ftp://player:s3cret@host/x", "file:///tmp/events", "127.0.0.1:8765", "http://"}) {
    SCOPED_TRACE(url);
    const test::ProgramRun r = test::runProgram(args(url));
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("--collector"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("s3cret"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(save()));
  }
}

}  // namespace
}  // namespace bg
