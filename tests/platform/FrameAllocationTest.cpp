// A steady frame must not allocate: counts every global allocation while frames run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/Engine.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// The replacements below pair malloc with free by design; GCC cannot see that they replace the pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every form that pairs with the plain delete is replaced: a sanitizer's own nothrow or array new, freed
// here with free(), would be reported as a mismatched pair.
namespace {
void* counted(std::size_t n) noexcept {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace bg {
namespace {

struct Ticker : Component {
  int ticks = 0;
  void everyFrame() override { ++ticks; }
  void physicsStep() override { ++ticks; }
  Routine pulse() {
    for (;;) {
      co_await seconds(0.1);
      co_await nextFrame();
      co_await realSeconds(0.05);
    }
  }
};

TEST(FrameAllocation, SteadyFramesAllocateNothing) {
  Engine engine;
  for (int i = 0; i < 200; ++i) {
    auto* t = engine.create("T" + std::to_string(i))->add<Ticker>();
    t->begin(t->pulse());
  }
  for (int i = 0; i < 5; ++i) engine.runFrame(1.0f / 60.0f);  // first frames may size their lists
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 120; ++i) engine.runFrame(1.0f / 60.0f);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
}  // namespace bg

#include "platform/audio/AudioSystem.h"
#include "platform/audio/Clips.h"
#include "platform/data/SceneLoader.h"
#include "platform/services/AudioListener.h"
#include "render/SdlAudio.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"
#include "platform/services/Vibration.h"
#include "support/TempDir.h"

namespace bg {
namespace {

// The first level as shipped, with the character walking through open meadow and then standing still:
// movement, camera, probe sweeps, animation and the HUD must all run without allocating.
TEST(FrameAllocation, WalkingThroughTheFirstLevelAllocatesNothing) {
  test::TempDir dir;
  PreferenceStore prefs(dir / "save");
  RecordingVibration vibration;
  RecordingAnalytics analytics;
  Engine engine;
  engine.setPrefs(&prefs);
  engine.setVibration(&vibration);
  engine.setAnalytics(&analytics);
  const std::filesystem::path levels = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels";
  engine.setSceneSource(std::make_unique<JsonSceneSource>(levels, levels / "build.json"));
  engine.loadScene(0);
  for (int i = 0; i < 90; ++i) engine.runFrame(1.0f / 60.0f);  // the menu fades, the level starts
  // East, into open meadow (west is the shore's fence, where the first contacts would be made).
  engine.input().setAxes(AxisSource::Script, {1.0f, 0.0f});
  for (int i = 0; i < 30; ++i) engine.runFrame(1.0f / 60.0f);  // turning, walk animation set up
  GameObject* player = engine.find("Player");
  ASSERT_NE(player, nullptr);
  const float startX = player->position().x;
  const std::size_t soundsBefore = AudioSystem::of(engine).played().size();
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 60; ++i) engine.runFrame(1.0f / 60.0f);
  gCounting = false;
  EXPECT_GT(player->position().x, startX + 1.0f);  // it really walked
  EXPECT_GT(AudioSystem::of(engine).played().size(), soundsBefore) << "and its footsteps were heard";
  gCounting = true;
  engine.input().setAxes(AxisSource::Script, {0.0f, 0.0f});
  for (int i = 0; i < 60; ++i) engine.runFrame(1.0f / 60.0f);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

// Sounds on every frame, through SDL_mixer on the dummy driver (a real mixer that drops its output):
// one-shots rate-limited or not, loops started and stopped, the listener switched off and on.
TEST(FrameAllocation, SoundsAndLoopsThroughTheMixerAllocateNothing) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Engine engine;
  AudioListener* ear = engine.create("Camera")->add<AudioListener>();
  Component* grinder = engine.create("Grinder")->add<Ticker>();
  SdlAudio mixer;
  ASSERT_TRUE(mixer.open()) << mixer.error();
  AudioSystem& audio = AudioSystem::of(engine);
  audio.setBackend(&mixer);
  auto busyFrame = [&](int i) {
    audio.play(clip::coinPick);
    audio.play(clip::footstep);
    audio.playStep(clip::payTick, static_cast<float>(i % 60) / 60.0f);
    if (i % 20 == 0) audio.startLoop(*grinder, clip::grinderLoop);
    if (i % 20 == 10) audio.stopLoop(*grinder, clip::grinderLoop);
    if (i % 45 == 0) ear->setEnabled(!ear->enabled());
    engine.runFrame(1.0f / 60.0f);
  };
  for (int i = 0; i < 5; ++i) busyFrame(i);
  const std::size_t before = audio.played().size();
  gAllocations = 0;
  gCounting = true;
  for (int i = 5; i < 185; ++i) busyFrame(i);
  gCounting = false;
  EXPECT_GT(audio.played().size(), before + 50);  // half the time the listener is off
  EXPECT_EQ(gAllocations.load(), 0);
  audio.setBackend(nullptr);
}

}  // namespace
}  // namespace bg

#include <DetourAlloc.h>

#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavigationSystem.h"
#include "platform/physics/BoxCollider.h"
#include "support/NavYard.h"

namespace bg {
namespace {

// Detour allocates through its own hook, not operator new: count those too.
void* countingDetourAlloc(std::size_t n, dtAllocHint) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void detourFree(void* p) { std::free(p); }

// A hundred customers pacing between two rows across a yard with rocks, turning back on arrival.
TEST(FrameAllocation, ACrowdWalkingBackAndForthAllocatesNothing) {
  dtAllocSetCustom(countingDetourAlloc, detourFree);
  {
    Engine engine;
    test::navFloor(engine, 40, 60);
    for (int i = 0; i < 6; ++i)
      test::navRock(engine, {-15.0f + 6.0f * static_cast<float>(i), 1, static_cast<float>(i % 2) * 4.0f - 2.0f});
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 100; ++i) {
      GameObject* o = engine.create("Customer");
      o->setPosition({-18.0f + 0.36f * static_cast<float>(i), 0, -20});
      agents.push_back(o->add<NavMeshAgent>());
      agents.back()->setDestination({18.0f - 0.36f * static_cast<float>(i), 0, 20});
    }
    for (int i = 0; i < 60; ++i) {
      engine.runFrame(1.0f / 60.0f);
      test::turnBackArrived(agents);
    }
    const glm::vec3 start = agents[0]->gameObject().position();
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 600; ++i) {
      engine.runFrame(1.0f / 60.0f);
      test::turnBackArrived(agents);
    }
    gCounting = false;
    EXPECT_GT(glm::length(agents[0]->gameObject().position() - start), 5.0f);  // they really walked
    EXPECT_EQ(gAllocations.load(), 0);
  }
  dtAllocSetCustom(nullptr, nullptr);
}

}  // namespace
}  // namespace bg

