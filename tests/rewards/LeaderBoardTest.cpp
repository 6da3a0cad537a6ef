// The generated leaderboard: the rows around the player's new rank, their ranks and scores, the
// player's own row with its counting animation, and what a short pool of rows still shows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/PoolSystem.h"
#include "gathering/GatheringWorld.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "rewards/LeaderBoardManager.h"
#include "rewards/NamesAndScores.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

// The tests build a small leaderboard scene, ask it for a rank, let game time pass and read back
// what the labels say. build() stages the row pool, the scrolled content and the player's own row,
// which sits beside the content so that scrolling doesn't carry it along. shown() then walks the
// content in sibling order and turns it into parallel lists, reading the player's own row wherever
// the place-keeper stands. build() has to run before anything touches board, and again after
// startOver(), which throws the engine away.
GameObject* makeRow(Engine& e, const char* name = "Row") {
  auto* row = e.createStaged(name);
  row->add<UIRect>()->size = {800.0f, 92.0f};
  auto* n = row->add<NamesAndScores>();
  auto label = [&](const char* part) {
    auto* o = e.createStaged(part, row);
    o->add<UIRect>();
    return Ref<Text>(o->add<Text>());
  };
  n->rank = label("Rank");
  n->name = label("Name");
  n->score = label("Score");
  auto* flag = e.createStaged("Flag", row);
  flag->add<UIRect>();
  n->countryImage = Ref<Image>(flag->add<Image>());
  return row;
}

// What the board shows, top-down.
struct Shown {
  // Index j means the same row in all three lists.
  std::vector<std::string> ranks, names;
  std::vector<long long> scores;
  // Index of the player's row in the lists; it stays -1 when the content holds no place-keeper, as
  // on the first board.
  int youAt = -1;
  std::size_t rows() const { return ranks.size(); }
};

class LeaderBoard : public test::GameFixture {
 protected:
  void build(int total, int poolSize) {
    auto* pool = engine->createStaged("Pool");
    pool->add<PoolSystem>()->pools = {Pool{"leaderboard", test::codeTemplate("row", [](Engine& e) { return makeRow(e); }), poolSize}};
    engine->place(pool);

    auto* canvas = engine->createStaged("Board");
    canvas->add<Canvas>();
    canvas->add<UIRect>()->size = {1080.0f, 1920.0f};
    auto* view = engine->createStaged("View", canvas);
    view->add<UIRect>()->size = {820.0f, 500.0f};
    auto* content = engine->createStaged("Content", view);
    auto* contentRect = content->add<UIRect>();
    contentRect->size = {820.0f, 0.0f};
    // With the pivot on its top edge, the content hangs down from y = 250, the top of the 500-high
    // view. A first row 100 high therefore has its middle at 250 - 50 = 200.
    contentRect->pivot = {0.5f, 1.0f};
    content->setLocalPosition({0.0f, 250.0f, 0.0f});
    view->add<ScrollView>()->content = Ref<UIRect>(contentRect);
    GameObject* own = makeRow(*engine, "You");
    own->setParent(view, false);
    own->setLocalPosition({-10.0f, 0.0f, 0.0f});
    board = canvas->add<LeaderBoardManager>();
    board->onePersonScorePrefYou = test::codeTemplate("you", [](Engine& e) { return makeRow(e, "Place"); });
    board->parent = ObjRef(content);
    board->queueContents = ObjRef(content);
    board->youButSliding = ObjRef(own);
    board->totalListCount = total;
    board->countryImages = {Sprite{"flag1"}, Sprite{"flag2"}};
    board->rowHeight = 100.0f;
    engine->place(canvas);
    // One frame lets the manager lay out its first board before a test asks for a rank.
    frames(1);
  }
  GameObject& content() { return *board->parent.get(); }
  GameObject& own() { return *board->youButSliding.get(); }
  static std::string label(const Ref<Text>& t) { return t.get()->text; }
  Shown shown() {
    Shown s;
    for (GameObject* c : content().children()) {
      // Children that are switched off or waiting for destruction may still be listed here;
      // counting them would shift youAt and each row after them.
      if (!c->activeSelf() || c->pendingDestroy()) continue;
      // The place-keeper only holds the gap in the list. What the player sees there is the
      // separate own row, so the labels are read from that one.
      if (c == board->you.get()) {
        s.youAt = static_cast<int>(s.rows());
        s.ranks.push_back(label(own().get<NamesAndScores>()->rank));
        s.names.push_back(label(own().get<NamesAndScores>()->name));
        s.scores.push_back(std::stoll(label(own().get<NamesAndScores>()->score)));
        continue;
      }
      auto* n = c->get<NamesAndScores>();
      s.ranks.push_back(label(n->rank));
      s.names.push_back(label(n->name));
      s.scores.push_back(std::stoll(label(n->score)));
    }
    return s;
  }
  // Gives a loop of cases a fresh engine and no saved progress. Engine and preferences are
  // released before their folder is deleted, and board dangles until the next build().
  void startOver() {
    engine.reset();
    prefs.reset();
    std::filesystem::remove_all(dir / "save");
    reopen();
  }
  LeaderBoardManager* board = nullptr;
};

