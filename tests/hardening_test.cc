// The user's file survives whatever happens to a run: hostile input, a
// second run on the same file, another program writing it, a signal or a
// kill at any moment, a console closed early, and any file-system call
// failing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_orvane.h"

namespace {

const std::string OLD_BACKUP = "an older backup\n";
// What a run that fails before writing a byte of the file says of it.
const std::string LEFT_AS_IT_WAS = "part.gcode is left as it was; a copy of it is in its backup part.bak\n";

// A generated print of about `layers` * 50 KB, optionally ending in a move
// that cannot be cut, so that the pass fails at its very end and the file is
// restored from its backup.
std::string generatedPrint(const char* kind, int layers, bool failsAtTheEnd) {
  ScratchDir dir;
  // The command goes through the shell because the output is redirected into the scratch
  // directory, from which it is read back.
  std::string command = std::string(MAKE_PRINT_BINARY) + " " + kind + " " + std::to_string(layers) +
                        " > " + (dir / "print.gcode");
  // EXPECT rather than ASSERT: the fatal macros return without a value, so they do not compile in
  // a function that returns a string. A failure here marks the calling test as failed but lets it
  // go on.
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string print = readFile(dir / "print.gcode");
  // One million units is ten times the 100000 the tool accepts for one move. As the last line it
  // is refused only after the lines before it have been converted, so the input is already partly
  // rewritten by then.
  if (failsAtTheEnd) print += "G1 X1000000 Y0\n";
  return print;
}

// What an undisturbed run makes of `original`, date line left out.
std::string conversionOf(const std::string& original) {
  ScratchDir dir;
  writeFile(dir / "part.gcode", original);
  // The reference comes from the same binary, so a test comparing with it proves that a disturbed
  // run ends like a quiet one, not that the conversion itself is right. The date line goes because
  // two runs may carry different dates.
  EXPECT_EQ(runOrvane({"part.gcode"}, dir.path()).exitStatus, 0);
  return withoutDate(readFile(dir / "part.gcode"));
}

// How many file calls of each kind (open, read, write, ...) a run on
// `original` makes.
std::map<std::string, long> callCounts(const std::string& original, const std::vector<std::string>& settings = {}) {
  ScratchDir dir;
  writeFile(dir / "part.gcode", original);
  // Copied because the path of the counts file is added to it. The caller must pass the same
  // settings here as to the run it wants to stop or fail: other settings change which calls are
  // made, and with them what "write:2" refers to.
  std::vector<std::string> shim = settings;
  shim.push_back("ORVANE_CALL_COUNTS=" + (dir / "counts"));
  // The exit status is left unchecked on purpose: inputs that fail at their very end are counted
  // too, and their counts then include the calls of the restore.
  runOrvane({"part.gcode"}, dir.path(), {.environment = withFaultShim(shim)});
  // The counts file holds pairs of a kind and a number. A kind that is absent from it reads as 0
  // through operator[], while at() throws, which callers use where the kind has to be there.
  std::map<std::string, long> counts;
  std::ifstream in(dir / "counts");
  std::string kind;
  long n = 0;
  while (in >> kind >> n) counts[kind] = n;
  return counts;
}

// `call` is a kind and an ordinal, such as "write:2" for the second write of the whole run,
// counted across backup, pass and restore. The process stops there until the test resumes or kills
// it, so a test can act at a known moment instead of guessing with sleeps.
RunOptions stoppingAt(const std::string& call, std::vector<std::string> settings = {}) {
  settings.push_back("ORVANE_STOP_AT=" + call);
  return {.environment = withFaultShim(settings)};
}

// The shim's setting for a system without unnamed temporary files and
// copies in the kernel, where the backup is copied through a buffer.
const std::vector<std::string> PLAIN_CALLS = {"ORVANE_PLAIN_CALLS=1"};

// Every file in `dir` with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  // Keyed by file name, so two snapshots compare equal only if no file was added, removed, renamed
  // or changed in between. Entries that are not regular files count by name alone.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? readFile(entry.path().string()) : "(not a regular file)";
  return files;
}

// The original is at the input path or, whole, in the backup.
void expectOriginalKept(const ScratchDir& dir, const std::string& original, const std::string& what) {
  // The file type is tested first, so that a missing file counts as "not here" and is not read.
  const bool atInput = std::filesystem::is_regular_file(dir / "part.gcode") &&
                       readFile(dir / "part.gcode") == original;
  // Either place is enough, because the two are at risk at different times: during the backup
  // part.bak may be missing or older while the input is whole, and during the pass the input is
  // half converted while part.bak is whole.
  const bool inBackup = std::filesystem::is_regular_file(dir / "part.bak") &&
                        readFile(dir / "part.bak") == original;
  EXPECT_TRUE(atInput || inBackup) << what;
}

// The tests take this as the sign that the pass has begun to write over the input, since the
// header comes first in the converted file.
bool startsWithHeader(const std::string& file) { return file.starts_with("; Orvane Converter"); }

// Equal bytes; on a difference, where it starts rather than a diff of
// megabytes.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // The scan ends at the shorter string's end, so "abc" against "abcd" is reported as 3 bytes
  // where 4 were expected, differing from byte 3.
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, differing from byte " << at;
}


// Bytes that look like nothing in particular, the same on every run.
std::string noise(std::size_t size) {
  std::string bytes(size, '\0');
  // The seed is fixed and unsigned 32-bit arithmetic wraps around by definition, so the sequence
  // is the same on each platform. The first step gives 3554416254, whose top byte is 211 (0xD3).
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245 + 12345;
    // The top byte is used because the low bits of such a generator repeat after very few steps.
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Zero or fewer `times` gives an empty string.
std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

}  // namespace

