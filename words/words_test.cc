#include "words/words.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using Words = std::vector<std::string>;

TEST(Trim, RemovesEveryWhitespaceByteFromBothEnds) {
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim("\tG1 X1\r"), "G1 X1");
  EXPECT_EQ(trim("\f\v\n G1  X1 \r\n"), "G1  X1");
  EXPECT_EQ(trimLeft(" \tG1 "), "G1 ");
  EXPECT_EQ(trimRight(" G1\t "), " G1");
  EXPECT_EQ(trimLeft("\r\n"), "");
  EXPECT_EQ(trimRight("\r\n"), "");
}

TEST(Split, GivesThePiecesLineReadsWouldGive) {
  struct Case {
    std::string text;
    Words pieces;
  } cases[] = {
      {"G1  X1", {"G1", "", "X1"}},
      {"G1 X1 ", {"G1", "X1"}},
      {" G1", {"", "G1"}},
      {"", {}},
      {" ", {""}},
      {"G1\tX1", {"G1\tX1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.text, ' '), c.pieces) << c.text;
}

TEST(Split, ThreeArgumentFormAppendsToTheGivenList) {
  Words pieces = {"first"};
  Words& result = split("a b", ' ', pieces);
  EXPECT_EQ(&result, &pieces);
  EXPECT_EQ(pieces, (Words{"first", "a", "b"}));
}

TEST(OrderWords, DropsEmptyWordsAndMovesALeadingFeedWordToTheEnd) {
  struct Case {
    Words in;
    Words out;
    int emptyLines;
  } cases[] = {
      {{"G1", "F1800", "X10", "Y5", "E0.3"}, {"G1", "X10", "Y5", "E0.3", "F1800"}, 0},
      {{"G1", "F1800"}, {"G1", "F1800"}, 0},
      {{"G1", "", "F300", "X1"}, {"G1", "X1", "F300"}, 1},
      {{"G1", "", "", "X1"}, {"G1", "X1"}, 2},
      {{"G1", "f300", "X1"}, {"G1", "f300", "X1"}, 0},
      {{"G1", "X1", "F300", "Y2"}, {"G1", "X1", "F300", "Y2"}, 0},
  };
  for (const Case& c : cases) {
    std::ostringstream console;
    Words words = c.in;
    orderWords(words, console);
    EXPECT_EQ(words, c.out);
    std::string expected;
    for (int i = 0; i < c.emptyLines; ++i) expected += "comming inside and its empty\n";
    EXPECT_EQ(console.str(), expected);
  }
}

TEST(OrderWords, FewerThanTwoWordsIsOutOfRange) {
  std::ostringstream console;
  Words one = {"G1", ""};
  EXPECT_THROW(orderWords(one, console), std::out_of_range);
  EXPECT_THROW(sortArray({}), std::out_of_range);
}

TEST(OrderWords, ViewsAndStringsAreOrderedAlike) {
  std::vector<std::string_view> views;
  splitViews("G1 F1200  X1 Y2", ' ', views);
  std::ostringstream console;
  orderWords(views, console);
  EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()),
            (Words{"G1", "X1", "Y2", "F1200"}));
}
