// The backup, lock, rewrite and restore, in the test process: every call of
// a run failed, interrupted, killed, or preceded by another program's work
// on the input, and the run ends in the original or the complete
// conversion.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "tests/fault_injection/disk_scenario.h"

namespace {

const std::string CONVERTS = "M104 S200\nG1 X10 Y0 E1\nG1 X0 Y10 E2\nG2 X-10 Y0 I0 J-10 E3\n";
// The last move cannot be cut: the run fails at the end of its pass and
// restores the file.
const std::string FAILS_AT_THE_END = std::string(CONVERTS).append("G1 X1e12 Y0\n");

TEST(FaultyDisk, EachDisturbanceAtEachCallEndsInTheOriginalOrTheConversion) {
  int runs = 0;
  for (const std::string* original : {&CONVERTS, &FAILS_AT_THE_END}) {
    const UndisturbedRun clean = undisturbedRunOf(*original);
    ASSERT_EQ(clean.status, *original == CONVERTS ? 0 : 1);
    const std::string& conversion = clean.conversion;
    const long calls = clean.calls;
    ASSERT_GT(calls, 15);
    for (long call = 1; call <= calls + 1; ++call) {
      for (int what = 0; what < DISTURBANCES; ++what) {
        for (bool olderBackup : {false, true}) {
          DiskScenario scenario{*original, olderBackup, {{call, static_cast<Disturbance>(what)}}};
          EXPECT_EQ(faultsOfDisturbedRun(scenario, conversion), "")
              << nameOf(static_cast<Disturbance>(what)) << " at call " << call << " of " << calls
              << (olderBackup ? ", older backup there" : "");
          ++runs;
        }
      }
    }
  }
  EXPECT_GT(runs, 400);
}

TEST(FaultyDisk, AReplacedInputIsNamedInTheReason) {
  const UndisturbedRun clean = undisturbedRunOf(CONVERTS);
  struct Case {
    Disturbance what;
    long fromEnd;  // calls before the end of the run
    std::string reason;
  } cases[] = {
      // The run's last call looks at the path once more.
      {Disturbance::renameOver, 0,
       "part.gcode was replaced by another file while the conversion was being written (one renamed "
       "over it, or a link); the new part.gcode is left as it is, and the original is in part.bak"},
      {Disturbance::moveAway, 0,
       "part.gcode was removed or renamed while the conversion was being written; the original is in "
       "part.bak"},
  };
  for (const Case& c : cases) {
    ScenarioFolder folder;
    std::ofstream(folder / "part.gcode") << CONVERTS;
    FaultyDisk disk(systemDisk(), {folder / "part.gcode", folder / "new.gcode", folder / "elsewhere.gcode"});
    disk.inject(clean.calls - c.fromEnd, c.what);
    std::ostringstream console;
    EXPECT_EQ(runConversion(folder / "part.gcode", console, disk), 1);
    const std::string prefix = folder / "";
    std::string lines = console.str();
    for (std::size_t at; (at = lines.find(prefix)) != std::string::npos;) lines.erase(at, prefix.size());
    std::string expected = "Processing .... part.gcode\npart.bak\nOrvane Conversion failed for the following reason!!!\n";
    expected += c.reason;
    expected += "\nthe file this run rewrote, no longer at part.gcode, was restored from part.bak\n";
    EXPECT_EQ(lines, expected) << nameOf(c.what);
  }
}

}  // namespace
