#include "trade/MoneyManager.h"

#include <algorithm>

#include "frame/DeviceVibration.h"
#include "frame/Helper.h"
#include "frame/SavedKeys.h"
#include "frame/TagManager.h"
#include "frame/TutorialController.h"
#include "frame/UIManager.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/services/PreferenceStore.h"
#include "trade/MoneyMovement.h"

namespace bg {

BG_COMPONENT(MoneyManager, f) {
  f.field("spawnPosition", &MoneyManager::spawnPosition);
  f.field("moneyTemplate", &MoneyManager::moneyTemplate);
  f.method("MoneyCreaterRacing", &MoneyManager::MoneyCreaterRacing);
}

namespace {
constexpr float kPieceGap = 0.05f;    // s between two pieces of a drop
constexpr float kGrowTime = 0.1f;     // s
constexpr float kLineStep = 0.8f;     // m along local z
constexpr float kColumnStep = 0.5f;   // m along local x
constexpr float kLayerStep = 0.1f;    // m along local y
constexpr int kLastLine = 2;          // 3 rows
constexpr int kLastColumn = 3;        // 4 columns
constexpr int kPickUpVibration = 10;  // ms
constexpr int kPurchaseHintMoney = 50;

void showGuide(ObjRef TutorialController::*guide, bool on) {
  if (TutorialController* tut = TutorialController::instance.get())
    if (GameObject* o = (tut->*guide).get()) o->setActive(on);
}
}  // namespace

void MoneyManager::atLoad() {
  if (GameObject* cursor = spawnPosition.get()) origPoisitonOfSpawnPoint = cursor->position();
}

void MoneyManager::MoneyCreaterRacing(int moneyCount) { begin(MoneyEarned(spawnPosition, moneyCount)); }

Routine MoneyManager::MoneyEarned(ObjRef spawnPoint, int moneyAmount) {
  const Template* piece = moneyTemplate.get();
  for (int i = 0; piece && i < moneyAmount; ++i) {
    GameObject* at = spawnPoint.get();
    if (!at) break;
    GameObject* money = engine().instantiate(*piece, at->position(), eulerToQuat({0.0f, 90.0f, 0.0f}));
    money->setLocalScale(glm::vec3(0.0f));
    begin(Helper::ScaleChanger(money->ref(), glm::vec3(0.0f), glm::vec3(1.0f), kGrowTime));
    moneyList.push_back(money->ref());
    Sound::Play(clip::coinDrop);
    DropPointHandle();
    money->setParent(&gameObject(), true);
    co_await seconds(kPieceGap);
  }
  MoneyEarnedTut();
}

void MoneyManager::DropPointHandle() {
  GameObject* cursor = spawnPosition.get();
  if (!cursor) return;
  glm::vec3 p = cursor->localPosition();
  if (line < kLastLine) {
    ++line;
    p.z += kLineStep;
  } else if (column < kLastColumn) {
    ++column;
    p.x += kColumnStep;
    p.z -= static_cast<float>(line) * kLineStep;
    line = 0;
  } else {
    p.x -= static_cast<float>(column) * kColumnStep;
    p.y += kLayerStep;
    p.z -= static_cast<float>(line) * kLineStep;
    line = 0;
    column = 0;
  }
  cursor->setLocalPosition(p);
}

void MoneyManager::MoneyEarnedTut() {
  PreferenceStore& prefs = *engine().prefs();
  if (prefs.hasKey(SavedKeys::TutorialMoneyEarned)) return;
  showGuide(&TutorialController::toplamaAlanLR, true);
  prefs.setFloat(SavedKeys::TutorialMoneyEarned, 1111.0f);
}

void MoneyManager::triggerEntry(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  begin(MoneyCollecting(other.gameObject().ref()));
}

void MoneyManager::countPiece() {
  DeviceVibration::Vibrate(kPickUpVibration);
  Sound::Play(clip::coinPick);
  if (UIManager* ui = UIManager::Instance.get()) {
    ui->ScoreAdd(1);
    ui->inGameScore += 1.0f;
  }
}

namespace {
// The pieces lying when a pick-up began, in a list lent by the money point and given back when the
// pick-up ends or is cut short: pick-ups may overlap, and none of them makes a list of its own.
class Snapshot {
 public:
  Snapshot(std::vector<std::vector<ObjRef>>& spares, const std::vector<ObjRef>& of) : spares_(spares) {
    if (!spares_.empty()) {
      list_ = std::move(spares_.back());
      spares_.pop_back();
    }
    list_.assign(of.begin(), of.end());
  }
  ~Snapshot() {
    list_.clear();
    spares_.push_back(std::move(list_));
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  auto rbegin() const { return list_.rbegin(); }
  auto rend() const { return list_.rend(); }

 private:
  std::vector<std::vector<ObjRef>>& spares_;
  std::vector<ObjRef> list_;
};
}  // namespace

Routine MoneyManager::MoneyCollecting(ObjRef player) {
  const Snapshot lying(spareLists_, moneyList);
  line = 0;
  column = 0;
  if (GameObject* cursor = spawnPosition.get()) cursor->setPosition(origPoisitonOfSpawnPoint);

  for (auto it = lying.rbegin(); it != lying.rend(); ++it) {
    GameObject* piece = Helper::Alive(*it);
    MoneyMovement* flight = piece ? piece->get<MoneyMovement>() : nullptr;
    // Gone, or already sent off by an overlapping pick-up: that one has counted it.
    if (!piece || (flight && flight->isCollected())) continue;
    if (flight) {
      flight->MoneyCollectedMovement(player);
    } else {
      engine().destroy(piece);  // a piece that cannot fly still pays, and leaves the pile at once
    }
    // Pieces leave from the end of the list, so a search from the back is short.
    if (auto found = std::find(moneyList.rbegin(), moneyList.rend(), *it); found != moneyList.rend())
      moneyList.erase(std::next(found).base());
    countPiece();
    co_await nextFrame();
  }
  CheckTutorial();
}

void MoneyManager::CheckTutorial() {
  PreferenceStore& prefs = *engine().prefs();
  const UIManager* ui = UIManager::Instance.get();
  if (!prefs.hasKey(SavedKeys::TutorialPurchaseHint) && ui && ui->score >= kPurchaseHintMoney) {
    showGuide(&TutorialController::ikinciAlanBuy, true);
    prefs.setInt(SavedKeys::TutorialPurchaseHint, 11111);
  }
  if (prefs.hasKey(SavedKeys::TutorialMoneyEarned)) showGuide(&TutorialController::toplamaAlanLR, false);
}

}  // namespace bg
