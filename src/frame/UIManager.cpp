/*
 * Holds the money, level progress and settings in memory, writes them to the preference store as
 * they change, and drives the level-end flow around them. atLoad lets the first instance survive
 * and reads the saved values; a later instance marks itself duplicate_, and its other callbacks
 * then do nothing. LevelCompleted advances the level count and shows its panel, and NextLevel
 * hides the panel, picks a scene and loads it. After a scene load, afterSceneLoad applies the
 * sound setting and redraws the icons.
 */
#include "frame/UIManager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "frame/Events.h"
#include "frame/Helper.h"
#include "frame/LabelShake.h"
#include "frame/SavedKeys.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/core/Saturating.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/services/AudioListener.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bg {

Ref<UIManager> UIManager::Instance;

// score, currentLevel, loopCount and the two settings are not listed because atLoad takes them
// from the store.
BG_COMPONENT(UIManager, f) {
  f.field("inGameScore", &UIManager::inGameScore);
  f.field("loopStartIndex", &UIManager::loopStartIndex, Range{0, 1000});  // a build index
  f.field("isRandom", &UIManager::isRandom);
  f.field("fadeInOutDuration", &UIManager::fadeInOutDuration);
  f.field("hudScore", &UIManager::hudScore);
  f.field("finalScore", &UIManager::finalScore);
  f.field("levelText", &UIManager::levelText);
  f.field("menu", &UIManager::menu);
  f.field("levelCompleted", &UIManager::levelCompleted);
  f.field("levelFailed", &UIManager::levelFailed);
  f.field("leaderBoardObject", &UIManager::leaderBoardObject);
  f.field("protectPanel", &UIManager::protectPanel);
  f.field("soundField", &UIManager::soundField);
  f.field("vibrationField", &UIManager::vibrationField);
  f.field("soundOnImage", &UIManager::soundOnImage);
  f.field("soundOffImage", &UIManager::soundOffImage);
  f.field("vibrationOnImage", &UIManager::vibrationOnImage);
  f.field("vibrationOffImage", &UIManager::vibrationOffImage);
  f.field("finishSprites", &UIManager::finishSprites);
  f.field("congratsImage", &UIManager::congratsImage);
  f.field("scoreHudCenter", &UIManager::scoreHudCenter);
  f.field("_coinUITemplate", &UIManager::_coinUITemplate);
  f.field("leaderBoardManager", &UIManager::leaderBoardManager);
  f.field("closeDebugButtonPanel", &UIManager::closeDebugButtonPanel);
  f.field("_debugController", &UIManager::_debugController);
  f.method("ScoreAdd", &UIManager::ScoreAdd);
  f.method("NextLevel", &UIManager::NextLevel);
  f.method("LevelCompleted", &UIManager::LevelCompleted);
  f.method("LevelFailed", &UIManager::LevelFailed);
  f.method("RestartLevel", &UIManager::RestartLevel);
  f.method("LeaderBoardCount", &UIManager::LeaderBoardCount);
  f.method("DisableOrEnableSound", &UIManager::DisableOrEnableSound);
  f.method("DisableOrEnableVibration", &UIManager::DisableOrEnableVibration);
}

// atLoad destroys a new UIManager while Instance is set, so a reference left over from an earlier
// run would remove the next run's first one.
BG_CLEAR_ON_TEARDOWN(UIManager::Instance);

namespace {

// A label the level does not set is skipped, so callers need no check of their own.
void setLabel(const Ref<Text>& label, std::string s) {
  if (Text* t = label.get()) t->text = std::move(s);
}

// Calls `Type.Method` on `target` through the invokable-method registry: the leaderboard and the debug
// controller are optional parts of a level, reached only when the level has them.
void callIfPresent(const ObjRef& target, const char* type, const char* method, CallArg arg = {}) {
  // Object, component and method must all be found, or the call is dropped without a message. The
  // names are plain strings, so a renamed method ends up here too.
  GameObject* o = target.get();
  if (!o) return;
  Component* c = o->getByName(type);
  const MethodEntry* m = ComponentRegistry::instance().findMethod(type, method);
  if (c && m) m->call(*c, arg);
}

}  // namespace

