// The leaderboard of the level end. The board is invented on the device: rival names, flags, ranks and
// scores are generated, and only the player's rank is remembered (UIManager's "currentLevelRank", which
// falls by 7 to 12 each level from 600). Each level end rebuilds the list around the player's new rank,
// scrolls it so that the player's place comes into view and counts the player's row up to its new values.
//
// The list: rows are pooled objects (tag "leaderboard") under `parent`, laid out top-down in sibling
// order, `rowHeight` apart, in a scroll view. A row at list position p shows the rank offset + p, where
// the offset grows with the rank (100 in the top ten, up to 4000 beyond 500); scores fall by one a row,
// from T + 99 at the top (T = totalListCount) through the player's T + 100 - r down to 101. The player's
// place in the list is an empty row (`you`); the player's own row (`youButSliding`) is shown apart,
// over that place, and carries the counting animation.
//
// Rows are asked from the pool nearest the player first, alternating above and below, so that a pool
// smaller than the board still shows the player's neighbourhood with its true ranks rather than the top
// of the board and no player. Ranks below 1 (the stored rank has no lower bound) are shown as the first
// place: the player stays at the top, as #(offset + 1), with no rows above.
//
// Layout contract: `parent` is the scroll view's content, a direct child of the scroll view's object
// (the viewport); `youButSliding` is a child of the viewport too, so its local y is measured from the
// viewport's pivot. Positions are worked out in these local units, so the board can be rebuilt while
// the panel is still shrunk to nothing by its fade.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"
#include "platform/tween/TweenHandle.h"

namespace bg {

class ScrollView;
class NamesAndScores;
class UIRect;

class LeaderBoardManager : public Component {
 public:
  /// A row that keeps the player's place in the list; its texts are emptied (level design).
  TemplateRef onePersonScorePrefYou;
  /// The list content: rows become its children (level design).
  ObjRef parent;
  /// The clone of onePersonScorePrefYou in the current board.
  ObjRef you;
  /// The scroll view on this object or its children, found at the first frame.
  Ref<ScrollView> myScrollRect;
  /// The length of the board, T (level design).
  int totalListCount = 100;
  /// The player's own row, shown apart from the list, with the counting animation (level design).
  ObjRef youButSliding;
  /// Flags for the rivals (level design).
  std::vector<Sprite> countryImages;
  /// Its children are switched off when the board is rebuilt (level design; the list content, so that
  /// the rows of the last board go back to the pool).
  ObjRef queueContents;
  /// Distance between two rows of the list, canvas units (level design).
  float rowHeight = 100.0f;

  /// The pool tag of the rows.
  static constexpr const char* kRowTag = "leaderboard";
  /// Seconds of the scroll that brings the player's place into view.
  static constexpr float kScrollTime = 0.5f;
  /// Seconds of the counting animation.
  static constexpr float kCountTime = 2.0f;

  void atFirstFrame() override;

  /// The first, provisional board: rows ranked from #4001, scrolled to the bottom, and ten more.
  void InitializeAllTheCharaters();
  /// One of the twenty rival names, chosen uniformly.
  std::string randomNameGenerator();
  /// Rebuilds the board around the player's new rank (called by UIManager's LeaderBoardCount).
  void ChangeTheRankOfUser(int userNewRank);
  /// Switches off every child of queueContents.
  void ClearChildren();
  /// Counts `youTxt`'s rank down from newRank + 10 and its score up from newScore - 10 in 2 s.
  Routine TextChangerForRank(ObjRef youTxt, long long newRank, long long newScore);

  /// The offset added to list positions for a player at rank `r`.
  static int RankOffset(int r);
  /// The twenty rival names, in order.
  static const std::vector<std::string>& RivalNames();

 private:
  /// A row from the pool under `parent`, showing "#rank", a rival name and `score`, with a new flag
  /// when `newFlag`; nullptr when the pool has none left.
  GameObject* rivalRow(long long rank, long long score, bool newFlag);
  /// Places the active children of `parent` top-down in sibling order and sizes the content to them.
  void layoutRows();
  /// The scroll view's viewport and the list content, when the board has them.
  const UIRect* viewport() const;
  UIRect* content() const;
  /// How far the content's top stands above the viewport's top (viewport units): 0 at the top.
  float scroll() const;
  float scrollRange() const;
  void setScroll(float s);
  /// The scroll, within reach, that brings the row at active index `index` to the middle of the view;
  /// `rowY` gets the viewport-local y of that row's centre there.
  float scrollFor(std::size_t index, float* rowY) const;
  RoutineHandle counting_;
  TweenHandle scrolling_;
};

}  // namespace bg
