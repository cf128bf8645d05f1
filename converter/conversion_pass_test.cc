#include "converter/conversion_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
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
  for (int i = 0; i < 5; ++i) headerEnd = output.find('\n', headerEnd) + 1;
  result.header = output.substr(0, headerEnd);
  result.body = output.substr(headerEnd);
  result.console = console.str();
  return result;
}

}  // namespace

TEST(ConversionPass, AControlByteAfterACommandIsRefusedInBothModes) {
  // No line firmware could run as a move is passed on unconverted: every
  // byte 0x00-0x20 and DEL after each command the tool follows.
  const char* commands[] = {"G0", "G1", "G2", "G3", "G17", "G28", "G90", "G91", "G92", "M82", "M83"};
  for (const bool exact : {false, true})
    for (const char* command : commands)
      for (int byte = 0; byte <= 0x7f; ++byte) {
        if ((byte > 0x20 && byte < 0x7f) || byte == '\n') continue;
        const bool arc = command[1] == '2' || command[1] == '3';
        const std::string line = std::string(command) + static_cast<char>(byte) + (arc ? "X10 Y0 I5 J0 E1" : "X10 Y10 E1");
        const std::string input = "G28\nG1 X0 Y0 E0.5\n" + line + "\nG90\nG1 X20 Y0\n";
        ConversionOptions options;
        options.exact = exact;
        const std::string what = std::string(command) + " " + std::to_string(byte) + (exact ? " exact" : "");
        if (byte == ' ' || byte == '\t') {
          EXPECT_NO_THROW(convertText(input, options)) << what;
          continue;
        }
        try {
          convertText(input, options);
          ADD_FAILURE() << "passed on: " << what;
        } catch (const std::range_error&) {
        } catch (const std::runtime_error&) {  // the text reader's refusal of a control byte
        }
      }
}

TEST(ConversionPass, UnderRelativeMovesOtherAxesStepOnceInBothModes) {
  // An A or U step, as Z's, goes on the first segment only, a turn in place
  // at the centre included; under G90 each segment repeats the position.
  auto count = [](const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  };
  for (const bool exact : {false, true}) {
    ConversionOptions options;
    options.exact = exact;
    const Converted relative = convertText("G28\nG1 X20 Y0\nG91\nG1 X10 Y10 A5 U-5 E1\n"
                                           "G90\nG1 X0 Y0\nG91\nG1 X-10 Y0 B2\n", options);
    EXPECT_EQ(count(relative.body, " A5 "), 1u) << exact << "\n" << relative.body;
    EXPECT_EQ(count(relative.body, " U-5 "), 1u) << exact;
    EXPECT_EQ(count(relative.body, " B2"), 1u) << exact << "\n" << relative.body;
    const Converted absolute = convertText("G28\nG1 X20 Y0\nG1 X30 Y10 A5 E1\n", options);
    EXPECT_GT(count(absolute.body, " A5 "), 1u) << exact;
  }
}

TEST(ConversionPass, ExactModeSaysHowManyMovesHadNoFeedToKeep) {
  ConversionOptions exact;
  exact.exact = true;
  EXPECT_EQ(convertText("G28\nG1 X10 Y0 E1\nG1 X10 Y10 E2\nG1 X0 Y10 F1200\n", exact).note,
            "Note: 2 moves were written without a feed, before the file's first F word: the printer runs them at "
            "its own last feed, not at a speed the slicer chose");
  EXPECT_EQ(convertText("G28\nG1 F1200\nG1 X10 Y0 E1\n", exact).note, "");
  EXPECT_EQ(convertText("G28\nG1 X10 Y0 E1\n").note, "");  // the default mode keeps no speed anyway
}

TEST(ConversionPass, OneMovesOutputIsBoundedInBothModes) {
  // A long comment on a long move would be copied onto every segment.
  const std::string comment = " ;" + std::string(200 * 1024, 'c') + "\n";
  for (const bool exact : {false, true}) {
    ConversionOptions options;
    options.exact = exact;
    options.tolerance = 1e-6;  // exact mode's finest: many segments
    try {
      convertText("G28\nG1 X1000 Y0\nG1 X0 Y1000 E1" + comment, options);
      ADD_FAILURE() << "converted " << exact;
    } catch (const std::range_error& refusal) {
      EXPECT_NE(std::string(refusal.what()).find("line 3: move would write more than 256 MiB of segment lines"),
                std::string::npos)
          << refusal.what();
    }
    // The same comment on a short move is carried.
    options.tolerance = 0.01;
    EXPECT_NO_THROW(convertText("G28\nG1 X10 Y0\nG1 X0 Y10 E1" + comment, options)) << exact;
  }
}