// The shortest text that reads back as the same float, as players see numbers elsewhere. Always in
// plain digits: the shortest form alone would turn round earnings into "1e+05".
std::string UIManager::FloatText(float v) {
  char buf[64];  // room for the widest float written out in full
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
  return std::string(buf, r.ptr);
}

// Example with 5 scenes and loopStart 2: 4 completed levels give scene 4, 5 give 2 + 0 % 3 = 2, 7
// give scene 4 and 8 give scene 2 again. An out-of-range loopStart becomes 0 before it is used,
// which keeps the divisor at 1 or more.
int UIManager::SceneForProgress(int completedLevels, int loopStart, int sceneCount) {
  if (sceneCount <= 0) return 0;
  if (loopStart < 0 || loopStart >= sceneCount) loopStart = 0;
  if (completedLevels < 0) completedLevels = 0;
  if (completedLevels < sceneCount) return completedLevels;
  return loopStart + (completedLevels - sceneCount) % (sceneCount - loopStart);
}

void UIManager::atLoad() {
  // This test comes before anything else, so a duplicate neither reads the store nor touches the
  // labels. The flag is needed because its other callbacks check it.
  if (Instance) {
    duplicate_ = true;
    engine().destroy(&gameObject());
    return;
  }
  Instance = Ref<UIManager>(this);
  engine().markSurvive(&gameObject());

  PreferenceStore& prefs = *engine().prefs();
  // Defaults are written before the reads below, so a first run starts from rank 600, level 0 and
  // both settings on.
  if (!prefs.hasKey(SavedKeys::CurrentLevelRank)) prefs.setInt(SavedKeys::CurrentLevelRank, 600);
  score = prefs.getInt(SavedKeys::Score);
  setLabel(hudScore, std::to_string(score));
  setLabel(finalScore, std::to_string(score));
  if (!prefs.hasKey(SavedKeys::Level)) prefs.setInt(SavedKeys::Level, 0);
  currentLevel = prefs.getInt(SavedKeys::Level);
  setLabel(levelText, "Level " + std::to_string(saturatingAdd(currentLevel, 1)));
  if (!prefs.hasKey(SavedKeys::LoopCount)) prefs.setInt(SavedKeys::LoopCount, 0);
  loopCount = prefs.getInt(SavedKeys::LoopCount);
  if (!prefs.hasKey(SavedKeys::Vibration)) prefs.setInt(SavedKeys::Vibration, 1);
  // Exactly 1 means on; any other stored number reads as off.
  isVibrationEnabled = prefs.getInt(SavedKeys::Vibration) == 1;
  if (!prefs.hasKey(SavedKeys::Sound)) prefs.setInt(SavedKeys::Sound, 1);
  isSoundEnabled = prefs.getInt(SavedKeys::Sound) == 1;
}

void UIManager::whenEnabled() {
  if (duplicate_) return;
  sceneLoadedToken_ = engine().sceneLoaded.subscribe([this](int) { afterSceneLoad(); });
}

