// Animation controllers: parameters and transitions, trigger consumption, state hooks and their order,
// controllers described in level files, the procedural clips (the swing that carries a tool through a
// trunk, the walk) and blend shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/SkinnedMesh.h"
#include "platform/anim/StateHookRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/visual/MeshRenderer.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

// Hooks are built from level files and owned by their animators, so they write to one shared log.
// That also keeps the order of calls between different hooks and animators.
std::vector<std::string> gHookLog;

// Writes "<tag>.<call>:<state>" for each hook call; can fire a trigger or switch its object off.
struct LogHook : AnimationStateHook {
  std::string tag = "hook";
  std::string fireOnUpdate;   // a trigger to set at every update
  bool switchOffOnEnter = false;
  void onStateEnter(Animator& a, const AnimatorStateInfo& s, int) override {
    // Logged before the object is switched off, so the entry that caused the switch is still on
    // record.
    log("enter", s);
    if (switchOffOnEnter) a.gameObject().setActive(false);
  }
  void onStateUpdate(Animator& a, const AnimatorStateInfo& s, int) override {
    log("update", s);
    if (!fireOnUpdate.empty()) a.setTrigger(fireOnUpdate);
  }
  void onStateExit(Animator&, const AnimatorStateInfo& s, int) override { log("exit", s); }
  void log(const char* what, const AnimatorStateInfo& s) { gHookLog.push_back(tag + "." + what + ":" + std::string(s.name)); }
};

// Makes the type known to level files as "LogHook" and lists the fields they may set. A key that
// is not listed is refused, as the "colour" case further down checks.
BG_STATE_HOOK(LogHook, f) {
  f.field("tag", &LogHook::tag);
  f.field("fireOnUpdate", &LogHook::fireOnUpdate);
  f.field("switchOffOnEnter", &LogHook::switchOffOnEnter);
}

using Log = std::vector<std::string>;

// Empties the log as it reads it, so each expectation covers just the calls since the one before.
Log takeLog() {
  Log l = gHookLog;
  gHookLog.clear();
  return l;
}

AnimatorController::State state(std::string name, ClipKind kind = ClipKind::None, std::vector<ObjRef> targets = {}) {
  AnimatorController::State s;
  s.name = std::move(name);
  s.clip.applyDefaults(kind);
  // Set after applyDefaults, so the defaults for the kind cannot replace the targets given here.
  s.clip.targets = std::move(targets);
  return s;
}

// Has no exit time, so it can be taken as soon as its one condition holds. Leave is at true for a
// trigger: a level file that tests a trigger for false is refused.
AnimatorController::Transition when(std::string from, std::string to, std::string parameter, bool is = true) {
  AnimatorController::Transition t;
  t.from = std::move(from);
  t.to = std::move(to);
  t.conditions.push_back({std::move(parameter), is});
  return t;
}

// Has no conditions; the exit time alone makes it valid. A transition with neither is refused when
// a controller is loaded.
AnimatorController::Transition atEnd(std::string from, std::string to) {
  AnimatorController::Transition t;
  t.from = std::move(from);
  t.to = std::move(to);
  t.hasExitTime = true;
  return t;
}

class AnimTest : public test::GameFixture {
 protected:
  // The log is global, so calls left over from an earlier test in the same process would otherwise
  // show up here.
  AnimTest() { gHookLog.clear(); }
  void scene(const std::string& objects) { writeOneScene(objects); }
  // Gives the reason a level was refused, or an empty string when it loaded. A successful load has
  // already run the first frame, so the first round of hooks is in the log by then.
  std::string load() { return loadRefusal(); }
};

// ---------------------------------------------------------------------------------------------------
// Controllers from level files, hooks

