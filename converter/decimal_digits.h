// Decimal digits of integers, eight at a time in one 64-bit word.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The ASCII digit '0' in every byte of a word.
constexpr std::uint64_t EIGHT_ZERO_DIGITS = 0x3030303030303030ULL;

// The eight decimal digits of n < 10^8, zero padded, as ASCII bytes of one
// word, the first digit in the lowest byte. Four digits go to each 32-bit
// lane, then two to each 16-bit lane, then one to each byte; each split
// divides every lane at once by a multiply and a shift, exact for the lane's
// range (x * 10486 >> 20 is x / 100 below 43699, x * 103 >> 10 is x / 10
// below 179), and puts the quotient in the low half of the lane and the
// remainder in the high half with one more multiply: (x << w) - q * (d << w)
// + q.
inline std::uint64_t eightDigits(std::uint32_t n) {
  const std::uint64_t tenThousands = n / 10000;
  std::uint64_t lanes = (std::uint64_t{n} << 32) - tenThousands * ((10000ULL << 32) - 1);
  const std::uint64_t hundreds = (lanes * 10486 >> 20) & 0x0000007F0000007FULL;
  lanes = (lanes << 16) - hundreds * ((100ULL << 16) - 1);
  const std::uint64_t tens = (lanes * 103 >> 10) & 0x000F000F000F000FULL;
  lanes = (lanes << 8) - tens * ((10ULL << 8) - 1);
  return lanes | EIGHT_ZERO_DIGITS;
}

// Stores the eight bytes of `text`, lowest byte first, at `out`.
inline void storeText(char* out, std::uint64_t text) {
  if constexpr (std::endian::native == std::endian::big) text = __builtin_bswap64(text);
  std::memcpy(out, &text, 8);
}
