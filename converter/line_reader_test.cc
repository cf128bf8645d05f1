/*
 * Checks that the lines found depend on the text alone, by running each text through many pairings
 * of block and read size.
 */
#include "converter/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace converter {

namespace {

// Reads `text` through a reader whose blocks are `block` bytes, handed at
// most `chunk` bytes a read.
std::vector<std::string> linesOf(const std::string& text, std::size_t block, std::size_t chunk) {
  // The source only views `text`, which outlives the reader here; the lines are copied out because
  // each view ends with the next call.
  LineReader reader(readFromMemory(text, chunk), block);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.nextLine(line)) lines.emplace_back(line);
  return lines;
}

}  // namespace

TEST(LineReader, SplitsAtLineFeedsWhateverTheBlockSize) {
  using Lines = std::vector<std::string>;
  struct Case {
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
  // A block of 1 makes the buffer double repeatedly within a line, while 4096 holds any of these
  // texts whole.
  for (const Case& c : cases)
    for (std::size_t block : {1, 2, 3, 7, 4096})
      for (std::size_t chunk : {1, 5, 1 << 20})
        EXPECT_EQ(linesOf(c.text, block, chunk), c.lines) << c.text << " block " << block;
}

}  // namespace converter