// The customer's controller: four states moved by the trigger "landed" and the bool "isWalking".
const char* kCustomer = R"([{"name": "Customer", "children": [{"name": "Model", "components": [{"type": "Animator",
  "controller": {
    "parameters": [{"name": "landed", "kind": "Trigger"}, {"name": "isWalking", "kind": "Bool"}],
    "states": [
      {"name": "Flying", "hooks": [{"type": "LogHook", "tag": "fly", "fireOnUpdate": "landed"}]},
      {"name": "Landed", "hooks": [{"type": "LogHook", "tag": "land"}]},
      {"name": "Walking", "hooks": [{"type": "LogHook", "tag": "walk"}]},
      {"name": "Away", "hooks": [{"type": "LogHook", "tag": "away"}]}],
    "transitions": [
      {"from": "Flying", "to": "Landed", "conditions": [{"parameter": "landed"}]},
      {"from": "Landed", "to": "Walking", "conditions": [{"parameter": "isWalking", "is": true}]},
      {"from": "Walking", "to": "Away", "conditions": [{"parameter": "isWalking", "is": false}]}]}}]}]}])";

TEST_F(AnimTest, HooksRunExitThenEnterThenUpdateAsParametersMoveTheStates) {
  scene(kCustomer);
  ASSERT_EQ(load(), "");
  auto* anim = find("Customer/Model")->get<Animator>();
  // Frame 1 entered the default state; its update fired "landed", which is taken at the next frame.
  EXPECT_EQ(takeLog(), (Log{"fly.enter:Flying", "fly.update:Flying"}));
  // The update hook runs after the transitions of its frame were tested, so a trigger set there
  // waits for the next frame.
  EXPECT_TRUE(anim->triggerSet("landed"));
  // One frame does the whole change: the transition is taken, the old state exits, the new one is
  // entered and then updated in the same frame.
  frames(1);
  EXPECT_EQ(takeLog(), (Log{"fly.exit:Flying", "land.enter:Landed", "land.update:Landed"}));
  EXPECT_FALSE(anim->triggerSet("landed")) << "consumed by the transition";
  frames(2);
  EXPECT_EQ(takeLog(), (Log{"land.update:Landed", "land.update:Landed"}));
  EXPECT_TRUE(anim->setBool("isWalking", true));
  frames(1);
  EXPECT_EQ(takeLog(), (Log{"land.exit:Landed", "walk.enter:Walking", "walk.update:Walking"}));
  // The hash addresses the same parameter as the name did above.
  anim->setBool(Animator::stringToHash("isWalking"), false);
  frames(1);
  EXPECT_EQ(takeLog(), (Log{"walk.exit:Walking", "away.enter:Away", "away.update:Away"}));
  EXPECT_TRUE(anim->isInState("Away"));
  EXPECT_FALSE(anim->setBool("isFlying", true)) << "no such parameter: nothing happens";
  EXPECT_FALSE(anim->setTrigger("isWalking")) << "a bool is not a trigger";
}

TEST_F(AnimTest, EveryCloneOwnsItsHooksAndASleepingAnimatorPausesWithoutHooks) {
  // kCustomer is an array of one object, while a template file wants the object itself. Taking
  // size - 2 characters from position 1 cuts off the outer brackets.
  writeLevelFile("templates/C.json", std::string(R"({"object": )") +
                                         std::string(kCustomer).substr(1, std::string(kCustomer).size() - 2) + "}");
  scene(R"([{"template": "templates/C.json", "name": "A"}, {"template": "templates/C.json", "name": "B"}])");
  ASSERT_EQ(load(), "");
  auto* a = find("A/Model")->get<Animator>();
  auto* b = find("B/Model")->get<Animator>();
  const AnimationStateHook* ha = a->controller.states[0].hooks[0].hook.get();
  EXPECT_NE(ha, b->controller.states[0].hooks[0].hook.get());
  // Loading left both animators in Flying with "landed" set, so this frame moves both to Landed.
  // Its log is dropped so the next check starts from there.
  frames(1);
  takeLog();
  find("A")->setActive(false);
  b->setBool("isWalking", true);
  // Three frames give five entries for B: exit, enter and update in the first, then one update in
  // each of the other two.
  frames(3);
  EXPECT_EQ(takeLog(), (Log{"land.exit:Landed", "walk.enter:Walking", "walk.update:Walking", "walk.update:Walking",
                            "walk.update:Walking"}))
      << "only B runs; A is asleep";
  find("A")->setActive(true);
  frames(1);
  EXPECT_EQ(takeLog(), (Log{"walk.update:Walking", "land.update:Landed"}))
      << "A carries on, without a new entry, after B (it woke up last)";
  EXPECT_EQ(AnimationSystem::of(*engine).runningCount(), 2u);
}