#include "frame/UIManager.h"
#include "support/BusyLevel.h"

namespace bg {
namespace {

// The heaviest level with every area bought and a crowd at work (tests/support/BusyLevel.h): customers
// walking, pieces hopping (each hop a routine begun anew), grinders, cauldrons and money points at work,
// their pieces collected by the player and the HUD's counters moving, and the sounds of all of it going
// through SDL_mixer on the dummy driver. Every piece a station makes is a clone of a template, and every
// clone gone is kept for the next (the clone pool): once the level has run long enough for the most
// pieces, signs and routines ever alive at once to have been alive, a steady frame allocates nothing.
TEST(FrameAllocation, TheBusyLevelAllocatesNothingInASteadyFrame) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  dtAllocSetCustom(countingDetourAlloc, detourFree);
  {
    test::TempDir dir;
    PreferenceStore prefs(dir / "save");
    const std::filesystem::path levels = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels";
    ASSERT_GT(BusyLevel::BuyEveryArea(prefs, levels / "scenes" / "BeeGlade.json"), 5);
    Engine engine;
    engine.setPrefs(&prefs);
    engine.setSceneSource(std::make_unique<JsonSceneSource>(levels, levels / "build.json"));
    SdlAudio mixer;
    ASSERT_TRUE(mixer.open()) << mixer.error();
    AudioSystem& audio = AudioSystem::of(engine);
    audio.setBackend(&mixer);
    engine.loadScene(2);
    for (int i = 0; i < 90; ++i) engine.runFrame(1.0f / 60.0f);
    BusyLevel* busy = BusyLevel::Start(engine, 100, 300);
    // A minute: landed, spread out, stations at full work and every list at its high-water mark.
    for (int i = 0; i < 3600; ++i) engine.runFrame(1.0f / 60.0f);
    const long long hops = busy->hops();
    const std::size_t sounds = audio.played().size();
    const int money = UIManager::Instance->score;
    const std::size_t kept = engine.keptClones();
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 300; ++i) engine.runFrame(1.0f / 60.0f);
    gCounting = false;
    EXPECT_GE(busy->walkingCustomers(), 95);
    EXPECT_GT(busy->hops() - hops, 300) << "every piece flew at least once";
    EXPECT_GT(UIManager::Instance->score, money) << "money was picked up";
    EXPECT_GT(audio.played().size(), sounds + 20) << "and heard";
    EXPECT_GT(kept, 0u) << "clones were kept for reuse";
    EXPECT_EQ(gAllocations.load(), 0);
    audio.setBackend(nullptr);
  }
  dtAllocSetCustom(nullptr, nullptr);
}

}  // namespace
}  // namespace bg

