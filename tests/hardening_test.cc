// The user's file survives whatever happens to a run: hostile input, a run
// killed at any moment, and any file-system call failing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_orvane.h"

namespace {

// A generated print of about `layers` * 50 KB, optionally ending in a move
// that cannot be cut, so that the pass fails at its very end and the file is
// restored from its backup.
std::string generatedPrint(const char* kind, int layers, bool failsAtTheEnd) {
  ScratchDir dir;
  std::string command = std::string(MAKE_PRINT_BINARY) + " " + kind + " " + std::to_string(layers) +
                        " > " + (dir / "print.gcode");
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string print = readFile(dir / "print.gcode");
  if (failsAtTheEnd) print += "G1 X1e12 Y0\n";
  return print;
}

// The original is at the input path or, whole, in the backup.
void expectOriginalKept(const ScratchDir& dir, const std::string& original, const std::string& what) {
  const bool atInput = std::filesystem::is_regular_file(dir / "part.gcode") &&
                       readFile(dir / "part.gcode") == original;
  const bool inBackup = std::filesystem::is_regular_file(dir / "part.bak") &&
                        readFile(dir / "part.bak") == original;
  EXPECT_TRUE(atInput || inBackup) << what;
}

}  // namespace

TEST(Hostile, EveryInputConvertsOrFailsCleanly) {
  struct Case {
    const char* name;
    std::string input;
    bool converts;
  } cases[] = {
      {"NUL bytes and invalid UTF-8",
       std::string("G1 X1\0 Y1\nG1 X\xff\xfe Y2 E\x80\n\xc3\x28 M104\n;\0\n", 35), true},
      {"a 100 MB move line", "G1 X1 Y0 ;" + std::string(100 << 20, 'a') + "\n", true},
      {"a line of 100000 words", [] {
         std::string line = "G1 X10 Y0";
         for (int i = 0; i < 100000; ++i) line += " Z1";
         return line + "\n";
       }(), true},
      {"a number of 10000 digits", "G1 X0." + std::string(10000, '7') + " Y0\n", true},
      {"a number of 10000 digits too large", "G1 X" + std::string(10000, '7') + " Y0\n", false},
      {"the largest doubles", "G1 X1e308 Y1e308\n", false},
      {"not a number", "G28\nG1 Xnan Y0\n", false},
      {"infinity", "G1 Xinf Y0\n", false},
      {"a move a billion units long", "G1 X1e9 Y0\n", false},
      {"carriage returns only", std::string(1000, '\r'), true},
      {"an empty file", "", true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeFile(dir / "part.gcode", c.input);
    RunResult run = runOrvane({"part.gcode"}, dir.path(), {.timeoutSeconds = 120, .measureMemory = true});
    ASSERT_EQ(run.signal, 0) << c.name;
    ASSERT_GT(run.peakMemoryKb, 0) << c.name;
    if (c.converts) {
      EXPECT_EQ(run.exitStatus, 0) << c.name << "\n" << run.console;
      EXPECT_TRUE(run.console.ends_with(COMPLETED)) << c.name;
    } else {
      EXPECT_EQ(run.exitStatus, 1) << c.name;
      EXPECT_NE(run.console.find(FAILED), std::string::npos) << c.name;
      EXPECT_EQ(readFile(dir / "part.gcode"), c.input) << c.name;
    }
    EXPECT_EQ(readFile(dir / "part.bak"), c.input) << c.name;
    // Memory follows the longest line, not the file.
    EXPECT_LT(run.peakMemoryKb, 32 * 1024 + 4 * static_cast<long>(c.input.size() / 1024)) << c.name;
  }
}

TEST(Hostile, PathsAreUsedExactlyAsTyped) {
  const char* names[] = {"my part 'v2\".gcode", "-rf.gcode", "pi\xc3\xa8" "ce.gcode", "$(reboot).gcode",
                         "semi;colon.gcode"};
  for (const char* name : names) {
    ScratchDir dir;
    writeFile(dir / name, "G1 X1 Y1 E1\n");
    RunResult run = runOrvane({name}, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << name;
    std::string backup = std::string(name, std::strlen(name) - 5) + "bak";
    EXPECT_EQ(run.console, "Processing .... " + std::string(name) + "\n" + backup + "\n" + COMPLETED);
    EXPECT_EQ(readFile(dir / backup), "G1 X1 Y1 E1\n") << name;
  }
}

TEST(Interrupted, KilledAtAnyMomentTheOriginalSurvivesAndASecondRunKeepsIt) {
  const std::string original = generatedPrint("centred", 60, true);
  double duration;
  {
    ScratchDir dir;
    writeFile(dir / "part.gcode", original);
    auto start = std::chrono::steady_clock::now();
    RunResult run = runOrvane({"part.gcode"}, dir.path());
    duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.exitStatus, 1);  // the last move cannot be cut: backup, pass, restore
    ASSERT_EQ(readFile(dir / "part.gcode"), original);
  }
  std::map<std::string, int> phases;
  for (int point = 0; point < 20; ++point) {
    // The first few kill points crowd the start, where the backup is made.
    const double at = point < 5 ? duration * 0.01 * (point + 1) : duration * (point - 4) / 15.0;
    ScratchDir dir;
    writeFile(dir / "part.gcode", original);
    writeFile(dir / "part.bak", "an older backup\n");
    RunResult killed = runOrvane({"part.gcode"}, dir.path(), {.killAfterSeconds = at});
    const std::string input = readFile(dir / "part.gcode");
    const bool backupWhole = readFile(dir / "part.bak") == original;
    phases[killed.signal == 0                                   ? "finished"
           : !backupWhole                                        ? "backup"
           : input.starts_with("; Orvane Converter")             ? "pass"
           : input == original                                   ? "between"
                                                                 : "restore"]++;
    expectOriginalKept(dir, original, "killed at " + std::to_string(at));
    RunResult again = runOrvane({"part.gcode"}, dir.path());
    EXPECT_EQ(again.signal, 0);
    expectOriginalKept(dir, original, "run again after a kill at " + std::to_string(at));
  }
  std::ostringstream seen;
  for (const auto& [phase, count] : phases) seen << phase << " " << count << "  ";
  std::cout << "kill points by phase: " << seen.str() << "\n";
}

TEST(FaultInjection, EveryFailingFileCallKeepsTheOriginal) {
  const std::string converts = generatedPrint("offset", 20, false);
  const std::string failsAtTheEnd = generatedPrint("offset", 20, true);
  const std::string preload = std::string("LD_PRELOAD=") + FAULTY_IO_LIBRARY;
  int faults = 0;
  for (const std::string* original : {&converts, &failsAtTheEnd}) {
    std::map<std::string, long> counts;
    {
      ScratchDir dir;
      writeFile(dir / "part.gcode", *original);
      runOrvane({"part.gcode"}, dir.path(),
                {.environment = {preload, "ORVANE_CALL_COUNTS=" + (dir / "counts"),
                                 "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"}});
      std::ifstream in(dir / "counts");
      std::string kind;
      long n = 0;
      while (in >> kind >> n) counts[kind] = n;
    }
    ASSERT_GT(counts["write"], 4);
    for (const auto& [kind, count] : counts) {
      for (long n = 1; n <= count; ++n) {
        const std::string fault = kind + ":" + std::to_string(n);
        ScratchDir dir;
        writeFile(dir / "part.gcode", *original);
        writeFile(dir / "part.bak", "an older backup\n");
        RunResult run = runOrvane({"part.gcode"}, dir.path(),
                                  {.environment = {preload, "ORVANE_FAULTS=" + fault,
                                                   "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"}});
        ++faults;
        ASSERT_EQ(run.signal, 0) << fault;
        ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << fault;
        if (run.exitStatus == 0) {
          EXPECT_TRUE(run.console.ends_with(COMPLETED)) << fault;
          EXPECT_EQ(readFile(dir / "part.bak"), *original) << fault;
          continue;
        }
        // A clear reason on the line after the failure line.
        std::size_t at = run.console.find(FAILED);
        ASSERT_NE(at, std::string::npos) << fault << "\n" << run.console;
        EXPECT_GT(run.console.size(), at + FAILED.size() + 10) << fault;
        const bool restored = readFile(dir / "part.gcode") == *original;
        if (!restored) {
          // Only a failed restore may leave the input changed, and it says so.
          EXPECT_NE(run.console.find(NOT_RESTORED), std::string::npos) << fault << "\n" << run.console;
        }
        expectOriginalKept(dir, *original, fault);
      }
    }
  }
  std::cout << "faults injected: " << faults << "\n";
}