TEST_F(AnimTest, AHookMaySwitchItsObjectOffOrDestroyIt) {
  scene(R"([{"name": "Bee", "components": [{"type": "Animator", "controller": {
      "states": [{"name": "Gone", "hooks": [{"type": "LogHook", "switchOffOnEnter": true},
                                             {"type": "LogHook", "tag": "second"}]}]}}]}])");
  ASSERT_EQ(load(), "");
  EXPECT_EQ(takeLog(), (Log{"hook.enter:Gone"})) << "nothing more once its object is off";
  auto* anim = find("Bee")->get<Animator>();
  // switchOffOnEnter is still set, but waking does not enter the state again, so the object stays
  // on this time.
  find("Bee")->setActive(true);
  frames(1);
  EXPECT_EQ(takeLog(), (Log{"hook.update:Gone", "second.update:Gone"}))
      << "woken, it carries on in its state (the interrupted round of entries is not replayed)";
  struct Destroyer : AnimationStateHook {
    void onStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
      // Takes away the animator, and with it this hook, in the middle of the update round. The
      // caller must not count on either being there when the hook returns.
      a.engine().destroyImmediate(&a.gameObject());
    }
  };
  anim->addHook("Gone", std::make_unique<Destroyer>());
  frames(2);  // the destroyer runs last and takes the animator with it
  EXPECT_EQ(find("Bee"), nullptr);
  EXPECT_EQ(AnimationSystem::of(*engine).runningCount(), 0u);
}

// Hooks attached in code after the animator has bound, to a state without hooks and from inside a
// hook to its own state: each is called from the round it was attached in, after the ones before it.
TEST_F(AnimTest, HooksAttachedAfterBindingAreCalledInTheirRound) {
  auto* anim = engine->create("Bee")->add<Animator>();
  AnimatorController c;
  c.states.push_back(state("Idle"));
  anim->setController(std::move(c));
  // Binds the animator to a state that has no hooks yet, which is the case the calls below build
  // on.
  frames(1);
  EXPECT_EQ(takeLog(), Log{});
  auto first = std::make_unique<LogHook>();
  // Tagged before the call, because addHook takes ownership of the hook.
  first->tag = "first";
  ASSERT_TRUE(anim->addHook("Idle", std::move(first)));
  frames(1);
  EXPECT_EQ(takeLog(), (Log{"first.update:Idle"}));
  struct Attacher : AnimationStateHook {
    bool done = false;
    void onStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
      // Without this flag another late hook would be added at every update and the log would grow
      // from frame to frame.
      if (done) return;
      done = true;
      auto late = std::make_unique<LogHook>();
      late->tag = "late";
      a.addHook("Idle", std::move(late));
    }
  };
  anim->addHook("Idle", std::make_unique<Attacher>());
  frames(1);
  // The hook list grows while it is being walked, and the newcomer is still reached in the same
  // round, after the hook that attached it.
  EXPECT_EQ(takeLog(), (Log{"first.update:Idle", "late.update:Idle"}));
  frames(1);
  EXPECT_EQ(takeLog(), (Log{"first.update:Idle", "late.update:Idle"}));
}