TEST(Hostile, EveryInputConvertsOrIsRefusedNamingItsLine) {
  const std::string big(100 << 20, 'a');
  struct Case {
    const char* name;
    std::string input;
    // The reason given on the console, from its start, or nullptr when the
    // input converts.
    const char* refusal;
    // When the input converts: the file whose conversion it must equal, or
    // nullptr for any.
    const char* sameAs = nullptr;
  } cases[] = {
      {"invalid UTF-8", "G1 X1 Y1\nG1 X\xff\xfe Y2 E\x80\n\xc3\x28 M104\n", nullptr},
      {"NUL bytes", std::string("G1 X1\0 Y1\nG1 X2 Y2\n;\0\n", 22),
       "line 1: the file holds a NUL byte: it is binary or damaged, not G-code text"},
      {"a NUL before the first move", std::string("\0G1 X1 Y0\n", 10), "line 1: the file holds a NUL byte"},
      {"a NUL late in the file", repeated("G1 X1 Y0\n", 1000) + std::string("M104\0\n", 6),
       "line 1001: the file holds a NUL byte"},
      {"NULs padding the end", "G1 X1 Y0\n" + std::string(100000, '\0'), nullptr, "G1 X1 Y0\n"},
      {"NULs padding a last line", "G1 X1 Y0" + std::string(3, '\0'), nullptr, "G1 X1 Y0"},
      {"a control byte", "G1 X1 Y0\nM104 S200\x1a\n",
       "line 2: the file holds a control byte (0x1A): it is binary or damaged, not G-code text"},
      {"a random binary file", noise(4096), "line "},
      {"a byte-order mark", "\xEF\xBB\xBFG1 X1 Y0\nM104 S200\n", nullptr, "G1 X1 Y0\nM104 S200\n"},
      {"a byte-order mark alone", "\xEF\xBB\xBF", nullptr, ""},
      {"lines separated by carriage returns alone", "G1 X1 Y0\rG1 X2 Y0\rG1 X3 Y0\r",
       "line 1: a carriage return without a line feed: the file's lines are separated by carriage "
       "returns alone, which the tool does not read as line ends"},
      {"carriage returns alone late", "G1 X1 Y0\r\nG1 X2 Y0\r\nM104\rM105\r\n", "line 3: a carriage return"},
      {"carriage returns before line feeds", "G1 X1 Y0\r\nG1 X2 Y0\r\r\n", nullptr, "G1 X1 Y0\nG1 X2 Y0\n"},
      {"carriage returns only", std::string(1000, '\r'), nullptr, "\n"},
      {"an empty file", "", nullptr},
      {"a 100 MB move line", "G1 X1 Y0 ;" + big + "\n", "line 1: move line longer than 1 MiB: G1 X1 Y0 ;aaa"},
      {"a 100 MB move line after blanks", "M104\n" + std::string(3 << 20, ' ') + "G1 X1" + big + "\n",
       "line 2: move line longer than 1 MiB: G1 X1aaa"},
      {"a 100 MB arc line", "G2 X1 Y0 I1 " + big + "\n", "line 1: move line longer than 1 MiB"},
      {"a 100 MB comment line", ";" + big + "\nG1 X1 Y0\n", nullptr, "G1 X1 Y0\n"},
      {"a NUL late in a 100 MB comment line", "M104\n;" + big + std::string(1, '\0') + "x\nG1 X1 Y0\n",
       "line 2: the file holds a NUL byte"},
      {"a 100 MB line passed through", "M117 " + big + "  \t \nG1 X1 Y0\n", nullptr},
      {"10 MB of spaces in a move line", "G1 X1" + std::string(10 << 20, ' ') + "Y0\n",
       "line 1: move line longer than 1 MiB"},
      {"a line of 100000 words", "G1 X10 Y0" + repeated(" Z1", 100000) + "\n", nullptr},
      {"a number of 10000 digits", "G1 X0." + std::string(10000, '7') + " Y0\n", nullptr},
      {"a number of 10000 digits too large", "G1 X" + std::string(10000, '7') + " Y0\n",
       "line 1: move target is not a finite number"},
      {"the largest doubles", "G1 X1e308 Y1e308\n", "line 1: move words must be separated by spaces"},
      {"not a number", "G28\nG1 Xnan Y0\n", "line 2: move words must be separated by spaces"},
      {"infinity", "G1 Xinf Y0\n", "line 1: move words must be separated by spaces"},
      {"words run together", "G1 X10Y10\n", "line 1: move words must be separated by spaces: G1 X10Y10"},
      {"an E run into the Y", "G1 X10 Y10E1\n", "line 1: move words must be separated by spaces: G1 X10 Y10E1"},
      {"an F run into the E", "G1 E1.5F300\n", "line 1: move words must be separated by spaces: G1 E1.5F300"},
      {"a rename run together", "G92 X0Y0\n", "line 1: move words must be separated by spaces: G92 X0Y0"},
      {"a rename run into its command", "G92Y0\n", "line 1: move words must be separated by spaces: G92Y0"},
      {"an exponent", "G1 X1e2 Y0\n", "line 1: move words must be separated by spaces: G1 X1e2 Y0"},
      {"a hexadecimal number", "G1 X0x1p3 Y0\n", "line 1: move words must be separated by spaces"},
      {"a letter in the comment only", "G1 X10 Y10 ;X10Y10\n", nullptr},
      {"a move a billion units long", "G1 X1000000000 Y0\n", "line 1: move longer than 100000 units"},
      {"17 bytes asking for 86 GB", "G1 X700000000 Y0\n", "line 1: move longer than 100000 units"},
      {"20 bytes asking for 72 MB", "G2 X0 Y0 I100000 J0\n", "line 1: move longer than 100000 units"},
      {"a move just short of the limit", "G1 X99999 Y0\n", nullptr},
      {"an arc about a centre 1e-14 off its start", "G1 X10 Y0\nG3 X-10 Y0 I0.00000000000001 J0\n",
       "line 2: arc start and end are not on one circle about its centre"},
      {"an arc about a centre 1e-20 off its start", "G1 X10 Y0\nG2 X-10 Y0 I0.00000000000000000001\n",
       "line 2: arc start and end are not on one circle about its centre"},
      {"an arc ending 0.7 off its circle", "G1 X10 Y0\nG3 X0 Y10.7 I-10 J0\n",
       "line 2: arc start and end are not on one circle about its centre"},
      {"an arc starting at its centre", "G1 X0.001 Y1\nG3 X Y1 I0.0000000000000000001\n",
       "line 2: arc start and end are not on one circle about its centre"},
      {"an arc rounded to three decimals", "G1 X10 Y0\nG3 X7.071 Y7.071 I-10 J0\n", nullptr},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeFile(dir / "part.gcode", c.input);
    RunResult run = runOrvane({"part.gcode"}, dir.path(), {.timeoutSeconds = 120, .measureMemory = true});
    ASSERT_EQ(run.signal, 0) << c.name;
    ASSERT_GT(run.peakMemoryKb, 0) << c.name;
    if (c.refusal == nullptr) {
      EXPECT_EQ(run.exitStatus, 0) << c.name << "\n" << run.console.substr(0, 400);
      EXPECT_TRUE(run.console.ends_with(COMPLETED)) << c.name;
      const std::string converted = withoutDate(readFile(dir / "part.gcode"));
      if (c.sameAs != nullptr) {
        EXPECT_TRUE(sameBytes(converted, conversionOf(c.sameAs))) << c.name;
      }
    } else {
      EXPECT_EQ(run.exitStatus, 1) << c.name;
      const std::string expected = PROCESSING + "part.gcode\npart.bak\n" + FAILED + c.refusal;
      EXPECT_TRUE(run.console.starts_with(expected)) << c.name << "\n" << run.console.substr(0, 400);
      EXPECT_LT(run.console.size(), 1000u) << c.name;
      EXPECT_TRUE(sameBytes(readFile(dir / "part.gcode"), c.input)) << c.name;
    }
    EXPECT_TRUE(sameBytes(readFile(dir / "part.bak"), c.input)) << c.name;
    // Memory does not follow the file, nor its longest line.
    if (!ORVANE_SANITIZED) {
      EXPECT_LT(run.peakMemoryKb, 32 * 1024) << c.name;
    }
  }
}

