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
  for (const Case& c : cases) EXPECT_EQ(headerStartOf(c.start), c.header) << c.start;
}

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
