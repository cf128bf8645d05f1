/*
 * Checks how ChunkReader cuts bytes held in memory into chunks of whole lines. The cutting cases
 * call next until it answers something other than Next::chunk, then compare the gathered text and
 * that last answer. Several read only a few bytes at a time, so that lines straddle the reads.
 */
#include "converter/chunk_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace converter {

namespace {

using Next = ChunkReader::Next;

struct Cut {
  std::vector<std::string> chunks;
  Next last;
};

// Every chunk of `bytes` in chunks of about `chunkBytes`, read `largestRead`
// bytes at a time, and how they end.
Cut cutInto(const std::string& bytes, std::size_t chunkBytes, std::size_t largestRead = 7) {
  ChunkReader reader(words::readFromMemory(bytes, largestRead), chunkBytes);
  Cut cut;
  std::vector<char> chunk;
  for (;;) {
    cut.last = reader.next(chunk);
    if (cut.last != Next::chunk) return cut;
    cut.chunks.emplace_back(chunk.begin(), chunk.end());
  }
}

std::string joined(const std::vector<std::string>& chunks) {
  std::string all;
  for (const std::string& chunk : chunks) all += chunk;
  return all;
}

}  // namespace

TEST(ChunkReader, EveryChunkIsWholeLinesAndTogetherTheyAreTheFile) {
  const std::string file = "G1 X1 Y0\nM104 S200\n\n;comment\nG1 X2 Y0 E1\nlast line";
  for (std::size_t size = 1; size <= file.size() + 1; ++size) {
    const Cut cut = cutInto(file, size);
    EXPECT_EQ(cut.last, Next::end) << size;
    EXPECT_EQ(joined(cut.chunks), file) << size;
    // The last chunk is left out, since the file ends without a line feed.
    for (std::size_t k = 0; k + 1 < cut.chunks.size(); ++k) EXPECT_EQ(cut.chunks[k].back(), '\n') << size;
    // At most the chunk size, or twice the longest line with its line feed
    // where that is longer: the chunk grows by doubling until it holds one.
    for (const std::string& chunk : cut.chunks) EXPECT_LE(chunk.size(), std::max<std::size_t>(size, 2 * 12)) << size;
  }
  EXPECT_EQ(cutInto("", 10).last, Next::end);
  EXPECT_TRUE(cutInto("", 10).chunks.empty());
}

TEST(ChunkReader, LinesAreCountedAsThePassCountsThem) {
  EXPECT_EQ(ChunkReader::linesIn({}), 0);
  // The line feed closing the first text opens no third line; the b ending the second counts
  // without one.
  const std::string two = "a\n\n", last = "a\nb";
  EXPECT_EQ(ChunkReader::linesIn({two.begin(), two.end()}), 2);
  EXPECT_EQ(ChunkReader::linesIn({last.begin(), last.end()}), 2);
}

TEST(ChunkReader, ALineTooLongForAChunkIsLeftToTheRestWithItsBeginning) {
  // 614,402 bytes with its semicolon and line feed: under the 1 MiB a pass holds whole, yet too
  // long for a chunk.
  const std::string longLine = ";" + std::string(600 << 10, 'c') + "\n";
  const std::string file = "G1 X1 Y0\n" + longLine + "G1 X2 Y0\n";
  ChunkReader reader(words::readFromMemory(file), 100);
  std::vector<char> chunk;
  std::string before;
  Next next;
  while ((next = reader.next(chunk)) == Next::chunk) before.append(chunk.begin(), chunk.end());
  ASSERT_EQ(next, Next::longLine);
  EXPECT_EQ(before, "G1 X1 Y0\n");
  // rest must begin at the long line's semicolon, not where next gave up looking for its end.
  words::LineReader::Read rest = reader.rest();
  std::string after;
  char buffer[4096];
  for (std::size_t got; (got = rest(buffer, sizeof buffer)) > 0;) after.append(buffer, got);
  EXPECT_EQ(after, longLine + "G1 X2 Y0\n");
}

TEST(ChunkReader, AFaultComesAfterTheLinesBeforeIt) {
  // The length is given, 9 + 9 + 6 bytes, because the NUL would otherwise end the string after
  // M104.
  const std::string file = std::string("G1 X1 Y0\nG1 X2 Y0\nM104\0\n", 24);
  for (std::size_t size : {1, 5, 100}) {
    ChunkReader reader(words::readFromMemory(file, 3), size);
    std::vector<char> chunk;
    std::string before;
    Next next;
    while ((next = reader.next(chunk)) == Next::chunk) before.append(chunk.begin(), chunk.end());
    EXPECT_EQ(next, Next::fault) << size;
    // Even at size 100, where all 24 bytes would fit one chunk, the two lines come first and M104
    // is held back.
    EXPECT_EQ(before, "G1 X1 Y0\nG1 X2 Y0\n") << size;
    EXPECT_NE(reader.fault().find("NUL"), std::string::npos) << reader.fault();
  }
}

TEST(ChunkReader, AByteOrderMarkAtTheStartIsSkippedAsThePassSkipsIt) {
  // Only the first mark is dropped; the one on the second line stays as part of its text.
  EXPECT_EQ(joined(cutInto("\xEF\xBB\xBFG1 X1 Y0\n\xEF\xBB\xBFM104\n", 4).chunks), "G1 X1 Y0\n\xEF\xBB\xBFM104\n");
}

}  // namespace converter
