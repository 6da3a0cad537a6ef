// The clone pool: a destroyed clone of a level file's template is kept and made into the next clone of
// that template. What the components of a recycled clone see must be what they see in a fresh one, and
// no handle to the destroyed clone may ever reach the new one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frame/UIManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "support/BusyLevel.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

std::vector<std::string>* gHooks = nullptr;  // the hooks called, in order, while a case listens

enum class Mood { calm, busy };
BG_ENUM_NAMES(Mood, "calm", "busy")

// A component with a field of every kind a template can set, state of its own, and a log of its hooks.
struct Specimen : Component {
  int count = 0;
  std::string label;
  glm::vec3 tint{0.0f};
  Mood mood = Mood::calm;
  ObjRef other;
  Ref<Specimen> peer;
  std::vector<ObjRef> list;
  TemplateRef spawn;
  EventList onPoke;
  // Not from the file: a fresh one starts with these empty.
  int runs = 0;
  std::vector<int> history;
  int poked = 0;

  void Poke() { ++poked; }
  void log(const char* hook) {
    if (gHooks) gHooks->push_back(std::string(hook) + " " + gameObject().name() + " " + std::to_string(count));
  }
  void atLoad() override { log("atLoad"); }
  void whenEnabled() override { log("whenEnabled"); }
  void atFirstFrame() override { log("atFirstFrame"); }
  void whenDisabled() override { log("whenDisabled"); }
  // A trigger listener, so that the physics' count of them on its object is part of what a clone shows.
  void triggerExit(Collider& /*other*/) override {}
};

BG_COMPONENT(Specimen, f) {
  f.field("count", &Specimen::count);
  f.field("label", &Specimen::label);
  f.field("tint", &Specimen::tint);
  f.field("mood", &Specimen::mood);
  f.field("other", &Specimen::other);
  f.field("peer", &Specimen::peer);
  f.field("list", &Specimen::list);
  f.field("spawn", &Specimen::spawn);
  f.field("onPoke", &Specimen::onPoke);
  f.method("Poke", &Specimen::Poke);
}

// A reference as its path from `root` ("." the root, "-" none), so that two clones can be compared.
std::string pathIn(const GameObject& root, const GameObject* o) {
  if (!o) return "-";
  std::string p;
  for (; o && o != &root; o = o->parent()) p = "/" + o->name() + p;
  return o ? "." + p : "outside";
}

// Everything of a clone that its components can see: objects, poses, flags and every Specimen's state.
std::string describe(const GameObject& root) {
  std::ostringstream out;
  std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
    const glm::vec3 p = o.localPosition(), sc = o.localScale();
    const glm::quat q = o.localRotation();
    out << pathIn(root, &o) << " tag " << o.tag() << " layer " << o.layer() << " self " << o.activeSelf() << " at "
        << p.x << "," << p.y << "," << p.z << " turn " << q.w << "," << q.x << "," << q.y << "," << q.z << " scale "
        << sc.x << "," << sc.y << "," << sc.z << " trigger listeners " << o.triggerListenerCount() << "\n";
    for (const auto& c : o.components()) {
      out << "  " << c->typeName() << " enabled " << c->enabled();
      if (const auto* s = dynamic_cast<const Specimen*>(c.get())) {
        out << " count " << s->count << " label " << s->label << " tint " << s->tint.x << "," << s->tint.y << ","
            << s->tint.z << " mood " << static_cast<int>(s->mood) << " other " << pathIn(root, s->other.get())
            << " peer " << (s->peer ? pathIn(root, &s->peer->gameObject()) : "-") << " list";
        for (const ObjRef& r : s->list) out << " " << pathIn(root, r.get());
        out << " spawn " << (s->spawn ? s->spawn.get()->path() : "-") << " callbacks " << s->onPoke.persistent().size()
            << " listeners " << s->onPoke.listenerCount() << " runs " << s->runs << " history " << s->history.size()
            << " poked " << s->poked << " routines " << s->engine().routineCount();
      }
      out << "\n";
    }
    for (const GameObject* ch : o.children()) walk(*ch);
  };
  walk(root);
  return out.str();
}

// A class no level file can name: nothing says how to make one fresh.
struct Unregistered : Component {};

