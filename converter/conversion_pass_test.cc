#include "converter/conversion_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>

namespace converter {

using format::OutputBuffer;
using words::LineReader;
using words::readFromMemory;

namespace {

struct Converted {
  std::string header;
  std::string body;
  std::string console;
  std::string note;
  MachineState state;
};

Converted convertText(const std::string& input, ConversionOptions options = {}) {
  Converted result;
  LineReader in = gcodeLines(readFromMemory(input));
  std::string output;
  OutputBuffer out([&](std::string_view s) { output.append(s); });
  std::ostringstream console;
  result.note = convertLines(in, out, result.state, console, std::time(nullptr), options);
  std::size_t headerEnd = 0;
  // Five line feeds end the header: its fourth line is the empty one left by ctime's own line
  // feed.
  for (int i = 0; i < 5; ++i) headerEnd = output.find('\n', headerEnd) + 1;
  result.header = output.substr(0, headerEnd);
  result.body = output.substr(headerEnd);
  result.console = console.str();
  return result;
}

}  // namespace

TEST(ConversionPass, HeaderIsFiveLinesWithTheDate) {
  Converted c = convertText("");
  // The one place the version is spelled out besides CMakeLists.txt: the
  // header line's text is fixed, and a version change is made in both.
  EXPECT_TRUE(std::regex_match(
      c.header, std::regex("; Orvane Converter 1\\.141023a\n; \n"
                           "; [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n"
                           "\n; \n")))
      << c.header;
  // With no move there is no override to reset, so nothing follows the header.
  EXPECT_EQ(c.body, "");
}

TEST(ConversionPass, LinesAreTrimmedAndCommentsDropped) {
  Converted c = convertText(
      "; a comment\n"
      "   ;indented comment\n"
      "M104 S200\r\n"
      "\n"
      "\t G28  \n"
      "G10 X1 Y1\n"
      "M117 G1 X5 Y5\n"
      "two carriage returns\r\r\n"
      "M107");
  // The G1 inside the M117 text is not taken for a move. An empty line is kept, and the last line
  // gains the line feed it lacked.
  EXPECT_EQ(c.body,
            "M104 S200\n"
            "\n"
            "G28\n"
            "G10 X1 Y1\n"
            "M117 G1 X5 Y5\n"
            "two carriage returns\n"
            "M107\n");
  EXPECT_EQ(c.console, "");
}

TEST(ConversionPass, KeptCommentsAreWrittenTrimmedAndNeverRead) {
  const std::string input =
      ";FLAVOR:Marlin\r\n"
      "  ; thumbnail begin 16x16 412\n"
      "; iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAA\n"
      "G1 E5\n"
      ";G92 E0\n"
      ";G1 X10 Y0 E9\n"
      ";\n"
      "G1 X0.2 Y0 E6 ; edge\n"
      ";LAYER_CHANGE\n";
  // Radius 0.2 lies in the innermost band, so both override lines come before the move; the end of
  // the pass sets both back to 100.
  const std::string move =
      "M220 S300\nM221 S60\nG1 X0.2000000000 Y0.0000000000 E6.0000000000 ; edge \n";
  const std::string end = "M220 S100\nM221 S100\n";
  Converted kept = convertText(input, {.keepComments = true});
  EXPECT_EQ(kept.body,
            ";FLAVOR:Marlin\n"
            "; thumbnail begin 16x16 412\n"
            "; iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAA\n"
            "G1 E5\n"
            ";G92 E0\n"
            ";G1 X10 Y0 E9\n"
            ";\n" +
                move + ";LAYER_CHANGE\n" + end);
  // Neither the reset nor the move in the comments was read.
  EXPECT_EQ(kept.state.lastKnownE, 6);
  EXPECT_EQ(kept.state.lastKnownX, 0.2);
  EXPECT_EQ(convertText(input).body, "G1 E5\n" + move + end);
}

TEST(ConversionPass, ExtrusionAllOnOneSideGetsANoteForTheRun) {
  // Travel through the centre does not count; extrusion does.
  const char* oneSide = "G1 X-40 Y0\nG1 X100 Y100\nG1 X140 Y100 E2\nG1 X140 Y130 E3\n";
  // The points (100, 100) and (140, 130) lie at radius 141.42 and 191.05, shown as 141 and 192:
  // rounded outwards.
  EXPECT_EQ(convertText(oneSide).note,
            "Note: the extrusion lies between radius 141 and 192, all on one side of the centre: is the "
            "slicer's bed origin the turntable's centre?");
  EXPECT_EQ(convertText(oneSide).console, "");
  EXPECT_EQ(convertText("G1 X100 Y100 E1\nG1 X-100 Y-100 E2\n").note, "");
  EXPECT_EQ(convertText("G1 X100 Y100\nG1 X140 Y100\n").note, "");
}

// As firmware reads it: the E word of a G92 sets the extruder's position.
TEST(ConversionPass, G92SetsTheExtruderToItsEWord) {
  struct Case {
    const char* input;
    double lastKnownE;
  } cases[] = {
      {"G1 E5\nG92 E0\n", 0},
      {"G1 E5\n;G92 E0\n", 5},  // a comment line
      {"G1 E5\nG92 X0 Y0 E0\n", 0},
      {"G1 E5\nG92 E05\n", 5},
      {"G1 E5\nG92 E0.5\n", 0.5},
      {"G1 E5\nG92  E1 ; E0\n", 1},
      {"G1 E5\nG92 E1 E3\n", 3},  // the last word counts
      {"G1 E5\ng92 e2\n", 2},     // either case
      {"G1 E5\nG92 Z1\n", 5},
      {"M83\nG1 E5\nG92 E2\nG1 E1\n", 3},
      {"G1 E5\nG1 X1 Y0 E6 ; G92 E0\n", 6},  // a comment is never read
  };
  for (const Case& c : cases) EXPECT_EQ(convertText(c.input).state.lastKnownE, c.lastKnownE) << c.input;
  EXPECT_THROW(convertText("G92 Enan\n"), std::range_error);
}

TEST(ConversionPass, HomingZLeavesTheLastPointAndARenameShiftsIt) {
  // G92 at X30.2 names that point 0, so X0.2 comes out as 30.4. The X and Y words are taken out of
  // the G92 line and E0 stays.
  Converted c = convertText("G0 X30 Y0\nG28 Z\nG0 X30.2 Y0\nG92 X0 Y0 E0\nG0 X0.2 Y0\n");
  EXPECT_TRUE(c.body.ends_with("G28 Z\nG0 X30.2000000000 Y0.0000000000 \nG92 E0\n"
                               "G0 X30.4000000000 Y0.0000000000 \n"))
      << c.body;
}

// The printer homes to radius 0 and angle 0: the next move starts there,
// its angle from 0, and a frame renamed before is the machine's again.
TEST(ConversionPass, HomingXAndYStartsTheNextMoveFromTheCentre) {
  EXPECT_TRUE(convertText("G0 X0 Y-30\nG28\nG0 X0.3 Y0\n").body.ends_with(
      "G28\nM220 S300\nM221 S60\nG0 X0.3000000000 Y0.0000000000 \nM220 S100\nM221 S100\n"));
  // Were the renamed frame still in force, X30.2 would come out as 60.2.
  EXPECT_TRUE(convertText("G0 X30 Y0\nG92 X0\nG28 X Y\nG0 X30.2 Y0\n").body.ends_with(
      "G0 X30.2000000000 Y0.0000000000 \n"));
  // Homing the radius alone where the file's point is on the X axis: the two agree.
  EXPECT_TRUE(convertText("G0 X0 Y-30\nG28 X0\nG28 Y0\nG0 X0.3 Y0\n").body.ends_with(
      "G0 X0.3000000000 Y0.0000000000 \nM220 S100\nM221 S100\n"));
}

TEST(ConversionPass, AMoveAfterHomingTheRadiusOrTheAngleAloneIsRefused) {
  for (const char* text : {"G0 X30 Y30\nG28 X\nG0 X31 Y30\n", "G0 X30 Y30\nG28 Y\nG1 X31 Y30\n",
                           "G0 X30 Y30\nG28 X\nG2 X31 Y30 I1\n"}) {
    EXPECT_THROW(convertText(text), std::range_error) << text;
  }
  // The second G28 homes the axis the first left out, and the move after it is accepted again.
  EXPECT_NO_THROW(convertText("G0 X30 Y30\nG28 X\nG28 Y\nG0 X31 Y30\n"));
  EXPECT_NO_THROW(convertText("G0 X30 Y30\nG28 X\nM84\n"));  // no move after it
}

TEST(ConversionPass, OverridesInForceAtTheEndAreReset) {
  // At radius 2 the factors are 280 and 50, so both are reset; at 10 they are 200 and 100, so
  // speed alone is; at 30 both are 100 already.
  EXPECT_TRUE(convertText("G1 X2 Y0 E1\nM107\n").body.ends_with("M107\nM220 S100\nM221 S100\n"));
  EXPECT_TRUE(convertText("G1 X10 Y0 E1\n").body.ends_with(" E1.0000000000 \nM220 S100\n"));
  EXPECT_TRUE(convertText("G1 X30 Y0 E1\n").body.ends_with(" E1.0000000000 \n"));
  EXPECT_EQ(convertText("M104 S0\n").body, "M104 S0\n");
}

TEST(ConversionPass, EmptyWordsAreReportedOnTheConsole) {
  // Two spaces hold one empty word and three hold two, which makes three reports; the M117 line
  // adds none. Neither G1 has an X or Y, and both are written as they came.
  Converted c = convertText("G1  F300 Z1\nG1   E1\nM117 two  spaces\n");
  EXPECT_EQ(c.console, "comming inside and its empty\ncomming inside and its empty\ncomming inside and its empty\n");
  EXPECT_EQ(c.body, "G1  F300 Z1\nG1   E1\nM117 two  spaces\n");
}

// The feed exact mode writes before a line without X or Y is refused on that
// line, not on the move before it, whose text the reader may have moved.
TEST(ConversionPass, AFeedLineTooLargeIsRefusedOnTheLineItGoesBefore) {
  ConversionOptions exact;
  exact.exact = true;
  try {
    convertText("G1 X1 Y0\nG1 F" + std::string(40, '8') + "\nG1 E1\n", exact);
    FAIL() << "not refused";
  } catch (const std::range_error& refusal) {
    EXPECT_EQ(std::string(refusal.what()), "line 3: feed too large to write: G1 E1");
  }
}

}  // namespace converter
