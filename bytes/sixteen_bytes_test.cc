#include "bytes/sixteen_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bytes {

// Every size from none to past sixteen, each text alone in a heap block of
// its own size, so that the sanitizers see any byte read past it.
TEST(SixteenBytes, TheFirstSixteenBytesZeroPaddedAndNothingPastTheText) {
  for (std::size_t size = 0; size <= 20; ++size) {
    std::unique_ptr<char[]> text(new char[size]);
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(0xA0 + i);
    const SixteenBytes got = firstSixteenBytes(text.get(), size);
    std::uint64_t low = 0, high = 0;
    for (std::size_t i = 0; i < size && i < 16; ++i)
      (i < 8 ? low : high) |= std::uint64_t{static_cast<unsigned char>(text[i])} << 8 * (i % 8);
    EXPECT_EQ(got.low, low) << size;
    EXPECT_EQ(got.high, high) << size;
  }
}

TEST(SixteenBytes, StoredTextReadsBackInOrder) {
  char out[8];
  storeText(out, 0x3837363534333231ULL);
  EXPECT_EQ(std::string(out, 8), "12345678");
  EXPECT_EQ(loadWord<std::uint64_t>(out), 0x3837363534333231ULL);
  EXPECT_EQ(loadWord<std::uint32_t>(out + 4), 0x38373635U);
}

}  // namespace bytes
