#include "rewards/LeaderBoardManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "frame/Helper.h"
#include "frame/PoolSystem.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "rewards/NamesAndScores.h"

namespace bg {

BG_COMPONENT(LeaderBoardManager, f) {
  f.field("onePersonScorePrefYou", &LeaderBoardManager::onePersonScorePrefYou);
  f.field("parent", &LeaderBoardManager::parent);
  f.field("totalListCount", &LeaderBoardManager::totalListCount);
  f.field("youButSliding", &LeaderBoardManager::youButSliding);
  f.field("countryImages", &LeaderBoardManager::countryImages);
  f.field("queueContents", &LeaderBoardManager::queueContents);
  f.field("rowHeight", &LeaderBoardManager::rowHeight);
  f.method("ChangeTheRankOfUser", &LeaderBoardManager::ChangeTheRankOfUser);
  f.method("InitializeAllTheCharaters", &LeaderBoardManager::InitializeAllTheCharaters);
}

namespace {

constexpr long long kFirstBoardRank = 4000;
constexpr long long kFirstBoardScore = 100;
constexpr int kFirstBoardExtraRows = 10;
constexpr double kCountSteps = 10.0;  // the counting animation starts ten places and points away

void setLabel(const Ref<Text>& label, std::string s) {
  if (Text* t = label.get()) t->text = std::move(s);
}

std::string rankText(long long rank) { return "#" + std::to_string(rank); }

}  // namespace

const std::vector<std::string>& LeaderBoardManager::RivalNames() {
  static const std::vector<std::string> names = {
      "James", "Helen", "Stephanie", "Tyler", "Noah",  "Amber",    "Jeffrey",  "Robert",  "John",    "Joe",
      "Bob",   "Zandor", "David",    "Banana", "Mary", "Patricia", "Jennifer", "Barbara", "Anthony", "Sandra"};
  return names;
}

int LeaderBoardManager::RankOffset(int r) {
  static constexpr std::pair<int, int> kOffsets[] = {{10, 100},   {20, 200},   {30, 300},   {40, 400},
                                                     {50, 500},   {100, 750},  {200, 1000}, {250, 1500},
                                                     {350, 2000}, {400, 2500}, {500, 3000}};
  for (auto [upTo, offset] : kOffsets)
    if (r <= upTo) return offset;
  return 4000;
}

std::string LeaderBoardManager::randomNameGenerator() {
  const auto& names = RivalNames();
  return names[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(names.size())))];
}

void LeaderBoardManager::atFirstFrame() {
  myScrollRect = Ref<ScrollView>(gameObject().getInChildren<ScrollView>(true));
  InitializeAllTheCharaters();
}

GameObject* LeaderBoardManager::rivalRow(long long rank, long long score, bool newFlag) {
  PoolSystem* pool = PoolSystem::instance.get();
  GameObject* list = parent.get();
  if (!pool || !list) return nullptr;
  GameObject* row = pool->SpawnFromPool(kRowTag, list);
  if (!row) return nullptr;
  // The pool keeps the row's world pose, which means nothing inside a list (and nothing at all while
  // the panel is shrunk to zero): the row's place is set by the layout.
  row->setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  row->setLocalScale(glm::vec3(1.0f));
  if (auto* n = row->get<NamesAndScores>()) {
    setLabel(n->rank, rankText(rank));
    setLabel(n->name, randomNameGenerator());
    setLabel(n->score, std::to_string(score));
    // A row keeps the flag it last showed; a row fresh from a new scene's pool has none yet.
    Image* flag = n->countryImage.get();
    if (flag && !countryImages.empty() && (newFlag || flag->sprite.empty())) {
      flag->sprite = countryImages[static_cast<std::size_t>(
          engine().random().range(0, static_cast<int>(countryImages.size())))];
    }
  }
  return row;
}