class ClonePoolTest : public test::GameFixture {
 protected:
  void SetUp() override {
    writeLevelFile("templates/Seed.json", R"({"object": {"name": "Seed"}})");
    writeLevelFile("templates/Specimen.json", R"({"object": {"name": "Specimen", "tag": "Piece", "layer": 9,
        "scale": [2, 2, 2], "rotation": [0, 90, 0], "components": [
          {"type": "Specimen", "count": 7, "label": "a label too long to fit in a short string", "tint": [1, 2, 3],
           "mood": "busy", "other": "Leaf", "peer": "Leaf", "list": [".", "Leaf", "Hidden"],
           "spawn": "templates/Seed.json", "onPoke": [{"target": "Leaf", "method": "Specimen.Poke"}]},
          {"type": "BoxCollider", "enabled": false, "size": [1, 1, 1]}],
        "children": [{"name": "Leaf", "position": [0, 1, 0], "components": [{"type": "Specimen", "count": 1}]},
                     {"name": "Hidden", "active": false, "components": [{"type": "Specimen", "count": 2}]}]}})");
    writeOneScene(R"([{"name": "Spawner", "components": [{"type": "Specimen", "spawn": "templates/Specimen.json"}]}])");
    useBuild(0);
    frames(1);
    look = find("Spawner")->get<Specimen>()->spawn.get();
  }
  void TearDown() override { gHooks = nullptr; }

  GameObject* clone() { return engine->instantiate(*look, {4, 0, 4}, glm::quat(1, 0, 0, 0)); }
  /// Describes a clone as made (its hooks up to its first frame included, the hooks' log with it).
  std::string made(GameObject*& out) {
    std::vector<std::string> hooks;
    gHooks = &hooks;
    out = clone();
    std::string d = describe(*out);
    frames(1);
    gHooks = nullptr;
    for (const auto& h : hooks) d += h + "\n";
    return d;
  }
  /// Changes everything of a clone that play can change.
  static void wear(GameObject& c) {
    auto* s = c.get<Specimen>();
    s->count = 99;
    s->label = "changed";
    s->tint = {9, 9, 9};
    s->mood = Mood::calm;
    s->other = nullptr;
    s->list.push_back(ObjRef(&c));
    s->onPoke.addListener([] {});
    s->runs = 5;
    s->history.assign(100, 1);
    s->begin([]() -> Routine {
      for (;;) co_await nextFrame();
    }());
    c.setName("Worn");
    c.setTag("Untagged");
    c.setLayer(0);
    c.setLocalScale({5, 5, 5});
    c.child(1)->setActive(true);
    c.get<BoxCollider>()->setEnabled(true);
    c.child(0)->get<Specimen>()->count = 42;
  }

  const Template* look = nullptr;
};

TEST_F(ClonePoolTest, ARecycledCloneIsFreshAndHandlesToTheOldOneStayNone) {
  GameObject* first = nullptr;
  const std::string fresh = made(first);
  EXPECT_NE(fresh.find("atFirstFrame Leaf 1"), std::string::npos) << fresh;
  EXPECT_EQ(fresh.find("Hidden 2"), std::string::npos) << "an inactive child wakes only when shown";
  wear(*first);
  const ObjRef oldRoot = first->ref();
  const ObjRef oldLeaf = first->child(0)->ref();
  const Ref<Specimen> oldPart(first->get<Specimen>());
  const GameObject* storage = first;
  engine->destroy(first);
  frames(1);
  EXPECT_EQ(engine->keptClones(), 1u);

  GameObject* second = nullptr;
  EXPECT_EQ(made(second), fresh);
  EXPECT_EQ(second, storage) << "made of the kept clone";
  EXPECT_EQ(engine->keptClones(), 0u);
  // The old handles read none, though the new clone may sit in the same slots (with a newer generation).
  EXPECT_EQ(oldRoot.get(), nullptr);
  EXPECT_EQ(oldLeaf.get(), nullptr);
  EXPECT_EQ(oldPart.get(), nullptr);
  EXPECT_NE(second->ref().id(), oldRoot.id());
  if (second->ref().id().index == oldRoot.id().index) { EXPECT_GT(second->ref().id().generation, oldRoot.id().generation); }
  // Its references are its own: the callback reaches its own leaf.
  second->get<Specimen>()->onPoke.invoke();
  EXPECT_EQ(second->child(0)->get<Specimen>()->poked, 1);
  EXPECT_EQ(engine->find("Specimen"), second);

  // And a recycled clone wears out and comes back as fresh again.
  wear(*second);
  engine->destroy(second);
  frames(1);
  GameObject* third = nullptr;
  EXPECT_EQ(made(third), fresh);
  EXPECT_EQ(third, storage);
}

TEST_F(ClonePoolTest, AComponentDestroyedOnItsOwnIsBackInItsPlaceInTheNextClone) {
  // As a piece bound for a machine drops its body and box: they are gone at once, as destroyed.
  GameObject* c = nullptr;
  const std::string fresh = made(c);
  engine->destroy(c->get<BoxCollider>());
  engine->destroy(c->child(0)->get<Specimen>());
  // One added in code and destroyed again leaves the clone whole: it is freed, not set aside.
  engine->destroy(c->add<Unregistered>());
  frames(1);
  EXPECT_EQ(c->get<BoxCollider>(), nullptr);
  EXPECT_EQ(c->child(0)->get<Specimen>(), nullptr);
  EXPECT_EQ(c->components().size(), 1u);
  engine->destroy(c);
  frames(1);
  EXPECT_EQ(engine->keptClones(), 1u);
  GameObject* next = nullptr;
  EXPECT_EQ(made(next), fresh);
}