TEST(Hostile, ALinePassedThroughIsWrittenTrimmedInPieces) {
  // 3 MiB: three times what the pass holds whole, with blanks across the
  // pieces' seams that are not the line's end.
  std::string middle;
  // Each round adds 1000 letters and 24 blanks, 1024 bytes, so 3 * 1024 rounds make 3 MiB. After
  // the five bytes of "M117 " the blanks of round i lie at bytes 1024i + 1005 to 1024i + 1028, so
  // any seam at a multiple of 1024 falls within a run of blanks. The pass cannot tell there
  // whether they end the line.
  for (int i = 0; i < 3 * 1024; ++i) middle += std::string(1000, 'a') + std::string(24, i % 2 ? ' ' : '\t');
  // Only the blanks after the final "G92 E0" and the carriage return are to go. The last round of
  // `middle` also ends in blanks, but text follows them, so they must stay.
  const std::string original = "M117 " + middle + "G92 E0 \t \r\nG1 X1 Y0 E1\n";
  ScratchDir dir;
  writeFile(dir / "part.gcode", original);
  ASSERT_EQ(runOrvane({"part.gcode"}, dir.path()).exitStatus, 0);
  const std::string converted = withoutDate(readFile(dir / "part.gcode"));
  // A short line of the same form is converted to get everything around the long one, the header
  // and the move. The long line, trimmed, is then put in its place to build the expected file.
  const std::string expected = withoutDate(conversionOf("M117 short G92 E0\nG1 X1 Y0 E1\n"));
  const std::string shortLine = "M117 short G92 E0\n";
  const std::size_t at = expected.find(shortLine);
  // Fatal, because `at` goes into both substr calls below, where npos would cut the text in the
  // wrong places.
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(sameBytes(converted, expected.substr(0, at) + "M117 " + middle + "G92 E0\n" +
                                       expected.substr(at + shortLine.size())));
}

TEST(Hostile, RepeatedEmptyWordLinesAreSummedUpAfterAHundred) {
  ScratchDir dir;
  writeFile(dir / "part.gcode", "G1 X1" + std::string(1001, ' ') + "Y0\nG1 X2  Y0\n");
  RunResult run = runOrvane({"part.gcode"}, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console, PROCESSING + "part.gcode\npart.bak\n" + repeated("comming inside and its empty\n", 100) +
                             "\u2026 and 901 more\n" + COMPLETED);
  // A run that fails still says how many there were.
  writeFile(dir / "part.gcode", "G1 X1" + std::string(200, ' ') + "Y0\nG1 X10Y10\n");
  run = runOrvane({"part.gcode"}, dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.console, PROCESSING + "part.gcode\npart.bak\n" + repeated("comming inside and its empty\n", 100) +
                             "\u2026 and 99 more\n" + FAILED +
                             "line 2: move words must be separated by spaces: G1 X10Y10\n" + LEFT_AS_IT_WAS);
}

TEST(Hostile, RunningOutOfMemoryIsASentenceNamingTheLine) {
  if (ORVANE_SANITIZED) GTEST_SKIP() << "AddressSanitizer maps terabytes: no memory limit applies";
  const std::string original = "G28\nG1 X10 Y0" + repeated(" Z1", 340000) + "\n";
  ScratchDir dir;
  writeFile(dir / "part.gcode", original);
  RunResult run = runOrvane({"part.gcode"}, dir.path(), {.memoryLimit = rlim_t{24} << 20});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.console, PROCESSING + "part.gcode\npart.bak\n" + FAILED +
                             "line 2: out of memory while converting this line\n" + LEFT_AS_IT_WAS);
  EXPECT_TRUE(sameBytes(readFile(dir / "part.gcode"), original));
}

TEST(Hostile, ALineOfAGibibyteTakesLittleMemory) {
  if (ORVANE_SANITIZED) GTEST_SKIP() << "AddressSanitizer maps terabytes: no memory limit applies";
  ScratchDir dir;
  // The file, its backup and the rewrite: 3 GiB.
  if (std::filesystem::space(dir.path()).available < (std::uintmax_t{4} << 30))
    GTEST_SKIP() << "less than 4 GiB free in " << dir.path();
  {
    // The stream lives in a block of its own, so that it is flushed and closed before the size is
    // taken and the run starts. Writing in blocks of 1 MiB spares the test from building the
    // gibibyte in memory.
    std::ofstream file(dir / "part.gcode", std::ios::binary);
    const std::string block(1 << 20, 'a');
    file << "M117 ";
    for (int i = 0; i < 1024; ++i) file << block;
    file << "\nG1 X1 Y0\n";
  }
  // Taken before the run, which rewrites the file in place.
  const std::uintmax_t size = std::filesystem::file_size(dir / "part.gcode");
  // The limit of 64 MiB is a sixteenth of the line's length, so the run can only succeed by
  // passing the line through in pieces.
  RunResult run = runOrvane({"part.gcode"}, dir.path(),
                            {.memoryLimit = rlim_t{64} << 20, .timeoutSeconds = 120, .measureMemory = true});
  EXPECT_EQ(run.exitStatus, 0) << run.console;
  EXPECT_LT(run.peakMemoryKb, 64 * 1024);
  std::ifstream converted(dir / "part.gcode", std::ios::binary);
  std::string header;
  // The five lines of the header come before the first converted line.
  for (int i = 0; i < 5; ++i) std::getline(converted, header);
  std::string line;
  std::getline(converted, line);
  // The input is the long line followed by "\nG1 X1 Y0\n", which is 10 bytes, so the difference is
  // the line's own length: 5 bytes of "M117 " and 1073741824 letters.
  EXPECT_EQ(line.size(), size - std::string("\nG1 X1 Y0\n").size());
  // The search starts at 5, just after "M117 ": nothing but the letter may follow, so a piece
  // written wrongly at a seam would show.
  EXPECT_EQ(line.find_first_not_of('a', 5), std::string::npos);
  // The move's output follows at once, so the long line left nothing behind it and the pass went
  // on normally.
  EXPECT_TRUE(std::getline(converted, line) && line.starts_with("M220 S300"));
}

