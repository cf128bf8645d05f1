#include "converter/move_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace converter {

using format::OutputBuffer;
using words::commandOf;

namespace {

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
    written.clear();
    bool converted = moves.convert({line, 7}, commandOf(line));
    out.flush();
    return converted ? written : "unchanged";
  }
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(MoveConverter, LinesWithoutXOrYOnlyTrackTheExtruder) {
  struct Case {
    const char* line;
    double lastKnownE;
  } cases[] = {
      {"G1 E-1.0 F1800", -1},
      {"G1 F1800 E2", 2},
      {"G1 Z5 F100 E3", 3},  // the E word anywhere
      {"G1 E1 E2", 2},       // the last one counts, as in firmware
      {"G1 Z0.3 F1200", 4},
      {"G1 Z1 ; E5", 4},  // a comment is never read
      {"G0;note X5 E5", 4},
      {"G28 Z0", 4},      // homes Z alone
  };
  for (const Case& c : cases) {
    Moves m(1, 2, 4);
    EXPECT_EQ(m.run(c.line), "unchanged") << c.line;
    EXPECT_EQ(m.state.lastKnownE, c.lastKnownE) << c.line;
    EXPECT_EQ(m.state.lastKnownX, 1) << c.line;
    EXPECT_EQ(m.state.lastKnownY, 2) << c.line;
  }
}

TEST(MoveConverter, MovesInAnyWordOrderGoToTheirTarget) {
  struct Case {
    const char* line;
    double x, y;
    const char* lastSegment;
  } cases[] = {
      // A missing axis keeps the current point's value.
      {"G0 X30.6 F3000", 30.6, 0, "G0 X30.6000000000 Y0.0000000000 F3000 "},
      {"G1 Y0.3", 30, 0.3, "G1 X30.0014999625 Y0.5729386977 "},
      {"G1 Y0.3 X30.3", 30.3, 0.3, "G1 X30.3014851121 Y0.5672664099 "},
      // The feed word moves after the others, but stays before the comment.
      {"G0 F3000 Y0.3 ;avoid prime blob", 30, 0.3, "G0 X30.0014999625 Y0.5729386977 F3000 ;avoid prime blob "},
      {"G1 Z0.3 F1200 X30.3 Y0", 30.3, 0, "G1 X30.3000000000 Y0.0000000000 Z0.3 F1200 "},
      // E in any place; the other words keep their order.
      {"G1 X30.3 Y0 Z0.14 F810.0 E0.3", 30.3, 0, "G1 X30.3000000000 Y0.0000000000 Z0.14 F810.0 E0.3000000000 "},
      {"G1 E0.3 X30.3 Y0", 30.3, 0, "G1 X30.3000000000 Y0.0000000000 E0.3000000000 "},
      // Zero-padded commands, lower case, tabs.
      {"G01 X30.3 Y0", 30.3, 0, "G01 X30.3000000000 Y0.0000000000 "},
      {"g1 x30.3 y0 e0.3", 30.3, 0, "g1 X30.3000000000 Y0.0000000000 E0.3000000000 "},
      {"G1\tX30.3\tY0", 30.3, 0, "G1 X30.3000000000 Y0.0000000000 "},
      // A letter given twice: the last counts, and only it is written.
      {"G1 X1 Y0 X30.3 E1 E0.3", 30.3, 0, "G1 X30.3000000000 Y0.0000000000 E0.3000000000 "},
      // Words after a ';' are a comment: carried, never read.
      {"G1 X30.3 ; Y5 Extrude", 30.3, 0, "G1 X30.3000000000 Y0.0000000000 ; Y5 Extrude "},
      {"G1 X30.3;note Y5", 30.3, 0, "G1 X30.3000000000 Y0.0000000000 ;note Y5 "},
      // Of two feed words firmware keeps the last: the first is not moved behind it.
      {"G1 F100 X30.3 F200", 30.3, 0, "G1 X30.3000000000 Y0.0000000000 F100 F200 "},
  };
  for (const Case& c : cases) {
    Moves m(30, 0, 0);
    std::vector<std::string> lines = linesOf(m.run(c.line));
    ASSERT_FALSE(lines.empty()) << c.line;
    EXPECT_EQ(lines.back(), c.lastSegment) << c.line;
    EXPECT_EQ(m.state.lastKnownX, c.x) << c.line;
    EXPECT_EQ(m.state.lastKnownY, c.y) << c.line;
  }
}

