#include "words/word_value.h"

#include <bit>
#include <cstdint>

#include "bytes/simd.h"
#include "bytes/sixteen_bytes.h"
#include "numbers/number_reading.h"

namespace words {

using bytes::SixteenBytes;
using bytes::firstSixteenBytes;

namespace {

using u128 = unsigned __int128;

constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// What the sixteen bytes of a window are, a bit per byte for each kind,
// and the digits' values in their bytes (0 in the others).
struct Digits {
  u128 values;
  unsigned digits;  // '0' to '9'
  unsigned points;  // '.'
  unsigned stops;   // e, E, x, X: a form of number that atof reads on
};

Digits digitsOf(SixteenBytes w) {
#if ORVANE_SSE2
  const __m128i bytes = _mm_set_epi64x(static_cast<long long>(w.high), static_cast<long long>(w.low));
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const __m128i kept = _mm_and_si128(values, digit);
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));  // letters in lower case
  const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(lower, _mm_set1_epi8('e')),
                                    _mm_cmpeq_epi8(lower, _mm_set1_epi8('x')));
  const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(kept));
  const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(kept, kept)));
  return {static_cast<u128>(high) << 64 | low, static_cast<unsigned>(_mm_movemask_epi8(digit)),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))),
          static_cast<unsigned>(_mm_movemask_epi8(stop))};
#else
  Digits d{0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    const unsigned byte = static_cast<unsigned>((i < 8 ? w.low >> 8 * i : w.high >> 8 * (i - 8)) & 0xFF);
    if (byte - '0' <= 9) {
      d.digits |= 1u << i;
      d.values |= static_cast<u128>(byte - '0') << 8 * i;
    }
    if (byte == '.') d.points |= 1u << i;
    if ((byte | 0x20) == 'e' || (byte | 0x20) == 'x') d.stops |= 1u << i;
  }
  return d;
#endif
}

// The number of eight digit values (0 to 9), the first in the lowest byte:
// pairs, then fours, then all eight, a multiply each.
std::uint64_t eightDigitsValue(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);  // pairs in the low byte of each 16 bits
  digits = ((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
            ((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >>
           32;
  return digits;
}

u128 lowBytes(int count) {  // count 0 to 16
  return count >= 16 ? ~static_cast<u128>(0) : (static_cast<u128>(1) << (8 * count)) - 1;
}

constexpr std::uint64_t LARGEST_EXACT_MANTISSA = 1ULL << 53;

// The plain decimals slicers write ("12.345", "-.74", "5."), read as an
// integer of at most 2^53 divided by an exact power of ten: one correctly
// rounded division, so the same double as atof's correctly rounded result.
// The bytes are classed sixteen at a time and the digits read eight at a
// time, so that no branch depends on how many there are. Anything else
// (exponents, hexadecimal, inf, nan, leading blanks, more than sixteen
// digits) is left to numberValue.
bool readPlainDecimal(std::string_view text, double& value) {
  const char* p = text.data();
  std::size_t size = text.size();
  const bool negative = size > 0 && *p == '-';
  const bool sign = negative || (size > 0 && *p == '+');
  p += sign;
  size -= sign;
  const Digits d = digitsOf(firstSixteenBytes(p, size));
  const int whole = std::countr_zero(~d.digits);  // 0 to 16
  const bool point = (d.points >> whole) & 1;
  const int fraction = point ? std::countr_zero(~(d.digits >> (whole + 1))) : 0;
  const int end = whole + point + fraction;  // bytes read
  const int count = whole + fraction;
  if (count == 0) return false;
  if (end == 16 && size > 16) return false;  // the digits may go on
  if ((d.stops >> end) & 1) return false;
  // The digits side by side without the point, then moved to the top of the
  // word, so that the bytes in front read as leading zeros: in one word
  // when the number takes at most eight bytes, as a print's numbers do.
  std::uint64_t mantissa;
  if (end <= 8) {
    const auto values = static_cast<std::uint64_t>(d.values);
    const std::uint64_t before = whole == 8 ? ~0ULL : (1ULL << (8 * whole)) - 1;
    const std::uint64_t run = ((values & before) | ((values >> 8) & ~before)) &
                              (count == 8 ? ~0ULL : (1ULL << (8 * count)) - 1);
    mantissa = eightDigitsValue(run << (64 - 8 * count));
  } else {
    const u128 before = lowBytes(whole);
    u128 run = ((d.values & before) | ((d.values >> 8) & ~before)) & lowBytes(count);
    run <<= 8 * (16 - count);
    mantissa = eightDigitsValue(static_cast<std::uint64_t>(run)) * 100000000 +
               eightDigitsValue(static_cast<std::uint64_t>(run >> 64));
  }
  if (mantissa > LARGEST_EXACT_MANTISSA) return false;
  value = static_cast<double>(mantissa) / EXACT_POWERS_OF_TEN[fraction];
  if (negative) value = -value;
  return true;
}

}  // namespace


double wordValue(std::string_view word) {
  if (word.size() <= 1) return 0.0;
  std::string_view text = word.substr(1);
  double value;
  if (readPlainDecimal(text, value)) return value;
  return numberValue(text);
}


}  // namespace words
