// Decimal digits of integers, eight at a time in one 64-bit word.
#pragma once

#include <cstdint>

#include "bytes/simd.h"
#include "bytes/sixteen_bytes.h"  // storeText, for the digits' users

namespace format {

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

// The sixteen digits of high * 10^8 + low (both below 10^8) as two words of
// eightDigits, the first digits in `first`.
struct SixteenDigits {
  std::uint64_t first, last;
};

inline SixteenDigits sixteenDigitsInWords(std::uint32_t high, std::uint32_t low) {
  return {eightDigits(high), eightDigits(low)};
}

#if ORVANE_SSE2
// The same splits for both halves at once in one vector register. SSE2 is
// part of every x86-64 processor, so no run-time check is needed; other
// targets take the word form.
inline SixteenDigits sixteenDigits(std::uint32_t high, std::uint32_t low) {
  // Two 64-bit lanes of eight digits; into 32-bit lanes of four: x / 10^4
  // is x * 0xD1B71759 >> 45 for any 32-bit x.
  // Moved in through two registers, not the stack.
  __m128i lanes = _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(high)),
                                     _mm_cvtsi64_si128(static_cast<long long>(low)));
  const __m128i tenThousands = _mm_srli_epi64(_mm_mul_epu32(lanes, _mm_set1_epi64x(0xD1B71759)), 45);
  const __m128i belowTenThousand = _mm_sub_epi32(lanes, _mm_mul_epu32(tenThousands, _mm_set1_epi64x(10000)));
  lanes = _mm_or_si128(tenThousands, _mm_slli_epi64(belowTenThousand, 32));
  // Into 16-bit lanes of two: x / 100 is (x * 5243 >> 16) >> 3 below 10^4.
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(lanes, _mm_set1_epi32(5243)), 3);
  const __m128i belowHundred = _mm_sub_epi16(lanes, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100)));
  lanes = _mm_or_si128(hundreds, _mm_slli_epi32(belowHundred, 16));
  // Into bytes of one: x / 10 is x * 6554 >> 16 below 100.
  const __m128i tens = _mm_mulhi_epu16(lanes, _mm_set1_epi16(6554));
  const __m128i ones = _mm_sub_epi16(lanes, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  lanes = _mm_or_si128(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi8('0'));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(lanes)),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)))};
}
#else
inline SixteenDigits sixteenDigits(std::uint32_t high, std::uint32_t low) {
  return sixteenDigitsInWords(high, low);
}
#endif

}  // namespace format