#include "frame/LabelShake.h"
#include "gathering/PiecePopups.h"
#include "platform/visual/SpriteRenderer.h"
#include "production/StationSquash.h"

namespace bg {
namespace {

// The small touches at their busiest: a +1 for every piece that reaches the character (more of them
// than there are popups), a station squashing at every take and the money box shaking at every coin.
// They reuse what the level made, so they make no object and allocate nothing.
TEST(FrameAllocation, TheSmallTouchesReuseWhatTheLevelMadeAndAllocateNothing) {
  Engine engine;
  GameObject* player = engine.create("Player");
  GameObject* popupsRoot = engine.createStaged("Popups");
  auto* popups = popupsRoot->add<PiecePopups>();
  for (int i = 0; i < 6; ++i) {
    GameObject* p = engine.createStaged("Popup", popupsRoot);
    p->add<SpriteRenderer>()->sprite = Sprite{"log"};
    engine.createStaged("Plus", p)->add<SpriteRenderer>()->sprite = Sprite{"plus_one"};
    popups->popups.push_back(p->ref());
  }
  engine.place(popupsRoot, player);
  GameObject* station = engine.createStaged("Station");
  auto* squash = station->add<StationSquash>();
  squash->parts = {engine.createStaged("Body", station)->ref(), engine.createStaged("Lid", station)->ref()};
  engine.place(station);
  auto* shake = engine.create("Money")->add<LabelShake>();

  const MaterialType pieces[] = {MaterialType::woodenLog, MaterialType::flower, MaterialType::mushroom,
                                 MaterialType::pumpkin,   MaterialType::frog,   MaterialType::butterfly,
                                 MaterialType::bone};
  auto busyFrame = [&](int i) {
    PiecePopups::ShowFor(pieces[i % 7]);
    if (i % 4 == 0) PiecePopups::ShowFor(SingleMaterialType::singleWing);
    if (i % 6 == 0) StationSquash::Poke(*station);
    if (i % 3 == 0) shake->Shake();
    engine.runFrame(1.0f / 60.0f);
  };
  for (int i = 0; i < 60; ++i) busyFrame(i);  // every popup up at once: the live lists are sized
  const std::size_t objects = engine.objectCount();
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 240; ++i) busyFrame(i);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(engine.objectCount(), objects);
  EXPECT_TRUE(squash->squashing() && shake->shaking());
}

}  // namespace
}  // namespace bg
