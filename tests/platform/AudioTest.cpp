// The audio layer as the game leans on it: every clip renders to a usable sound, a clip asked for too
// often comes out as a shower rather than a roar, nothing is heard (or recorded) without the listener,
// switching the listener off silences everything within the frame, and loops live exactly as long as
// their owner wants them and is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipBank.h"
#include "platform/audio/Clips.h"
#include "platform/audio/Sound.h"
#include "platform/services/AudioListener.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"
#include "support/RecordingAudio.h"

namespace bg {
namespace {

using test::RecordingAudio;

// Zero crossings per second: a plain measure of pitch for a clip of one tone.
double crossingsPerSecond(const std::vector<float>& s) {
  int n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
  return n / (static_cast<double>(s.size()) / ClipBank::kSampleRate);
}

TEST(ClipBank, EveryClipRendersAnAudibleBoundedSoundAndTheSameOneEachTime) {
  // Every name the game plays by must be in the bank.
  for (std::string_view name :
       {clip::footstep, clip::axeHit, clip::treeFall, clip::flowerPick, clip::mushroomPick, clip::beeCaught, clip::boneHit,
        clip::pieceArrive, clip::grinderLoop, clip::logIntoCauldron, clip::fireLight, clip::brewBubble, clip::potionPop,
        clip::potionOnTable, clip::broomArrive, clip::broomLeave, clip::coinDrop, clip::coinPick, clip::payTick,
        clip::areaPop, clip::levelComplete, clip::multiplierTap, clip::buttonClick})
    EXPECT_GE(ClipBank::find(name), 0) << name;
  EXPECT_EQ(ClipBank::find("noSuchClip"), -1);

  const auto clips = ClipBank::clips();
  for (std::size_t id = 0; id < clips.size(); ++id) {
    const ClipRecipe& r = clips[id];
    for (int v = 0; v < r.variants; ++v) {
      SCOPED_TRACE(std::string(r.name) + " variant " + std::to_string(v));
      const std::vector<float> s = ClipBank::render(static_cast<int>(id), v);
      ASSERT_FALSE(s.empty());
      EXPECT_LE(s.size(), static_cast<std::size_t>(ClipBank::kMaxSeconds * ClipBank::kSampleRate));
      EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float x) { return std::isfinite(x); }));
      float peak = 0.0f;
      for (float x : s) peak = std::max(peak, std::abs(x));
      EXPECT_NEAR(peak, r.gain, 1e-4f);  // as loud as the recipe says, never clipping
      if (r.loop) {
        // A loop's seam must not click: its last sample leads into its first as any neighbours do.
        float steepest = 0.0f;
        for (std::size_t i = 1; i < s.size(); ++i) steepest = std::max(steepest, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), steepest);
      }
    }
  }
  EXPECT_EQ(ClipBank::render(ClipBank::find(clip::coinPick), 2), ClipBank::render(ClipBank::find(clip::coinPick), 2));
  // The payment tick climbs: its last variant is an octave (twelve semitones less one) above its first.
  const int tick = ClipBank::find(clip::payTick);
  EXPECT_NEAR(crossingsPerSecond(ClipBank::render(tick, 11)) / crossingsPerSecond(ClipBank::render(tick, 0)),
              std::pow(2.0, 11.0 / 12.0), 0.15);
}

class AudioLayer : public ::testing::Test {
 protected:
  AudioLayer() {
    ear = engine.create("Camera")->add<AudioListener>();
    owner = engine.create("Grinder")->add<Component>();
    audio.setBackend(&backend);
  }
  ~AudioLayer() override { audio.setBackend(nullptr); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(1.0f / 60.0f);
  }
  std::vector<std::string> played() { return test::soundsPlayed(engine); }

  Engine engine;
  AudioSystem& audio = AudioSystem::of(engine);
  RecordingAudio backend;
  AudioListener* ear = nullptr;
  Component* owner = nullptr;
};

TEST_F(AudioLayer, NothingIsHeardOrRecordedWithoutAnActiveEnabledListener) {
  ear->setEnabled(false);
  EXPECT_FALSE(audio.play(clip::axeHit));
  frames(10);
  ear->setEnabled(true);
  ear->gameObject().setActive(false);
  EXPECT_FALSE(audio.play(clip::axeHit));
  frames(10);
  engine.destroy(&ear->gameObject());
  frames(1);
  EXPECT_FALSE(audio.play(clip::axeHit));
  EXPECT_TRUE(played().empty());
  EXPECT_TRUE(backend.once.empty());

  ear = engine.create("NewCamera")->add<AudioListener>();
  EXPECT_TRUE(audio.play(clip::axeHit));
  EXPECT_FALSE(audio.play("noSuchClip"));
  EXPECT_EQ(played(), std::vector<std::string>{"axeHit"});
  ASSERT_EQ(backend.once.size(), 1u);
}

