/*
 * Runs move lines through a MoveConverter whose output lands in a string, and compares both the
 * text and the machine state left behind. A fixture seeds the start position and running extruder
 * value, and its run() yields either the written lines or "unchanged". State carries over between
 * runs on one fixture, so several tests use a first run only to reach a starting point. Two small
 * parsers split the output into lines and pull out angles where comparing whole text would be too
 * strict.
 */
#include "converter/move_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Member order matters: `moves` is built from `state`, `out` and `console`, so they must be
// declared before it. The sink captures `this`, which ties the buffer to this object's `written`.
struct Moves {
  MachineState state;
  std::string written;
  std::ostringstream console;
  OutputBuffer out{[this](std::string_view s) { written.append(s); }};
  MoveConverter moves{state, out, console};

  Moves(double x = 0, double y = 0, double e = 0) {
    state.lastKnownX = x;
    state.lastKnownY = y;
    state.lastKnownE = e;
  }

  // The lines written for `line`, or "unchanged" when it is left to the pass.
  std::string run(const std::string& line) {
    // Dropping the earlier text makes the result this call's output alone, even when a fixture
    // runs thousands of moves.
    written.clear();
    // The 7 is the line number that the refusal test looks for in the error text.
    bool converted = moves.convert(line, 7);
    // Text can still sit in the buffer after convert returns; without the flush `written` could
    // lack it.
    out.flush();
    return converted ? written : "unchanged";
  }
};

// getline strips the newline, and a final newline adds no empty last entry, so the size is the
// number of lines written.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(MoveLine, LinesThatAreNotXYMovesOnlyTrackTheExtruder) {
  struct Case {
    const char* line;
    double lastKnownE;
  } cases[] = {
      {"G0 X10 F3000", 4},             // X alone
      {"G1 Y5 X5", 4},                 // Y before X
      {"G1 E-1.0 F1800", -1},          // extruder only
      {"G1 F1800 E2", 2},              // ordered to G1 E2 F1800
      {"G1 Z0.3 F1200 X10 Y10", 4},    // neither rotation applies
      {"G1 Z5 X10 E3", 3},             // rotated to G1 X10 E3 Z5: E in position 2
      {"G1 Z5 F100 E3", 4},            // E in position 3 of a non-XY move
      {"G1 F100 Z5 X1 E3", 3},         // ordered, then rotated to G1 X1 E3 Z5 F100
      {"G1 X10", 4},
  };
  for (const Case& c : cases) {
    // Three different seeds make a stray write visible: an E that was not tracked must still read
    // 4, and X and Y must stay 1 and 2.
    Moves m(1, 2, 4);
    EXPECT_EQ(m.run(c.line), "unchanged") << c.line;
    EXPECT_EQ(m.state.lastKnownE, c.lastKnownE) << c.line;
    EXPECT_EQ(m.state.lastKnownX, 1) << c.line;
    EXPECT_EQ(m.state.lastKnownY, 2) << c.line;
  }
}

