#include "converter/number_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "converter/decimal_digits.h"
#include "numbers/number_reading.h"

#include "words/simd.h"
#include "words/sixteen_bytes.h"

namespace converter {

using words::SixteenBytes;
using words::firstSixteenBytes;
using words::storeText;

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t TEN_POW_10 = 10000000000ULL;

// Two decimal digits per table entry halve the divisions.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

const char* digitPair(std::uint64_t n) { return DIGIT_PAIRS + 2 * n; }

int decimalLength(std::uint64_t n) {
  int length = 1;
  for (std::uint64_t limit = 10; length < 20 && n >= limit; limit *= 10) ++length;
  return length;
}

// Writes n in decimal, from its last digit pair back, with no reversal pass.
char* writeDigits(std::uint64_t n, char* out) {
  char* end = out + decimalLength(n);
  char* p = end;
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, digitPair(n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    std::memcpy(p - 2, digitPair(n), 2);
  } else {
    p[-1] = static_cast<char>('0' + n);
  }
  return end;
}

// n < 10^8 in decimal without a branch on its length: all eight digits are
// made at once, the leading zeros shifted out, and `out` moves past the rest.
// Needs 8 writable bytes at `out`.
char* writeShortDigits(std::uint32_t n, char* out) {
  const std::uint64_t digits = eightDigits(n);
  // The last digit is always written, so 0 is "0".
  const int leadingZeros = std::countr_zero((digits ^ EIGHT_ZERO_DIGITS) | 1ULL << 56) / 8;
  storeText(out, digits >> (8 * leadingZeros));
  return out + 8 - leadingZeros;
}

// Ten digits, zero padded: the first two from the pair table, the other
// eight at once.
char* writeFraction(std::uint64_t n, char* out) {
  const std::uint64_t first = n / 100000000;
  std::memcpy(out, digitPair(first), 2);
  storeText(out + 2, eightDigits(static_cast<std::uint32_t>(n - first * 100000000)));
  return out + 10;
}

constexpr std::uint64_t TEN_POW_16 = 10000000000000000ULL;

// The text of a magnitude below 10^6, given as scaled = |value| * 10^10 <
// 10^16: its sixteen digits, zero padded, are two words of eight made side by
// side, the first holding six whole digits and two decimals. The whole
// digits' leading zeros are shifted out (the last one stays, so 0 is "0"),
// the point goes in after them, then the decimals. Needs 19 writable bytes.
char* writeScaledBelowTenPow16(std::uint64_t scaled, char* out) {
  const std::uint64_t high = scaled / 100000000;
  const SixteenDigits digits = sixteenDigits(static_cast<std::uint32_t>(high),
                                             static_cast<std::uint32_t>(scaled - high * 100000000));
  const int leadingZeros = std::countr_zero((digits.first ^ EIGHT_ZERO_DIGITS) | 1ULL << 40) / 8;
  storeText(out, digits.first >> (8 * leadingZeros));
  out += 6 - leadingZeros;
  storeText(out, '.' | (digits.first >> 48) << 8);
  storeText(out + 3, digits.last);
  return out + 11;
}

// |value| * 10^10 rounded to the nearest integer, ties to even, computed
// exactly from the binary mantissa, for 2^-11 <= |value| < 2^30: the sizes
// moves carry, where the shift is below 64 and the result fits a 64-bit
// word, so no branches are needed. Adding half the divisor less one, plus the
// quotient's lowest bit, carries past the shift exactly when the quotient
// must round up.
std::uint64_t scaledMagnitudeOfUsualSize(std::uint64_t bits) {
  const std::uint64_t mantissa = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int shift = 1075 - static_cast<int>((bits >> 52) & 0x7FF);  // 23 .. 63
  u128 scaled = static_cast<u128>(mantissa) * TEN_POW_10;
  const std::uint64_t odd = (static_cast<std::uint64_t>(scaled) >> shift) & 1;
  scaled += (1ULL << (shift - 1)) - 1 + odd;
  const std::uint64_t low = static_cast<std::uint64_t>(scaled);
  const std::uint64_t high = static_cast<std::uint64_t>(scaled >> 64);
  return (low >> shift) | (high << (64 - shift));
}

// The same for any |value| < 2^64: the rare sizes, kept out of line so that
// the usual path saves no registers for them.
[[gnu::noinline, gnu::cold]] u128 scaledMagnitude(std::uint64_t bits) {
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((1ULL << 52) - 1);
  int exponent = -1074;
  if (biasedExponent != 0) {
    mantissa |= 1ULL << 52;
    exponent = biasedExponent - 1075;
  }
  if (exponent >= 0) return (static_cast<u128>(mantissa) << exponent) * TEN_POW_10;
  const int shift = -exponent;
  if (shift >= 128) return 0;  // below 2^-75: far under half of 10^-10
  const u128 scaled = static_cast<u128>(mantissa) * TEN_POW_10;
  u128 quotient = scaled >> shift;
  const u128 remainder = scaled - (quotient << shift);
  const u128 half = static_cast<u128>(1) << (shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1))) ++quotient;
  return quotient;
}

// |value| >= 2^64, NaN and the infinities, through the C library.
[[gnu::noinline, gnu::cold]] std::size_t formatHuge(double value, char* out) {
  int len = std::snprintf(out, NUMBER_TEXT_CAPACITY, "%.10lf", value);
  return len < static_cast<int>(NUMBER_TEXT_CAPACITY) ? static_cast<std::size_t>(len)
                                                       : NUMBER_TEXT_CAPACITY - 1;
}

// The text of a magnitude of 10^6 or more, scaled as above.
[[gnu::noinline, gnu::cold]] char* writeScaledFromTenPow16(u128 scaled, char* p) {
  std::uint64_t whole, fraction;
  if ((scaled >> 64) == 0) {  // a 64-bit division, not the 128-bit library call
    whole = static_cast<std::uint64_t>(scaled) / TEN_POW_10;
    fraction = static_cast<std::uint64_t>(scaled) % TEN_POW_10;
  } else {
    whole = static_cast<std::uint64_t>(scaled / TEN_POW_10);
    fraction = static_cast<std::uint64_t>(scaled % TEN_POW_10);
  }
  p = whole < 100000000 ? writeShortDigits(static_cast<std::uint32_t>(whole), p) : writeDigits(whole, p);
  *p++ = '.';
  return writeFraction(fraction, p);
}

}  // namespace

std::size_t formatFixed10(double value, char* out) {
  if (!(std::fabs(value) < 18446744073709551616.0)) return formatHuge(value, out);  // 2^64
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  *out = '-';
  char* p = out + (bits >> 63);
  const std::uint64_t biasedExponent = (bits >> 52) & 0x7FF;
  u128 scaled;
  if (biasedExponent >= 1023 - 11 && biasedExponent < 1023 + 30) {
    scaled = scaledMagnitudeOfUsualSize(bits);
  } else {
    scaled = scaledMagnitude(bits);
  }
  p = scaled < TEN_POW_16 ? writeScaledBelowTenPow16(static_cast<std::uint64_t>(scaled), p)
                          : writeScaledFromTenPow16(scaled, p);
  *p = '\0';
  return static_cast<std::size_t>(p - out);
}

namespace {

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

}  // namespace converter
