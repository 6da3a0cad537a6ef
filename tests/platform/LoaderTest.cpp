// Level files: what a good file builds, and how a bad one is refused (file, JSON path, expectation).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/data/ComponentRegistry.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

enum class Mood { calm, busy };
BG_ENUM_NAMES(Mood, "calm", "busy")

struct Probe : Component {
  int count = 0;
  float speed = 0;
  std::string label;
  Mood mood = Mood::calm;
  glm::vec3 offset{0};
  ObjRef other;
  Ref<Probe> peer;
  std::vector<ObjRef> list;
  TemplateRef spawn;
  EventList onPoke;
  int poked = 0;
  void Poke(int by) { poked += by; }
  void Ping() { ++poked; }
};

BG_COMPONENT(Probe, f) {
  f.field("count", &Probe::count);
  f.field("speed", &Probe::speed);
  f.field("label", &Probe::label);
  f.field("mood", &Probe::mood);
  f.field("offset", &Probe::offset);
  f.field("other", &Probe::other);
  f.field("peer", &Probe::peer);
  f.field("list", &Probe::list);
  f.field("spawn", &Probe::spawn);
  f.field("onPoke", &Probe::onPoke);
  f.method("Poke", &Probe::Poke);
  f.method("Ping", &Probe::Ping);
}

class Loader : public test::GameFixture {
 protected:
  void scene(const std::string& objects) { writeOneScene(objects); }
  std::string refusal() { return loadRefusal(); }
};

