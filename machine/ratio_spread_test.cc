// The weighted spread of a ratio and its percentiles.
#include "machine/ratio_spread.h"

#include <gtest/gtest.h>

#include <cmath>

namespace machine {
namespace {

TEST(RatioSpread, PercentilesAreWeighted) {
  RatioSpread s;
  EXPECT_TRUE(std::isnan(s.percentile(0.5)));
  s.add(1, 90);
  s.add(3, 5);
  s.add(0.5, 5);
  s.add(NAN, 1000);  // no ratio: left out
  s.add(-1, 1000);
  s.add(0, 1000);
  s.add(2, 0);
  s.add(2, INFINITY);
  EXPECT_DOUBLE_EQ(s.total(), 100);
  // Within half a bin (0.35 % of the ratio).
  EXPECT_NEAR(s.percentile(0.5), 1, 0.0035);
  EXPECT_NEAR(s.percentile(0.05), 0.5, 0.5 * 0.0035);
  EXPECT_NEAR(s.percentile(0.96), 3, 3 * 0.0035);
  EXPECT_NEAR(s.percentile(0.951), 3, 3 * 0.0035);
  // Beyond the range: its outermost bins.
  s.add(1e6, 1000);
  s.add(1e-6, 10000);
  EXPECT_NEAR(s.percentile(0.99), 64, 64 * 0.0035);
  EXPECT_NEAR(s.percentile(0.01), 1.0 / 64, 0.0035 / 64);
}

TEST(RatioSpread, EveryBinStandsForWhatWentIn) {
  for (double ratio : {0.0157, 0.02, 0.37, 0.999, 1.0, 1.001, 1.99, 2.0, 7.5, 63.0}) {
    RatioSpread one;
    one.add(ratio, 1);
    EXPECT_NEAR(one.percentile(0.5), ratio, ratio * 0.0035) << ratio;
  }
}

}  // namespace
}  // namespace machine