TEST(MoveLine, ShortMovesFromOtherStates) {
  struct Case {
    double e;
    const char* line;
    const char* output;
    // The running value afterwards, which need not equal the last E written: for E0 from 3 the
    // last line says E0.0 while the state ends at 1.
    double lastKnownE;
  } cases[] = {
      {5, "G1 X21 Y0 E5.3",
       "G1 X20.3333333333 Y0.0000000000 E5.1000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 E5.2000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 E5.3000000000 \n",
       5.3},
      // A retraction: the line's E on top of the running position, once.
      {0, "G1 X21 Y0 E-2",
       "G1 X20.3333333333 Y0.0000000000 E-2.0000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 E-2.0000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 E-2.0000000000 \n",
       0},
      {5, "G1 X21 Y0 E-2",
       "G1 X20.3333333333 Y0.0000000000 E3.0000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 E3.0000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 E3.0000000000 \n",
       0},
      {3, "G1 X21 Y0 E0",
       "G1 X20.3333333333 Y0.0000000000 E2.0000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 E1.0000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 E0.0000000000 \n",
       1},
      // An E word in position 5 is not looked at.
      {2, "G1 X21 Y0 Z0.2 F1200 E0.5",
       "G1 X20.3333333333 Y0.0000000000 Z0.2 F1200 E0.5 \n"
       "G1 X20.6666666667 Y0.0000000000 Z0.2 F1200 E0.5 \n"
       "G1 X21.0000000000 Y0.0000000000 Z0.2 F1200 E0.5 \n",
       2},
      // A comment word that begins with E counts as the E word.
      {0, "G1 X21 Y0 ; Extrude",
       "G1 X20.3333333333 Y0.0000000000 ; E0.0000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 ; E0.0000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 ; E0.0000000000 \n",
       0},
      {0, "G1   Z0.3 X20.2 Y0 E0.01",
       "G1 X20.2000000000 Y0.0000000000 Z0.3 E0.0100000000 \n", 0.01},
      // Only spaces separate words: X20.2<tab>Y0 is one word, so this is
      // no XY move, and E stands in position 2.
      {0, "G1 X20.2\tY0 E0.01", "unchanged", 0.01},
      // Words are trimmed on the way out.
      {0, "G1 X20.2\t Y0 E0.01", "G1 X20.2000000000 Y0.0000000000 E0.0100000000 \n", 0.01},
      {0, "G1 X20.2 Y0\t E0.01\t", "G1 X20.2000000000 Y0.0000000000 E0.0100000000 \n", 0.01},
  };
  for (const Case& c : cases) {
    // From X20, a move to X21 is 1 long and gives 1 * 3 = 3 segments; one to X20.2 gives 0.2 * 3 =
    // 0.6, which truncates to 0 and is raised to 1.
    Moves m(20, 0, c.e);
    EXPECT_EQ(m.run(c.line), c.output) << c.line;
    EXPECT_EQ(m.state.lastKnownE, c.lastKnownE) << c.line;
  }
}

// The feed word goes last first, giving G1 Z0.3 X30.2 Y0 E0.01 F1800; only then does Z stand
// before X, so that the second step can bring X and Y forward.
TEST(MoveLine, FeedFirstMoveIsOrderedAndConverted) {
  Moves m(30, 0);
  EXPECT_EQ(m.run("G1 F1800 Z0.3 X30.2 Y0 E0.01"),
            "G1 X30.2000000000 Y0.0000000000 Z0.3 E0.0100000000 F1800 \n");
  EXPECT_EQ(m.state.lastKnownX, 30.2);
}

TEST(MoveLine, FirstMoveFromTheCentreWithOverrides) {
  Moves m;
  std::vector<std::string> lines = linesOf(m.run("G1 X10 Y0 E1"));
  std::vector<std::string> overrides, segments;
  std::vector<std::size_t> overridesBefore;  // segment index each override precedes
  for (const std::string& line : lines) {
    // The prefix matches both M220 and M221, so the two kinds stay in one list in the order
    // written.
    if (line.rfind("M22", 0) == 0) {
      overrides.push_back(line);
      // The number of segments seen so far is the index of the next one.
      overridesBefore.push_back(segments.size());
    } else {
      segments.push_back(line);
    }
  }
  // Length 10 at three segments per unit.
  ASSERT_EQ(segments.size(), 30u);
  EXPECT_EQ(segments[0], "G1 X0.3333333333 Y0.0000000000 E0.0333333333 ");
  EXPECT_EQ(segments[1], "G1 X0.6666666667 Y0.0000000000 E0.0666666667 ");
  EXPECT_EQ(segments[2], "G1 X1.0000000000 Y0.0000000000 E0.1000000000 ");
  // The sixth point is a rounding error below 2: still the 1..2 band.
  EXPECT_EQ(segments[5], "G1 X2.0000000000 Y0.0000000000 E0.2000000000 ");
  EXPECT_EQ(segments[29], "G1 X10.0000000000 Y0.0000000000 E1.0000000000 ");
  std::vector<std::string> expectedOverrides = {
      "M220 S300", "M221 S60", "M220 S290", "M221 S25", "M220 S280", "M221 S50",
      "M220 S270", "M221 S75", "M220 S260", "M221 S100", "M220 S250", "M220 S240",
      "M220 S230", "M220 S220", "M220 S210", "M220 S200"};
  EXPECT_EQ(overrides, expectedOverrides);
  // Segment k ends at radius (k + 1) / 3. Segment 2 reaches 1.0 and brings a change with it;
  // segment 5 lands just under 2, so that change waits for segment 6. From segment 15 on only M220
  // changes, hence single entries.
  std::vector<std::size_t> expectedBefore = {0, 0, 2, 2, 6, 6, 8, 8, 11, 11, 15, 18, 21, 24, 27, 29};
  EXPECT_EQ(overridesBefore, expectedBefore);
  EXPECT_EQ(m.state.lastKnownE, 1);
  EXPECT_EQ(m.state.lastKnownX, 10);
  EXPECT_EQ(m.state.lastSpeedFactor, 200);
}

