#include "converter/output_mode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "words/move_words.h"

namespace converter {

namespace {

// A move handed to a mode as the move converter hands it, and the bytes
// the mode writes for it.
struct Written {
  std::string bytes;
  MoveEnd end;
};

Written writeWith(bool exact, const std::string& text, Point start, Point target, const WrittenState& from = {}) {
  Written written;
  format::OutputBuffer out([&](std::string_view s) { written.bytes.append(s); });
  RunTally tally;
  ConversionOptions options;
  options.exact = exact;
  const std::unique_ptr<OutputMode> mode = makeOutputMode(options, out, tally);
  std::vector<std::string_view> scratch;
  words::MoveWords words;
  words::readMoveWords(text, false, false, scratch, words);
  const words::Line line{text, 3};
  const Move move{line, words, {false, start, target, {}}, {}, 1, 0, words.hasF ? words.f : NAN};
  written.end = mode->writeMove(move, from);
  out.flush();
  return written;
}

}  // namespace

TEST(OutputMode, EachModeWritesTheSegmentsOfTheMoveItIsGiven) {
  const Written cut = writeWith(false, "G1 X31 Y0 E2", {30, 0}, {31, 0});
  EXPECT_EQ(cut.bytes,
            "G1 X30.3333333333 Y0.0000000000 E1.3333333333 \n"
            "G1 X30.6666666667 Y0.0000000000 E1.6666666667 \n"
            "G1 X31.0000000000 Y0.0000000000 E2.0000000000 \n");
  // The last segment's end, summed from steps: the state keeps the target.
  EXPECT_NEAR(cut.end.end.x, 31, 1e-12);
  EXPECT_EQ(cut.end.radius, cut.end.end.x);
  const Written exact = writeWith(true, "G1 X31 Y0 E2 F1200", {30, 0}, {31, 0});
  EXPECT_EQ(exact.bytes, "G1 X31.0000000000 Y0.0000000000 F1200 E2.0000000000\n");
  EXPECT_EQ(exact.end.written.feed, 1200);
  EXPECT_TRUE(std::isnan(exact.end.end.x));  // the state works the end out itself
}

// What the printer holds comes in with the move and goes out with its end.
TEST(OutputMode, TheWrittenSideGoesInAndComesOut) {
  WrittenState from;
  from.lastEmittedAngle = 720;
  from.lastSpeedFactor = 200;
  const Written written = writeWith(false, "G1 X0 Y31", {0, 30}, {0, 31}, from);
  EXPECT_EQ(written.bytes.substr(0, 10), "M220 S100\n");  // outside the bands again
  EXPECT_EQ(written.end.written.lastSpeedFactor, 100);
  EXPECT_EQ(written.end.written.lastEmittedAngle, 810);  // 90 degrees, two turns on
  EXPECT_EQ(written.end.written.bedAngle, 90);
}

}  // namespace converter
