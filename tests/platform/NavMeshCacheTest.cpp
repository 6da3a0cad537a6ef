// The navigation mesh kept in the cache folder: read back bit for bit as built, keyed by everything the
// build reads, written only when asked to keep it, and never trusted when the file is damaged or
// belongs to something else.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavigationSystem.h"
#include "support/NavYard.h"
#include "support/TempDir.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

NavBox box(glm::vec3 center, glm::vec3 half) {
  NavBox b;
  b.center = center;
  b.half = half;
  return b;
}

// A floor with a few rocks, one of them turned, and a ledge.
NavMeshInput yard() {
  NavMeshInput in;
  in.ground.push_back(box({0, -0.5f, 0}, {12, 0.5f, 9}));
  in.ground.push_back(box({14, 0.25f, 0}, {2, 0.25f, 4}));
  in.obstacles.push_back(box({-4, 1, 2}, {1, 1, 1}));
  in.obstacles.push_back(box({5, 1, -3}, {0.5f, 1, 2}));
  NavBox turned = box({0, 1, -5}, {1.5f, 1, 0.4f});
  turned.axes = glm::mat3(glm::rotate(glm::mat4(1.0f), 0.6f, glm::vec3(0, 1, 0)));
  in.obstacles.push_back(turned);
  in.agentRadius = 0.4f;
  return in;
}

std::vector<unsigned char> tileBytes(const NavMesh& m) {
  const dtMeshTile* t = static_cast<const dtNavMesh&>(m.detour()).getTile(0);
  return std::vector<unsigned char>(t->data, t->data + t->dataSize);
}

std::string fileText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void writeText(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary | std::ios::trunc) << s; }

class NavMeshCacheTest : public ::testing::Test {
 protected:
  NavMeshCacheTest() {
    NavMesh::setCacheDir({});
    NavMesh::Result r = NavMesh::build(yard());
    EXPECT_TRUE(r.mesh) << r.error;
    reference = std::move(r.mesh);
    NavMesh::setCacheDir(dir.path());
  }
  ~NavMeshCacheTest() override { NavMesh::setCacheDir({}); }

  /// Builds the yard; expects it to be the reference mesh, read from the cache or not as `cached`.
  std::unique_ptr<NavMesh> buildExpecting(bool cached, dtNavMesh* into = nullptr) {
    NavMesh::Result r = NavMesh::build(yard(), into);
    EXPECT_TRUE(r.mesh) << r.error;
    if (!r.mesh) return nullptr;
    EXPECT_EQ(r.mesh->fromCache(), cached);
    EXPECT_EQ(tileBytes(*r.mesh), tileBytes(*reference));
    EXPECT_EQ(r.mesh->polygonCount(), reference->polygonCount());
    EXPECT_EQ(r.mesh->boundsMin(), reference->boundsMin());
    EXPECT_EQ(r.mesh->boundsMax(), reference->boundsMax());
    EXPECT_EQ(r.mesh->agentRadius(), reference->agentRadius());
    EXPECT_EQ(r.mesh->agentHeight(), reference->agentHeight());
    return std::move(r.mesh);
  }

  test::TempDir dir;
  std::unique_ptr<NavMesh> reference;
};

TEST_F(NavMeshCacheTest, AKeptMeshIsReadBackBitForBitAndOnlyOnceKept) {
  const fs::path file = NavMesh::cacheFile(yard());
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.parent_path().parent_path(), dir.path());
  auto first = buildExpecting(false);
  EXPECT_FALSE(fs::exists(file)) << "a build alone writes nothing";
  buildExpecting(false);
  first->keep();
  EXPECT_TRUE(fs::exists(file));
  auto again = buildExpecting(true);
  again->keep();  // read from the cache: nothing to write
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(NavMeshCacheTest, EveryInputTheBuildReadsIsInTheKey) {
  const fs::path base = NavMesh::cacheFile(yard());
  const std::vector<std::pair<std::string, std::function<void(NavMeshInput&)>>> changes = {
      {"an obstacle moved a centimetre", [](NavMeshInput& in) { in.obstacles[0].center.x += 0.01f; }},
      {"an obstacle turned", [](NavMeshInput& in) { in.obstacles[1].axes = in.obstacles[2].axes; }},
      {"an obstacle more", [](NavMeshInput& in) { in.obstacles.push_back(in.obstacles[0]); }},
      {"a ground box taller", [](NavMeshInput& in) { in.ground[1].half.y += 0.125f; }},
      {"ground as an obstacle", [](NavMeshInput& in) { std::swap(in.ground[1], in.obstacles[0]); }},
      {"a wider agent", [](NavMeshInput& in) { in.agentRadius += 0.001f; }},
      {"a taller agent", [](NavMeshInput& in) { in.agentHeight += 0.001f; }},
  };
  for (const auto& [what, change] : changes) {
    NavMeshInput in = yard();
    change(in);
    EXPECT_NE(NavMesh::cacheFile(in), base) << what;
  }
  NavMesh::setCacheDir({});
  EXPECT_TRUE(NavMesh::cacheFile(yard()).empty()) << "no folder, no cache";
}