void LeaderBoardManager::InitializeAllTheCharaters() {
  const long long total = totalListCount;
  bool dry = false;
  for (long long i = 1; i <= total - 1 && !dry; ++i) dry = !rivalRow(kFirstBoardRank + i, kFirstBoardScore + i, true);
  layoutRows();
  setScroll(scrollRange());
  for (long long i = total; i <= total + kFirstBoardExtraRows - 1 && !dry; ++i)
    dry = !rivalRow(kFirstBoardRank + i, kFirstBoardScore + i, true);
  layoutRows();
}

void LeaderBoardManager::ClearChildren() {
  if (GameObject* q = queueContents.get())
    for (GameObject* c : q->children()) c->setActive(false);
}

void LeaderBoardManager::ChangeTheRankOfUser(int userNewRank) {
  const long long total = totalListCount;
  const long long r = std::max(userNewRank, 1);
  const long long offset = RankOffset(static_cast<int>(r));

  ClearChildren();
  // The last board's place-keeper is never handed out again: without this one more would pile up
  // below the surviving panel with every level.
  if (GameObject* old = you.get()) engine().destroy(old);
  you = nullptr;

  // Nearest the player first: rows above at list positions r - 1, r - 2, ..., below at r + 1, r + 2, ...
  // (list position p shows rank offset + p), until the board is complete or the pool has no more.
  const long long above = r - 1;
  const long long below = std::max(0LL, total - 1 - r);
  std::vector<std::pair<long long, GameObject*>> rows;  // list position, row
  bool dry = false;
  for (long long d = 1; !dry && (d <= above || d <= below); ++d) {
    if (d <= above) {
      const long long i = r - d;
      GameObject* row = rivalRow(offset + i, total - i + 100, false);
      dry = !row;
      if (row) rows.emplace_back(i, row);
    }
    if (!dry && d <= below) {
      const long long k = r + d - 1;
      GameObject* row = rivalRow(offset + k + 1, total + 99 - k, false);
      dry = !row;
      if (row) rows.emplace_back(k + 1, row);
    }
  }
  std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first < y.first; });

  GameObject* list = parent.get();
  if (const Template* t = onePersonScorePrefYou.get(); t && list) {
    GameObject* place = engine().instantiate(*t, list);
    if (place) {
      if (auto* n = place->get<NamesAndScores>()) {
        setLabel(n->rank, "");
        setLabel(n->name, "");
        setLabel(n->score, "");
        if (Image* flag = n->countryImage.get()) flag->setEnabled(false);
      }
      you = ObjRef(place);
    }
  }
  // Sibling order is list order: the rows above, the player's place, the rows below.
  std::size_t sibling = 0;
  auto it = rows.begin();
  for (; it != rows.end() && it->first < r; ++it) it->second->setSiblingIndex(sibling++);
  if (GameObject* place = you.get()) place->setSiblingIndex(sibling++);
  for (; it != rows.end(); ++it) it->second->setSiblingIndex(sibling++);
  layoutRows();

  const long long shownRank = offset + r;
  const long long shownScore = total + 100 - r;
  GameObject* own = youButSliding.get();
  if (auto* n = own ? own->get<NamesAndScores>() : nullptr) {
    setLabel(n->rank, rankText(shownRank));
    setLabel(n->name, "You");
    setLabel(n->score, std::to_string(shownScore));
  }

  // The player's row sits over the player's place as the scroll will leave it: in the middle of the
  // view, or nearer the top (first and second place) or the bottom where the list cannot scroll on.
  const auto placeIndex = static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [r](const auto& x) { return x.first < r; }));
  Tweener::of(engine()).kill(scrolling_);
  float placeY = 0.0f;
  if (myScrollRect && parent) {
    const float target = scrollFor(placeIndex, &placeY);
    scrolling_ = Tween::value(*this, scroll(), target, kScrollTime, [this](float v) { setScroll(v); });
    if (own) own->setLocalPosition(glm::vec3(own->localPosition().x, placeY, 0.0f));
  }

  stop(counting_);
  counting_ = begin(TextChangerForRank(youButSliding, shownRank, shownScore));
}

