/*
 * Pins down how a G-code line is trimmed, split and put in order, with small tables of inputs and
 * the results they must give. splitMoveWords is held against a second, slower reading of the same
 * rule: expectedWords cuts the line at its first ';' and hands both parts to appendExpected, and
 * expectSplitAsTheRule compares the outcome with the real split. Both hand-picked lines and random
 * ones of 0 to 100 bytes go through that comparison.
 */
#include "words/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>

namespace words {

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

// A delimiter ends a piece, so " " gives one empty piece, while the trailing space of "G1 X1 "
// adds nothing after "X1".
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

// Empty words go first, so in {"G1", "", "F300", "X1"} the feed word reaches index 1 and is then
// moved. Only a capital F at that index counts: "f300", or an F further on, stays in place.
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
    // Spelled out instead of taken from EMPTY_WORD_LINE, so that a change to the printed text
    // fails here.
    for (int i = 0; i < c.emptyLines; ++i) expected += "comming inside and its empty\n";
    EXPECT_EQ(console.str(), expected);
  }
}

TEST(OrderWords, FewerThanTwoWordsIsOutOfRange) {
  std::ostringstream console;
  // Two words going in, but only one is left once the empty one is dropped, and the check counts
  // what is left.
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

namespace {

// The words of a move line as the rule reads them, a byte at a time: split
// at spaces and tabs, each trimmed, empty ones dropped; the comment, from
// the first ';' on, split the same way after the rest.
struct ExpectedWords {
  std::vector<std::string_view> words;
  std::size_t commentStart = 0, emptyWords = 0;
  bool starBeforeComment = false;
};

void appendExpected(std::string_view part, ExpectedWords& out) {
  std::size_t start = 0;
  // Runs one step past the last byte, so that the end of the part closes a word as a separator
  // does.
  for (std::size_t i = 0; i <= part.size(); ++i) {
    if (i < part.size() && part[i] != ' ' && part[i] != '\t') continue;
    // Each space right after another counts once: three in a row give two empty words. A tab
    // between two spaces breaks the run.
    if (i < part.size() && i > 0 && part[i] == ' ' && part[i - 1] == ' ') ++out.emptyWords;
    const std::string_view word = trimView(part.substr(start, i - start));
    if (!word.empty()) out.words.push_back(word);
    start = i + 1;
  }
}

ExpectedWords expectedWords(std::string_view line) {
  ExpectedWords out;
  // Without a ';' find gives npos, the largest value, so min picks the line's size and the comment
  // part is empty.
  const std::size_t semicolon = std::min(line.find(';'), line.size());
  appendExpected(line.substr(0, semicolon), out);
  out.commentStart = out.words.size();
  appendExpected(line.substr(semicolon), out);
  out.starBeforeComment = line.substr(0, semicolon).find('*') != std::string_view::npos;
  return out;
}

void expectSplitAsTheRule(std::string_view line) {
  const ExpectedWords expected = expectedWords(line);
  std::vector<std::string_view> words = {"before"};  // words are appended
  const MoveLineWords split = splitMoveWords(line, words);
  // Must come before the loop, which indexes `words` by the expected count.
  ASSERT_EQ(words.size(), expected.words.size() + 1) << '"' << line << '"';
  for (std::size_t k = 0; k < expected.words.size(); ++k) {
    // The same views into the line, not only the same text.
    ASSERT_EQ(words[k + 1].data(), expected.words[k].data()) << '"' << line << "\" word " << k;
    ASSERT_EQ(words[k + 1].size(), expected.words[k].size()) << '"' << line << "\" word " << k;
  }
  // One more than expected, because commentStart is an index into the whole list, "before"
  // included.
  ASSERT_EQ(split.commentStart, expected.commentStart + 1) << '"' << line << '"';
  ASSERT_EQ(split.emptyWords, expected.emptyWords) << '"' << line << '"';
  ASSERT_EQ(split.starBeforeComment, expected.starBeforeComment) << '"' << line << '"';
}

}  // namespace

TEST(SplitMoveWords, SplitsAtSpacesAndTabsWithTheCommentLast) {
  std::vector<std::string_view> words;
  const MoveLineWords split = splitMoveWords("G1  X1\tY2 ;a  b", words);
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()),
            (Words{"G1", "X1", "Y2", ";a", "b"}));
  EXPECT_EQ(split.commentStart, 3u);
  // One pair of spaces stands before the comment and one inside it; both parts add to the count.
  EXPECT_EQ(split.emptyWords, 2u);
  EXPECT_FALSE(split.starBeforeComment);
  // Too long for the 64-byte masks, so this line takes the byte-by-byte path.
  const std::string spaces(200, ' ');
  for (const char* line : {"", " ", "G1", ";", "X1;Y2", "G1 X1*7", "G1 X1 ;*", " \t \t ",
                           "G1 X1\r", "G1\fX1", "\vG1 \n X1", spaces.c_str()})
    expectSplitAsTheRule(line);
}

// Lines are split up to 64 bytes at a time: every length from empty to past
// that, of the bytes that matter, against the rule read a byte at a time.
TEST(SplitMoveWords, EveryLengthSplitsAsTheRuleReadsIt) {
  // A fixed seed, so a failing line comes up again on the next run.
  std::mt19937 random(11);
  const char bytes[] = {' ', ' ', ' ', '\t', ';', '*', 'G', '1', 'X', '.', '\r', '\f', '\v', '\n', '\0', 'a'};
  for (std::size_t size = 0; size <= 100; ++size) {
    for (int round = 0; round < 300; ++round) {
      std::string line;
      // Mostly words and separators, sometimes every kind of byte.
      const std::size_t kinds = round % 3 == 0 ? sizeof bytes : 9;
      // The first nine entries hold no CR, LF, form feed or vertical tab, so those lines stay on
      // the mask path up to 64 bytes; one of these bytes sends a short line to the byte-by-byte
      // split.
      for (std::size_t i = 0; i < size; ++i) line += bytes[random() % kinds];
      expectSplitAsTheRule(line);
    }
  }
}

}  // namespace words