TEST_F(NavMeshCacheTest, ADamagedOrForeignFileIsBuiltAgainAndReplaced) {
  const fs::path file = NavMesh::cacheFile(yard());
  buildExpecting(false)->keep();
  const std::string good = fileText(file);
  ASSERT_GT(good.size(), 100u);
  NavMeshInput other = yard();
  other.obstacles.pop_back();
  NavMesh::Result o = NavMesh::build(other);
  ASSERT_TRUE(o.mesh);
  o.mesh->keep();
  const std::string foreign = fileText(NavMesh::cacheFile(other));

  auto flip = [&](std::size_t at) {
    std::string s = good;
    s[at] = static_cast<char>(s[at] ^ 0x40);
    return s;
  };
  const std::vector<std::pair<std::string, std::string>> damage = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"a byte more", good + "x"},
      {"its magic changed", flip(0)},
      {"its key changed", flip(20)},
      {"its digest changed", flip(40)},
      {"its tile's header changed", flip(48 + 12)},
      {"a byte of its polygons changed", flip(good.size() - 200)},
      {"another mesh's file", foreign},
      {"text", std::string(good.size(), 'a')},
  };
  for (const auto& [what, text] : damage) {
    SCOPED_TRACE(what);
    writeText(file, text);
    auto rebuilt = buildExpecting(false);
    ASSERT_TRUE(rebuilt);
    rebuilt->keep();
    EXPECT_EQ(fileText(file), good);
    buildExpecting(true);
  }
  // Not a file at all.
  fs::remove(file);
  fs::create_directory(file);
  buildExpecting(false)->keep();
  EXPECT_TRUE(fs::is_directory(file));
}

// A crowd and queries are made on a Detour mesh before its tile is in: the mesh built or read into it
// is the one built without, at that address, and a build with no mesh to show leaves it to its owner.
TEST_F(NavMeshCacheTest, AMeshBuiltOrReadIntoABlankOneIsTheSameAtThatAddress) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "read from the cache" : "built");
    dtNavMesh* blank = dtAllocNavMesh();
    NavMeshInput nothing = yard();
    nothing.ground.clear();
    EXPECT_FALSE(NavMesh::build(nothing, blank).mesh);
    auto m = buildExpecting(cached, blank);
    ASSERT_TRUE(m);
    EXPECT_EQ(&m->detour(), blank);
    m->keep();
  }
}

TEST_F(NavMeshCacheTest, AFolderThatCannotBeWrittenOnlyCostsTheBuild) {
  writeText(dir / "navmesh", "a file where the folder should be");
  buildExpecting(false)->keep();
  buildExpecting(false);
}

// The same whether the engine plays the scene or only checks it (a start-up check's child, which makes
// no crowd).
TEST_F(NavMeshCacheTest, AcceptedScenesKeepTheirMeshRefusedOnesDoNot) {
  const fs::path folder = dir / "navmesh";
  auto count = [&] {
    std::error_code ec;
    return fs::exists(folder) ? std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()) : 0;
  };
  for (bool checkOnly : {false, true}) {
    SCOPED_TRACE(checkOnly ? "checking only" : "playing");
    fs::remove_all(folder);
    {
      Engine engine;
      engine.checkOnly = checkOnly;
      std::vector<GameObject*> roots = {test::navFloor(engine, 2048 * 0.25f + 10, 8)};  // beyond the grid
      EXPECT_THROW(engine.checkScene(roots), SceneRefused);
      EXPECT_EQ(NavigationSystem::of(engine)->mesh(), nullptr);
      EXPECT_EQ(count(), 0);
    }
    Engine engine;
    engine.checkOnly = checkOnly;
    std::vector<GameObject*> roots = {test::navFloor(engine, 20, 20), test::navRock(engine, {3, 1, 0})};
    engine.checkScene(roots);
    EXPECT_EQ(count(), 1);
    ASSERT_NE(NavigationSystem::of(engine)->mesh(), nullptr);
    EXPECT_FALSE(NavigationSystem::of(engine)->mesh()->fromCache());
    engine.checkScene(roots);
    EXPECT_TRUE(NavigationSystem::of(engine)->mesh()->fromCache());
  }
}

}  // namespace
}  // namespace bg