TEST_F(AnimTest, BadControllersAreRefusedWithTheirPath) {
  struct Case {
    const char* controller;
    const char* where;
  };
  // Each controller has one fault, paired with the path the refusal must name. The zero-length
  // clip, for instance, targets "Hero", which exists, so the length is all there is to refuse.
  const Case cases[] = {
      {R"({"states": []})", "/controller/states"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "hasExitTime": true}]})",
       "/controller/transitions/0/to"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})", "/controller/transitions/0"},
      {R"({"parameters": [{"name": "hit", "kind": "Trigger"}], "states": [{"name": "A"}],
           "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "hit", "is": false}]}]})",
       "/controller/transitions/0/conditions/0/is"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "x"}]}]})",
       "/controller/transitions/0/conditions/0/parameter"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "/controller/states/1/name"},
      {R"({"states": [{"name": "A", "hooks": [{"type": "NoSuchHook"}]}]})", "/controller/states/0/hooks/0/type"},
      {R"({"states": [{"name": "A", "hooks": [{"type": "LogHook", "colour": 1}]}]})",
       "/controller/states/0/hooks/0/colour"},
      {R"({"states": [{"name": "A", "clip": {"kind": "Swing", "targets": ["Nobody"]}}]})",
       "/controller/states/0/clip/targets/0"},
      {R"({"states": [{"name": "A", "clip": {"kind": "Spin"}}]})", "/controller/states/0/clip/targets"},
      {R"({"states": [{"name": "A", "clip": {"kind": "Spin", "targets": ["Hero"], "length": 0}}]})",
       "/controller/states/0/clip/length"},
      {R"({"states": [{"name": "A"}], "defaultState": "B"})", "/controller/defaultState"},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh game, so nothing from the previous refusal can affect the
    // next.
    reopen();
    scene(std::string(R"([{"name": "Hero", "components": [{"type": "Animator", "controller": )") + c.controller + "}]}]");
    const std::string why = load();
    // The colon after the path makes the match exact: "/controller/transitions/0:" is not found in
    // a message about "/controller/transitions/0/to:".
    EXPECT_NE(why.find(std::string("/objects/0/components/0") + c.where + ":"), std::string::npos)
        << c.controller << "\n  gave: " << why;
  }
}

// ---------------------------------------------------------------------------------------------------
// Parameters and transitions, built in code

TEST_F(AnimTest, ATriggerIsTakenOnceAndWaitsWhileNoTransitionTestsIt) {
  GameObject* tree = engine->create("Tree");
  GameObject* model = engine->create("Model", tree);
  auto* anim = tree->add<Animator>();
  AnimatorController c;
  c.parameters.push_back({"Shake", ParameterKind::Trigger});
  c.states.push_back(state("Idle"));
  c.states.push_back(state("Shake", ClipKind::Shake, {ObjRef(model)}));
  // The shake plays once, and atEnd below then leads back to Idle.
  c.states[1].loop = false;
  c.transitions.push_back(when("Idle", "Shake", "Shake"));
  c.transitions.push_back(atEnd("Shake", "Idle"));
  anim->setController(std::move(c));
  int shakes = 0;
  // Counting entries tells two separate shakes apart, which isInState cannot do.
  struct Count : AnimationStateHook {
    int* n;
    explicit Count(int* c) : n(c) {}
    void onStateEnter(Animator&, const AnimatorStateInfo&, int) override { ++*n; }
  };
  anim->addHook("Shake", std::make_unique<Count>(&shakes));
  frames(2);
  anim->setTrigger(Animator::stringToHash("Shake"));
  frames(1);
  EXPECT_TRUE(anim->isInState("Shake"));
  EXPECT_FALSE(anim->triggerSet("Shake"));
  frames(5);
  EXPECT_NE(model->localRotation(), glm::quat(1, 0, 0, 0)) << "the model wobbles";
  anim->setTrigger("Shake");  // hit again while shaking: no transition from Shake tests it
  // 5 + 19 = 24 frames of 1/60 s since the state was entered make 0.4 s. The frame that returns to
  // Idle takes no second transition, so the trigger is still waiting and the count is still 1.
  frames(19);                 // 0.4 s in the state: over
  EXPECT_TRUE(anim->isInState("Idle"));
  EXPECT_EQ(shakes, 1);
  frames(1);
  EXPECT_EQ(shakes, 2) << "the waiting trigger is taken as soon as a transition tests it";
  // One second is more than the second shake needs. A trigger that had not been consumed would
  // start a third one in that time.
  frames(60);
  EXPECT_TRUE(anim->isInState("Idle"));
  EXPECT_EQ(shakes, 2);
  EXPECT_EQ(model->localRotation(), glm::quat(1, 0, 0, 0)) << "back at rest";
}