TEST(MoveConverter, ShortMovesFromOtherStates) {
  struct Case {
    double e;
    const char* line;
    const char* output;
    double lastKnownE;
  } cases[] = {
      {5, "G1 X21 Y0 E5.3",
       "G1 X20.3333333333 Y0.0000000000 E5.1000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 E5.2000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 E5.3000000000 \n",
       5.3},
      // A negative position is a retraction: reached on the first segment.
      {0, "G1 X21 Y0 E-2",
       "G1 X20.3333333333 Y0.0000000000 E-2.0000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 E-2.0000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 E-2.0000000000 \n",
       -2},
      {5, "G1 X21 Y0 E-2",
       "G1 X20.3333333333 Y0.0000000000 E-2.0000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 E-2.0000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 E-2.0000000000 \n",
       -2},
      {3, "G1 X21 Y0 E0",
       "G1 X20.3333333333 Y0.0000000000 E2.0000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 E1.0000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 E0.0000000000 \n",
       0},
      {2, "G1 X21 Y0 Z0.2 F1200 E0.5",
       "G1 X20.3333333333 Y0.0000000000 Z0.2 F1200 E1.5000000000 \n"
       "G1 X20.6666666667 Y0.0000000000 Z0.2 F1200 E1.0000000000 \n"
       "G1 X21.0000000000 Y0.0000000000 Z0.2 F1200 E0.5000000000 \n",
       0.5},
      {0, "G1 X21 Y0 ; Extrude",
       "G1 X20.3333333333 Y0.0000000000 ; Extrude \n"
       "G1 X20.6666666667 Y0.0000000000 ; Extrude \n"
       "G1 X21.0000000000 Y0.0000000000 ; Extrude \n",
       0},
      {0, "G1   Z0.3 X20.2 Y0 E0.01",
       "G1 X20.2000000000 Y0.0000000000 Z0.3 E0.0100000000 \n", 0.01},
      // Words are trimmed on the way out.
      {0, "G1 X20.2\t Y0 E0.01", "G1 X20.2000000000 Y0.0000000000 E0.0100000000 \n", 0.01},
      {0, "G1 X20.2 Y0\t E0.01\t", "G1 X20.2000000000 Y0.0000000000 E0.0100000000 \n", 0.01},
      {0, "G1 X20.2 \fE0.01", "G1 X20.2000000000 Y0.0000000000 E0.0100000000 \n", 0.01},
  };
  for (const Case& c : cases) {
    Moves m(20, 0, c.e);
    EXPECT_EQ(m.run(c.line), c.output) << c.line;
    EXPECT_EQ(m.state.lastKnownE, c.lastKnownE) << c.line;
  }
}

TEST(MoveConverter, FeedFirstMoveIsOrderedAndConverted) {
  Moves m(30, 0);
  EXPECT_EQ(m.run("G1 F1800 Z0.3 X30.2 Y0 E0.01"),
            "G1 X30.2000000000 Y0.0000000000 Z0.3 E0.0100000000 F1800 \n");
  EXPECT_EQ(m.state.lastKnownX, 30.2);
}