TEST(ConversionPass, TheBandsMultiplyTheFilesOwnFactorsAndTheEndPutsThemBack) {
  const Converted own = convertText("M221 S90\nM220 S50\nG28\nG1 X10 Y0 E1\nG1 X30 Y0 E2\n");
  // At the centre: speed 300 % of 50, flow 60 % of 90.
  EXPECT_NE(own.body.find("G28\nM220 S150\nM221 S54\n"), std::string::npos) << own.body;
  // Back to the file's own outside the bands.
  auto last = [](const std::string& body, const std::string& command) {
    const std::size_t at = body.rfind("\n" + command);
    return at == std::string::npos ? std::string() : body.substr(at + 1, body.find('\n', at + 1) - at - 1);
  };
  EXPECT_EQ(last(own.body, "M220 S"), "M220 S50");
  EXPECT_EQ(last(own.body, "M221 S"), "M221 S90");
  // Without its own lines a file gets the bands themselves.
  const Converted plain = convertText("G28\nG1 X10 Y0 E1\nG1 X30 Y0 E2\n");
  EXPECT_NE(plain.body.find("G28\nM220 S300\nM221 S60\n"), std::string::npos);
  EXPECT_EQ(last(plain.body, "M220 S"), "M220 S100");
  EXPECT_EQ(last(plain.body, "M221 S"), "M221 S100");
  EXPECT_THROW(convertText("M220 S95.5\nG1 X1 Y1\n"), std::range_error);
}

TEST(ConversionPass, HeaderIsFiveLinesWithTheDate) {
  Converted c = convertText("");
  // The one place the version is spelled out besides CMakeLists.txt: the
  // header line's text is fixed, and a version change is made in both.
  EXPECT_TRUE(std::regex_match(
      c.header, std::regex("; Orvane Converter 1\\.141023a\n; \n"
                           "; [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n"
                           "\n; \n")))
      << c.header;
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
  EXPECT_NO_THROW(convertText("G0 X30 Y30\nG28 X\nG28 Y\nG0 X31 Y30\n"));
  EXPECT_NO_THROW(convertText("G0 X30 Y30\nG28 X\nM84\n"));  // no move after it
}

TEST(ConversionPass, OverridesInForceAtTheEndAreReset) {
  EXPECT_TRUE(convertText("G1 X2 Y0 E1\nM107\n").body.ends_with("M107\nM220 S100\nM221 S100\n"));
  EXPECT_TRUE(convertText("G1 X10 Y0 E1\n").body.ends_with(" E1.0000000000 \nM220 S100\n"));
  EXPECT_TRUE(convertText("G1 X30 Y0 E1\n").body.ends_with(" E1.0000000000 \n"));
  EXPECT_EQ(convertText("M104 S0\n").body, "M104 S0\n");
}

TEST(ConversionPass, EmptyWordsAreReportedOnTheConsole) {
  Converted c = convertText("G1  F300 Z1\nG1   E1\nM117 two  spaces\n");
  EXPECT_EQ(c.console, "comming inside and its empty\ncomming inside and its empty\ncomming inside and its empty\n");
  EXPECT_EQ(c.body, "G1  F300 Z1\nG1   E1\nM117 two  spaces\n");
}

TEST(ConversionPass, TheNoteNamesTheCentreOfTheSlicersBedAndTheCentreGivenSilencesIt) {
  const std::string corner = "G1 X100 Y100\nG1 X140 Y100 E2\nG1 X140 Y130 E3\n; bed_shape = 0x0,250x0,250x210,0x210\n";
  EXPECT_EQ(convertText(corner).note,
            "Note: the extrusion lies between radius 141 and 192, all on one side of the centre: is the "
            "slicer's bed origin the turntable's centre? The slicer's bed is 0..250 \u00d7 0..210: use "
            "--centre 125,105");
  ConversionOptions centred;
  centred.printer.centreGiven = true;
  centred.printer.centreX = 125, centred.printer.centreY = 105;
  EXPECT_EQ(convertText(corner, centred).note, "");
}