TEST_F(LeaderBoard, RebuildsAroundThePlayersRank) {
  struct {
    int total, rank, pool;
    // With enough rows, firstRank is RankOffset(rank) + 1 and firstScore is total + 99. For total
    // 100 and rank 45 that is 501 and 199, so the player, 44 rows down, shows #545 with 155.
    long long firstRank, firstScore;
    // A pool of 24 is split 12 and 12 around the player. At rank 3 only two places exist above, so
    // the other 22 rows go below.
    int above, below;
    // Places lie 100 apart from 200 downwards: rank 1 rests at 200, rank 2 at 100, and from rank 3
    // on the list scrolls the player to the middle, 0. With nothing below, the scroll stops at the
    // list's end and the player rests at -200.
    float ownY;  // where the player's own row ends up, over the player's place
  } cases[] = {
      {700, 590, 800, 4001, 799, 589, 109, 0.0f},  // a full board
      {100, 590, 700, 4001, 199, 589, 0, -200.0f}, // scores without a lower bound, nothing below
      {100, 45, 200, 501, 199, 44, 54, 0.0f},
      {100, 2, 200, 101, 199, 1, 97, 100.0f},       // second place: the list cannot scroll it to the middle
      {100, 1, 200, 101, 199, 0, 98, 200.0f},       // first place
      {100, -7, 200, 101, 199, 0, 98, 200.0f},      // past the first place the player stays first
      // A pool shorter than the board: the player's neighbours, nearest first.
      {700, 590, 24, 4578, 222, 12, 12, 0.0f},
      {700, 3, 24, 101, 799, 2, 22, 0.0f},
      {700, 590, 0, 4590, 210, 0, 0, 200.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.total << ", rank " << c.rank << ", pool " << c.pool);
    startOver();
    build(c.total, c.pool);
    board->ChangeTheRankOfUser(c.rank);
    seconds(LeaderBoardManager::kCountTime + 0.1);  // the player's row has counted to its place
    const Shown s = shown();
    // Fatal on a mismatch, because the checks below index the lists by these counts.
    ASSERT_EQ(s.rows(), static_cast<std::size_t>(c.above + 1 + c.below));
    EXPECT_EQ(s.youAt, c.above);
    // Ranks rise and scores fall by one a row, the player's row included.
    for (std::size_t j = 0; j < s.rows(); ++j) {
      EXPECT_EQ(s.ranks[j], "#" + std::to_string(c.firstRank + static_cast<long long>(j))) << j;
      EXPECT_EQ(s.scores[j], c.firstScore - static_cast<long long>(j)) << j;
    }
    EXPECT_EQ(s.names[static_cast<std::size_t>(s.youAt)], "You");
    EXPECT_EQ(board->you.get()->siblingIndex(), static_cast<std::size_t>(c.above));
    EXPECT_FLOAT_EQ(own().localPosition().x, -10.0f);
    EXPECT_FLOAT_EQ(own().localPosition().y, c.ownY);
    // The scroll is over: the player's place lies under the player's row.
    EXPECT_NEAR(content().localPosition().y + board->you.get()->localPosition().y, c.ownY, 0.01f);
  }
}