TEST(MoveLine, ExtruderThatNeverTurnsPositiveDoesNotAdvance) {
  Moves m;
  // E in position 1 sets the running value to -1 although the line itself is left unchanged.
  m.run("G1 E-1.0 F1800");
  std::vector<std::string> lines = linesOf(m.run("G1 X10 Y0 E0.5"));
  int segments = 0;
  for (const std::string& line : lines) {
    // Override lines are mixed in with the segments on the way out from the centre and carry no E
    // word.
    if (line.rfind("G1", 0) != 0) continue;
    ++segments;
    // One step is (0.5 - -1) / 30 = 0.05, and -1 + 0.05 = -0.95 stands on each segment instead of
    // climbing. The spaces in the pattern pin the whole word.
    EXPECT_NE(line.find(" E-0.9500000000 "), std::string::npos) << line;
  }
  EXPECT_EQ(segments, 30);
  EXPECT_EQ(m.state.lastKnownE, -1);
}

// A distance of 0 gives a count of 0, which is raised to 1 before the steps are divided by it.
TEST(MoveLine, ZeroLengthMoveWritesOneSegmentAtTheCurrentPoint) {
  Moves m(30, 0);
  EXPECT_EQ(m.run("G1 X30 Y0"), "G1 X30.0000000000 Y0.0000000000 \n");
}

namespace {

// Reads G0 lines only, so its callers must move with G0. That also keeps the Y of a G92 line out
// of the list.
std::vector<double> writtenAngles(const std::string& text) {
  std::vector<double> angles;
  for (const std::string& line : linesOf(text)) {
    std::size_t y = line.find(" Y");
    if (line.rfind("G0 ", 0) == 0 && y != std::string::npos) angles.push_back(std::atof(line.c_str() + y + 2));
  }
  return angles;
}

}  // namespace

// The move is 2 long, so 6 segments, and runs from about 174.3 to 185.7 degrees.
TEST(MoveLine, AngleRisesThroughTheDirectionOf180) {
  Moves m;
  m.run("G0 X-10 Y1");
  std::vector<double> angles = writtenAngles(m.run("G0 X-10 Y-1"));
  ASSERT_EQ(angles.size(), 6u);
  EXPECT_GT(angles.front(), 176);
  for (std::size_t i = 1; i < angles.size(); ++i) EXPECT_GT(angles[i], angles[i - 1]);
  EXPECT_LT(angles.back(), 186);
  EXPECT_GT(angles.back(), 185);
  // The state keeps the angle within half a turn either way, 185.7 - 360 = -174.3, while the
  // written angle runs on past 180.
  EXPECT_GT(m.state.lastKnownAngle, -175);
  EXPECT_LT(m.state.lastKnownAngle, -174);
  // The text is rounded to ten decimals, so it can differ slightly from the double.
  EXPECT_NEAR(m.moves.lastEmittedAngle(), angles.back(), 1e-9);
}

