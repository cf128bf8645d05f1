// A file converted in chunks on several cores is the file converted line
// after line, byte for byte, console and refusals too: the corpus, the
// fixtures and generated prints that use every kind of state a line leaves,
// cut into chunks of a few hundred bytes and of one line and a byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/run_orvane.h"

namespace {

struct Conversion {
  int exitStatus;
  std::string console;
  std::string output;  // date line left out
  std::string bytes;   // as it is
};

Conversion convert(const std::string& input, const std::vector<std::string>& options,
                   const std::vector<std::string>& environment = {}) {
  ScratchDir dir;
  writeFile(dir / "part.gcode", input);
  std::vector<std::string> args = options;
  args.push_back("part.gcode");
  const RunResult run = runOrvane(args, dir.path(), {.environment = environment});
  const std::string bytes = readFile(dir / "part.gcode");
  return {run.exitStatus, run.console, withoutDate(bytes), bytes};
}

std::size_t longestLine(const std::string& text) {
  std::size_t longest = 0, start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    longest = std::max(longest, end - start);
  return std::max(longest, text.size() - start);
}

// Converts `input` in each mode with --jobs 1, then in chunks at 2 and 8
// jobs, and expects the same bytes, console and exit status.
void expectSameInChunks(const std::string& name, const std::string& input,
                        std::vector<std::vector<std::string>> modes = {{}, {"--exact"}, {"--keep-comments"}}) {
  const std::size_t chunkSizes[] = {300, longestLine(input) + 1};
  for (const std::vector<std::string>& mode : modes) {
    std::vector<std::string> single = mode;
    single.insert(single.end(), {"--jobs", "1"});
    const Conversion expected = convert(input, single);
    for (const std::size_t chunk : chunkSizes) {
      for (const char* jobs : {"2", "8"}) {
        std::vector<std::string> options = mode;
        options.insert(options.end(), {"--jobs", jobs});
        const Conversion got = convert(input, options, {"ORVANE_CHUNK_BYTES=" + std::to_string(chunk)});
        const std::string what = name + " " + (mode.empty() ? "" : mode[0]) + " --jobs " + jobs +
                                 ", chunks of " + std::to_string(chunk);
        EXPECT_EQ(got.exitStatus, expected.exitStatus) << what;
        EXPECT_EQ(got.console, expected.console) << what;
        EXPECT_TRUE(got.output == expected.output) << what;
      }
    }
  }
}

// A print that goes through every kind of state a line leaves for the next:
// G90/G91, M82/M83, G92 X/Y/E renames, homing of each axis, arcs and whole
// circles, moves through the centre and round it clockwise, so that the
// angle is renamed again and again, and empty words.
std::string adversarialPrint(unsigned seed) {
  std::mt19937 random(seed);
  auto coordinate = [&random](double range) {
    return std::uniform_real_distribution<double>(-range, range)(random);
  };
  std::string print = "; generated\nG28\nG92 E0\n";
  char line[200];
  double e = 0;
  for (int k = 0; k < 400; ++k) {
    switch (random() % 16) {
      case 0: print += "G91\n"; break;
      case 1: print += "G90\n"; break;
      case 2: print += "M83\n"; break;
      case 3: print += "M82\n"; break;
      case 4:
        std::snprintf(line, sizeof line, "G92 X%.3f Y%.3f E0\n", coordinate(20), coordinate(20));
        print += line;
        e = 0;
        break;
      case 5: print += random() % 2 ? "G28 X\nG28 Y\n" : random() % 2 ? "G28 Y\nG28 X\n" : "G28\n"; break;
      case 6: {  // an arc about a nearby centre, or a whole circle
        const double x = coordinate(20), y = coordinate(20), i = coordinate(8), j = coordinate(8);
        const double turn = random() % 3 == 0 ? 0 : coordinate(3);
        const double endX = x + i - (i * std::cos(turn) - j * std::sin(turn));
        const double endY = y + j - (i * std::sin(turn) + j * std::cos(turn));
        std::snprintf(line, sizeof line, "G90\nG1 X%.4f Y%.4f\nG%d X%.4f Y%.4f I%.4f J%.4f E%.4f\n", x, y,
                      random() % 2 ? 2 : 3, turn == 0 ? x : endX, turn == 0 ? y : endY, i, j, e += 0.3);
        print += line;
        break;
      }
      case 7:  // through the centre
        std::snprintf(line, sizeof line, "G90\nG1 X%.3f Y%.3f\nG1 X%.3f Y%.3f E%.4f\n", -coordinate(30) - 31,
                      0.0, 31 + coordinate(30), 0.0, e += 1);
        print += line;
        break;
      case 8:  // round the centre clockwise, through angle 0
        print += "G90\n";
        for (int i = 0; i < 12; ++i) {
          std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f E%.4f\n", 6 * std::cos(-i * 0.6),
                        6 * std::sin(-i * 0.6), e += 0.1);
          print += line;
        }
        break;
      case 9: print += "G1 X1  Y2   E" + std::to_string(e += 0.1) + "\n"; break;  // empty words
      case 10: print += ";LAYER:" + std::to_string(k) + "\nG1 Z" + std::to_string(k * 0.2) + " F1200\n"; break;
      case 11:  // a rise along a move
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.3f E%.4f\n", coordinate(40), coordinate(40),
                      k * 0.2 + 0.1, e += 0.2);
        print += line;
        break;
      default:
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f E%.5f F%d\n", coordinate(60), coordinate(60),
                      e += 0.05, 600 + static_cast<int>(random() % 3000));
        print += line;
        break;
    }
  }
  return print;
}