// A duplicate never subscribed, so it passes the initial token 0.
void UIManager::whenDisabled() {
  engine().sceneLoaded.unsubscribe(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
}

void UIManager::atFirstFrame() {
  if (duplicate_) return;
  if (GameObject* panel = closeDebugButtonPanel.get()) {
    if (auto* button = panel->get<Button>()) button->onClick.addListener([this] { closeDebug(); });
  }
  begin(StartGame());
  PreferenceStore& prefs = *engine().prefs();
  // The key marks the starting money as given, so it is granted once per save. ScoreAdd multiplies
  // gains by 5, so the 10 raises the money by 50.
  if (!prefs.hasKey(SavedKeys::StartingMoney)) {
    ScoreAdd(10);
    prefs.setInt(SavedKeys::StartingMoney, 10);
  }
}

// A gain of 10 adds 50, while a price of -30 takes exactly 30. The label shakes for gains only.
void UIManager::ScoreAdd(int a) {
  score = saturatingAdd(score, a < 0 ? a : saturatingMul(5, a));
  engine().prefs()->setInt(SavedKeys::Score, score);
  setLabel(hudScore, std::to_string(score));
  if (a > 0)
    if (Text* label = hudScore.get())
      if (auto* shake = label->gameObject().getInParent<LabelShake>()) shake->Shake();
}

void UIManager::ScoreAddWith(int a, const PrefWrite& alongside) {
  // Same rule as ScoreAdd, but the sum stays in a local until the store has accepted both values.
  const int next = saturatingAdd(score, a < 0 ? a : saturatingMul(5, a));
  engine().prefs()->setMany({{SavedKeys::Score, next}, alongside});
  score = next;  // only once saved: a failed write leaves the money as it was
  setLabel(hudScore, std::to_string(score));
}

// The target scale 0 hides the menu. The start event follows half a second after the fade begins
// and does not wait for the fade to end.
Routine UIManager::StartGame() {
  begin(Helper::FadeIn(glm::vec3(0.0f), menu, fadeInOutDuration));
  co_await realSeconds(0.5);
  Events::LevelStartedEvent.raise();
}

void UIManager::afterSceneLoad() {
  closeDebug();
  // The listener is looked up again on each load instead of being kept, so the setting reaches
  // whichever one is current.
  if (AudioListener* listener = AudioListener::main()) listener->setEnabled(isSoundEnabled);
  refreshIcons();
}

void UIManager::refreshIcons() {
  if (Image* s = soundField.get()) s->sprite = isSoundEnabled ? soundOnImage : soundOffImage;
  if (Image* v = vibrationField.get()) v->sprite = isVibrationEnabled ? vibrationOnImage : vibrationOffImage;
}

void UIManager::closeDebug() { callIfPresent(_debugController, "DebugController", "CloseDebug"); }

void UIManager::NextLevel() {
  begin(ProtectScreen());
  begin(Helper::FadeIn(glm::vec3(0.0f), levelCompleted, fadeInOutDuration));
  begin(Helper::FadeIn(glm::vec3(0.0f), levelFailed, fadeInOutDuration));
  const int n = engine().sceneCount();
  const int c = engine().activeSceneIndex();
  int next;
  // The last scene is tested first, so it leads to loopStartIndex even in random mode. With 5
  // scenes, finishing scene 4 counts one wrap.
  if (c + 1 >= n) {
    loopCount = saturatingAdd(loopCount, 1);
    engine().prefs()->setInt(SavedKeys::LoopCount, loopCount);
    next = loopStartIndex;
  } else if (isRandom && loopCount >= 1) {
    next = engine().random().range(loopStartIndex, n);
    // The upper bound of range is exclusive. A draw equal to the current scene moves on to its
    // neighbour, so the same scene is not played twice in a row: drawing 3 while in scene 3 of 6
    // gives 4.
    if (next == c) next = next + 1 < n ? next + 1 : next - 1;
  } else {
    next = c + 1;
  }
  engine().loadScene(next);
  // LevelCompleted has already advanced currentLevel, so it is only read here. Advancing it again
  // would skip a number.
  setLabel(levelText, "Level " + std::to_string(saturatingAdd(currentLevel, 1)));
  inGameScore = 0.0f;
  Events::StopConfettiesEvent.raise();
  Events::LevelStartedEvent.raise();
}

void UIManager::LevelCompleted() {
  randomHappening = isRandom;
  Events::LevelCompletedEvent.raise();
  Sound::Play(clip::levelComplete);
  setLabel(hudScore, std::to_string(score));
  // This label shows the level's earnings, not the total money. NextLevel resets inGameScore, so
  // it has to be read before then.
  setLabel(finalScore, FloatText(inGameScore));
  begin(Helper::FadeIn(glm::vec3(1.0f), levelCompleted, fadeInOutDuration));
  currentLevel = saturatingAdd(currentLevel, 1);
  engine().prefs()->setInt(SavedKeys::Level, currentLevel);
  const int n = engine().sceneCount();
  const int c = engine().activeSceneIndex();
  // In 64 bits: a long-played save holds a loop count whose product with the loop start leaves int.
  if (n > 0 && ((c % n) == static_cast<long long>(currentLevel) + (static_cast<long long>(loopCount) * loopStartIndex) % n ||
                randomHappening)) {
    // An empty sprite list is ruled out before the draw, since there would be no valid index to
    // pick.
    if (Image* img = congratsImage.get(); img && !finishSprites.empty()) {
      img->sprite = finishSprites[static_cast<std::size_t>(
          engine().random().range(0, static_cast<int>(finishSprites.size())))];
      // Must follow the sprite change, because the native size is that of the sprite now set.
      img->setNativeSize();
    }
  }
}

// Neither the money nor currentLevel changes, so a restart replays the same level number.
void UIManager::LevelFailed() {
  inGameScore = 0.0f;
  setLabel(hudScore, std::to_string(score));
  setLabel(finalScore, std::to_string(score));
  begin(Helper::FadeIn(glm::vec3(1.0f), levelFailed, fadeInOutDuration));
}

void UIManager::RestartLevel() {
  begin(ProtectScreen());
  begin(Helper::FadeIn(glm::vec3(0.0f), levelCompleted, fadeInOutDuration));
  begin(Helper::FadeIn(glm::vec3(0.0f), levelFailed, fadeInOutDuration));
  engine().loadScene(engine().activeSceneIndex());
  Events::LevelStartedEvent.raise();
}

// The routine runs on the surviving UIManager and so continues across the scene load that its
// callers start.
Routine UIManager::ProtectScreen() {
  if (GameObject* p = protectPanel.get()) p->setActive(true);
  float elapsed = 0.0f;
  while (elapsed < 3.0f) {
    co_await nextFrame();
    elapsed += engine().time().deltaTime;
  }
  // The panel is looked up again because it may have gone during the wait.
  if (GameObject* p = protectPanel.get()) p->setActive(false);
}

void UIManager::LeaderBoardCount() {
  begin(Helper::FadeIn(glm::vec3(1.0f), leaderBoardObject, fadeInOutDuration));
  PreferenceStore& prefs = *engine().prefs();
  // The draw is 7 to 12, so a first call takes the rank from 600 to between 588 and 593. The new
  // rank is saved before the leaderboard is told, and so is kept in a level without one.
  currentLevelRank = saturatingAdd(prefs.getInt(SavedKeys::CurrentLevelRank), -engine().random().range(7, 13));
  prefs.setInt(SavedKeys::CurrentLevelRank, currentLevelRank);
  callIfPresent(leaderBoardManager, "LeaderBoardManager", "ChangeTheRankOfUser", CallArg(currentLevelRank));
}

// Without a listener the flag and the saved setting still change, and afterSceneLoad applies them
// to the next one.
void UIManager::DisableOrEnableSound() {
  if (AudioListener* listener = AudioListener::main()) listener->setEnabled(!listener->isActiveAndEnabled());
  isSoundEnabled = !isSoundEnabled;
  engine().prefs()->setInt(SavedKeys::Sound, isSoundEnabled ? 1 : 0);
  refreshIcons();
}

void UIManager::DisableOrEnableVibration() {
  isVibrationEnabled = !isVibrationEnabled;
  engine().prefs()->setInt(SavedKeys::Vibration, isVibrationEnabled ? 1 : 0);
  refreshIcons();
}

}  // namespace bg