TEST(ConversionPass, TheCentreGivenIsTheTurntablesInEveryMoveArcAndRename) {
  ConversionOptions centred;
  centred.printer.centreGiven = true;
  centred.printer.centreX = 125, centred.printer.centreY = 105;
  for (bool exact : {false, true}) {
    ConversionOptions plain;
    plain.exact = centred.exact = exact;
    const Converted shifted = convertText(
        "G28\nG1 X135 Y105 F600\nG2 X115 Y105 I-10 J0 E1\nG92 X5 Y0\nG1 X10 Y0 E2\nG28 X Y\nG1 X125 Y115\n",
        centred);
    const Converted unshifted =
        convertText("G28\nG1 X10 Y0 F600\nG2 X-10 Y0 I-10 J0 E1\nG92 X5 Y-105\nG1 X10 Y-105 E2\nG28 X Y\nG1 X0 Y10\n", plain);
    // The header's options line aside.
    EXPECT_EQ(shifted.body.substr(shifted.body.find('\n') + 1), unshifted.body) << exact;
  }
}

TEST(ConversionPass, APathBeyondTheBedsRadiusIsRefusedNamingTheLine) {
  ConversionOptions options;
  options.printer.bedRadius = 100;
  for (bool exact : {false, true}) {
    options.exact = exact;
    EXPECT_NO_THROW(convertText("G1 X100 Y0 F600\nG1 X0 Y100\n", options));
    EXPECT_THROW(
        {
          try {
            convertText("G1 X100 Y0 F600\nG1 X0 Y100\nG1 X80 Y80\n", options);
          } catch (const std::range_error& error) {
            EXPECT_STREQ(error.what(), "line 3: move leaves the bed's radius (--bed-radius): G1 X80 Y80");
            throw;
          }
        },
        std::range_error);
    // An arc between two points on the bed that bulges beyond it.
    EXPECT_THROW(convertText("G1 X90 Y0 F600\nG3 X0 Y90 I-40 J40\n", options), std::range_error) << exact;
  }
}

TEST(ConversionPass, ExactModeCarriesThePlannedAccelerationTimesEachSegmentsFactor) {
  ConversionOptions options;
  options.exact = true;
  options.printer.accel = 3000;
  // Across the radius at radius 100 a unit of head length is 180/(π·100) of
  // the firmware's: 0.573 times the feed and the acceleration.
  const Converted converted =
      convertText("M204 S1000 ; planned\nG1 X100 Y0 F600\nG1 X100 Y10 E1\nG1 E0.5\n", options);
  EXPECT_EQ(converted.body.find("planned"), std::string::npos) << converted.body;
  EXPECT_NE(converted.body.find("M204 S573\n"), std::string::npos) << converted.body;
  // Given back before the retraction, which runs at it, and not again at the end.
  EXPECT_TRUE(converted.body.ends_with("M204 S1000\nG1 F600\nG1 E0.5\n")) << converted.body;
  // RepRapFirmware's form where the file's own lines take it.
  EXPECT_NE(convertText("M204 P1000 T2000\nG1 X100 Y0 F600\nG1 X100 Y10 E1\n", options).body.find("M204 P573 T573\n"),
            std::string::npos);
  // Without --accel the file's lines are as they were.
  options.printer.accel = NAN;
  EXPECT_NE(convertText("M204 S1000\nG1 X100 Y0 F600\n", options).body.find("M204 S1000\n"), std::string::npos);
}

TEST(ConversionPass, TheTurnRateLimitLowersTheFeedAndSaysWhatItCost) {
  ConversionOptions options;
  options.exact = true;
  options.printer.maxTurnRate = 10;
  // Round the centre at radius 10 and 600 units/min: 57 degrees/s asked.
  const Converted converted = convertText("G1 X10 Y0 F600\nG2 X-10 Y0 I-10 J0 E1\n", options);
  EXPECT_NE(converted.console.find("Turntable limit (10 degrees/s): 100.00 % of the extrusion ran below the "
                                   "slicer's speed, between radius 10.00 and 10.00; the print takes "),
            std::string::npos)
      << converted.console;
  // Half a turn at 10 degrees/s instead of π·10 units at 10 units/s.
  const std::size_t at = converted.console.find("takes ") + 6;
  EXPECT_NEAR(std::stod(converted.console.substr(at)), 18 - 3.1416, 0.3) << converted.console;
}

TEST(ConversionPass, TheTurnAccelerationLimitCapsTheAccelerationWritten) {
  ConversionOptions options;
  options.exact = true;
  options.printer.accel = 3000;
  options.printer.maxTurnAccel = 1000;
  // Across the radius the angle axis takes nearly all of the firmware's
  // acceleration: capped where its share is 1000.
  const Converted converted = convertText("G1 X100 Y0 F600\nG1 X100 Y10 E1\n", options);
  EXPECT_NE(converted.body.find("M204 S1000.2\nG1 X100.0322889641"), std::string::npos) << converted.body;
  EXPECT_TRUE(converted.body.ends_with("M204 S3000\n")) << converted.body;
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
