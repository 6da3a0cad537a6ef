// Half an hour of game time in every scene, walking and gathering, at a low frame rate so that it takes
// seconds: the number of live objects must stay bounded (nothing piles up as the world regrows).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "support/ProgramRun.h"

namespace bg {
namespace {

TEST(Soak, LiveObjectsStayBoundedOverHalfAnHourOfPlay) {
  const std::string cmd = "BREWGROVE=" + std::string(BREWGROVE_BINARY) + " SOAK_FRAME_RATE=10 timeout 600 " +
                          std::string(BREWGROVE_SOURCE_DIR) + "/scripts/soak 0.5 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  ASSERT_EQ(::pclose(p), 0) << output;

  // "scene 0:" then lines "  time 600.1 s, frame 6001, objects 356, ..."
  std::map<int, std::vector<long>> objects;
  std::istringstream in(output);
  std::string line;
  int scene = -1;
  while (std::getline(in, line)) {
    if (line.rfind("scene ", 0) == 0) scene = std::stoi(line.substr(6));
    else if (auto at = line.find("objects "); at != std::string::npos && scene >= 0)
      objects[scene].push_back(std::stol(line.substr(at + 8)));
  }
  ASSERT_EQ(objects.size(), 3u) << output;
  for (const auto& [s, counts] : objects) {
    ASSERT_EQ(counts.size(), 4u) << "scene " << s << ": a line at the start and every ten minutes\n" << output;
    for (std::size_t i = 2; i < counts.size(); ++i)
      EXPECT_LE(counts[i], counts[1] + counts[1] / 10 + 10) << "scene " << s << " grows\n" << output;
  }
}

}  // namespace
}  // namespace bg