TEST(Hostile, ABackupNameThatDropsCharactersOfTheNameIsPointedOut) {
  struct Case {
    const char* path;
    std::vector<const char*> others;  // files made beside it
    const char* note;                 // nullptr: none
  } cases[] = {
      {"part1.nc", {"part2.nc", "parts.gco", "part3.gcode"},
       "Note: the backup name parbak drops characters of the name part1.nc: every path of \"par\" and 5 more "
       "characters backs up to it, and a backup made for another of them is not replaced (here also: part2.nc)"},
      {"model.nc", {},
       "Note: the backup name modbak drops characters of the name model.nc: every path of \"mod\" and 5 more "
       "characters backs up to it, and a backup made for another of them is not replaced"},
      {"noextension", {}, "Note: the backup name noextebak drops characters"},
      {"a.b.gco", {}, "Note: the backup name a.bak drops characters"},
      {"part.gcode", {"part.gcodx"}, nullptr},
      {"part.gcodes", {}, nullptr},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeFile(dir / c.path, "G1 X1 Y1\n");
    for (const char* other : c.others) writeFile(dir / other, "M104\n");
    RunResult run = runOrvane({c.path}, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << c.path;
    const std::size_t lineTwoEnd = run.console.find('\n', run.console.find('\n') + 1);
    const std::string afterBackup = run.console.substr(lineTwoEnd + 1);
    if (c.note == nullptr) {
      EXPECT_EQ(afterBackup, COMPLETED) << c.path;
    } else {
      EXPECT_TRUE(afterBackup.starts_with(c.note)) << afterBackup;
      EXPECT_TRUE(afterBackup.ends_with(")\n" + COMPLETED) == !c.others.empty()) << afterBackup;
    }
  }
}

TEST(Hostile, PathsAreUsedExactlyAsTypedAndQuotedInTheCopyBackCommand) {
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
    // Run again, the refusal gives a command that puts the original back,
    // whatever the name holds.
    RunResult again = runOrvane({name}, dir.path());
    EXPECT_EQ(again.exitStatus, 1) << name;
    const std::string hint = "the original is in " + backup + ": ";
    std::size_t at = again.console.find(hint);
    ASSERT_NE(at, std::string::npos) << again.console;
    // To the end of its line: the line after says what became of the file.
    std::string command = again.console.substr(at + hint.size());
    command.erase(command.find('\n'));
    EXPECT_TRUE(command.starts_with("cp ")) << command;
    writeFile(dir / "command", "cd \"$(dirname \"$0\")\" && " + command + "\n");
    EXPECT_EQ(std::system(("sh " + (dir / "command")).c_str()), 0) << command;
    EXPECT_EQ(readFile(dir / name), "G1 X1 Y1 E1\n") << command;
  }
}

TEST(Concurrent, ASecondRunDuringTheFirstRefusesAndTouchesNothing) {
  const std::string original = generatedPrint("centred", 40, false);
  const std::string converted = conversionOf(original);
  const long writes = callCounts(original)["write"];
  ASSERT_GT(writes, 12);
  // The first run is caught in its backup (the copy, its sync, the link
  // that puts it in place) and all through its pass.
  std::vector<std::string> moments = {"copy:1", "copy:2", "fsync:1", "link:1"};
  for (long n = 3; n < writes; n += writes / 10) moments.push_back("write:" + std::to_string(n));
  moments.push_back("write:" + std::to_string(writes));
  bool throughALink = false;
  for (const std::string& moment : moments) {
    ScratchDir dir;
    writeFile(dir / "part.gcode", original);
    // Every other time the second run names the file by another link.
    throughALink = !throughALink;
    std::filesystem::create_hard_link(dir / "part.gcode", dir / "same.gcode");
    const std::string second = throughALink ? "same.gcode" : "part.gcode";
    OrvaneProcess first({"part.gcode"}, dir.path(), stoppingAt(moment));
    ASSERT_TRUE(first.waitUntilStopped()) << moment;
    const auto before = snapshot(dir.path());
    RunResult refused = runOrvane({second}, dir.path());
    EXPECT_EQ(refused.exitStatus, 1) << moment;
    EXPECT_EQ(refused.console, PROCESSING + second + "\n" + second.substr(0, 4) + ".bak\n" + FAILED +
                                   "another conversion of " + second +
                                   " is running; this run leaves both files alone\n" + second + " and " +
                                   second.substr(0, 4) + ".bak are left as they were\n")
        << moment;
    EXPECT_TRUE(snapshot(dir.path()) == before) << moment;
    first.resume();
    RunResult done = first.finish();
    EXPECT_EQ(done.exitStatus, 0) << moment << "\n" << done.console;
    EXPECT_TRUE(sameBytes(readFile(dir / "part.bak"), original)) << moment;
    EXPECT_TRUE(sameBytes(withoutDate(readFile(dir / "part.gcode")), converted)) << moment;
  }
}

TEST(Concurrent, OfTwoRunsStartedTogetherOneConvertsAndTheOtherRefuses) {
  const std::string original = generatedPrint("centred", 40, false);
  const std::string converted = conversionOf(original);
  // How the two runs interleave is left to the scheduler, so the race is tried ten times. The
  // outcome must hold whichever run comes first.
  for (int i = 0; i < 10; ++i) {
    ScratchDir dir;
    writeFile(dir / "part.gcode", original);
    OrvaneProcess a({"part.gcode"}, dir.path());
    OrvaneProcess b({"part.gcode"}, dir.path());
    // Both processes are already running when the first finish() waits, so waiting in this order
    // does not put them in sequence.
    RunResult runs[] = {a.finish(), b.finish()};
    int converting = 0;
    for (const RunResult& run : runs) {
      if (run.exitStatus == 0) {
        ++converting;
        continue;
      }
      EXPECT_EQ(run.exitStatus, 1) << run.console;
      // Refused while the other held the file, or after it had finished.
      EXPECT_TRUE(run.console.find("another conversion of part.gcode is running") != std::string::npos ||
                  run.console.find("part.gcode was already converted") != std::string::npos)
          << run.console;
    }
    EXPECT_EQ(converting, 1);
    // If the later run had backed up the earlier one's output, part.bak would hold converted text
    // and the original would be gone.
    EXPECT_TRUE(sameBytes(readFile(dir / "part.bak"), original));
    EXPECT_TRUE(sameBytes(withoutDate(readFile(dir / "part.gcode")), converted));
  }
}