TEST(MoveConverter, FirstMoveFromTheCentreWithOverrides) {
  Moves m;
  std::vector<std::string> lines = linesOf(m.run("G1 X10 Y0 E1"));
  std::vector<std::string> overrides, segments;
  std::vector<std::size_t> overridesBefore;  // segment index each override precedes
  for (const std::string& line : lines) {
    if (line.rfind("M22", 0) == 0) {
      overrides.push_back(line);
      overridesBefore.push_back(segments.size());
    } else {
      segments.push_back(line);
    }
  }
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
  std::vector<std::size_t> expectedBefore = {0, 0, 2, 2, 6, 6, 8, 8, 11, 11, 15, 18, 21, 24, 27, 29};
  EXPECT_EQ(overridesBefore, expectedBefore);
  EXPECT_EQ(m.state.lastKnownE, 1);
  EXPECT_EQ(m.state.lastKnownX, 10);
  EXPECT_EQ(m.state.written.lastSpeedFactor, 200);
}

TEST(MoveConverter, ExtruderAdvancesFromANegativePosition) {
  Moves m;
  m.run("G1 E-1.0 F1800");
  std::vector<std::string> segments;
  for (const std::string& line : linesOf(m.run("G1 X10 Y0 E0.5")))
    if (line.rfind("G1", 0) == 0) segments.push_back(line);
  ASSERT_EQ(segments.size(), 30u);
  EXPECT_NE(segments[0].find(" E-0.9500000000 "), std::string::npos) << segments[0];
  EXPECT_NE(segments[19].find(" E0.0000000000 "), std::string::npos) << segments[19];
  EXPECT_NE(segments[29].find(" E0.5000000000 "), std::string::npos) << segments[29];
  EXPECT_EQ(m.state.lastKnownE, 0.5);
}

TEST(MoveConverter, ZeroLengthMoveWritesOneSegmentAtTheCurrentPoint) {
  Moves m(30, 0);
  EXPECT_EQ(m.run("G1 X30 Y0"), "G1 X30.0000000000 Y0.0000000000 \n");
}

namespace {

std::vector<double> writtenAngles(const std::string& text) {
  std::vector<double> angles;
  for (const std::string& line : linesOf(text)) {
    std::size_t y = line.find(" Y");
    if (line.rfind("G0 ", 0) == 0 && y != std::string::npos) angles.push_back(std::atof(line.c_str() + y + 2));
  }
  return angles;
}

}  // namespace

TEST(MoveConverter, AngleRisesThroughTheDirectionOf180) {
  Moves m;
  m.run("G0 X-10 Y1");
  std::vector<double> angles = writtenAngles(m.run("G0 X-10 Y-1"));
  ASSERT_EQ(angles.size(), 6u);
  EXPECT_GT(angles.front(), 176);
  for (std::size_t i = 1; i < angles.size(); ++i) EXPECT_GT(angles[i], angles[i - 1]);
  EXPECT_LT(angles.back(), 186);
  EXPECT_GT(angles.back(), 185);
  EXPECT_GT(m.state.lastKnownAngle, -175);
  EXPECT_LT(m.state.lastKnownAngle, -174);
  EXPECT_NEAR(m.moves.lastEmittedAngle(), angles.back(), 1e-9);
}

TEST(MoveConverter, ClockwiseThroughZeroRenamesTheAngleInsteadOfTurningBack) {
  Moves m;
  m.run("G0 X10 Y1");
  std::string out = m.run("G0 X10 Y-1");
  std::vector<double> angles = writtenAngles(out);
  ASSERT_EQ(angles.size(), 6u);
  EXPECT_GT(angles[0], 3.5);
  EXPECT_LT(angles[0], 4);
  EXPECT_EQ(angles[2], 0);
  // One turn on, the same direction: the bed then goes the short way.
  EXPECT_NE(out.find("Y0.0000000000 \nG92 Y360.0000000000\nG0 X10.0055540132 Y358.0908475670 \n"),
            std::string::npos)
      << out;
  for (std::size_t i = 4; i < angles.size(); ++i) EXPECT_LT(angles[i], angles[i - 1]);
  EXPECT_GT(angles[5], 354);
  EXPECT_LT(angles[5], 354.5);
  // Once the angle has grown, it wraps down without a rename.
  m.run("G0 X10 Y1");
  EXPECT_EQ(m.run("G0 X10 Y-1").find("G92"), std::string::npos);
}

