// Ctrl-C and Ctrl-Break end a run on Windows as signals do elsewhere: the
// console's event sets the flag, the run stops at its next block and puts
// the file back. The flag is the process's, once set: CTest runs each test
// in a process of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "driver/run.h"
#include "platform/process.h"
#include "platform/win32_text.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A print of some megabytes, CRLF line ends, so that the pass takes many
// blocks.
std::string aPrint() {
  std::string text = "; sliced\r\nG90\r\nM82\r\nG1 Z0.2 F1200\r\n";
  for (int i = 0; i < 40000; ++i)
    text += "G1 X" + std::to_string(i % 97) + ".5 Y" + std::to_string(i % 89) + ".25 E" + std::to_string(i) + "\r\n";
  return text;
}

struct Scratch {
  std::string path;
  Scratch() {
    // Wine hands out process ids again at once: the id alone could name an
    // earlier test's folder.
    path = (std::filesystem::temp_directory_path() /
            ("orvane-interrupt-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(std::random_device{}())))
               .string();
    std::filesystem::create_directories(path);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Runs a conversion of `original`, calling `atCall(n, path)` at each of its
// checkpoints before the run's own stop test.
int convert(const std::string& path, const std::string& original, std::string& console,
            const std::function<void(int, const std::string&)>& atCall) {
  std::ofstream(path, std::ios::binary) << original;
  std::ostringstream lines;
  int calls = 0;
  const int status = runConversion(path, lines, systemDisk(), {}, [&] {
    atCall(++calls, path);
    stopIfInterrupted();
  });
  console = lines.str();
  return status;
}

TEST(ConsoleInterrupts, CtrlCDuringThePassRestoresTheOriginal) {
  Scratch dir;
  const std::string path = dir.path + "/part.gcode", original = aPrint();
  std::string console;
  // How many checkpoints a whole run passes.
  int calls = 0;
  ASSERT_EQ(convert(path, original, console, [&](int n, const std::string&) { calls = n; }), 0) << console;
  ASSERT_GT(calls, 4);
  // Ctrl-C near the end of the pass, once the file has been partly rewritten.
  bool rewriting = false;
  const int status = convert(path, original, console, [&](int n, const std::string& file) {
    if (n != calls - 1) return;
    rewriting = readFile(file).starts_with("; Orvane Converter");
    EXPECT_TRUE(deliverConsoleEvent(CTRL_C_EVENT));
  });
  EXPECT_TRUE(rewriting);
  EXPECT_EQ(status, 130);
  EXPECT_NE(console.find("Orvane Conversion failed for the following reason!!!\ninterrupted by SIGINT\n"),
            std::string::npos)
      << console;
  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(readFile(dir.path + "/part.bak"), original);
}

TEST(ConsoleInterrupts, CtrlBreakDuringTheBackupLeavesTheFileAlone) {
  Scratch dir;
  const std::string path = dir.path + "/part.gcode", original = aPrint();
  std::string console;
  const int status = convert(path, original, console, [&](int n, const std::string&) {
    if (n == 1) {
      EXPECT_TRUE(deliverConsoleEvent(CTRL_BREAK_EVENT));
    }
  });
  EXPECT_EQ(status, 128 + 21);
  EXPECT_NE(console.find("interrupted by SIGBREAK\n"), std::string::npos) << console;
  EXPECT_EQ(readFile(path), original);
}

// The system ends the process once a close event's handler returns: the
// handler holds on, and the run restores the file meanwhile.
TEST(ConsoleInterrupts, TheConsoleClosingDuringThePassEndsInTheRestore) {
  Scratch dir;
  const std::string path = dir.path + "/part.gcode", original = aPrint();
  std::string console;
  int calls = 0;
  ASSERT_EQ(convert(path, original, console, [&](int n, const std::string&) { calls = n; }), 0) << console;
  static std::atomic<bool> handlerReturned{false};
  const int status = convert(path, original, console, [&](int n, const std::string&) {
    if (n != calls - 1) return;
    std::thread([] {
      deliverConsoleEvent(CTRL_CLOSE_EVENT);
      handlerReturned = true;
    }).detach();
    for (int i = 0; i < 500 && receivedInterrupt() == 0; ++i) ::Sleep(10);
  });
  EXPECT_EQ(status, 128 + 1);
  EXPECT_NE(console.find("interrupted by SIGHUP\n"), std::string::npos) << console;
  EXPECT_EQ(readFile(path), original);
  EXPECT_FALSE(handlerReturned);
}

TEST(ConsoleInterrupts, OtherEventsAreNotInterrupts) {
  EXPECT_FALSE(deliverConsoleEvent(0x1234));
  EXPECT_EQ(receivedInterrupt(), 0);
}

// The system's own delivery: a console Ctrl-C to this process's group,
// where the process has a console to raise it in.
TEST(ConsoleInterrupts, TheSystemsCtrlCReachesTheFlag) {
  catchInterrupts();
  if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
    GTEST_SKIP() << "no console to raise Ctrl-C in (error " << ::GetLastError() << ")";
  // The handler runs on a thread the system starts for it.
  for (int i = 0; i < 500 && receivedInterrupt() == 0; ++i) ::Sleep(10);
  EXPECT_STREQ(interruptName(receivedInterrupt()), "SIGINT");
}

}  // namespace
