/*
 * Checks the line reader on what it accepts, what it turns away, subcodes, and views that end
 * inside a number. The cases pin down the exact parameter values as well as which letters are
 * present.
 */
#include "view/gcode_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace view {
namespace {

// A letter expected to be present, in upper case, and its value.
struct Parameter {
  char letter;
  double value;
};

TEST(GcodeLine, ReadsCommandsAndParametersAsFirmwareDoes) {
  struct Case {
    std::string text;
    char letter;
    int number;
    std::vector<Parameter> parameters;
  } cases[] = {
      {"G1 X10 Y5", 'G', 1, {{'X', 10}, {'Y', 5}}},
      {"g1 x10 y-5.25 e.5", 'G', 1, {{'X', 10}, {'Y', -5.25}, {'E', 0.5}}},
      {"G01X1.5Y-2E.3", 'G', 1, {{'X', 1.5}, {'Y', -2}, {'E', 0.3}}},  // no spaces
      {"  G0\tF6000 Y2 X1  ", 'G', 0, {{'F', 6000}, {'Y', 2}, {'X', 1}}},
      {"N12 G1 X1*45", 'G', 1, {{'X', 1}}},       // line number and checksum
      {"G1 X1 X2", 'G', 1, {{'X', 2}}},           // the last one counts
      {"G1 X ; to the edge", 'G', 1, {{'X', 0}}}, // a letter alone reads 0
      {"G1 X0x1p3", 'G', 1, {{'X', 8}}},
      {"G1 X+5 Y1e2", 'G', 1, {{'X', 5}, {'Y', 100}}},
      {"G1 Xnan Y1", 'G', 1, {{'Y', 1}}},         // not finite: left out
      {"G1 X1e999 Y1", 'G', 1, {{'Y', 1}}},
      {"G1 X1e-999", 'G', 1, {{'X', 0}}},
      {"G1 X1 Xinf", 'G', 1, {}},                 // the last one counts, and is left out
      {"M221 S60", 'M', 221, {{'S', 60}}},
      {"T1", 'T', 1, {}},
  };
  for (const Case& c : cases) {
    GcodeLine line;
    ASSERT_TRUE(readGcodeLine(c.text, line)) << c.text;
    EXPECT_EQ(line.letter, c.letter) << c.text;
    EXPECT_EQ(line.number, c.number) << c.text;
    // Comparing the whole mask also catches letters that should be absent, which the value checks
    // alone would miss: for X and Y exactly bits 23 and 24 must be set.
    std::uint32_t expected = 0;
    for (const Parameter& p : c.parameters) {
      expected |= 1u << (p.letter - 'A');
      EXPECT_EQ(line.value(p.letter), p.value) << c.text << " " << p.letter;
    }
    EXPECT_EQ(line.present, expected) << c.text;
  }
}

// Parameters alone are no command, nor is a G without a digit directly after it, as in "G X1".
// "N5" is only a line number, and "(G1 X1)" does not start with a command letter.
TEST(GcodeLine, LinesWithoutACommand) {
  for (std::string text : {"", "   ", "; G1 X1", "X10 Y5", "G", "G X1", "N5", "*12", "(G1 X1)"}) {
    GcodeLine line;
    EXPECT_FALSE(readGcodeLine(text, line)) << text;
  }
}

TEST(GcodeLine, SubcodesAreKeptApart) {
  GcodeLine line;
  ASSERT_TRUE(readGcodeLine("G92.1", line));
  EXPECT_EQ(line.number, 92);
  EXPECT_EQ(line.subcode, 1);
  EXPECT_FALSE(line.is('G', 92));
  // The same GcodeLine is used again on purpose: the subcode of the line before must not survive.
  ASSERT_TRUE(readGcodeLine("G92 X1", line));
  EXPECT_TRUE(line.is('G', 92));
}

TEST(GcodeLine, NeverReadsPastTheLine) {
  // The view ends inside a number; the bytes after it must not count.
  std::string text = "G1 X12345";
  GcodeLine line;
  // The view is "G1 X12"; the digits 345 still follow it in memory.
  ASSERT_TRUE(readGcodeLine(std::string_view(text).substr(0, 6), line));
  EXPECT_EQ(line.value('X'), 12);
  std::string hex = "G1 X0x10";
  // The view ends after "0x1". Reading on would give 0x10, which is 16; this form takes the slower
  // reader, so it needs its own check.
  ASSERT_TRUE(readGcodeLine(std::string_view(hex).substr(0, 7), line));
  EXPECT_EQ(line.value('X'), 1);
}

}  // namespace
}  // namespace view