TEST_F(AudioLayer, AClipAskedForEveryFrameStartsOnlyAfterItsGapAndWalksThroughItsVariants) {
  // Forty coins, one a frame: a coin ping needs 0.045 s, so every third frame rings.
  int started = 0;
  for (int i = 0; i < 40; ++i) {
    started += audio.play(clip::coinPick);
    started += audio.play(clip::coinPick);  // a second piece in the same frame is never a second start
    frames(1);
  }
  EXPECT_EQ(started, 14);
  EXPECT_EQ(test::countOf(played(), "coinPick"), 14);
  EXPECT_EQ(backend.variantsOf("coinPick"), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
  // One clip's limit does not hold up another.
  EXPECT_TRUE(audio.play(clip::coinDrop));
  EXPECT_TRUE(audio.play(clip::buttonClick));
}

TEST_F(AudioLayer, APaymentTickPicksTheVariantOfItsProgress) {
  for (float p : {0.0f, 0.5f, 0.999f, 1.0f, 7.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_TRUE(audio.playStep(clip::payTick, p));
    frames(6);
  }
  EXPECT_EQ(backend.variantsOf("payTick"), (std::vector<int>{0, 6, 11, 11, 11, 0, 0}));
}

TEST_F(AudioLayer, ALoopRunsOncePerOwnerUntilStoppedOrItsOwnerGoes) {
  audio.startLoop(*owner, clip::grinderLoop);
  audio.startLoop(*owner, clip::grinderLoop);
  frames(5);
  EXPECT_EQ(backend.loops, std::vector<std::string>{"grinderLoop"});
  EXPECT_TRUE(audio.loopRunning(*owner, clip::grinderLoop));
  EXPECT_EQ(test::countOf(played(), "grinderLoop"), 1);
  audio.stopLoop(*owner, clip::grinderLoop);
  EXPECT_FALSE(audio.loopRunning(*owner, clip::grinderLoop));
  EXPECT_EQ(backend.stopped, std::vector<int>{0});

  // Switched off with its object: the loop ends at the end of that frame.
  audio.startLoop(*owner, clip::grinderLoop);
  owner->gameObject().setActive(false);
  frames(1);
  EXPECT_FALSE(audio.loopRunning(*owner, clip::grinderLoop));
  EXPECT_EQ(backend.stopped, (std::vector<int>{0, 1}));

  // Destroyed (a scene load): the loop ends with it.
  owner->gameObject().setActive(true);
  audio.startLoop(*owner, clip::grinderLoop);
  engine.destroy(&owner->gameObject());
  frames(1);
  EXPECT_EQ(backend.stopped, (std::vector<int>{0, 1, 2}));
}

TEST_F(AudioLayer, SwitchingTheListenerOffSilencesEverythingInThatFrameAndKeepsLoopsForLater) {
  audio.startLoop(*owner, clip::grinderLoop);
  frames(1);
  EXPECT_FALSE(backend.muted);
  ear->setEnabled(false);
  EXPECT_FALSE(audio.play(clip::coinPick));
  frames(1);
  EXPECT_TRUE(backend.muted);
  EXPECT_TRUE(audio.loopRunning(*owner, clip::grinderLoop));
  EXPECT_TRUE(backend.stopped.empty());

  ear->setEnabled(true);
  frames(1);
  EXPECT_FALSE(backend.muted);
  EXPECT_TRUE(audio.play(clip::coinPick));

  // A paused game holds every voice; a back end attached later hears the state as it is.
  engine.setTimeScale(0.0f);
  frames(1);
  EXPECT_TRUE(backend.paused);
  RecordingAudio late;
  audio.setBackend(&late);
  EXPECT_TRUE(late.paused);
  EXPECT_EQ(late.loops, std::vector<std::string>{"grinderLoop"});
  audio.setBackend(nullptr);
}

TEST_F(AudioLayer, AButtonClicksAfterItsWorkSoTheSoundButtonIsHeardOnlySwitchingOn) {
  engine.input().screenSize = {1080.0f, 1920.0f};
  GameObject* canvas = engine.create("Canvas");
  canvas->add<Canvas>();
  GameObject* soundButton = engine.create("Sound", canvas);
  soundButton->add<UIRect>()->size = {200, 200};
  soundButton->add<Image>();
  soundButton->add<Button>()->onClick.addListener([this] { ear->setEnabled(!ear->enabled()); });
  EventSystem& events = *EventSystem::of(engine);

  ASSERT_TRUE(events.tap(*soundButton));  // off: silent
  frames(5);
  ASSERT_TRUE(events.tap(*soundButton));  // on: its click is the first thing heard
  EXPECT_EQ(played(), std::vector<std::string>{"buttonClick"});
}

}  // namespace
}  // namespace bg