const UIRect* LeaderBoardManager::viewport() const {
  const ScrollView* sv = myScrollRect.get();
  return sv ? sv->viewport.get() : nullptr;
}

UIRect* LeaderBoardManager::content() const {
  GameObject* list = parent.get();
  return list ? list->get<UIRect>() : nullptr;
}

void LeaderBoardManager::layoutRows() {
  GameObject* list = parent.get();
  if (!list) return;
  UIRect* rect = content();
  const float before = scroll();
  std::size_t n = 0;
  for (const GameObject* c : list->children()) n += c->activeSelf() && !c->pendingDestroy();
  const float height = static_cast<float>(n) * rowHeight;
  glm::vec2 pivot(0.5f, 1.0f);
  float width = 0.0f;
  if (rect) {
    rect->size.y = height;
    pivot = rect->pivot;
    width = rect->size.x;
  }
  const float top = (1.0f - pivot.y) * height;
  const float x = (0.5f - pivot.x) * width;
  std::size_t j = 0;
  for (GameObject* c : list->children()) {
    if (!c->activeSelf() || c->pendingDestroy()) continue;
    c->setLocalPosition(glm::vec3(x, top - (static_cast<float>(j) + 0.5f) * rowHeight, 0.0f));
    ++j;
  }
  setScroll(std::min(before, scrollRange()));
}

// Scroll positions are in the viewport's own units: how far the content's top stands above the
// viewport's top, 0 at the top of the list and scrollRange() at its bottom.
float LeaderBoardManager::scroll() const {
  const UIRect* view = viewport();
  const UIRect* rect = content();
  if (!view || !rect) return 0.0f;
  const float contentTop = rect->gameObject().localPosition().y + (1.0f - rect->pivot.y) * rect->size.y;
  return contentTop - view->localRect().max.y;
}

float LeaderBoardManager::scrollRange() const {
  const UIRect* view = viewport();
  const UIRect* rect = content();
  if (!view || !rect) return 0.0f;
  return std::max(0.0f, rect->size.y - view->localRect().height());
}

void LeaderBoardManager::setScroll(float s) {
  const UIRect* view = viewport();
  UIRect* rect = content();
  if (!view || !rect || !std::isfinite(s)) return;
  GameObject& o = rect->gameObject();
  const float y = view->localRect().max.y + s - (1.0f - rect->pivot.y) * rect->size.y;
  o.setLocalPosition(glm::vec3(o.localPosition().x, y, o.localPosition().z));
}

float LeaderBoardManager::scrollFor(std::size_t index, float* rowY) const {
  const UIRect* view = viewport();
  const float centreFromTop = (static_cast<float>(index) + 0.5f) * rowHeight;
  if (!view) {
    *rowY = 0.0f;
    return 0.0f;
  }
  const Rect r = view->localRect();
  const float s = std::clamp(centreFromTop - r.height() * 0.5f, 0.0f, scrollRange());
  *rowY = r.max.y + s - centreFromTop;
  return s;
}

Routine LeaderBoardManager::TextChangerForRank(ObjRef youTxt, long long newRank, long long newScore) {
  float elapsed = 0.0f;
  float t = 0.0f;
  while (Helper::TimedStep(elapsed, kCountTime, t)) {
    GameObject* o = youTxt.get();
    NamesAndScores* n = o ? o->get<NamesAndScores>() : nullptr;
    if (!n) co_return;
    const double step = kCountSteps * t;
    // Halves go to the even neighbour, as everywhere the game rounds what it shows.
    setLabel(n->rank, rankText(static_cast<long long>(std::nearbyint(static_cast<double>(newRank) + kCountSteps - step))));
    setLabel(n->score, std::to_string(static_cast<long long>(std::nearbyint(static_cast<double>(newScore) - kCountSteps + step))));
    co_await nextFrame();
  }
}

}  // namespace bg
