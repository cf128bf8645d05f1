/*
 * Pins down how a line is split, from the whole of readGcodeLine down to readNumber and trimBlanks
 * by themselves. Tables of lines check the command, the parameters that count and the flags;
 * further tests look at the words' own text, at what a reused GcodeLine forgets, and at views that
 * end in mid-number. A parsed line holds views into its text, so the strings have to stay alive
 * while the results are compared.
 */
#include "machine/gcode_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace machine {
namespace {

struct Parameter {
  char letter;
  double value;
};

TEST(GcodeLine, ReadsCommandsAndParametersAsFirmwareDoes) {
  struct Case {
    std::string text;
    char letter;
    int number;
    std::vector<Parameter> parameters;  // the ones that count
  } cases[] = {
      {"G1 X10 Y5", 'G', 1, {{'X', 10}, {'Y', 5}}},
      {"g1 x10 y-5.25 e.5", 'G', 1, {{'X', 10}, {'Y', -5.25}, {'E', 0.5}}},
      {"G01X1.5Y-2E.3", 'G', 1, {{'X', 1.5}, {'Y', -2}, {'E', 0.3}}},  // no spaces
      {"G1 X10Y5", 'G', 1, {{'X', 10}, {'Y', 5}}},
      {"  G0\tF6000 Y2 X1  ", 'G', 0, {{'F', 6000}, {'Y', 2}, {'X', 1}}},
      {"G0001 X3", 'G', 1, {{'X', 3}}},
      {"N12 G1 X1*45", 'G', 1, {{'X', 1}}},        // line number and checksum
      {"G1 X1 X2", 'G', 1, {{'X', 2}}},            // the last one counts
      {"G1 X ; to the edge", 'G', 1, {{'X', 0}}},  // a letter alone reads 0
      {"G1 X21 Y0 ; Extrude Y9", 'G', 1, {{'X', 21}, {'Y', 0}}},
      {"G1;X1", 'G', 1, {}},
      {"G1 X0x1p3", 'G', 1, {{'X', 8}}},
      {"G1 X-0x10", 'G', 1, {{'X', -16}}},
      {"G1 X+5 Y1e2", 'G', 1, {{'X', 5}, {'Y', 100}}},
      {"G1 X+-5", 'G', 1, {{'X', 0}}},
      {"G1 X1e-999", 'G', 1, {{'X', 0}}},
      {"G1 X1 \fE2", 'G', 1, {{'X', 1}, {'E', 2}}},  // other blanks trimmed off a word
      {"G1 X1\fE2", 'G', 1, {{'X', 1}}},           // inside one, they end its parameters
      {"M221 S60", 'M', 221, {{'S', 60}}},
      {"M104 X5 Y5 G1 ", 'M', 104, {{'X', 5}, {'Y', 5}, {'G', 1}}},
      {"T1", 'T', 1, {}},
  };
  for (const Case& c : cases) {
    GcodeLine line;
    ASSERT_TRUE(readGcodeLine(c.text, line)) << c.text;
    EXPECT_EQ(line.letter, c.letter) << c.text;
    EXPECT_EQ(line.number, c.number) << c.text;
    // Comparing the whole mask also catches a letter that should not be there: for "G1;X1" it must
    // be 0, and for "G1 X1\fE2" only X's bit may be set.
    std::uint32_t expected = 0;
    for (const Parameter& p : c.parameters) {
      expected |= 1u << (p.letter - 'A');
      EXPECT_EQ(line.value(p.letter), p.value) << c.text << " " << p.letter;
    }
    EXPECT_EQ(line.present, expected) << c.text;
  }
}

TEST(GcodeLine, NumbersThatAreNotFiniteAreReadAsThey) {
  GcodeLine line;
  ASSERT_TRUE(readGcodeLine("G1 Xnan Y1e999 Z-inf", line));
  // NaN equals nothing, itself included, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(line.value('X')));
  // 1e999 is beyond a double, so from_chars reports an error and the slower reader supplies the
  // infinity.
  EXPECT_EQ(line.value('Y'), INFINITY);
  EXPECT_EQ(line.value('Z'), -INFINITY);
}

// The reasons differ: "G X1" has no digit after its letter, "N5" ends after the line number,
// "G0\r" keeps its carriage return, and G99999 is above the 9999 that readCommand allows.
TEST(GcodeLine, LinesWithoutACommand) {
  for (std::string text : {"", "   ", "; G1 X1", "X10 Y5", "G", "G X1", "N5", "*12", "(G1 X1)", "G0\r Y1",
                           "G1# X1", "G99999 X1"}) {
    GcodeLine line;
    EXPECT_FALSE(readGcodeLine(text, line)) << text;
  }
}

// runTogether is set by a parameter glued to the command as well as by one glued to another
// parameter, hence both "G1X1Y1" and "G1 X10Y5".
TEST(GcodeLine, WhatARewriteCouldNotKeep) {
  struct Case {
    std::string text;
    bool numbered, checksummed, runTogether;
  } cases[] = {
      {"G1 X1 Y1", false, false, false},
      {"N10 G1 X1 Y1", true, false, false},
      {"n7 G92 E0", true, false, false},
      {"G1 X1 Y1*57", false, true, false},
      {"G1 X1 ; a*b", false, false, false},  // in the comment: no checksum
      {"G1X1Y1", false, false, true},
      {"G1 X10Y5", false, false, true},
      {"N3 G1 X1*7", true, true, false},
  };
  for (const Case& c : cases) {
    GcodeLine line;
    ASSERT_TRUE(readGcodeLine(c.text, line)) << c.text;
    EXPECT_EQ(line.numbered, c.numbered) << c.text;
    EXPECT_EQ(line.checksummed, c.checksummed) << c.text;
    EXPECT_EQ(line.runTogether, c.runTogether) << c.text;
  }
}

// The form feed and vertical tab around E0.5 split nothing and are trimmed from the word's text;
// the bare 12 stays in the list with letter 0.
TEST(GcodeLine, WordsKeepTheirTextAndTheCommentItsOwn) {
  GcodeLine line;
  ASSERT_TRUE(readGcodeLine("G01 F300 X10Y5 \fE0.5\v 12 ;  to   the side ", line));
  EXPECT_EQ(line.command, "G01");
  // Ends the test on a wrong count, since the loop below indexes five words.
  ASSERT_EQ(line.words.size(), 5u);
  const char* texts[] = {"F300", "X10", "Y5", "E0.5", "12"};
  const char letters[] = {'F', 'X', 'Y', 'E', 0};
  const bool runIn[] = {false, false, true, false, false};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(line.words[i].text, texts[i]) << i;
    EXPECT_EQ(line.words[i].letter, letters[i]) << i;
    EXPECT_EQ(line.words[i].runIn, runIn[i]) << i;
  }
  EXPECT_EQ(line.comment, ";  to   the side");
  // Read into the same GcodeLine: a single word, not six, shows that the earlier ones were
  // cleared.
  ASSERT_TRUE(readGcodeLine("G1X2", line));
  EXPECT_EQ(line.command, "G1");
  ASSERT_EQ(line.words.size(), 1u);
  EXPECT_TRUE(line.words[0].runIn);
}

