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
  s.add(2, 0);
  s.add(2, INFINITY);
  EXPECT_DOUBLE_EQ(s.total, 100);
  // Within half a bin (0.4 % of the ratio).
  EXPECT_NEAR(s.percentile(0.5), 1, 0.004);
  EXPECT_NEAR(s.percentile(0.05), 0.5, 0.5 * 0.004);
  EXPECT_NEAR(s.percentile(0.96), 3, 3 * 0.004);
  EXPECT_NEAR(s.percentile(0.951), 3, 3 * 0.004);
  // Beyond the range: its edges.
  s.add(1e6, 1000);
  s.add(0, 10000);
  EXPECT_EQ(s.percentile(0.99), 256);
  EXPECT_EQ(s.percentile(0.01), 1.0 / 256);
}

TEST(RatioSpread, EveryBinStandsForWhatWentIn) {
  for (double ratio : {0.0039, 0.004, 0.01, 0.37, 0.999, 1.0, 1.001, 1.99, 2.0, 7.5, 255.0}) {
    RatioSpread one;
    one.add(ratio, 1);
    EXPECT_NEAR(one.percentile(0.5), ratio, ratio * 0.004) << ratio;
    EXPECT_NEAR(ratioOfBin(ratioBinOf(ratio)), ratio, ratio * 0.004) << ratio;
  }
  EXPECT_EQ(ratioBinOf(0), 0);
  EXPECT_EQ(ratioBinOf(1e300), RATIO_BINS - 1);
}

}  // namespace
}  // namespace machine