TEST(MoveConverter, SpiralPastAMillionDegreesIsRebasedWithoutATurn) {
  Moves m;
  // A small square about the centre, four moves a turn, counter-clockwise.
  const char* corners[] = {"G0 X-1 Y1", "G0 X-1 Y-1", "G0 X1 Y-1", "G0 X1 Y1"};
  m.run("G0 X1 Y1");
  std::string out;
  int move = 0;
  while (out.find("G92 Y") == std::string::npos && move < 4 * 3000) out = m.run(corners[move++ % 4]);
  std::size_t at = out.find("G92 Y");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(at + out.substr(at).find('\n') + 1, out.size()) << "the re-base line ends the move";
  std::vector<double> before = writtenAngles(out);
  const double rebased = std::atof(out.c_str() + at + 5);
  EXPECT_GT(before.back(), 1000000);
  EXPECT_NEAR(rebased, std::fmod(before.back(), 360), 1e-9);
  EXPECT_EQ(m.moves.lastEmittedAngle(), std::fmod(m.moves.lastEmittedAngle(), 360));
  // The next angles go on turning the same way from the re-based value.
  std::vector<double> after = writtenAngles(m.run(corners[move % 4]));
  ASSERT_FALSE(after.empty());
  EXPECT_GT(after.front(), rebased);
  EXPECT_LT(after.front() - rebased, 90);
  for (std::size_t i = 1; i < after.size(); ++i) EXPECT_GT(after[i], after[i - 1]);
}

TEST(MoveConverter, MovesThatCannotBeConvertedAreRefusedWithTheirLine) {
  const char* lines[] = {
      "G1 X1e12 Y0",       "G1 Xnan Y0",       "G1 Xinf Y0",       "G1 X1e308 Y1e308",
      "G1 X1 Y1 E1e200",   "G1 X1 Y1 Enan",
      // Lines whose rewrite could not keep what they say.
      "N10 G1 X1 Y1*33",   "G1 X1 Y1*33",      "G1X1Y1",           "N5 G92 X0",
      // Arcs without a centre, of several turns, or too large to place.
      "G2 X1 Y1 I1 J0 P2", "G2 X1 Y1",         "G3 X1 Y1 I0 J0",   "G2 X1 Y1 R0",
      "G2 X0 Y0 R5",       "G2 X1 Y1 Inan J0", "G3 X2 Y0 R1e20",
      // Words run together anywhere: firmware reads each letter as a word.
      "G1 X10Y10",         "G1 X10 Y10E1",     "G1 E1.5F300",      "G92 X0Y0",         "G92Y0",
      "G1 X1e5 Y0",        "G1 X0x1p3 Y0",     "G2 X1 Y1 I1J0",    "G1 Xabc Y0",
      // Longer than any printer, or a spiral about a centre not the arc's.
      "G1 X100001 Y0",     "G0 X80000 Y-80000", "G2 X0 Y0 I50000 J0",
      "G3 X-10 Y0 I0.00000000000001 J0",        "G3 X0 Y30 I-0.0000000000000005",
  };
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
  EXPECT_EQ(m.written, "");
}

