#include "format/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "format/decimal_digits.h"
#include "numbers/number_reading.h"

#include "bytes/simd.h"
#include "bytes/sixteen_bytes.h"

namespace format {

using bytes::SixteenBytes;
using bytes::firstSixteenBytes;
using bytes::storeText;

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

std::string shortestText(double value) {
  char text[400];  // fixed notation: a huge value has many digits
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

}  // namespace format
