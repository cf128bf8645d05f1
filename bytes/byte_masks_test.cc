#include "bytes/byte_masks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace bytes {

namespace {

std::uint64_t bytesEqual(const std::string& text, char c) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == c) mask |= std::uint64_t{1} << i;
  return mask;
}

std::uint64_t bytesBetween(const std::string& text, unsigned char low, unsigned char high) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= low && byte <= high) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

template <int BLOCKS>
void expectMasksOfEveryLength(std::mt19937& random) {
  // Zero bytes stand for the padding the blocks are filled with; 0xFF for
  // bytes that compare as negative.
  const char bytes[] = {' ', '\t', '\n', '\r', ';', 'G', '9', '\0', '\xFF'};
  const std::size_t least = BLOCKS == 1 ? 0 : 16 * (BLOCKS - 1) + 1;
  for (std::size_t size = least; size <= ByteMasks<BLOCKS>::CAPACITY; ++size) {
    for (int round = 0; round < 200; ++round) {
      std::string text;
      for (std::size_t i = 0; i < size; ++i) text += bytes[random() % sizeof bytes];
      const ByteMasks<BLOCKS> masks(text);
      for (char c : bytes) ASSERT_EQ(masks.equalTo(c), bytesEqual(text, c)) << size << ' ' << int(c);
      ASSERT_EQ(masks.between('\n', '\r'), bytesBetween(text, '\n', '\r')) << size;
      ASSERT_EQ(masks.between(1, 0xFF), bytesBetween(text, 1, 0xFF)) << size;
      ASSERT_EQ(masks.inText(), bytesBetween(text, 0, 0xFF)) << size;
    }
  }
}

}  // namespace

// Texts are read in whole blocks, their last part block from the text's
// end and any text under a block in overlapping loads: every length each
// size takes, against the bytes one at a time.
TEST(ByteMasks, EveryLengthMatchesTheBytesOneAtATime) {
  std::mt19937 random(3);
  expectMasksOfEveryLength<1>(random);
  expectMasksOfEveryLength<2>(random);
  expectMasksOfEveryLength<3>(random);
  expectMasksOfEveryLength<4>(random);
}

}  // namespace bytes