TEST(MoveConverter, ArcsEndOnTheirCircleWithinTheRoundingOfTheirWords) {
  // From (10, 0) about (0, 0): the end may stray 0.01 plus a thousandth of
  // the radius, 0.02 here.
  struct Case {
    const char* arc;
    bool converts;
  } cases[] = {
      {"G3 X-10 Y0 I-10 J0", true},       {"G3 X-10.019 Y0 I-10 J0", true},
      {"G3 X-9.981 Y0 I-10 J0", true},    {"G3 X-10.021 Y0 I-10 J0", false},
      {"G2 X0 Y9.979 I-10 J0", false},    {"G3 X-1000.5 Y0 I-1000 J0", false},
      // Closer to the centre at one end than the ends differ: no circle.
      {"G3 X9.9975 Y0 I-0.002 J0", false}, {"G3 X9.9965 Y0 I-0.002 J0", true},
  };
  for (const Case& c : cases) {
    Moves m;
    m.run("G1 X10 Y0");
    if (c.converts) {
      EXPECT_NO_THROW(m.run(c.arc)) << c.arc;
    } else {
      EXPECT_THROW(m.run(c.arc), std::range_error) << c.arc;
    }
  }
  Moves m;
  m.run("G1 X1000 Y0");
  EXPECT_NO_THROW(m.run("G3 X-1000.5 Y0 I-1000 J0"));
}

TEST(MoveConverter, NanRunningExtruderIsNeverWritten) {
  Moves m;
  m.run("G1 E1" + std::string(400, '0'));  // reads infinity
  EXPECT_THROW(m.run("G1 X1 Y1 E1"), std::range_error);
  // Without an E word the running value is not written, so the move converts.
  EXPECT_EQ(m.run("G1 X30 Y0").find("nan"), std::string::npos);
}

namespace {

struct Written {
  double radius, angle;
  std::string line;
};

// The segment lines of `text`, with their X and Y numbers.
std::vector<Written> segmentLines(const std::string& text) {
  std::vector<Written> segments;
  for (const std::string& line : linesOf(text)) {
    std::size_t x = line.find(" X"), y = line.find(" Y");
    if (line.rfind("G", 0) != 0 || line.rfind("G92", 0) == 0 || x == std::string::npos) continue;
    segments.push_back({std::atof(line.c_str() + x + 2), std::atof(line.c_str() + y + 2), line});
  }
  return segments;
}

double distance(double radius, double angle, double x, double y) {
  const double a = angle / 57.29577951308232;
  return std::hypot(radius * std::cos(a) - x, radius * std::sin(a) - y);
}

}  // namespace

TEST(MoveConverter, ArcSegmentsLieOnTheArcAndTheLastOnItsTarget) {
  struct Case {
    const char* line;
    double centreX, centreY;
    std::size_t segments;
  } cases[] = {
      // Arcs of radius 1 at radius 3 to 5: more segments than their length's
      // (4, 14, 18) so that the head stays within 0.01 of the arc.
      {"G3 X3 Y1 I-1 J0 E0.5 F1200 ; quarter", 3, 0, 6},   // pi/2 long
      {"G2 X3 Y1 I-1 J0 E0.5 F1200 ; quarter", 3, 0, 24},  // the long way round
      {"G02 X4 Y0 I-1 J0 E0.5 F1200 ; quarter", 3, 0, 31},  // a whole turn
      {"G3 X5 Y1 R1 E0.5 F1200 ; quarter", 4, 1, 7},
      {"G3 X5 Y1 R-1 E0.5 F1200 ; quarter", 5, 0, 22},
  };
  for (const Case& c : cases) {
    Moves m(4, 0, 0);
    std::vector<Written> segments = segmentLines(m.run(c.line));
    ASSERT_EQ(segments.size(), c.segments) << c.line;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const Written& s = segments[i];
      const double a = s.angle / 57.29577951308232;
      EXPECT_NEAR(std::hypot(s.radius * std::cos(a) - c.centreX, s.radius * std::sin(a) - c.centreY), 1, 1e-9)
          << s.line;
      // G1 lines that carry the move's words, without I, J or R.
      EXPECT_EQ(s.line.rfind("G1 X", 0), 0u) << s.line;
      EXPECT_TRUE(s.line.ends_with(" F1200 ; quarter ")) << s.line;
      EXPECT_EQ(s.line.find(" I"), std::string::npos) << s.line;
      EXPECT_EQ(s.line.find(" R"), std::string::npos) << s.line;
    }
    const std::string& last = segments.back().line;
    EXPECT_NE(last.find(" E0.5000000000 "), std::string::npos) << last;
    EXPECT_EQ(m.state.lastKnownE, 0.5) << c.line;
  }
  Moves m(4, 0, 0);
  m.run("G3 X3 Y1 I-1 J0 E0.5");
  EXPECT_EQ(m.state.lastKnownX, 3);
  EXPECT_EQ(m.state.lastKnownY, 1);
}

