// Level file JSON: what the start-up's quick reading builds must be the library's document to the last
// bit and kind of every number, and a file it cannot take plainly must still come out, or be refused, as
// the checking reader says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/data/LevelJson.h"
#include "platform/data/Limits.h"
#include "platform/data/LoadContext.h"

namespace bg {
namespace {

using Json = nlohmann::json;

// Equal as documents and in every value's kind: the library's == takes 1, 1u and 1.0 as one value.
::testing::AssertionResult sameDocument(const Json& a, const Json& b, const std::string& at = "") {
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << at << ": " << a.type_name() << " against " << b.type_name() << " ("
                                         << a.dump() << " / " << b.dump() << ")";
  if (a.is_object() || a.is_array()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
    auto i = a.begin();
    auto k = b.begin();
    for (; i != a.end(); ++i, ++k) {
      const std::string key = a.is_object() ? i.key() : std::to_string(std::distance(a.begin(), i));
      if (a.is_object() && i.key() != k.key()) return ::testing::AssertionFailure() << at << ": keys differ";
      if (auto r = sameDocument(*i, *k, at + "/" + key); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << at << ": " << x << " against " << y;
    return ::testing::AssertionSuccess();
  }
  if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.dump();
  return ::testing::AssertionSuccess();
}

std::string nestedArrays(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

// The path of the innermost of `depth` nested first elements.
std::string zeros(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "/0";
  return s;
}

TEST(LevelJson, ReadsWhatTheLibraryReads) {
  const std::string cases[] = {
      R"({"name": "Tree", "position": [1.5, -0.25, 3], "active": true, "tag": null, "children": []})",
      // whole numbers signed, unsigned and past 64 bits (a double then), zeros with signs
      R"([0, -0, 0.0, -0.0, 7, -7, 9223372036854775807, -9223372036854775808, 18446744073709551615,
          18446744073709551616, -9223372036854775809])",
      // doubles rounded as the library rounds them, exponents, the smallest and largest
      R"([0.1, 1e5, 1E-5, 2.5e+3, 123456789012345678901234567890, 4.9406564584124654e-324, 1.7976931348623157e308,
          1e-400, 0.30000000000000004])",
      // escapes, the \u ones left to the library, and text beyond ASCII
      R"({"a\"b": "tab\there\nnew \\ \/ \b\f\r", "u": "\u00e9\ud83c\udf33", "é": "grün"})",
      // a key given twice keeps the later value
      R"({"k": 1, "j": [2], "k": {"deep": [true, false]}})",
      "\xEF\xBB\xBF{\"after\": \"a byte order mark\"}",
      "  \t\r\n{ }  \n",
      "\"just a string\"",
      "[[], {}, [{}], {\"\": \"\"}]",
      nestedArrays(limits::kJsonDepth),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 80));
    EXPECT_TRUE(sameDocument(parseLevelJson(text, "t.json"), Json::parse(text)));
  }
}

// Broken files, several of them broken only after much that reads plainly: each refusal names the
// fault and its line, and nothing read before it leaks into what is told.
TEST(LevelJson, RefusesBrokenFilesAsTheCheckingReaderDoes) {
  struct Case {
    std::string text;
    std::string path;  ///< the JSON path the refusal names
    std::string says;  ///< a part of what it says
  };
  const Case cases[] = {
      {R"({"objects": [{"name": "A"}, {"name": "B",}]})", "/objects/1/name", "well-formed JSON (line 1"},
      {"{\n\"a\": [1, 2,\n 3 4]}", "/a/3", "well-formed JSON (line 3"},
      {R"({"big": [1, 1e400]})", "/big/1", "a number a double can hold"},
      {R"({"a": 01})", "/a", "well-formed JSON"},
      {R"({"a": "ctrl)" "\x01" R"("})", "/a", "well-formed JSON"},
      {"{\"a\": \"bad utf-8 \xC3\x28\"}", "/a", "well-formed JSON"},
      {R"({"a": 1} trailing)", "", "well-formed JSON"},
      {"", "", "well-formed JSON"},
      {nestedArrays(limits::kJsonDepth + 1), zeros(limits::kJsonDepth),
       "nesting no deeper than " + std::to_string(limits::kJsonDepth)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    try {
      parseLevelJson(c.text, "t.json");
      ADD_FAILURE() << "read without a refusal";
    } catch (const LoadError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("t.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_EQ(e.jsonPath(), c.path) << what;
    }
  }
}

}  // namespace
}  // namespace bg