TEST_F(Loader, BuildsObjectsFieldsReferencesAndCallbacks) {
  writeLevelFile("templates/Seed.json", R"({"object": {"name": "Seed", "scale": [2, 2, 2],
      "components": [{"type": "Probe", "other": "."}], "children": [{"name": "Leaf"}]}})");
  scene(R"([
    {"name": "A", "position": [1, 2, 3], "tag": "Player", "components": [{"type": "Probe", "count": 4, "speed": 1.5,
      "label": "hi", "mood": "busy", "offset": [0, 1, 0], "other": "B/C", "peer": "B", "list": ["B", "B/C"],
      "spawn": "templates/Seed.json", "onPoke": [{"target": "B", "method": "Probe.Poke", "arg": 3},
                                               {"target": "B", "method": "Probe.Ping"}]}]},
    {"name": "B", "components": [{"type": "Probe", "enabled": false}], "children": [{"name": "C", "active": false}]},
    {"template": "templates/Seed.json", "name": "Planted", "position": [5, 0, 0]}])");
  ASSERT_EQ(refusal(), "");
  Probe* a = find("A")->get<Probe>();
  Probe* b = find("B")->get<Probe>();
  EXPECT_EQ(a->count, 4);
  EXPECT_EQ(a->mood, Mood::busy);
  EXPECT_EQ(a->other.get(), find("B/C"));
  EXPECT_EQ(a->peer.get(), b);
  EXPECT_EQ(a->list.size(), 2u);
  EXPECT_EQ(find("A")->tag(), "Player");
  EXPECT_FALSE(b->enabled());
  EXPECT_FALSE(find("B/C")->activeSelf());
  a->onPoke.invoke();
  EXPECT_EQ(b->poked, 4);
  // A template instance keeps the template's own pose where the scene does not override it.
  GameObject* planted = find("Planted");
  EXPECT_EQ(planted->localScale(), glm::vec3(2));
  EXPECT_EQ(planted->position(), glm::vec3(5, 0, 0));
  EXPECT_EQ(planted->get<Probe>()->other.get(), planted);
  // Clones at run time resolve their references within the clone.
  GameObject* clone = engine->instantiate(*a->spawn.get(), {0, 7, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(clone->get<Probe>()->other.get(), clone);
  EXPECT_EQ(clone->position().y, 7);
  EXPECT_NE(clone->find("Leaf"), nullptr);
}

TEST_F(Loader, RefusesBadFilesNamingWhereAndWhat) {
  writeLevelFile("templates/Self.json", R"({"object": {"name": "X", "components": [{"type": "Probe", "spawn": "templates/Self.json"}]}})");
  struct Case {
    const char* objects;
    const char* mentions;
  } cases[] = {
      {R"([{"name": "A", "components": [{"type": "Nope"}]}])", "/objects/0/components/0/type"},
      {R"([{"name": "A", "components": [{"type": "Probe", "cuont": 1}]}])", "/objects/0/components/0/cuont"},
      {R"([{"name": "A", "components": [{"type": "Probe", "count": "many"}]}])", "expected a whole number, found a string"},
      {R"([{"name": "A", "components": [{"type": "Probe", "count": 1.5}]}])", "/objects/0/components/0/count"},
      {R"([{"name": "A", "components": [{"type": "Probe", "mood": "grumpy"}]}])", "one of calm, busy"},
      {R"([{"name": "A", "components": [{"type": "Probe", "other": "Ghost"}]}])", "not \"Ghost\""},
      {R"([{"name": "A", "components": [{"type": "Probe", "peer": "B"}]}, {"name": "B"}])", "with a Probe component"},
      {R"([{"name": "A", "components": [{"type": "Probe", "spawn": "../outside.json"}]}])", "inside levels/"},
      {R"([{"name": "A", "components": [{"type": "Probe", "spawn": "/etc/passwd"}]}])", "inside levels/"},
      {R"([{"name": "A", "components": [{"type": "Probe", "spawn": "templates/Self.json"}]}])", "does not contain itself"},
      {R"([{"name": "A", "components": [{"type": "Probe", "onPoke": [{"target": "A", "method": "Probe.Explode"}]}]}])", "not \"Probe.Explode\""},
      {R"([{"name": "A", "components": [{"type": "Probe", "onPoke": [{"target": "A", "method": "Probe.Poke", "arg": "x"}]}]}])", "/onPoke/0/arg"},
      {R"([{"name": "A", "colour": [1, 0, 0]}])", "/objects/0/colour"},
      {R"([{"position": [0, 0]}])", "/objects/0/name"},
  };
  for (const auto& c : cases) {
    scene(c.objects);
    const std::string why = refusal();
    EXPECT_NE(why.find(c.mentions), std::string::npos) << c.objects << "\n -> " << why;
    EXPECT_EQ(engine->objectCount(), 0u) << "a refused scene leaves nothing behind: " << c.objects;
  }
}

TEST_F(Loader, MalformedJsonNamesTheFileAndLine) {
  writeLevelFile("build.json", R"({"scenes": ["scenes/S.json"]})");
  writeLevelFile("scenes/S.json", "{\"name\": \"S\",\n \"objects\": [\n {\"name\": \"A\",,}]}");
  try {
    useBuild(0);
    FAIL() << "accepted";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("scenes/S.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
}

// The scene files are read several at a time; the build list is still refused for its first bad entry.
TEST_F(Loader, TheBuildListIsRefusedForItsFirstBadSceneFileInOrder) {
  writeLevelFile("scenes/Good.json", R"({"name": "Good", "objects": []})");
  writeLevelFile("scenes/Broken.json", "{\"name\": \"B\",,}");
  writeLevelFile("scenes/Odd.json", R"({"name": "Odd", "objects": [], "music": 1})");
  struct Case {
    const char* scenes;
    const char* mentions;
  } cases[] = {
      {R"("scenes/Good.json", "scenes/Missing.json", "scenes/Broken.json")", "scenes/Missing.json"},
      {R"("scenes/Good.json", "scenes/Broken.json", "scenes/Missing.json")", "scenes/Broken.json"},
      {R"("scenes/Good.json", "scenes/Odd.json", "scenes/Broken.json")", "/music"},
      {R"("scenes/Good.json", "../Good.json", "scenes/Broken.json")", "/scenes/1"},
      {R"("scenes/Good.json", "scenes/Broken.json", 7)", "scenes/Broken.json"},
      {R"("scenes/Good.json", 7, "scenes/Broken.json")", "/scenes/1"},
  };
  for (const auto& c : cases) {
    writeLevelFile("build.json", std::string(R"({"scenes": [)") + c.scenes + "]}");
    try {
      JsonSceneSource source(dir / "levels", dir / "levels/build.json");
      ADD_FAILURE() << "accepted " << c.scenes;
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.scenes << "\n -> " << e.what();
    }
  }
}

// Template files are read ahead of the build, several at once; what the build then says of them, and of
// links that lead out of levels/, is what it says when it reads them itself.
TEST_F(Loader, TemplatesReadAheadAreRefusedAsWhenReadInTurnAndLinksStayInside) {
  namespace fs = std::filesystem;
  const std::string good = R"({"object": {"name": "T", "components": [{"type": "Probe", "count": 3}]}})";
  writeLevelFile("templates/real/T.json", good);
  writeLevelFile("templates/Broken.json", "{\"object\":\n {\"name\": \"B\",,}}");
  fs::create_directories(dir / "outside");
  std::ofstream(dir / "outside/T.json") << good;
  fs::create_directory_symlink(dir / "outside", dir / "levels/templates/out");
  fs::create_symlink(dir / "outside/T.json", dir / "levels/templates/Leak.json");
  fs::create_directory_symlink(dir / "levels/templates/real", dir / "levels/templates/alias");
  struct Case {
    const char* tmpl;
    const char* mentions;  // "" when the scene loads
  } cases[] = {
      {"templates/real/T.json", ""},
      {"templates/alias/T.json", ""},
      {"templates/./real/../real/T.json", ""},
      {"templates/out/T.json", "inside levels/"},
      {"templates/Leak.json", "inside levels/"},
      {"templates/Broken.json", "line 2"},
      {"templates/Missing.json", "an existing template file"},
  };
  auto readAhead = [&]() -> std::string {
    Engine fresh;
    JsonSceneSource source(dir / "levels", dir / "levels/build.json");
    try {
      source.validate(fresh);  // reads the templates ahead, as a start does
    } catch (const LoadError& e) {
      return e.what();
    }
    return "";
  };
  for (const auto& c : cases) {
    scene(std::string(R"([{"template": ")") + c.tmpl + R"("}, {"name": "A", "components": [{"type": "Probe", "spawn": ")" +
          c.tmpl + R"("}]}])");
    const std::string why = refusal();
    EXPECT_EQ(readAhead(), why) << c.tmpl;
    if (*c.mentions == 0) {
      EXPECT_EQ(why, "") << c.tmpl;
      ASSERT_NE(find("T"), nullptr) << c.tmpl;
      EXPECT_EQ(find("T")->get<Probe>()->count, 3);
    } else {
      EXPECT_NE(why.find(c.mentions), std::string::npos) << c.tmpl << "\n -> " << why;
      if (std::string(c.tmpl) == "templates/Broken.json") {
        EXPECT_NE(why.find("templates/Broken.json"), std::string::npos) << why;
      }
    }
    reopen();
  }
}