TEST(MoveConverter, ArcThatRetractsDoesSoOnItsFirstSegment) {
  Moves m(4, 0, 3);
  std::vector<Written> segments = segmentLines(m.run("G3 X3 Y1 I-1 J0 E-1"));
  ASSERT_EQ(segments.size(), 6u);
  for (const Written& s : segments) EXPECT_NE(s.line.find(" E-1.0000000000 "), std::string::npos) << s.line;
  EXPECT_EQ(m.state.lastKnownE, -1);
}

TEST(MoveConverter, RelativeExtrusionSharesTheAmount) {
  Moves m(20, 0, 7);
  EXPECT_EQ(m.run("M83"), "unchanged");
  EXPECT_EQ(m.run("G1 X21 Y0 E0.3"),
            "G1 X20.3333333333 Y0.0000000000 E0.1000000000 \n"
            "G1 X20.6666666667 Y0.0000000000 E0.1000000000 \n"
            "G1 X21.0000000000 Y0.0000000000 E0.1000000000 \n");
  // A retraction, whole on the first segment, and not again.
  EXPECT_EQ(m.run("G1 X22 Y0 E-0.6 F1800"),
            "G1 X21.3333333333 Y0.0000000000 E-0.6000000000 F1800 \n"
            "G1 X21.6666666667 Y0.0000000000 F1800 \n"
            "G1 X22.0000000000 Y0.0000000000 F1800 \n");
  EXPECT_EQ(m.run("G1 E0.6 F1800"), "unchanged");
  // The machine's own position follows the amounts, for a later M82.
  EXPECT_NEAR(m.state.lastKnownE, 7.3, 1e-12);
  EXPECT_EQ(m.run("M82"), "unchanged");
  EXPECT_EQ(m.run("G1 X22.2 Y0 E7.5"), "G1 X22.2000000000 Y0.0000000000 E7.5000000000 \n");
}

TEST(MoveConverter, RelativeMovesWriteStepsThatAddUpToTheTarget) {
  Moves m;
  m.run("G0 X30 Y5");
  EXPECT_EQ(m.run("G91"), "unchanged");
  std::vector<Written> steps = segmentLines(m.run("G1 Z+0.5 E-5 X-20 Y-20 F9000 ; lift"));
  ASSERT_EQ(steps.size(), 84u);
  // Z and the retraction once; the feed and the comment on every segment.
  EXPECT_NE(steps[0].line.find(" Z+0.5 E-5.0000000000 F9000 ; lift "), std::string::npos) << steps[0].line;
  for (std::size_t i = 1; i < steps.size(); ++i) {
    EXPECT_TRUE(steps[i].line.ends_with(" F9000 ; lift ")) << steps[i].line;
    EXPECT_EQ(steps[i].line.find('Z'), std::string::npos) << steps[i].line;
  }
  // Summed as the machine sums them: the point is the target, (10, -15).
  double radius = std::sqrt(925.0);
  double angle = std::atan2(5.0, 30.0) * 57.29577951308232;
  for (const Written& s : steps) {
    radius += s.radius;
    angle += s.angle;
    EXPECT_LT(std::fabs(s.angle), 180) << s.line;
  }
  EXPECT_LT(distance(radius, angle, 10, -15), 1e-9);
  EXPECT_EQ(m.state.lastKnownX, 10);
  EXPECT_EQ(m.state.lastKnownE, -5);
  // Back to absolute numbers, extruder included.
  EXPECT_EQ(m.run("G90"), "unchanged");
  std::vector<Written> back = segmentLines(m.run("G1 X10 Y-14.8 E-4.9"));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_LT(distance(back[0].radius, back[0].angle, 10, -14.8), 1e-9);
  EXPECT_NE(back[0].line.find(" E-4.9000000000 "), std::string::npos) << back[0].line;
}