// Round and round the centre: the angle passes 1,000,000 degrees and is
// brought back into one turn again and again.
std::string manyTurns() {
  std::string print = "G28\nG1 X10 Y0 F6000\n";
  char line[100];
  for (int i = 1; i <= 8 * 2800; ++i) {
    std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f E%d\n", 10 * std::cos(i * 0.785398), 10 * std::sin(i * 0.785398), i);
    print += line;
  }
  return print;
}

std::vector<std::filesystem::path> filesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Chunks, TheFixturesConvertAsInOnePass) {
  for (const auto& file : filesIn(ORVANE_FIXTURES, ".gcode"))
    expectSameInChunks(file.filename().string(), readFile(file.string()));
}

TEST(Chunks, GeneratedPrintsConvertAsInOnePass) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const std::string print = adversarialPrint(seed);
    // Converted to its end: a refusal would leave most of it untried.
    ASSERT_EQ(convert(print, {"--jobs", "1"}).exitStatus, 0) << print;
    expectSameInChunks("seed " + std::to_string(seed), print);
  }
  expectSameInChunks("many turns", manyTurns(), {{}});
}

TEST(Chunks, TheCorpusConvertsAsInOnePass) {
  const auto files = filesIn(ORVANE_CORPUS, ".gcode");
  if (files.empty()) GTEST_SKIP() << "no corpus at " << ORVANE_CORPUS;
  for (const auto& file : files) expectSameInChunks(file.filename().string(), readFile(file.string()), {{}});
}

// Refusals, faults and the console lines before them: the first in file
// order, as one pass reports it, the file restored.
TEST(Chunks, RefusalsAndFaultsAreTheOnePassOnes) {
  const std::string print = adversarialPrint(9);
  const std::string emptyWords = std::string("G1 X1") + std::string(150, ' ') + "Y0\n";
  // Built by appends: g++ 12 takes ";" + a temporary for an overlapping copy.
  std::string longComment = ";";
  longComment.append(3 << 20, 'c').append("\n");
  const std::string cases[] = {
      print + "G1 X10Y10\n",                                   // on the last line
      emptyWords + print + "G1 X1000000 Y0\n" + print,         // in the middle, after console lines
      print + std::string("M104\0\n", 6) + print,              // a NUL
      print + "G1 X1 Y0\rG1 X2 Y0\n",                          // carriage returns alone
      print + longComment + print + "G1 X1e6 Y0\n",            // a line longer than a chunk holds
      print + longComment + "G1 X10Y10\n",                     // a refusal after it
      emptyWords + emptyWords + print + "G1 X1 Y2 ;" + std::string(2 << 20, 'm') + "\n",  // a long move
      print + "G18\n" + manyTurns() + "G3 X0 Y10 I-10 J0\n",  // an arc in another plane, far on
  };
  int k = 0;
  for (const std::string& input : cases) {
    const std::string name = "case " + std::to_string(k++);
    expectSameInChunks(name, input, {{}});
    const Conversion chunked = convert(input, {"--jobs", "8"}, {"ORVANE_CHUNK_BYTES=300"});
    EXPECT_EQ(chunked.exitStatus, 1) << name;
    EXPECT_TRUE(chunked.bytes == input) << name;
  }
}

}  // namespace