// A template the scene places is tried by the scene's own build; what a faulty level is refused for is
// still the first fault in the order where every template is tried as it is loaded: a placed template's
// before a later fault of the scene's own, however deep it sits, and one named only by a field too.
TEST_F(Loader, PlacedTemplatesAreRefusedForTheirFirstFaultAsWhenTriedOnLoading) {
  writeLevelFile("templates/Good.json", R"({"object": {"name": "G", "components": [{"type": "Probe", "count": 2}]}})");
  writeLevelFile("templates/Bad.json", R"({"object": {"name": "B", "components": [{"type": "Probe", "speeed": 1}]}})");
  writeLevelFile("templates/Outer.json", R"({"object": {"name": "O", "children": [{"template": "templates/Good.json"},
      {"name": "In", "children": [{"template": "templates/Bad.json"}]}]}})");
  writeLevelFile("templates/Spawner.json", R"({"object": {"name": "S", "components": [{"type": "Probe",
      "spawn": "templates/Bad.json"}]}})");
  struct Case {
    const char* objects;
    const char* mentions;  // "" when the scene loads
  } cases[] = {
      {R"([{"name": "A", "components": [{"type": "Probe", "cuont": 1}]}, {"template": "templates/Bad.json"}])",
       "templates/Bad.json"},
      {R"([{"name": "A", "colour": 1}, {"name": "P", "children": [{"template": "templates/Outer.json"}]}])",
       "templates/Bad.json"},
      {R"([{"name": "A", "components": [{"type": "Probe", "cuont": 1}]}, {"template": "templates/Spawner.json"}])",
       "templates/Bad.json"},
      {R"([{"template": "templates/Good.json"}, {"template": "templates/Good.json"}, {"template": "templates/Bad.json"}])",
       "/object/components/0/speeed"},
      {R"([{"template": "templates/Good.json"}, {"name": "A", "components": [{"type": "Probe", "cuont": 1}]}])",
       "scenes/S.json"},
      {R"([{"template": "templates/Good.json"}, {"name": "A", "children": [{"template": "templates/Good.json"}],
           "components": [{"type": "Probe", "spawn": "templates/Good.json"}]}])", ""},
  };
  for (const auto& c : cases) {
    scene(c.objects);
    const std::string why = refusal();
    if (*c.mentions == 0) {
      EXPECT_EQ(why, "") << c.objects;
      EXPECT_EQ(engine->objectCount(), 3u) << c.objects;
    } else {
      EXPECT_NE(why.find(c.mentions), std::string::npos) << c.objects << "\n -> " << why;
      EXPECT_EQ(engine->objectCount(), 0u) << "a refused scene leaves nothing behind: " << c.objects;
    }
    reopen();
  }
}