TEST(GcodeLine, SubcodesAreKeptApart) {
  GcodeLine line;
  ASSERT_TRUE(readGcodeLine("G92.1", line));
  EXPECT_EQ(line.number, 92);
  EXPECT_EQ(line.subcode, 1);
  // is() asks for a subcode below 0, so G92.1 does not pass for a plain G92.
  EXPECT_FALSE(line.is('G', 92));
  // The same `line` again, so this also fails if the subcode 1 lingers from the read before.
  ASSERT_TRUE(readGcodeLine("G92 X1", line));
  EXPECT_TRUE(line.is('G', 92));
}

TEST(GcodeLine, NeverReadsPastTheLine) {
  // The view ends inside a number; the bytes after it must not count.
  std::string text = "G1 X12345";
  GcodeLine line;
  // Six characters leave "G1 X12", which from_chars reads.
  ASSERT_TRUE(readGcodeLine(std::string_view(text).substr(0, 6), line));
  EXPECT_EQ(line.value('X'), 12);
  std::string hex = "G1 X0x10";
  // Seven characters leave "G1 X0x1". Hexadecimal takes the slower reader, so both ways of reading
  // a number are held to the view's end.
  ASSERT_TRUE(readGcodeLine(std::string_view(hex).substr(0, 7), line));
  EXPECT_EQ(line.value('X'), 1);
}

// The length counts from the start of the text, skipped characters included, so "+3" and "\f7"
// give 2. An exponent without digits is not consumed: "1e" ends after one character.
TEST(GcodeLine, NumbersAsStrtodReadsThem) {
  struct Case {
    const char* text;
    double value;
    std::size_t length;
  } cases[] = {
      {"12.5", 12.5, 4}, {"-0.25abc", -0.25, 5}, {"+3", 3, 2}, {"1e3", 1000, 3}, {"1e", 1, 1},
      {"0x1A", 26, 4}, {"\f7", 7, 2}, {"", 0, 0}, {"abc", 0, 0}, {".", 0, 0}, {"1e400", INFINITY, 5},
  };
  for (const Case& c : cases) {
    // Starts at a length no case expects, so one left unwritten shows even where the answer is 0.
    std::size_t length = 99;
    EXPECT_EQ(readNumber(c.text, length), c.value) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
  EXPECT_EQ(trimBlanks(" \t\fG1 X1\r\v"), "G1 X1");
  EXPECT_EQ(trimBlanks("\r\n"), "");
}

}  // namespace
}  // namespace machine
