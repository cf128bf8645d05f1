/*
 * Pins the text that opens a converted file and how headerStartOf sorts a file's first bytes.
 */
#include "converter/converted_header.h"

#include <gtest/gtest.h>

#include <string>

namespace converter {

TEST(ConvertedHeader, IsTheFirstHeaderLineUpToTheVersion) {
  EXPECT_EQ("; " + VER_STRING, std::string(CONVERTED_HEADER) + " " + std::string(VERSION_TEXT));
}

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
  // An empty start is Neither although it is a prefix of the header, and a line break inside a
  // partial match rules out CutShort. Text after a whole match changes nothing, so a trailing x is
  // still Whole.
  for (const Case& c : cases) EXPECT_EQ(headerStartOf(c.start), c.header) << c.start;
}

}  // namespace converter