TEST_F(LeaderBoard, RowsGoBackToThePoolAndOnePlaceKeeperRemains) {
  build(700, 24);
  // Each rebuild needs all 24 pooled rows again, so a row not returned by the previous board would
  // leave the next one short.
  for (int rank : {590, 581, 572}) {
    board->ChangeTheRankOfUser(rank);
    // The frame gives the replaced place-keeper time to be destroyed before the children are
    // counted.
    frames(1);
    EXPECT_EQ(shown().rows(), 25u) << rank;
  }
  EXPECT_EQ(content().childCount(), 25u);  // 24 pooled rows and the last board's place-keeper
}

TEST_F(LeaderBoard, PlayersRowCountsToItsNewPlaceInTwoSeconds) {
  build(700, 40);
  board->ChangeTheRankOfUser(590);
  auto* n = own().get<NamesAndScores>();
  // Read before any frame runs: the count starts at once, ten places behind the goal, at 4590 + 10
  // and 210 - 10.
  EXPECT_EQ(label(n->rank), "#4600");
  EXPECT_EQ(label(n->score), "200");
  seconds(1.0);
  EXPECT_EQ(label(n->rank), "#4595");
  EXPECT_EQ(label(n->score), "205");
  seconds(1.0);
  EXPECT_EQ(label(n->rank), "#4590");
  EXPECT_EQ(label(n->score), "210");
  // Time past the end must not carry the count beyond its goal.
  seconds(0.5);
  EXPECT_EQ(label(n->rank), "#4590");
}

TEST_F(LeaderBoard, TheFirstBoardIsRankedFrom4001WithRisingScores) {
  // No rank is requested, so this is the board built at start; 30 pooled rows are more than its 19
  // need.
  build(10, 30);
  const Shown s = shown();
  ASSERT_EQ(s.rows(), 19u);  // T - 1 rows, then ten more
  EXPECT_EQ(s.youAt, -1);
  for (std::size_t j = 0; j < s.rows(); ++j) {
    EXPECT_EQ(s.ranks[j], "#" + std::to_string(4001 + j));
    EXPECT_EQ(s.scores[j], 101 + static_cast<long long>(j));
  }
}

TEST(LeaderBoardOffsets, FollowTheTable) {
  struct {
    // The cases sit on both sides of the band edges, whose upper ends are inclusive: 10 still
    // gives 100, while 11 gives 200.
    int rank, offset;
  } cases[] = {{-3, 100}, {1, 100}, {10, 100}, {11, 200}, {30, 300}, {40, 400}, {50, 500}, {51, 750}, {100, 750},
               {101, 1000}, {200, 1000}, {250, 1500}, {350, 2000}, {351, 2500}, {400, 2500}, {500, 3000}, {501, 4000}};
  for (auto c : cases) EXPECT_EQ(LeaderBoardManager::RankOffset(c.rank), c.offset) << c.rank;
}

TEST_F(LeaderBoard, EveryRivalNameIsDrawnAboutEquallyOften) {
  build(10, 0);
  std::map<std::string, int> counts;
  // 4000 draws over 20 names average 200 each. The limits of 140 and 260 lie over four standard
  // deviations (about 14) away, wide enough for chance but not for a clearly favoured name.
  for (int i = 0; i < 4000; ++i) ++counts[board->randomNameGenerator()];
  ASSERT_EQ(counts.size(), 20u);
  for (const auto& [name, n] : counts) {
    EXPECT_GT(n, 140) << name;
    EXPECT_LT(n, 260) << name;
  }
}

}  // namespace
}  // namespace bg