// The start-up check of every scene, run here or with the other scenes in child processes (started by
// validate, or by the constructor before the scene files are read) and with one scene kept for the
// start: the same first refusal in build order, and the kept scene is loaded as it was checked, without
// being built or checked again.
TEST_F(Loader, TheStartUpCheckTellsTheFirstBadSceneHoweverItRunsAndKeepsTheStartScene) {
  writeLevelFile("scenes/Good.json", R"({"name": "Good", "objects": [{"name": "Here"}]})");
  writeLevelFile("scenes/Typo.json", R"({"name": "Typo", "objects": [{"name": "A", "components": [{"type": "Probe", "cuont": 1}]}]})");
  // Agents but no ground: only the navigation system turns it down, when the scene is checked.
  writeLevelFile("scenes/Lost.json", R"({"name": "Lost", "objects": [{"name": "W", "components": [{"type": "NavMeshAgent"}]}]})");
  writeLevelFile("scenes/Also.json", R"({"name": "Also", "objects": [{"name": "There"}]})");
  writeLevelFile("scenes/Torn.json", R"({"name": "Torn", "objects": [)");
  auto check = [&](const std::string& scenes, int keep, bool alongside, bool early = false) -> std::string {
    writeLevelFile("build.json", R"({"scenes": [)" + scenes + "]}");
    Engine fresh;
    try {
      JsonSceneSource source(dir / "levels", dir / "levels/build.json", early ? &fresh : nullptr, keep);
      source.validate(fresh, keep, alongside);
    } catch (const LoadError& e) {
      return e.what();
    }
    return "";
  };
  // Files that cannot be read or parsed, before, at and after the scene kept: started early, the
  // start-up reads only the kept one before its check and the others while it runs.
  for (const char* scenes : {R"("scenes/Good.json", "scenes/Typo.json", "scenes/Lost.json", "scenes/Also.json")",
                             R"("scenes/Good.json", "scenes/Lost.json", "scenes/Typo.json", "scenes/Also.json")",
                             R"("scenes/Good.json", "scenes/Torn.json", "scenes/Lost.json", "scenes/Gone.json")",
                             R"("scenes/Good.json", "scenes/Gone.json", "scenes/Also.json", "scenes/Torn.json")"}) {
    const std::string first = check(scenes, -1, false);
    ASSERT_FALSE(first.empty()) << scenes;
    for (int keep = -1; keep < 4; ++keep)
      for (bool alongside : {false, true})
        for (bool early : {false, true})
          EXPECT_EQ(check(scenes, keep, alongside, early), first)
              << scenes << ", keeping " << keep << (alongside ? ", alongside" : "") << (early ? ", started early" : "");
  }
  for (bool early : {false, true}) {
    EXPECT_NE(check(R"("scenes/Good.json", "scenes/Lost.json")", 0, true, early).find("scenes/Lost.json"),
              std::string::npos);
    // A file that does not parse is refused while the children started for the others are at work.
    EXPECT_NE(check(R"("scenes/Good.json", "scenes/Typo.json", "scenes/Torn.json")", 0, true, early).find("scenes/Torn.json"),
              std::string::npos);
  }
  // The children's word comes before their exit; none may be left behind once the sources are gone.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  writeLevelFile("build.json", R"({"scenes": ["scenes/Good.json", "scenes/Also.json"]})");
  for (int start : {0, 1}) {
    for (bool early : {false, true}) {
      SCOPED_TRACE(early ? "started early" : "started by validate");
      reopen();
      auto source = std::make_unique<JsonSceneSource>(dir / "levels", dir / "levels/build.json",
                                                      early ? engine.get() : nullptr, 1);
      source->validate(*engine, 1, true);
      ASSERT_EQ(source->kept().size(), 1u);
      EXPECT_EQ(source->kept()[0]->name(), "There");
      const std::uint64_t checks = engine->scenesChecked();
      engine->setSceneSource(std::move(source));
      engine->loadScene(start);
      frames(1);
      EXPECT_NE(find(start == 1 ? "There" : "Here"), nullptr);
      EXPECT_EQ(engine->objectCount(), 1u) << "the kept scene is gone when the game starts elsewhere";
      EXPECT_EQ(engine->scenesChecked(), checks + (start == 1 ? 0 : 1)) << "start " << start;
    }
  }
}

}  // namespace
}  // namespace bg