TEST(MoveLine, ClockwiseThroughZeroJumpsAlmostAWholeTurn) {
  Moves m;
  m.run("G0 X10 Y1");
  std::vector<double> angles = writtenAngles(m.run("G0 X10 Y-1"));
  ASSERT_EQ(angles.size(), 6u);
  EXPECT_GT(angles[0], 3.5);
  EXPECT_LT(angles[0], 4);
  // The third of six steps from Y1 to Y-1 lands on Y0. The next is about 1.9 degrees below zero
  // and is written as 358.1.
  EXPECT_EQ(angles[2], 0);
  EXPECT_GT(angles[3], 358);
  EXPECT_GT(angles[5], 354);
  EXPECT_LT(angles[5], 354.5);
}

TEST(MoveLine, SpiralPastAMillionDegreesIsRebasedWithoutATurn) {
  Moves m;
  // A small square about the centre, four moves a turn, counter-clockwise.
  const char* corners[] = {"G0 X-1 Y1", "G0 X-1 Y-1", "G0 X1 Y-1", "G0 X1 Y1"};
  m.run("G0 X1 Y1");
  std::string out;
  // Four corners make 360 degrees, so a million takes about 11,100 moves. The limit of 12,000 ends
  // the loop if no G92 line ever comes, and the assertion below then fails.
  int move = 0;
  while (out.find("G92 Y") == std::string::npos && move < 4 * 3000) out = m.run(corners[move++ % 4]);
  std::size_t at = out.find("G92 Y");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(at + out.substr(at).find('\n') + 1, out.size()) << "the re-base line ends the move";
  std::vector<double> before = writtenAngles(out);
  // Skips the five characters of "G92 Y" to reach the number.
  const double rebased = std::atof(out.c_str() + at + 5);
  EXPECT_GT(before.back(), 1000000);
  EXPECT_NEAR(rebased, std::fmod(before.back(), 360), 1e-9);
  // A value equal to its own remainder lies within one turn.
  EXPECT_EQ(m.moves.lastEmittedAngle(), std::fmod(m.moves.lastEmittedAngle(), 360));
  // The next angles go on turning the same way from the re-based value.
  std::vector<double> after = writtenAngles(m.run(corners[move % 4]));
  ASSERT_FALSE(after.empty());
  EXPECT_GT(after.front(), rebased);
  // The first third of a side turns about 11 degrees from its corner, so a gap of 90 or more would
  // mean an unwanted extra turn.
  EXPECT_LT(after.front() - rebased, 90);
  for (std::size_t i = 1; i < after.size(); ++i) EXPECT_GT(after[i], after[i - 1]);
}

// The lines fail at different checks: nan and inf as targets or E, 1e12 by its segment count, and
// 1e308 because its square overflows to infinity. E1e200 is finite and passes the checks made
// before the segment writer starts.
TEST(MoveLine, MovesThatCannotBeConvertedAreRefusedWithTheirLine) {
  const char* lines[] = {"G1 X1e12 Y0", "G1 Xnan Y0", "G1 Xinf Y0", "G1 X1e308 Y1e308",
                         "G1 X1 Y1 E1e200", "G1 X1 Y1 Enan"};
  for (const char* line : lines) {
    Moves m;
    try {
      m.run(line);
      ADD_FAILURE() << line << " was converted";
    } catch (const std::range_error& error) {
      std::string what = error.what();
      EXPECT_EQ(what.rfind("line 7: ", 0), 0u) << what;
      EXPECT_NE(what.find(line), std::string::npos) << what;
    }
  }
  Moves m;
  EXPECT_THROW(m.run("G1 X1e12 Y0"), std::range_error);
  // The length check comes before startMove, so no segment has been handed on.
  EXPECT_EQ(m.written, "");
}

TEST(MoveLine, NanRunningExtruderIsNeverWritten) {
  Moves m;
  m.run("G1 Enan");
  // E1 is finite and passes its own check; the nan stored by the line before is what stops the
  // move.
  EXPECT_THROW(m.run("G1 X1 Y1 E1"), std::range_error);
  // Without an E word the running value is not written, so the move converts.
  EXPECT_EQ(m.run("G1 X30 Y0").find("nan"), std::string::npos);
}
