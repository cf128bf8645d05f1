// Every input that once broke the fuzzer's checks, and the seeds that lead it
// to arcs and relative modes, run through the same checks as an ordinary test:
// a build without clang replays them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/conversion_fuzzer.h"

namespace {

std::vector<std::string> replayedInputs() {
  std::vector<std::string> paths;
  for (const char* folder : {ORVANE_FUZZ_DIR "/regressions", ORVANE_FUZZ_DIR "/seeds"}) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string testNameOf(const testing::TestParamInfo<std::string>& info) {
  const std::filesystem::path path = info.param;
  std::string name = path.parent_path().filename().string() + "_" + path.filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class FuzzReplay : public testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, HoldsToTheChecks) {
  std::ifstream file(GetParam(), std::ios::binary);
  ASSERT_TRUE(file) << GetParam();
  std::stringstream bytes;
  bytes << file.rdbuf();
  EXPECT_EQ(conversionFaultsOf(bytes.str()), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, testing::ValuesIn(replayedInputs()), testNameOf);

TEST(FuzzReplayInputs, AreThere) { EXPECT_GE(replayedInputs().size(), 6u); }

}  // namespace
