// The disk fuzzer's saved inputs, replayed with the g++ build, and every
// pair of disturbances of a small run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/disk_fuzzer.h"
#include "tests/fault_injection/faulty_disk.h"

namespace {

std::vector<std::string> savedInputs() {
  std::vector<std::string> paths;
  if (std::filesystem::is_directory(ORVANE_FUZZ_DIR "/disk_seeds"))
    for (const auto& entry : std::filesystem::directory_iterator(ORVANE_FUZZ_DIR "/disk_seeds"))
      paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(DiskFuzzReplay, SavedInputsHoldToTheChecks) {
  const std::vector<std::string> paths = savedInputs();
  EXPECT_GE(paths.size(), 4u);
  for (const std::string& path : paths) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(diskFaultsOf(bytes.str()), "") << path;
  }
}

TEST(DiskFuzzReplay, AnOtherProgramsWorkThenAFailureAtAnyTwoCalls) {
  // Small runs make about 20 calls; a file renamed over the input or
  // written to, then a failure, a stop or a kill later on.
  for (char file : {'\0', '\1'})
    for (int first = 2; first < 24; ++first)
      for (char work : {'\3', '\4', '\5', '\6'})
        for (int second = first; second < 26; second += 3)
          for (char stop : {'\0', '\1', '\2'}) {
            const std::string input = {file, static_cast<char>(first - 1), work,
                                       static_cast<char>(second - 1), stop};
            ASSERT_EQ(diskFaultsOf(input), "");
          }
}

TEST(DiskFuzzReplay, AppendsAroundAKillThenASecondRun) {
  // Another program appending before and after a kill in the restore, the
  // second run sees the original with another program's line added: it must
  // not take that for an original and replace the backup with it.
  for (char file : {'\1', '\5'})
    for (int kill = 12; kill < 30; ++kill)
      for (int before = kill - 8; before < kill; ++before)
        for (int after = before; after <= kill; ++after) {
          const std::string input = {file, static_cast<char>(before - 1), '\6', static_cast<char>(after - 1), '\6',
                                     static_cast<char>(kill - 1), '\2'};
          ASSERT_EQ(diskFaultsOf(input), "");
        }
}

}  // namespace
