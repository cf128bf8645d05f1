/*
 * Checks feed texts against expected strings and writtenFeed, so both roundings agree.
 */
#include "format/feed_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace format {

TEST(FeedText, ToItsDecimalsWithoutTrailingZeros) {
  // 99.996 takes two decimals from its unrounded size; 9999.6 steps round to 10000, hence "100".
  struct Case {
    double feed;
    const char* text;
  } cases[] = {
      {1800, "1800"},   {1375.14, "1375.1"}, {100, "100"},       {99.996, "100"},
      {12.345, "12.35"}, {1.5, "1.5"},       {0.123456, "0.12346"}, {-2.5, "-2.5"},
  };
  for (const Case& c : cases) {
    char text[32];
    // The returned end bounds the string, as no NUL is written.
    const std::string written(text, writeFeedText(text, c.feed));
    EXPECT_EQ(written, c.text) << c.feed;
    // The text stands for the feed writtenFeed gives.
    EXPECT_EQ(std::strtod(written.c_str(), nullptr), writtenFeed(c.feed)) << c.feed;
  }
}

}  // namespace format
