// Level files that would crash the loader, stall it for minutes or exhaust memory are refused quickly,
// with the file, the JSON path and the limit in the message: deep nesting, templates that multiply,
// counts and numbers out of range, files that are too large or are not files at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "platform/data/Limits.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

// Writes `text` to `rel` under the levels folder.
void put(const fs::path& levels, const std::string& rel, const std::string& text) {
  fs::create_directories((levels / rel).parent_path());
  std::ofstream(levels / rel, std::ios::binary) << text;
}
// A build of one scene, scenes/S.json, holding `objects` (the text of a JSON array).
void oneScene(const fs::path& levels, const std::string& objects) {
  put(levels, "build.json", R"({"scenes": ["scenes/S.json"]})");
  put(levels, "scenes/S.json", R"({"name": "S", "objects": )" + objects + "}");
}

struct LimitCase {
  const char* name;
  std::function<void(const fs::path& levels)> write;  ///< writes the build
  std::vector<std::string> mentions;               ///< what the refusal must say
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

std::string nested(int depth, const std::string& leaf) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
  s += leaf;
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

// Writes templates/T0.json .. Tn.json, each placing `copies` of the one before.
void multiplying(const fs::path& f, int levels, int copies) {
  put(f, "templates/T0.json", R"({"object": {"name": "Leaf"}})");
  for (int t = 1; t <= levels; ++t) {
    std::string kids;
    for (int c = 0; c < copies; ++c)
      kids += (c ? "," : "") + std::string(R"({"template": "templates/T)") + std::to_string(t - 1) + R"(.json"})";
    put(f, "templates/T" + std::to_string(t) + ".json",
                     R"({"object": {"name": "T", "children": [)" + kids + "]}}");
  }
}

std::string withComponent(const std::string& component) {
  return R"([{"name": "X", "components": [)" + component + "]}]";
}

const LimitCase kCases[] = {
    {"ObjectsNestedTenThousandDeep",
     [](const fs::path& f) { oneScene(f, "[" + nested(10000, R"({"name": "Leaf"})") + "]"); },
     {"scenes/S.json", "/objects/0/children/0/children/0", "no deeper than 64"}},
    {"TemplatesNestedBeyondTheDepthLimit",
     [](const fs::path& f) {
       put(f, "templates/Deep.json", R"({"object": )" + nested(20, R"({"name": "Leaf"})") + "}");
       put(f, "templates/Deeper.json",
                        R"({"object": )" + nested(20, R"({"template": "templates/Deep.json"})") + "}");
       oneScene(f, R"([{"template": "templates/Deeper.json"}])");
     },
     {"templates/Deeper.json", "/object/children/0", "nested at most 32 deep"}},
    {"AChainOfTemplatesEachOnlyTheNext",
     [](const fs::path& f) {
       put(f, "templates/C0.json", R"({"object": {"name": "Leaf"}})");
       for (int i = 1; i <= 200; ++i)
         put(f, "templates/C" + std::to_string(i) + ".json",
                          R"({"object": {"template": "templates/C)" + std::to_string(i - 1) + R"(.json"}})");
       oneScene(f, R"([{"template": "templates/C200.json"}])");
     },
     {"/object/template", "nested at most 32 deep"}},
    {"TemplatesThatEachHoldTenOfThePrevious",
     [](const fs::path& f) {
       multiplying(f, 7, 10);  // ten million objects from a few kilobytes
       oneScene(f, R"([{"template": "templates/T7.json"}])");
     },
     {"templates/T5.json", "at most 20000 objects"}},
    {"ManyPlacementsOfATemplateWithinItsLimit",
     [](const fs::path& f) {
       multiplying(f, 4, 10);  // 11111 objects each: two of them are too many for one scene
       oneScene(f, R"([{"template": "templates/T4.json"}, {"template": "templates/T4.json"}])");
     },
     {"scenes/S.json", "/objects/1", "at most 20000 objects"}},
    {"AParticleLimitOfTwoBillion",
     [](const fs::path& f) { oneScene(f, withComponent(R"({"type": "ParticleEffect", "maxParticles": 2000000000})")); },
     {"scenes/S.json", "/objects/0/components/0/maxParticles", "from 0 to 10000"}},
    {"APoolOfAMillionClones",
     [](const fs::path& f) {
       put(f, "templates/Leaf.json", R"({"object": {"name": "Leaf"}})");
       oneScene(f, withComponent(
           R"({"type": "PoolSystem", "pools": [{"tag": "a", "template": "templates/Leaf.json", "size": 1000000}]})"));
     },
     {"/objects/0/components/0/pools/0/size", "from 0 to 1000"}},
    {"ANumberTooLargeForADouble",
     [](const fs::path& f) { oneScene(f, R"([{"name": "X", "position": [0, 1e400, 0]}])"); },
     {"scenes/S.json", "/objects/0/position/1", "a number a double can hold", "line 1"}},
    {"ANumberTooLargeForAFloat",
     [](const fs::path& f) { oneScene(f, R"([{"name": "X", "scale": [1, 1, 1e39]}])"); },
     {"/objects/0/scale/2", "from -1000000 to 1000000"}},
    {"ACallbackArgumentBeyondThirtyTwoBits",
     [](const fs::path& f) {
       oneScene(f, R"([{"name": "UI", "components": [{"type": "UIManager"}, {"type": "Button", "onClick": )"
                       R"([{"target": "UI", "method": "UIManager.ScoreAdd", "arg": 5000000000}]}]}])");
     },
     {"/objects/0/components/1/onClick/0/arg", "a whole number from -1000000 to 1000000"}},
    {"ALevelFileBeyondTheSizeLimit",
     [](const fs::path& f) {
       oneScene(f, "[" + std::string(limits::kLevelFileBytes, ' ') + "]");
     },
     {"scenes/S.json", "larger than the limit of 4194304 bytes"}},
    {"ASceneFileThatIsAFifo",
     [](const fs::path& f) {
       put(f, "build.json", R"({"scenes": ["scenes/S.json"]})");
       fs::create_directories(f / "scenes");
       ASSERT_EQ(::mkfifo((f / "scenes/S.json").c_str(), 0600), 0);
     },
     {"scenes/S.json", "not a regular file"}},
};

class LoaderLimits : public test::GameFixture, public ::testing::WithParamInterface<LimitCase> {};
class LoaderEdges : public test::GameFixture {};

TEST_P(LoaderLimits, AreRefusedQuicklyWithTheLimitNamed) {
  GetParam().write(dir / "levels");
  if (HasFatalFailure()) return;
  const auto start = std::chrono::steady_clock::now();
  const std::string refusal = loadRefusal();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_FALSE(refusal.empty()) << "the build was accepted";
  for (const auto& m : GetParam().mentions) EXPECT_NE(refusal.find(m), std::string::npos) << m << "\n" << refusal;
  EXPECT_LT(refusal.size(), 600u) << refusal;
  EXPECT_LT(seconds, 10.0);  // a generous bound: the faults used to take minutes or never end
}

INSTANTIATE_TEST_SUITE_P(Files, LoaderLimits, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The edges themselves are accepted: the limits refuse only what lies beyond them.
TEST_F(LoaderEdges, TemplatesUpToTheObjectLimitLoad) {
  multiplying(dir / "levels", 4, 10);
  oneScene(dir / "levels", R"([{"template": "templates/T4.json", "name": "Big"}])");
  EXPECT_EQ(loadRefusal(), "");
  EXPECT_NE(find("Big"), nullptr);
}

}  // namespace
}  // namespace bg