TEST_F(AnimTest, AnyStateTransitionsComeFirstButNeverReenterTheirTarget) {
  auto* anim = engine->create("Guard")->add<Animator>();
  AnimatorController c;
  c.parameters.push_back({"hit", ParameterKind::Trigger});
  // True from the start, so the transition from Idle to Alert already holds when the trigger is
  // set. It also comes first in the list, so list order alone would pick Alert.
  c.parameters.push_back({"alert", ParameterKind::Bool, true});
  c.states.push_back(state("Idle"));
  c.states.push_back(state("Alert"));
  c.states.push_back(state("Hit"));
  c.transitions.push_back(when("Idle", "Alert", "alert"));
  AnimatorController::Transition any = when("*", "Hit", "hit");
  c.transitions.push_back(any);
  anim->setController(std::move(c));
  EXPECT_TRUE(anim->getBool("alert")) << "a bool starts at its described value";
  // Set before the first frame, which only enters the default state. The trigger must survive that
  // frame to compete in the second.
  anim->setTrigger("hit");
  frames(1);  // enters Idle
  frames(1);  // both transitions hold: the one from any state wins
  EXPECT_TRUE(anim->isInState("Hit"));
  anim->setTrigger("hit");
  frames(3);
  EXPECT_TRUE(anim->isInState("Hit"));
  EXPECT_TRUE(anim->triggerSet("hit")) << "not taken into the state it is in, so not consumed";
  // A controller needs at least one state. Built in code it is refused with an exception, where a
  // level file gets a message with a path.
  EXPECT_THROW(anim->setController(AnimatorController{}), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------------
// Clips

// The character: a kinematic body at the origin facing +Z, an arm pivot at the right shoulder holding
// the axe out to the right at rest, and the axe's trigger volume at the end of the arm.
struct Swinger {
  // The engine owns these objects; the struct only points to them and is of use only while that
  // engine lives.
  GameObject* player;
  GameObject* arm;
  GameObject* axe;
  Animator* anim;
};

Swinger makeSwinger(Engine& engine) {
  Swinger s{};
  s.player = engine.create("Player");
  auto* body = s.player->add<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  s.arm = engine.create("Arm", s.player);
  s.arm->setLocalPosition({0.4f, 1.2f, 0.0f});
  // The quarter turn carries the axe's local offset of 0.9 along Z over to X, so at rest it sits
  // at (0.4 + 0.9, 1.2, 0) = (1.3, 1.2, 0). The last check of the swing test uses that point.
  s.arm->setLocalEulerAngles({0, 90, 0});  // the axe points right (+X) at rest
  s.axe = engine.create("Axe", s.arm);
  s.axe->setLocalPosition({0, 0, 0.9f});
  auto* blade = s.axe->add<BoxCollider>();
  blade->size = {0.3f, 0.3f, 0.3f};
  blade->trigger = true;
  s.anim = s.player->add<Animator>();
  AnimatorController c;
  c.parameters.push_back({"kazmaAnim", ParameterKind::Bool});
  c.states.push_back(state("Idle"));
  c.states.push_back(state("Swing", ClipKind::Swing, {ObjRef(s.arm)}));
  // The angles count from the arm's rest at 90 degrees: the swing goes from 90 + 40 = 130, behind
  // the right shoulder, to 90 - 120 = -30, left of the front, and so passes 0, straight ahead.
  c.states[1].clip.from = 40;    // wind up further back
  c.states[1].clip.to = -120;    // strike through the front to the left
  c.transitions.push_back(when("Idle", "Swing", "kazmaAnim", true));
  c.transitions.push_back(when("Swing", "Idle", "kazmaAnim", false));
  s.anim->setController(std::move(c));
  return s;
}

struct TrunkHits : Component {
  std::vector<double> at;  // s of scaled time of each entry
  void triggerEntry(Collider&) override { at.push_back(engine().time().time); }
};

TEST_F(AnimTest, TheSwingCarriesTheToolThroughTheVolumeInFront) {
  Swinger s = makeSwinger(*engine);
  const glm::vec3 front{0.4f, 1.2f, 0.9f};  // in front of the shoulder, an arm's length away
  GameObject* trunk = engine->create("Trunk");
  // The box reaches from 0.8 to 1.2 in Z and from 0.2 to 0.6 in X, so the point in front lies
  // inside it while the axe at rest, at X = 1.3, stays clear.
  trunk->setPosition({0.4f, 1.0f, 1.0f});
  trunk->add<BoxCollider>()->size = {0.4f, 2.0f, 0.4f};
  auto* hits = trunk->add<TrunkHits>();

  frames(60);  // standing next to the tree without swinging
  // At rest the distance is 0.9 times the square root of 2, about 1.27.
  EXPECT_GT(glm::distance(s.axe->position(), front), 1.0f);
  EXPECT_TRUE(hits->at.empty()) << "a tool at rest does not hit";

  s.anim->setBool("kazmaAnim", true);
  const double start = engine->time().time;
  float nearest = 1e9f;
  for (int f = 0; f < 48; ++f) {  // one loop of 0.8 s
    // Stepping one frame at a time samples the axe along its whole path; a look at the end alone
    // would miss the pass.
    frames(1);
    nearest = std::min(nearest, glm::distance(s.axe->position(), front));
  }
  EXPECT_LT(nearest, 0.2f) << "the tool passes the point in front of the character";
  ASSERT_FALSE(hits->at.empty()) << "the swing itself enters the trunk's volume";
  // The first entry as a fraction of the 0.8 s loop: a hit 0.4 s after the start gives 0.5. A
  // value below 0.35 would mean the wind-up had touched the trunk.
  const double phase = (hits->at.front() - start) / 0.8;
  EXPECT_GT(phase, 0.35);  // during the strike, not the wind-up
  EXPECT_LT(phase, 0.65);

  s.anim->setBool("kazmaAnim", false);
  frames(2);
  EXPECT_NEAR(glm::distance(s.axe->position(), front), glm::distance(glm::vec3(1.3f, 1.2f, 0), front), 1e-4f)
      << "back at rest when the swing stops";
}

TEST_F(AnimTest, WalkBobsTheBodyAndSwingsLimbsInOppositePhaseThenBlendsBackToRest) {
  GameObject* hero = engine->create("Hero");
  GameObject* body = engine->create("Body", hero);
  body->setLocalPosition({0, 1, 0});
  GameObject* armL = engine->create("ArmL", body);
  GameObject* armR = engine->create("ArmR", body);
  auto* anim = hero->add<Animator>();
  AnimatorController c;
  c.parameters.push_back({"isWalking", ParameterKind::Bool});
  c.states.push_back(state("Idle"));
  AnimatorController::State walk = state("Walk", ClipKind::Walk);
  // A walk moves a body and limbs in place of the target list, so these are filled in by hand; the
  // state() helper sets only targets.
  walk.clip.body = ObjRef(body);
  walk.clip.limbs = {ObjRef(armL), ObjRef(armR)};
  walk.clip.bob = 0.1f;
  walk.clip.amplitude = 30.0f;
  walk.clip.length = 0.8f;
  c.states.push_back(std::move(walk));
  c.transitions.push_back(when("Idle", "Walk", "isWalking", true));
  AnimatorController::Transition stop = when("Walk", "Idle", "isWalking", false);
  stop.duration = 0.2f;
  c.transitions.push_back(stop);
  anim->setController(std::move(c));
  anim->setBool("isWalking", true);
  // 12 frames are 0.2 s, a quarter of the 0.8 s loop. The body is then at its rest height plus the
  // full bob, 1 + 0.1 = 1.1.
  frames(2 + 12);  // frame 1 enters Idle, frame 2 Walk; then a quarter of a loop
  EXPECT_NEAR(body->localPosition().y, 1.1f, 1e-3f) << "top of a bob";
  const float left = glm::degrees(glm::angle(armL->localRotation()));
  const float right = glm::degrees(glm::angle(armR->localRotation()));
  EXPECT_NEAR(left, 30.0f, 0.1f);
  EXPECT_NEAR(right, 30.0f, 0.1f);
  // The angles above carry no sign, so both arms read 30. The direction is in the rotation axes,
  // and a dot product near -1 means that they point opposite ways.
  EXPECT_LT(glm::dot(glm::axis(armL->localRotation()), glm::axis(armR->localRotation())), -0.99f)
      << "the two arms swing opposite ways";
  anim->setBool("isWalking", false);
  // The blend lasts 0.2 s, or 12 frames: 6 frames are inside it, and the 7 after that make 13 and
  // go past its end.
  frames(6);
  EXPECT_TRUE(anim->blending());
  EXPECT_GT(body->localPosition().y, 1.0f + 1e-4f) << "half way through the blend, still lifted";
  frames(7);
  EXPECT_FALSE(anim->blending());
  // Compared exactly: the rest pose has to be restored, not just approached.
  EXPECT_EQ(body->localPosition(), glm::vec3(0, 1, 0));
  EXPECT_EQ(armL->localRotation(), glm::quat(1, 0, 0, 0));
}

// ---------------------------------------------------------------------------------------------------
// Blend shapes

TEST_F(AnimTest, BlendShapesShowOnTheirRenderers) {
  // "cut" names no renderers and so falls to the Tree's own mesh. "felled" and "autumn" share the
  // Crown, which is what makes the sum and the cap visible below.
  scene(R"([{"name": "Tree", "components": [{"type": "MeshRenderer"},
      {"type": "SkinnedMesh", "blendShapes": [{"name": "cut", "weight": 20},
                                              {"name": "felled", "renderers": ["Tree/Crown", "Tree/Trunk"]},
                                              {"name": "autumn", "renderers": ["Tree/Crown"]}]}],
      "children": [{"name": "Crown", "components": [{"type": "MeshRenderer"}]},
                   {"name": "Trunk", "components": [{"type": "MeshRenderer"}]}]}])");
  ASSERT_EQ(load(), "");
  auto* mesh = find("Tree")->get<SkinnedMesh>();
  auto* own = find("Tree")->get<MeshRenderer>();
  auto* crown = find("Tree/Crown")->get<MeshRenderer>();
  auto* trunk = find("Tree/Trunk")->get<MeshRenderer>();
  EXPECT_EQ(own->blendShapeWeight, 20.0f) << "the first shape shows on its own object's mesh";
  EXPECT_TRUE(mesh->setBlendShapeWeight(0, 100));
  EXPECT_TRUE(mesh->setBlendShapeWeight(mesh->blendShapeIndex("felled"), 60));
  EXPECT_TRUE(mesh->setBlendShapeWeight(2, 70));
  EXPECT_EQ(own->blendShapeWeight, 100.0f);
  EXPECT_EQ(trunk->blendShapeWeight, 60.0f);
  EXPECT_EQ(crown->blendShapeWeight, 100.0f) << "60 + 70, capped";
  // A negative weight is accepted but stored as 0. The Crown then shows 60, not 100 - 70 = 30, so
  // its value is added up again from the weights and not adjusted from the capped one.
  EXPECT_TRUE(mesh->setBlendShapeWeight(2, -5));
  EXPECT_EQ(mesh->getBlendShapeWeight(2), 0.0f);
  EXPECT_EQ(crown->blendShapeWeight, 60.0f);
  // Index 3 is one past the last of the three shapes: setting it reports failure, and reading it
  // gives 0.
  EXPECT_FALSE(mesh->setBlendShapeWeight(3, 100));
  EXPECT_EQ(mesh->getBlendShapeWeight(3), 0.0f);
}

}  // namespace
}  // namespace bg
