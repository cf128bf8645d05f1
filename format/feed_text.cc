/*
 * Rounds a feed to a whole count of its last decimal, then prints that integer.
 */
#include "format/feed_text.h"

#include <charconv>

namespace format {

char* writeFeedText(char* p, double feed) {
  const int decimals = feedDecimals(feed);
  const long long scale = static_cast<long long>(FEED_SCALES[decimals]);
  long long steps = std::llround(feed * FEED_SCALES[decimals]);
  // The sign follows rounding, so -0.000001 gives "0".
  if (steps < 0) *p++ = '-', steps = -steps;
  p = std::to_chars(p, p + 24, steps / scale).ptr;
  long long fraction = steps % scale;
  if (fraction == 0) return p;
  *p++ = '.';
  // Ends at remainder zero: 1500 steps of 0.001 give "1.5".
  for (long long digit = scale / 10; fraction != 0; digit /= 10) {
    *p++ = static_cast<char>('0' + fraction / digit);
    fraction %= digit;
  }
  return p;
}

}  // namespace format
