/*
 * Pins down the text that marks converted output and how it is recognised again. One test ties the
 * header constant to the version string, two run tables of file beginnings through the strict and
 * the lenient lookup, and one fixes the wording of the options line. The tests share no state, so
 * they hold in any order.
 */
#include "converter/converted_header.h"

#include <gtest/gtest.h>

#include <string>

namespace converter {

TEST(ConvertedHeader, IsTheFirstHeaderLineUpToTheVersion) {
  EXPECT_EQ("; " + VER_STRING, std::string(CONVERTED_HEADER) + " " + std::string(VERSION_TEXT));
}

// A cut short header must be a non-empty prefix to its last byte: "; Orvane Conv" is one, while ";
// Orvane Con\n" departs from the header at the newline.
TEST(ConvertedHeader, FirstBytesAreAWholeHeaderACutShortOneOrNeither) {
  struct Case {
    std::string start;
    HeaderStart header;
  } cases[] = {
      {"; Orvane Converter", HeaderStart::Whole},
      {"; Orvane Converter 1.141023a\n; \n", HeaderStart::Whole},
      {"; Orvane Converterx", HeaderStart::Whole},  // only the first bytes are read
      {"; Orvane Conv", HeaderStart::CutShort},
      {";", HeaderStart::CutShort},
      {"", HeaderStart::Neither},
      {"; Orvane converter", HeaderStart::Neither},
      {"; Orvane Con\n", HeaderStart::Neither},
      {"G1 X1 Y1\n", HeaderStart::Neither},
      {" ; Orvane Converter", HeaderStart::Neither},
  };
  // EXPECT lets the remaining rows run, and the streamed text tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(headerStartOf(c.start), c.header) << c.start;
}

TEST(ConvertedHeader, TheOptionsLineNamesThePrinterFactsGivenAndOnlyThen) {
  ConversionOptions options;
  EXPECT_EQ(optionsLine(options), "");
  options.exact = true;
  EXPECT_EQ(optionsLine(options), "");  // exact mode's header as it has always been
  options.printer.accel = 3000;
  options.printer.centreGiven = true;
  options.printer.centreX = 125;
  options.printer.centreY = -0.1;
  // Exact mode and its tolerance, 0.01 though never set here, appear only once a printer fact is
  // given.
  EXPECT_EQ(optionsLine(options), "; converted with --exact --tolerance 0.01 --centre 125,-0.1 --accel 3000\n");
  // Clears exact too, so the next line expected starts without --exact and --tolerance.
  options = {};
  options.printer.bedRadius = 140.5;
  options.printer.maxTurnRate = 500;
  options.printer.maxTurnAccel = 1e5;
  EXPECT_EQ(optionsLine(options), "; converted with --bed-radius 140.5 --max-turn-rate 500 --max-turn-accel 100000\n");
}

// Unlike headerStartOf, the search passes over a byte order mark, blank lines, other comments and
// indentation, but a command ends it.
TEST(ConvertedHeader, IsFoundAsThePassWouldMeetIt) {
  struct Case {
    std::string head;
    HeaderStart header;
  } cases[] = {
      {"\xEF\xBB\xBF; Orvane Converter 1.141023a\r\n", HeaderStart::Whole},  // an editor's mark
      {"\xEF\xBB\xBF; Orvane Con", HeaderStart::CutShort},
      {"\n\n; Orvane Converter 1.141023a\n", HeaderStart::Whole},
      {"; exported by a script\r\n  ;Orvane Converter 1.141023a\r\n", HeaderStart::Whole},
      {"\xEF\xBB\xBF\t; Orvane Converter\n", HeaderStart::Whole},
      {"G28\n; Orvane Converter\n", HeaderStart::Neither},  // after a command: a comment of the print's
      {"; made by a slicer\nG28\n", HeaderStart::Neither},
      {"\xEF\xBB\xBFG28\n", HeaderStart::Neither},
      {"\xEF\xBB", HeaderStart::Neither},
      {"; Orvane converter\n", HeaderStart::Neither},
  };
  for (const Case& c : cases) EXPECT_EQ(headerFoundIn(c.head), c.header) << c.head;
}

}  // namespace converter
