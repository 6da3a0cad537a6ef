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

#include "platform/data/SceneLoader.h"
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
  engine.input().setAxes(AxisSource::Script, {-1.0f, 0.0f});
  for (int i = 0; i < 30; ++i) engine.runFrame(1.0f / 60.0f);  // turning, walk animation set up
  GameObject* player = engine.find("Player");
  ASSERT_NE(player, nullptr);
  const float startX = player->position().x;
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 60; ++i) engine.runFrame(1.0f / 60.0f);
  gCounting = false;
  EXPECT_LT(player->position().x, startX - 1.0f);  // it really walked
  gCounting = true;
  engine.input().setAxes(AxisSource::Script, {0.0f, 0.0f});
  for (int i = 0; i < 60; ++i) engine.runFrame(1.0f / 60.0f);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
}  // namespace bg
