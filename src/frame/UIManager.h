// The one component that survives every scene load: the player's money and the only operation that
// changes it, the level counter and the rule that picks the next scene, the start of the game, the
// level-end panels, the protect screen, the leaderboard rank, and the sound and vibration settings.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/data/FieldTable.h"
#include "platform/services/PreferenceStore.h"

namespace bg {

class Text;
class Image;

class UIManager : public Component {
 public:
  /// The surviving instance; set only by the singleton step at load.
  static Ref<UIManager> Instance;

  // Run state.
  int score = 0;                 ///< the money, saved as "Score"
  float inGameScore = 0.0f;      ///< the level's earnings shown on the level-end panel
  int currentLevel = 0;          ///< completed levels, saved as "Level"; shown as currentLevel + 1
  int loopCount = 0;             ///< wraps from the last scene, saved as "LoopCount"
  int loopStartIndex = 0;        ///< build index where play resumes after the last scene
  bool isRandom = false;         ///< after the first wrap, later scenes are drawn at random
  bool randomHappening = false;  ///< isRandom as it was when the level completed
  int currentLevelRank = 0;      ///< leaderboard rank, saved as "currentLevelRank"
  bool isSoundEnabled = true;
  bool isVibrationEnabled = true;
  float fadeInOutDuration = 0.2f;  ///< s per child when a panel is shown or hidden

  // Level design.
  Ref<Text> hudScore, finalScore, levelText;
  ObjRef menu, levelCompleted, levelFailed, leaderBoardObject;
  ObjRef protectPanel;
  Ref<Image> soundField, vibrationField;
  Sprite soundOnImage, soundOffImage, vibrationOnImage, vibrationOffImage;
  std::vector<Sprite> finishSprites;
  Ref<Image> congratsImage;
  ObjRef scoreHudCenter;
  TemplateRef _coinUITemplate;
  ObjRef leaderBoardManager;     ///< object with the leaderboard component, when the level has one
  ObjRef closeDebugButtonPanel;  ///< object with the debug menu's close button
  ObjRef _debugController;       ///< object with the debug controller, when the build has one

  void atLoad() override;
  void whenEnabled() override;
  void atFirstFrame() override;
  void whenDisabled() override;

  /// Adds money: gains are multiplied by 5, spending (negative) is taken unchanged; the result stops at
  /// the ends of the int range. Saves "Score".
  void ScoreAdd(int a);
  /// ScoreAdd, with "Score" and `alongside` saved in one transaction: a payment step and the price
  /// still to pay after it are kept or lost together, whenever the game is killed.
  void ScoreAddWith(int a, const PrefWrite& alongside);
  void NextLevel();
  void LevelCompleted();
  void LevelFailed();
  void RestartLevel();
  void LeaderBoardCount();
  void DisableOrEnableSound();
  void DisableOrEnableVibration();
  /// Blocks input for 3 s of scaled time with the protect panel.
  Routine ProtectScreen();
  Routine StartGame();

  /// The build index reached after completing `completedLevels` levels in build order, looping from
  /// `loopStart`: where a returning player left off.
  static int SceneForProgress(int completedLevels, int loopStart, int sceneCount);
  /// Earnings as the level-end labels write them: the shortest text that reads back as the same float,
  /// always in plain digits ("0", "12.5", "100000").
  static std::string FloatText(float v);

 private:
  void afterSceneLoad();
  void refreshIcons();
  void closeDebug();
  bool duplicate_ = false;
  Event<int>::Token sceneLoadedToken_ = 0;
};

}  // namespace bg
