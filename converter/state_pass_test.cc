// The pass that only follows the state (where each chunk of a file converted
// on several cores starts) ends every chunk exactly where converting it
// ends: otherwise the writer must convert that chunk again on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter/conversion_pass.h"

namespace converter {

using format::OutputBuffer;
using words::LineReader;

namespace {

struct Miss {
  int chunks = 0;
  int missed = 0;
  std::int64_t firstLine = 0;  // where the first chunk that missed starts
  std::string refusal;         // what ended the file early
};

// Cuts `text` into chunks of `lines` lines and follows each from the true
// start of it, by state alone and by converting it.
Miss followInChunks(const std::string& text, int lines) {
  Miss miss;
  const ConversionOptions options;
  std::ostringstream quiet;
  OutputBuffer discarded([](std::string_view) {});
  PassPosition truth;
  startFromCentre(truth.state, options);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = start;
    for (int k = 0; k < lines && end < text.size(); ++k) {
      const std::size_t feed = text.find('\n', end);
      end = feed == std::string::npos ? text.size() : feed + 1;
    }
    const std::string_view chunk(text.data() + start, end - start);
    PassPosition predicted = truth;
    try {
      LineReader byState = chunkLines(chunk);
      convertLinesFrom(byState, discarded, predicted, quiet, options, {true, nullptr});
      LineReader converting = chunkLines(chunk);
      convertLinesFrom(converting, discarded, truth, quiet, options);
    } catch (const std::range_error& refusal) {
      miss.refusal = refusal.what();
      break;
    }
    ++miss.chunks;
    if (!(predicted.state == truth.state) && miss.missed++ == 0) miss.firstLine = truth.lineNumber;
    predicted.tally = truth.tally = {};
    start = end;
  }
  return miss;
}

// `turns` round (cx, cy), twelve moves a turn.
void circle(std::string& print, double cx, double cy, double r, double turns, double& e) {
  char line[120];
  const int points = static_cast<int>(std::fabs(turns) * 12);
  for (int i = 0; i <= points; ++i) {
    const double a = turns * 2 * std::numbers::pi * i / points;
    std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f E%.5f\n", cx + r * std::cos(a), cy + r * std::sin(a),
                  e += 0.01);
    print += line;
  }
}

// Moves at every angle the bed takes: circles about the centre each way (the
// angle runs up past a re-base and down to 0), prints off the centre in each
// quadrant and across angle 0, circles through and next to the centre, and
// long straight moves that sweep far about it.
std::string everyAngle() {
  std::string print = "G28\nG92 E0\nG1 F3000\n";
  double e = 0;
  circle(print, 0, 0, 10, 2900, e);
  circle(print, 0, 0, 10, -2950, e);
  for (const auto& [cx, cy] : {std::pair{200.0, 150.0}, {-180.0, 60.0}, {-40.0, -170.0}, {90.0, -100.0},
                               {150.0, 0.0}, {120.0, 4.0}, {0.6, 0.0}, {3.0, 2.9}})
    circle(print, cx, cy, 5 + std::fabs(cx) / 20, cx > 100 ? -3 : 3, e);
  print += "G1 X200 Y1 E1000\nG1 X200 Y-1 E1001\nG1 X-100 Y0.5 E1002\nG1 X100 Y0.5 E1003\n";
  print += "G1 X50 Y10 E1004\nG1 X50 Y0.001 E1005\nG1 X0.001 Y50 E1006\nG1 X-50 Y-0.001 E1007\n";
  // Arcs and whole circles about the centre, through it and off it.
  print += "G1 X10 Y0 E1008\nG2 X10 Y0 I-10 J0 E1009\nG3 X-10 Y0 I-10 J0 E1010\nG3 X10 Y0 R10 E1011\n";
  print += "G1 X3 Y1 E1012\nG2 X3 Y1 I-2 J0 E1013\nG3 X150 Y20 R100 E1014\nG2 X150 Y-20 R30 E1015\n";
  print += "G1 X1 Y0.001 E1016\nG3 X1 Y-0.001 I-1 J-0.001 E1017\nG2 X120 Y5 R70 E1018\n";
  // Off the centre across angle 0, low and a turn up: the angle turns back.
  print += "G28\nG1 X100 Y5 E1019\nG2 X100 Y5 I0 J-5 E1020\nG3 X100 Y5 I0 J-5 E1021\nG1 X100 Y40 E1022\n";
  print += "G2 X100 Y40 I0 J-40 E1023\nG3 X100 Y40 I0 J-40 E1024\n";
  circle(print, 0, 0, 50, 1, e);
  print += "G1 X100 Y5 E1030\nG2 X100 Y5 I0 J-5 E1031\nG3 X100 Y5 I0 J-5 E1032\n";
  // Back and forth across angle 0, where the angle written wraps a turn.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> x(-60, 200), y(-3, 3);
  char line[120];
  for (int k = 0; k < 3000; ++k) {
    std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f E%.5f\n", x(random), y(random), e += 0.01);
    print += line;
  }
  return print;
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void expectFollowed(const std::string& name, const std::string& text) {
  for (const int lines : {7, 300}) {
    const Miss miss = followInChunks(text, lines);
    EXPECT_EQ(miss.refusal, "") << name;
    EXPECT_EQ(miss.missed, 0) << name << " in chunks of " << lines << " lines: " << miss.missed << " of "
                              << miss.chunks << " chunks, the first from line " << miss.firstLine + 1;
  }
}

}  // namespace

TEST(StatePass, EndsEachChunkOfEveryAngleWhereItsConversionEnds) { expectFollowed("every angle", everyAngle()); }

TEST(StatePass, EndsEachChunkOfTheCorpusWhereItsConversionEnds) {
  if (!std::filesystem::is_directory(ORVANE_CORPUS)) GTEST_SKIP() << "no corpus at " << ORVANE_CORPUS;
  for (const auto& entry : std::filesystem::directory_iterator(ORVANE_CORPUS))
    if (entry.path().extension() == ".gcode")
      expectFollowed(entry.path().filename().string(), readText(entry.path()));
}

#ifdef MAKE_PRINT_BINARY
// The benchmark's prints, centred (the angle turns) and off the centre (it
// stays between 39 and 54 degrees).
TEST(StatePass, EndsEachChunkOfTheBenchmarkPrintsWhereItsConversionEnds) {
  for (const char* kind : {"centred", "offset"}) {
    const std::string command = std::string(MAKE_PRINT_BINARY) + " " + kind + " 4";
    FILE* made = popen(command.c_str(), "r");
    ASSERT_NE(made, nullptr);
    std::string print;
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, made)) > 0;) print.append(block, got);
    ASSERT_EQ(pclose(made), 0);
    expectFollowed(kind, print);
  }
}
#endif

}  // namespace converter