TEST(MoveConverter, PositionRenameShiftsTheFrameAndIsNotPassedOn) {
  Moves m(30, 0, 5);
  EXPECT_EQ(m.run("G92 X0 Y0 E0"), "G92 E0\n");
  EXPECT_EQ(m.run("G1 X0.2 Y0"), "G1 X30.2000000000 Y0.0000000000 \n");
  EXPECT_EQ(m.run("G92 X1 ; a note"), "");  // nothing left for the machine
  EXPECT_EQ(m.run("G1 X1.2"), "G1 X30.4000000000 Y0.0000000000 \n");
  EXPECT_EQ(m.run("G92 Z0 Y5 ; keeps Z"), "G92 Z0 ; keeps Z\n");
  EXPECT_EQ(m.run("G1 X1.2 Y5.2"), "G1 X30.4006578876 Y0.3769404796 \n");
  EXPECT_EQ(m.run("G92 E0"), "unchanged");
}

TEST(MoveConverter, ArcsOutsideTheXYPlaneAreRefused) {
  Moves m;
  m.run("G18");
  EXPECT_THROW(m.run("G2 X1 Y1 I1 J0"), std::range_error);
  m.run("G17");
  EXPECT_NO_THROW(m.run("G2 X1 Y1 I1 J0"));
}

// Kept words too long to copy into a move's line text (a comment of
// kilobytes) are written from the line a word at a time: the same lines.
TEST(MoveConverter, MovesWithHugeCommentsWriteTheSameLines) {
  const char* lines[] = {
      "G1 X10 Y1 E1",      "G1 F600 X11 Y0 E-0.5", "G0 Y3 X12",  "M83",
      "G1 X13 Y1 E0.4",    "G1 X14 Y1 E-0.4 Z1",   "G3 X14 Y3 I0 J1 E0.2",
      "G91",               "G1 Z0.2 X-1 Y-1 E-1",  "G1 X1 Y0 E0.1", "G90",
  };
  const std::string longComment(5000, 'c');
  Moves shortComments(20, 0, 3), longComments(20, 0, 3);
  for (const char* line : lines) {
    const std::string written = shortComments.run(std::string(line) + " ;c");
    std::string expected;
    for (const std::string& segment : linesOf(written)) {
      const std::size_t comment = segment.find(";c ");
      expected += comment == std::string::npos ? segment : segment.substr(0, comment) + ';' + longComment + ' ';
      expected += '\n';
    }
    const std::string run = longComments.run(std::string(line) + " ;" + longComment);
    EXPECT_EQ(run, written == "unchanged" ? "unchanged" : expected) << line;
  }
}

}  // namespace converter

namespace converter {

TEST(MoveConverter, MovesLongerThanAnyPrinterAreRefusedInExactModeToo) {
  MachineState state;
  std::string written;
  std::ostringstream console;
  OutputBuffer out([&](std::string_view s) { written.append(s); });
  ConversionOptions exact;
  exact.exact = true;
  MoveConverter moves(state, out, console, exact);
  for (const char* line : {"G1 X100001 Y0", "G2 X0 Y0 I20000 J0", "G3 X-10 Y0 I0.00000000000001 J0"})
    EXPECT_THROW(moves.convert({line, 7}, commandOf(line)), std::range_error) << line;
  out.flush();
  EXPECT_EQ(written, "");
}

}  // namespace converter
