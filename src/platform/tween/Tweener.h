// The tweener: every running tween of a run, advanced in frame phase 7, after the animation
// controllers, with its update and completion callbacks called there.
//
// What it must do. A tween changes one property of one target (an object's position, height, scale or
// rotation, a slider's value, an image's or label's alpha, or a value handed to a setter) from where the
// target stands when the tween starts to an end value over a duration in seconds of scaled frame time,
// through an easing curve, after an optional delay, once or over several loops. It dies with its
// target: destroying the target object (or component) kills it silently, and its completion callback
// is not called.
//
// Timing. A tween begun in a frame first advances in the next frame's phase 7, by that frame's time:
// exactly like a routine's wait, a tween of d seconds begun in frame N ends at the first later frame
// whose accumulated frame time reaches d (to within 1e-6 s). The start value is read when the delay is
// over, so a tween that waits sees the target as it is then. Time left over at the end of a delay or a
// loop carries into what follows, so endless loops keep their rhythm.
//
// Inactive targets. Tweens keep running on objects that are switched off, as game programmers know from
// other engines: a coin icon switched off when its flight ends may still finish its shrink. A tween
// that must stop with its object is killed by the caller (kill, killAll).
//
// Callbacks run inside the tweener's pass and may begin or kill any tween, this one included, and
// create, switch off or destroy objects. Tweens begun inside the pass wait for the next frame.
//
// Data. Records live in fixed chunks (their addresses never move, so a callback can run from its
// record while new tweens are made) and are recycled through a free list, with a generation per
// record behind each TweenHandle. Running tweens are a list of handles walked once per frame and
// compacted after the walk. Each target's tweens form an intrusive list headed from a table indexed
// by the target's slot, so killing a target's tweens costs only those tweens. Nothing is allocated per
// frame once the pool is warm (a shake's path keeps its record's capacity).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/tween/Easing.h"
#include "platform/tween/TweenHandle.h"

namespace bg {

class Tween;

/// How a looping tween starts each new loop.
enum class LoopType { Restart, Yoyo };
BG_ENUM_NAMES(LoopType, "Restart", "Yoyo")

/// How a rotation tween reaches its Euler end value.
enum class RotateMode {
  Fast,       ///< the shortest way: each axis turns at most 180 degrees (350 to 10 goes through 0)
  Beyond360,  ///< each axis turns by end - start as written, so 0 to 360 is one whole turn
};
BG_ENUM_NAMES(RotateMode, "Fast", "Beyond360")

class Tweener final : public EngineSystem {
 public:
  explicit Tweener(Engine& engine);
  ~Tweener() override;
  Tweener(const Tweener&) = delete;
  Tweener& operator=(const Tweener&) = delete;

  /// The tweener of `engine` (every engine has one).
  static Tweener& of(Engine& engine);

  /// Whether the tween is still running (waiting on its delay counts).
  bool alive(TweenHandle h) const;
  /// Stops a tween. With `complete` it first jumps to its end value and calls its completion callback.
  /// A finished or none handle is ignored.
  void kill(TweenHandle h, bool complete = false);
  /// Kills every tween on `target` (an object's transform tweens, or a component's); returns how many.
  int killAll(const GameObject& target, bool complete = false);
  int killAll(const Component& target, bool complete = false);
  /// Running tweens on `target`.
  int countOn(const GameObject& target) const;
  /// Running tweens in all.
  std::size_t activeCount() const { return liveCount_; }

  void tween(float dt) override;
  void objectDestroyed(GameObject& o) override;
  void componentDestroyed(Component& c) override;

 private:
  friend class Tween;

  enum class Kind : std::uint8_t {
    Move, LocalMove, MoveY, LocalJump, Scale, ShakeScale, Rotate, LocalRotate, SliderValue, ImageAlpha,
    TextAlpha, Value
  };
  static constexpr std::uint32_t kNoRecord = UINT32_MAX;

  struct Record {
    std::uint32_t generation = 1;
    bool live = false;
    bool started = false;        // start values read (the delay is over)
    bool completing = false;     // inside its own completion
    bool targetIsComponent = false;
    bool ignoreTimeScale = false;
    Kind kind = Kind::Move;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Fast;
    bool snapping = false;       // slider values: whole numbers
    bool fadeOut = true;         // shakes
    SlotId target;
    ObjRef link;                 // also dies with this object when set
    bool linked = false;
    EaseParams easeParams;
    float duration = 0.0f;       // s, one loop
    float delay = 0.0f;          // s, before the first loop
    double elapsed = 0.0;        // s, in the current loop
    double delayLeft = 0.0;
    int loops = 1;               // -1: endless
    int loopsDone = 0;
    std::uint64_t createdFrame = 0;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};          // the end value as asked (rotations: adjusted at start)
    float power = 0.0f;          // jumps: m; shakes: unused
    int count = 1;               // jumps: number of hops; shakes: vibrato
    float randomness = 90.0f;    // shakes: degrees
    glm::vec3 strength{1.0f};    // shakes
    std::vector<glm::vec3> path; // shakes: offsets at the path's points, first and last zero
    std::function<void()> onUpdate;
    std::function<void()> onStepComplete;
    std::function<void()> onComplete;
    std::function<void(float)> setter;  // value tweens
    std::uint32_t prevOnTarget = kNoRecord;
    std::uint32_t nextOnTarget = kNoRecord;
  };

  static constexpr std::uint32_t kChunkShift = 7;
  static constexpr std::uint32_t kChunkSize = 1u << kChunkShift;

  Record& at(std::uint32_t i) { return chunks_[i >> kChunkShift][i & (kChunkSize - 1)]; }
  const Record& at(std::uint32_t i) const { return chunks_[i >> kChunkShift][i & (kChunkSize - 1)]; }
  Record* find(TweenHandle h);
  const Record* find(TweenHandle h) const;

  /// A fresh record on `target`, already listed as running.
  TweenHandle begin(Kind kind, SlotId target, bool targetIsComponent, float duration);
  void link(std::uint32_t i);
  void unlink(std::uint32_t i);
  std::vector<std::uint32_t>& headsFor(bool component) { return component ? componentHeads_ : objectHeads_; }
  void release(std::uint32_t i);  // record no longer running: unlisted, recycled when safe
  void recycle(std::uint32_t i);
  void flushReleased();

  /// Advances one tween by `dt` seconds; false when it has ended.
  bool advance(std::uint32_t i, double dt);
  void start(Record& r);
  void apply(Record& r, float progress);
  void finish(std::uint32_t i);
  bool targetPresent(const Record& r) const;
  GameObject* targetObject(const Record& r) const;
  Component* targetComponent(const Record& r) const;
  int killChain(bool component, std::uint32_t slotIndex, bool complete);

  Engine& engine_;
  std::vector<std::unique_ptr<Record[]>> chunks_;
  std::uint32_t recordCount_ = 0;
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> released_;  // waiting for the end of the pass before reuse
  std::vector<TweenHandle> running_;
  std::vector<std::uint32_t> objectHeads_;
  std::vector<std::uint32_t> componentHeads_;
  std::size_t liveCount_ = 0;
  int busy_ = 0;  // inside the pass or a callback: records are not reused yet
};

}  // namespace bg