TEST_F(ClonePoolTest, ACloneThatNoLongerHasItsTemplatesShapeIsFreedNotKept) {
  const struct {
    const char* change;
    std::function<void(Engine&, GameObject&)> apply;
  } cases[] = {
      {"a child added", [](Engine& e, GameObject& c) { e.create("Extra", &c); }},
      {"a child moved away", [](Engine&, GameObject& c) { c.child(0)->setParent(nullptr); }},
      {"a child destroyed", [](Engine& e, GameObject& c) { e.destroy(c.child(1)); }},
      {"a component added", [](Engine&, GameObject& c) { c.add<Specimen>(); }},
      {"a component of a class it cannot renew added", [](Engine&, GameObject& c) { c.add<Unregistered>(); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.change);
    GameObject* c = clone();
    k.apply(*engine, *c);
    frames(1);
    engine->destroy(c);
    frames(1);
    EXPECT_EQ(engine->keptClones(), 0u);
    // The next clone is built anew, whole; destroyed whole, it is kept, and taken back so that the next
    // case starts with none kept.
    GameObject* next = clone();
    EXPECT_EQ(next->childCount(), 2u);
    EXPECT_EQ(next->components().size(), 2u);
    engine->destroy(next);
    frames(1);
    EXPECT_EQ(engine->keptClones(), 1u);
    clone();
  }
}

TEST_F(ClonePoolTest, NothingIsKeptWhenRecyclingIsOffForTemplatesMadeInCodeOrAcrossASceneLoad) {
  engine->recycleClones = false;
  engine->destroy(clone());
  frames(1);
  EXPECT_EQ(engine->keptClones(), 0u);

  engine->recycleClones = true;
  struct InCode final : Template {
    std::string path_ = "code";
    GameObject* build(Engine& e) const override {
      GameObject* o = e.createStaged("InCode");
      o->add<Specimen>()->count = 3;  // set in code, where the pool cannot see it
      return o;
    }
    const std::string& path() const override { return path_; }
  } inCode;
  engine->destroy(engine->instantiate(inCode));
  frames(1);
  EXPECT_EQ(engine->keptClones(), 0u);

  engine->destroy(clone());
  frames(1);
  EXPECT_EQ(engine->keptClones(), 1u);
  engine->loadScene(0);
  frames(1);
  EXPECT_EQ(engine->keptClones(), 0u);
}

// The heaviest level at work makes and destroys clones of a dozen templates all the time: with the
// pool and without it, every object stands in the same place, and money, inventory and sounds come out
// the same, frame for frame.
TEST(ClonePool, TheBusyLevelPlaysTheSameWithRecycledClonesAsWithNewOnes) {
  auto play = [](bool recycle) {
    test::TempDir dir;
    PreferenceStore prefs(dir / "save");
    const std::filesystem::path levels = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels";
    BusyLevel::BuyEveryArea(prefs, levels / "scenes" / "BeeGlade.json");
    Engine engine;
    engine.recycleClones = recycle;
    engine.setPrefs(&prefs);
    engine.setSceneSource(std::make_unique<JsonSceneSource>(levels, levels / "build.json"));
    engine.loadScene(2);
    for (int i = 0; i < 90; ++i) engine.runFrame(1.0f / 60.0f);
    BusyLevel::Start(engine, 20, 40);
    std::ostringstream out;
    out << std::hexfloat;  // to the last bit
    for (int second = 1; second <= 20; ++second) {
      for (int i = 0; i < 60; ++i) engine.runFrame(1.0f / 60.0f);
      out << "at " << second << " s: money " << UIManager::Instance->score << " sounds "
          << AudioSystem::of(engine).played().size() << " objects " << engine.objectCount() << "\n";
      engine.forEachObject([&](GameObject& o) {
        const glm::vec3 p = o.position();
        out << o.name() << " " << o.activeInHierarchy() << " " << p.x << "," << p.y << "," << p.z << "\n";
      });
    }
    return std::make_pair(out.str(), engine.keptClones());
  };
  const auto withPool = play(true);
  const auto without = play(false);
  const std::string& recycled = withPool.first;
  const std::string& built = without.first;
  EXPECT_GT(withPool.second, 10u) << "clones were recycled";
  EXPECT_EQ(without.second, 0u);
  EXPECT_TRUE(recycled == built) << "the runs part at " << [&] {
    std::size_t i = 0;
    while (i < recycled.size() && i < built.size() && recycled[i] == built[i]) ++i;
    return recycled.substr(i > 200 ? i - 200 : 0, 400);
  }();
}

}  // namespace
}  // namespace bg
