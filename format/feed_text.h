// Feeds as exact mode writes them: to a tenth, finer than firmware runs
// them, and one below 1 to five decimals (four or five significant digits
// from 0.1 up; fewer below, where no firmware runs at all).
#pragma once

#include <cmath>

namespace format {

// The decimals a feed is written to.
inline int feedDecimals(double feed) {
  const double size = std::fabs(feed);
  return size >= 100 ? 1 : size >= 10 ? 2 : size >= 1 ? 3 : 5;
}
constexpr double FEED_SCALES[] = {1, 10, 100, 1000, 10000, 100000};

// The feed its text stands for.
inline double writtenFeed(double feed) {
  const double scale = FEED_SCALES[feedDecimals(feed)];
  return std::round(feed * scale) / scale;
}

// Feeds are written as whole steps of their last decimal in 64 bits.
constexpr double FEED_LIMIT = 1e15;

// Writes `feed` (below FEED_LIMIT) to its decimals without trailing zeros at
// `out`, which has room for 24 bytes; returns the end.
char* writeFeedText(char* out, double feed);

}  // namespace format