TEST(Concurrent, AFileWrittenByAnotherProgramDuringTheBackupIsLeftAsItIs) {
  const std::string original = generatedPrint("offset", 10, false);
  const std::string appended = "M117 written by another program\n";
  struct Case {
    const char* moment;
    std::string reason;
    std::string backupAfter;
    std::string fate;
  } cases[] = {
      {"copy:1",
       "part.gcode changed while it was being copied to part.bak (another program is writing to it)",
       OLD_BACKUP, "part.gcode and part.bak are left as they were"},
      {"link:1",
       "part.gcode changed after it was copied to part.bak (another program is writing to it); "
       "it is left as it is",
       original, "part.gcode is left as it was; a copy of it is in its backup part.bak"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeFile(dir / "part.gcode", original);
    writeFile(dir / "part.bak", OLD_BACKUP);
    OrvaneProcess run({"part.gcode"}, dir.path(), stoppingAt(c.moment));
    ASSERT_TRUE(run.waitUntilStopped()) << c.moment;
    std::ofstream(dir / "part.gcode", std::ios::app) << appended;
    run.resume();
    RunResult result = run.finish();
    EXPECT_EQ(result.exitStatus, 1) << c.moment;
    EXPECT_EQ(result.console, PROCESSING + "part.gcode\npart.bak\n" + FAILED + c.reason + "\n" + c.fate + "\n");
    EXPECT_TRUE(sameBytes(readFile(dir / "part.gcode"), original + appended)) << c.moment;
    EXPECT_TRUE(sameBytes(readFile(dir / "part.bak"), c.backupAfter)) << c.moment;
    EXPECT_TRUE(temporaryCopiesIn(dir.path()).empty()) << c.moment;
  }
}

TEST(Concurrent, AFileOrBackupWrittenByAnotherProgramDuringThePassIsNeverCalledConverted) {
  // Held at a call of the pass or the restore, another program empties the
  // file and writes its own print, or appends to it, or empties the backup:
  // the run fails saying which file changed and where the original is.
  const std::string original = generatedPrint("offset", 10, false);
  const std::string failing = generatedPrint("offset", 10, true);
  const std::string cartesian = "G1 X50 Y50\n";
  enum Work { rewrite, append, emptyBackup };
  struct Case {
    const char* moment;
    Work work;
    bool fails;  // the print fails at its end, and the run restores it
    const char* reason;
  } cases[] = {
      // The pass's second write, and its last sync (the backup's, its
      // folder's and the first sector's come before).
      {"write:2", rewrite, false, "part.gcode was written by another program while the conversion was being written"},
      {"write:3", rewrite, false, "part.gcode was written by another program while the conversion was being written"},
      {"fsync:4", append, false, "part.gcode was written by another program while the conversion was being written"},
      {"write:2", emptyBackup, false, "the backup part.bak was written by another program while the conversion read it"},
      // The restore's sync.
      {"fsync:4", append, true, "Orvane could not restore part.gcode (part.gcode was written by another program while "
                                "it was being restored"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.moment) + " work " + std::to_string(c.work);
    ScratchDir dir;
    const std::string& input = c.fails ? failing : original;
    writeFile(dir / "part.gcode", input);
    OrvaneProcess run({"part.gcode"}, dir.path(), stoppingAt(c.moment));
    ASSERT_TRUE(run.waitUntilStopped()) << what;
    if (c.work == rewrite) writeFile(dir / "part.gcode", cartesian);
    if (c.work == append) std::ofstream(dir / "part.gcode", std::ios::app) << cartesian;
    if (c.work == emptyBackup) writeFile(dir / "part.bak", "");
    run.resume();
    RunResult result = run.finish();
    EXPECT_EQ(result.exitStatus, 1) << what << "\n" << result.console;
    EXPECT_EQ(result.console.find(COMPLETED), std::string::npos) << what;
    EXPECT_NE(result.console.find(c.reason), std::string::npos) << what << "\n" << result.console;
    if (c.work != emptyBackup) {
      EXPECT_TRUE(sameBytes(readFile(dir / "part.bak"), input)) << what;
      EXPECT_NE(result.console.find("the original is in part.bak"), std::string::npos) << what;
    }
  }
}

TEST(Concurrent, AFileRenamedOverTheInputOrALinkPutInItsPlaceIsLeftAsItIs) {
  // A slicer exporting again renames its new file over the old one; the run
  // must not convert the new file, nor lose it, nor say it completed.
  const std::string original = generatedPrint("offset", 10, false);
  const std::string fresh = "G28\nM117 a new export\n";
  ASSERT_GT(callCounts(original)["write"], 2);
  const std::string afterBackup =
      "part.gcode was replaced by another file after it was copied to part.bak (one renamed over "
      "it, or a link); the new part.gcode is left as it is, and the original is in part.bak";
  const std::string duringPass =
      "part.gcode was replaced by another file while the conversion was being written (one renamed "
      "over it, or a link); the new part.gcode is left as it is, and the original is in part.bak";
  enum Swap { renamedOver, link, removed };
  struct Case {
    const char* moment;
    Swap swap;
    int signal;
    std::string reason;
  } cases[] = {
      {"copy:1", renamedOver, 0, afterBackup},
      {"copy:1", link, 0, afterBackup},
      {"link:1", renamedOver, 0, afterBackup},
      {"copy:1", removed, 0, "part.gcode was removed or renamed after it was copied to part.bak; the original is in part.bak"},
      {"write:2", renamedOver, 0, duringPass},
      {"write:2", link, 0, duringPass},
      {"write:2", removed, 0, "part.gcode was removed or renamed while the conversion was being written; the original is in part.bak"},
      {"copy:1", renamedOver, SIGINT, "interrupted by SIGINT"},
      {"write:2", link, SIGTERM, "interrupted by SIGTERM"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.moment) + " swap " + std::to_string(c.swap) + " signal " +
                             std::to_string(c.signal);
    ScratchDir dir;
    writeFile(dir / "part.gcode", original);
    OrvaneProcess run({"part.gcode"}, dir.path(), stoppingAt(c.moment));
    ASSERT_TRUE(run.waitUntilStopped()) << what;
    writeFile(dir / "new.gcode", fresh);
    if (c.swap == renamedOver) std::filesystem::rename(dir / "new.gcode", dir / "part.gcode");
    if (c.swap == link) {
      std::filesystem::create_symlink("new.gcode", dir / "part.link");
      std::filesystem::rename(dir / "part.link", dir / "part.gcode");
    }
    if (c.swap == removed) std::filesystem::rename(dir / "part.gcode", dir / "elsewhere.gcode");
    if (c.signal != 0) run.sendSignal(c.signal);
    run.resume();
    RunResult result = run.finish();
    EXPECT_EQ(result.exitStatus, c.signal == 0 ? 1 : 128 + c.signal) << what;
    const bool inPass = std::string(c.moment) == "write:2";
    const std::string fate = inPass ? "the file this run rewrote, no longer at part.gcode, was restored from part.bak"
                             : c.signal != 0 ? "part.gcode and part.bak are left as they were"
                                             : "part.gcode is left as it was; a copy of it is in its backup part.bak";
    EXPECT_EQ(result.console, PROCESSING + "part.gcode\npart.bak\n" + FAILED + c.reason + "\n" + fate + "\n")
        << what;
    if (c.swap == removed) {
      // The file that was renamed away holds its own bytes again.
      EXPECT_TRUE(sameBytes(readFile(dir / "elsewhere.gcode"), original)) << what;
    } else {
      EXPECT_EQ(readFile(dir / "part.gcode"), fresh) << what;
    }
    if (c.swap == link) {
      EXPECT_EQ(readFile(dir / "new.gcode"), fresh) << what;
    }
    // Interrupted in the backup, the run makes none.
    if (c.signal != 0 && c.moment == std::string("copy:1")) {
      EXPECT_FALSE(fileExists(dir / "part.bak")) << what;
    } else {
      EXPECT_TRUE(sameBytes(readFile(dir / "part.bak"), original)) << what;
    }
    EXPECT_TRUE(temporaryCopiesIn(dir.path()).empty()) << what;
  }
}

TEST(Interrupted, KilledAtAnyMomentOfTheBackupLeavesNoTemporaryFile) {
  // An unnamed temporary file has nothing to leave behind, on the disk's
  // file system and on a tmpfs alike.
  const std::string original = generatedPrint("offset", 10, false);
  std::vector<std::string> folders = {std::filesystem::temp_directory_path().string()};
  // Where it exists, /dev/shm is a second file system to try, because support for unnamed files
  // depends on the file system.
  if (std::filesystem::is_directory("/dev/shm")) folders.push_back("/dev/shm");
  for (const std::string& folder : folders) {
    // link:1 finds the older backup in the way; link:2 comes right after
    // it is removed.
    for (const char* moment : {"copy:1", "copy:2", "fsync:1", "link:1", "link:2"}) {
      ScratchDir dir(folder);
      writeFile(dir / "part.gcode", original);
      writeFile(dir / "part.bak", OLD_BACKUP);
      OrvaneProcess run({"part.gcode"}, dir.path(), stoppingAt(moment));
      ASSERT_TRUE(run.waitUntilStopped()) << folder << " " << moment;
      // SIGKILL cannot be caught, so no code of the run gets a chance to clean up. What is left is
      // exactly what was on disk at that moment.
      run.sendSignal(SIGKILL);
      EXPECT_EQ(run.finish().signal, SIGKILL);
      EXPECT_TRUE(temporaryCopiesIn(dir.path()).empty()) << folder << " " << moment;
      EXPECT_EQ(readFile(dir / "part.gcode"), original) << folder << " " << moment;
      // The whole listing is compared, which would also catch a leftover whose name
      // temporaryCopiesIn does not recognise.
      std::set<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
      // Killed between the two, the run leaves no backup, but the file as it was.
      const std::set<std::string> left = moment == std::string("link:2") ? std::set<std::string>{"part.gcode"}
                                                                       : std::set<std::string>{"part.gcode", "part.bak"};
      EXPECT_TRUE(names == left) << folder << " " << moment;
    }
  }
}

TEST(Interrupted, EachSignalAtEachMomentEndsInTheOriginal) {
  const std::string original = generatedPrint("centred", 40, false);
  const std::string converted = conversionOf(original);
  struct Moment {
    const char* name;
    std::string call;
    bool inPass;
  };
  const std::pair<int, const char*> signals[] = {
      {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
  // With the kernel's unnamed temporary files and copies, and without.
  for (const bool plain : {false, true}) {
    const std::vector<std::string> settings = plain ? PLAIN_CALLS : std::vector<std::string>{};
    // Without the kernel's copy the backup's blocks are writes too.
    const long backupWrites = plain ? (static_cast<long>(original.size()) >> 20) + 1 : 0;
    const long writes = callCounts(original, settings)["write"] - backupWrites;
    ASSERT_GT(writes, 8);
    const Moment moments[] = {
        {"backup", plain ? "write:2" : "copy:2", false},
        {"early pass", "write:" + std::to_string(backupWrites + writes / 4), true},
        // The last write is the pass's last block, after its last safe point.
        {"late pass", "write:" + std::to_string(backupWrites + writes - 1), true},
    };
    for (const auto& [signal, name] : signals) {
      for (const Moment& moment : moments) {
        const std::string what = std::string(name) + " in the " + moment.name + (plain ? ", plain calls" : "");
        ScratchDir dir;
        writeFile(dir / "part.gcode", original);
        writeFile(dir / "part.bak", OLD_BACKUP);
        OrvaneProcess run({"part.gcode"}, dir.path(), stoppingAt(moment.call, settings));
        ASSERT_TRUE(run.waitUntilStopped()) << what;
        // Caught where it was meant to be; a copy being made has a name only
        // where the file system offers no unnamed files.
        if (moment.inPass) {
          EXPECT_TRUE(startsWithHeader(readFile(dir / "part.gcode"))) << what;
        } else {
          EXPECT_EQ(temporaryCopiesIn(dir.path()).size(), plain ? 1u : 0u) << what;
        }
        run.sendSignal(signal);
        run.resume();
        RunResult result = run.finish();
        EXPECT_EQ(result.signal, 0) << what;
        EXPECT_EQ(result.exitStatus, 128 + signal) << what;
        const std::string fate = moment.inPass ? "part.gcode was restored from its backup part.bak\n"
                                               : "part.gcode and part.bak are left as they were\n";
        EXPECT_EQ(result.console,
                  PROCESSING + "part.gcode\npart.bak\n" + FAILED + "interrupted by " + name + "\n" + fate)
            << what;
        EXPECT_TRUE(sameBytes(readFile(dir / "part.gcode"), original)) << what;
        // Interrupted in the backup, the older backup is still there.
        EXPECT_TRUE(sameBytes(readFile(dir / "part.bak"), moment.inPass ? original : OLD_BACKUP)) << what;
        EXPECT_TRUE(temporaryCopiesIn(dir.path()).empty()) << what;
        RunResult again = runOrvane({"part.gcode"}, dir.path());
        EXPECT_EQ(again.exitStatus, 0) << what << "\n" << again.console;
        EXPECT_TRUE(sameBytes(withoutDate(readFile(dir / "part.gcode")), converted)) << what;
      }
    }
  }
}

TEST(Interrupted, SignalsIgnoredAtTheStartStayIgnored) {
  // nohup, or a shell's background job: a closed terminal or a Ctrl-C meant
  // for the foreground does not stop the conversion.
  const std::string original = generatedPrint("offset", 10, false);
  ScratchDir dir;
  writeFile(dir / "part.gcode", original);
  // write:2 lies in the pass, where a signal that was not ignored would interrupt the run and
  // bring the original back.
  RunOptions options = stoppingAt("write:2");
  // An ignored signal stays ignored across exec, so the tool starts with these two already ignored
  // and must not install its own handlers over that.
  options.ignoredSignals = {SIGHUP, SIGINT};
  OrvaneProcess run({"part.gcode"}, dir.path(), options);
  ASSERT_TRUE(run.waitUntilStopped());
  run.sendSignal(SIGHUP);
  run.sendSignal(SIGINT);
  run.resume();
  RunResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(result.console.ends_with(COMPLETED));
  EXPECT_TRUE(sameBytes(withoutDate(readFile(dir / "part.gcode")), conversionOf(original)));
}

TEST(Interrupted, NeitherASignalNorASecondRunCutsTheRestoreShort) {
  const std::string original = generatedPrint("centred", 40, true);
  // The restore's first copy, after the backup's two (the copy, its end).
  const long copies = callCounts(original)["copy"];
  ASSERT_EQ(copies, 4);
  ScratchDir dir;
  writeFile(dir / "part.gcode", original);
  OrvaneProcess run({"part.gcode"}, dir.path(), stoppingAt("copy:3"));
  ASSERT_TRUE(run.waitUntilStopped());
  ASSERT_FALSE(startsWithHeader(readFile(dir / "part.gcode")));  // restoring
  // The lock outlives the pass's own opening and closing of the file.
  RunResult second = runOrvane({"part.gcode"}, dir.path());
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_TRUE(second.console.ends_with("another conversion of part.gcode is running; this run "
                                       "leaves both files alone\npart.gcode and part.bak are left as "
                                       "they were\n"))
      << second.console;
  run.sendSignal(SIGTERM);
  run.resume();
  RunResult result = run.finish();
  // The run failed for its own reason; the signal cut nothing short.
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(result.console.ends_with("move longer than 100000 units: G1 X1000000 Y0\n"
                                       "part.gcode was restored from its backup part.bak\n"))
      << result.console;
  EXPECT_TRUE(sameBytes(readFile(dir / "part.gcode"), original));
}

TEST(Interrupted, ASignalIsActedOnWhileTheConsoleIsAFullPipe) {
  // Nobody reads the console, and its pipe is full before the run writes a
  // line: Ctrl-C still ends the run, the file untouched.
  ScratchDir dir;
  const std::string original = "G28\nG1 X10 Y0 E1\n";
  writeFile(dir / "part.gcode", original);
  int console[2];
  ASSERT_EQ(::pipe(console), 0);
  ::fcntl(console[1], F_SETPIPE_SZ, 4096);
  ::fcntl(console[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (::write(console[1], block.data(), block.size()) > 0) {
  }
  ::fcntl(console[1], F_SETFL, 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(console[1], STDOUT_FILENO);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl(ORVANE_BINARY, ORVANE_BINARY, "part.gcode", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::usleep(300 * 1000);
  ::kill(child, SIGINT);
  int status = 0;
  pid_t ended = 0;
  for (int wait = 0; wait < 100 && ended == 0; ++wait) {
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) ::usleep(50 * 1000);
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::close(console[0]);
  ::close(console[1]);
  ASSERT_NE(ended, 0) << "the run went on waiting on its console";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << status;
  EXPECT_EQ(readFile(dir / "part.gcode"), original);
}

TEST(Interrupted, KilledAtAnyMomentTheOriginalSurvivesAndASecondRunKeepsIt) {
  // The last move cannot be cut: the run backs up, converts, fails and
  // restores, and is killed in each of these.
  const std::string original = generatedPrint("centred", 40, true);
  const std::map<std::string, long> counts = callCounts(original);
  std::vector<std::string> moments;
  for (const auto& [kind, count] : counts) {
    if (count == 0) continue;
    if (count <= 8) {
      for (long n = 1; n <= count; ++n) moments.push_back(kind + ":" + std::to_string(n));
    } else {
      for (long n : {1L, (count + 1) / 2, count}) moments.push_back(kind + ":" + std::to_string(n));
    }
  }
  const long writes = counts.at("write");
  for (long n = 2; n < writes; n += std::max(1L, writes / 12)) moments.push_back("write:" + std::to_string(n));
  std::map<std::string, int> phases;
  for (const std::string& moment : moments) {
    ScratchDir dir;
    writeFile(dir / "part.gcode", original);
    writeFile(dir / "part.bak", OLD_BACKUP);
    OrvaneProcess run({"part.gcode"}, dir.path(), stoppingAt(moment));
    if (!run.waitUntilStopped()) {
      // The pass syncs as often as the disk lets it (one sync starts once
      // the one before has ended): a run may end before the counting run's
      // last syncs.
      const RunResult ended = run.finish();
      ASSERT_TRUE(moment.starts_with("fsync:")) << moment << " never came; the run ended with signal "
                                                << ended.signal << ":\n" << ended.console;
      EXPECT_EQ(ended.exitStatus, 1) << moment;
      expectOriginalKept(dir, original, "not stopped at " + moment);
      continue;
    }
    const std::string input = readFile(dir / "part.gcode");
    const bool backupWhole = readFile(dir / "part.bak") == original;
    // The pass writes over the input without emptying it first; only the
    // restore empties it.
    phases[!backupWhole || !temporaryCopiesIn(dir.path()).empty() ? "backup"
           : startsWithHeader(input)                               ? "pass"
           : input == original                                     ? "original in place"
                                                                   : "restore"]++;
    run.sendSignal(SIGKILL);
    EXPECT_EQ(run.finish().signal, SIGKILL) << moment;
    expectOriginalKept(dir, original, "killed at " + moment);
    RunResult again = runOrvane({"part.gcode"}, dir.path());
    EXPECT_EQ(again.signal, 0) << moment;
    expectOriginalKept(dir, original, "run again after a kill at " + moment);
  }
  std::ostringstream seen;
  for (const auto& [phase, count] : phases) seen << phase << " " << count << "  ";
  std::cout << "kills by phase: " << seen.str() << "\n";
  EXPECT_GT(phases["backup"], 0) << seen.str();
  EXPECT_GT(phases["pass"], 0) << seen.str();
  EXPECT_GT(phases["restore"], 0) << seen.str();
}

TEST(Console, ClosedEarlyCostsOnlyItsLines) {
  // Two spaces in a move line print a console line per empty word: mid-file,
  // far more of them than a pipe holds once its reader has gone.
  const std::string print = generatedPrint("offset", 10, false);
  // The position just after the first line feed in the second half, so the added lines go in
  // between two whole lines.
  const std::size_t middle = print.find('\n', print.size() / 2) + 1;
  std::string emptyWords;
  // Each line has one double space and so one empty word.
  for (int i = 0; i < 5000; ++i) emptyWords += "G1 X1  Y2 E" + std::to_string(i) + "\n";
  const std::string original = print.substr(0, middle) + emptyWords + print.substr(middle);
  // The script and the output of head go to a second directory, so that the first holds only the
  // files of the run.
  ScratchDir dir, elsewhere;
  writeFile(dir / "part.gcode", original);
  // Bash is needed for PIPESTATUS. The plain exit status of a pipeline is that of its last
  // command, head, and would hide how the converter ended.
  writeFile(elsewhere / "pipeline",
            "cd '" + dir.path() + "' && '" + ORVANE_BINARY +
                "' part.gcode | head -1 > '" + (elsewhere / "head") + "'\nexit ${PIPESTATUS[0]}\n");
  const int status = std::system(("bash " + (elsewhere / "pipeline")).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // Writing to a pipe without a reader raises SIGPIPE, which kills a process by default and would
  // show here as 141. The conversion has to go on to its end with nobody listening.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(elsewhere / "head"), PROCESSING + "part.gcode\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "part.bak"), original));
  EXPECT_TRUE(sameBytes(withoutDate(readFile(dir / "part.gcode")), conversionOf(original)));
}

// An output of some 20 MB is synced as it is written, in the background: a
// sync that fails there fails the run, and the original is put back, as a
// failing sync at the end would.
TEST(FaultInjection, ASyncFailingDuringThePassFailsTheRunAndKeepsTheOriginal) {
  const std::string original = generatedPrint("offset", 50, false);
  // The backup's, its folder's, the first sector's; then the first of the
  // pass, and the next (of the pass or the last: one starts only once the
  // one before has ended).
  ASSERT_GE(callCounts(original)["fsync"], 5);
  for (const char* jobs : {"1", "8"})
  for (long n = 4; n <= 5; ++n) {
    const std::string fault = "fsync:" + std::to_string(n) + " at --jobs " + jobs;
    ScratchDir dir;
    writeFile(dir / "part.gcode", original);
    RunResult run = runOrvane({"--jobs", jobs, "part.gcode"}, dir.path(),
                              {.environment = withFaultShim({"ORVANE_FAULTS=fsync:" + std::to_string(n)})});
    EXPECT_EQ(run.exitStatus, 1) << fault;
    EXPECT_NE(run.console.find("cannot write part.gcode: Input/output error"), std::string::npos)
        << fault << "\n" << run.console;
    EXPECT_EQ(readFile(dir / "part.gcode"), original) << fault;
  }
}

// The cut to length sets the file's time even at the length it has: a last
// sync that fails after it is this run's failure, not another program's
// write, and the file is put back.
TEST(FaultInjection, ALastSyncThatFailsRestoresTheFile) {
  const std::string original = generatedPrint("offset", 4, false);
  // The backup's, its folder's, the first sector's, the last.
  ASSERT_EQ(callCounts(original)["fsync"], 4);
  ScratchDir dir;
  writeFile(dir / "part.gcode", original);
  RunResult run = runOrvane({"part.gcode"}, dir.path(), {.environment = withFaultShim({"ORVANE_FAULTS=fsync:4"})});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.console.ends_with("cannot write part.gcode: Input/output error\n"
                                    "part.gcode was restored from its backup part.bak\n"))
      << run.console;
  EXPECT_EQ(readFile(dir / "part.gcode"), original);
}

TEST(FaultInjection, EveryFailingFileCallKeepsTheOriginal) {
  const std::string converts = generatedPrint("offset", 20, false);
  const std::string failsAtTheEnd = generatedPrint("offset", 20, true);
  int faults = 0;
  // With the kernel's unnamed temporary files and copies, and without.
  for (const std::vector<std::string>& settings : {std::vector<std::string>{}, PLAIN_CALLS})
  for (const std::string* original : {&converts, &failsAtTheEnd}) {
    // Counted afresh for each pair of settings and input, because both change the number of calls.
    // Up to the failing call the faulty run does the same as the counted one, so each ordinal up
    // to the count is reached.
    const std::map<std::string, long> counts = callCounts(*original, settings);
    ASSERT_GT(counts.at("write"), 4);
    for (const auto& [kind, count] : counts) {
      for (long n = 1; n <= count; ++n) {
        const std::string fault = kind + ":" + std::to_string(n) + (settings.empty() ? "" : ", plain calls");
        ScratchDir dir;
        writeFile(dir / "part.gcode", *original);
        writeFile(dir / "part.bak", OLD_BACKUP);
        std::vector<std::string> shim = settings;
        // The same form as for a stop, a kind and an ordinal: "write:3" makes only the third write
        // fail.
        shim.push_back("ORVANE_FAULTS=" + kind + ":" + std::to_string(n));
        RunResult run = runOrvane({"part.gcode"}, dir.path(), {.environment = withFaultShim(shim)});
        ++faults;
        // Fatal, like the next check: a crash or an unexpected exit status means that none of the
        // promises below can be judged.
        ASSERT_EQ(run.signal, 0) << fault;
        ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << fault;
        // A failing call need not fail the run, if the tool can do without it or has another way.
        // The run may then say it completed, but only with a whole backup in place.
        if (run.exitStatus == 0) {
          EXPECT_TRUE(run.console.ends_with(COMPLETED)) << fault;
          EXPECT_TRUE(sameBytes(readFile(dir / "part.bak"), *original)) << fault;
          continue;
        }
        // A clear reason on the line after the failure line.
        std::size_t at = run.console.find(FAILED);
        ASSERT_NE(at, std::string::npos) << fault << "\n" << run.console;
        // More than ten bytes have to follow the failure line, so a bare line feed does not pass
        // for a reason.
        EXPECT_GT(run.console.size(), at + FAILED.size() + 10) << fault;
        // Also true when the fault came before the pass and the input was not touched at all.
        const bool restored = readFile(dir / "part.gcode") == *original;
        if (!restored) {
          // Only a failed restore may leave the input changed, and it says so.
          EXPECT_NE(run.console.find(NOT_RESTORED), std::string::npos) << fault << "\n" << run.console;
        }
        // When the restore itself failed, this requires the backup to hold the original whole, so
        // the message that the input was not restored still leaves the user a copy.
        expectOriginalKept(dir, *original, fault);
        EXPECT_TRUE(temporaryCopiesIn(dir.path()).empty()) << fault;
      }
    }
  }
  // The total is printed and not checked. A sudden drop in it would show that the shim no longer
  // sees some of the calls.
  std::cout << "faults injected: " << faults << "\n";
}
