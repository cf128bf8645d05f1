/*
 * Runs LineReader over in-memory text and compares the lines that come out with those expected.
 * Each text is read again for several block sizes and read sizes, so that line ends, blanks and
 * cuts fall at different places in the buffer while the result has to stay the same. The first
 * test sets no length limit; the second sets one of 8 bytes and joins the pieces of cut lines.
 */
#include "words/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace words {

namespace {

// Reads `text` through a reader whose blocks are `block` bytes, handed at
// most `chunk` bytes a read.
std::vector<std::string> linesOf(const std::string& text, std::size_t block, std::size_t chunk) {
  LineReader reader(readFromMemory(text, chunk), block);
  std::vector<std::string> lines;
  // The view points into the reader's buffer, so each line is copied into a string before the next
  // call.
  std::string_view line;
  while (reader.nextLine(line)) lines.emplace_back(line);
  return lines;
}

}  // namespace

TEST(LineReader, SplitsAtLineFeedsWhateverTheBlockSize) {
  using Lines = std::vector<std::string>;
  struct Case {
    // A std::string, since a bare char pointer would end the NUL case after three bytes instead of
    // nine.
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"G1 X1", {"G1 X1"}},
      {"G1 X1\n", {"G1 X1"}},
      {"a\n\nb\r\n", {"a", "", "b\r"}},
      {"a\rb\rc", {"a\rb\rc"}},
      {"a long line that is longer than any block\nshort\n",
       {"a long line that is longer than any block", "short"}},
      {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
  };
  for (const Case& c : cases)
    for (std::size_t block : {1, 2, 3, 7, 4096})
      for (std::size_t chunk : {1, 5, 1 << 20})
        EXPECT_EQ(linesOf(c.text, block, chunk), c.lines) << c.text << " block " << block;
}

TEST(LineReader, LinesLongerThanTheLimitComeInPiecesAfterTheirLeadingBlanks) {
  const std::string text = "short\n \t  0123456789abcdef\nend\n  \nlast-0123456789";
  const std::vector<std::string> lines = {"short", "0123456789abcdef", "end", "", "last-0123456789"};
  for (std::size_t block : {1, 3, 8, 64})
    for (std::size_t chunk : {1, 5, 1 << 20}) {
      LineReader reader(readFromMemory(text, chunk), block, 8);
      std::vector<std::string> read;
      std::string_view line;
      while (reader.nextLine(line)) {
        std::string whole(line);
        // How far the first piece goes past the limit may vary with block and chunk, so only the
        // lower bound is checked.
        if (reader.lineIsCut()) EXPECT_GE(line.size(), 8u);
        // For a line that came whole, lineIsCut() is false at once and nextPiece is not called.
        for (std::string_view piece; reader.lineIsCut() && reader.nextPiece(piece);) whole += piece;
        read.push_back(whole);
      }
      EXPECT_EQ(read, lines) << "block " << block << " chunk " << chunk;
    }
  // The rest of a cut line not read is skipped.
  LineReader reader(readFromMemory(text), 4, 8);
  std::string_view line;
  // The second call stops at the first piece of the digits; the third must then land on "end", not
  // on their remainder.
  ASSERT_TRUE(reader.nextLine(line) && reader.nextLine(line));
  EXPECT_TRUE(reader.lineIsCut());
  ASSERT_TRUE(reader.nextLine(line));
  EXPECT_EQ(line, "end");
}

}  // namespace words
