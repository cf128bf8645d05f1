/*
 * Checks that what the encoders write reads back through the matching decoders, and that the JSON
 * helpers give text fit for a script element. Runs are compared within the rounding of one step,
 * styles and base64 exactly. Some checks also fix the size in bytes, so a change of the format
 * that makes the drawing larger shows up here.
 */
#include "view/page_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace view {
namespace {

TEST(PageData, RunsReadBackToAThousandthOfAUnit) {
  // The second point tests rounding, as 0.0004 goes to 0 and -0.0006 to -0.001; the fourth makes a
  // very large step out and the fifth one back.
  std::vector<Point> points = {{0, 0}, {0.0004, -0.0006}, {-150.1234, 299.9999}, {1e7, -1e7}, {-0.5, 0.5}};
  std::string bytes;
  encodeRun({true, 250, 60}, points, bytes);
  encodeRun({false, 100, 100}, {{1, 2}, {3, 4}}, bytes);
  encodeRun({true, 100, 100, 2, 3, true}, {{1, 2}, {3, 4}}, bytes);  // lowered for the turntable
  encodeContinuation({true, 100, 100, 1, 3, true}, {{3, 4}, {5, 6}}, bytes);
  std::vector<DecodedRun> runs = decodeRuns(bytes);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].style, (RunStyle{true, 250, 60}));
  EXPECT_EQ(runs[1].style, (RunStyle{false, 100, 100}));
  EXPECT_EQ(runs[2].style, (RunStyle{true, 100, 100, 2, 3, true}));
  EXPECT_EQ(runs[3].style, (RunStyle{true, 100, 100, 1, 3, true}));
  ASSERT_EQ(runs[0].points.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Half of a thousandth is the most that rounding can move a coordinate, and it must not grow
    // along the run.
    EXPECT_NEAR(runs[0].points[i].x, points[i].x, 0.0005);
    EXPECT_NEAR(runs[0].points[i].y, points[i].y, 0.0005);
  }
  // Steps are small numbers, so a point costs a few bytes.
  std::string dense;
  std::vector<Point> line;
  for (int i = 0; i < 1000; ++i) line.push_back({100 + i * 0.05, 50 - i * 0.03});
  encodeRun({true}, line, dense);
  // Each step here is 50 and -30 thousandths, stored as 100 and 59, one byte each. That makes two
  // bytes a point, with 20 to spare for the run's header and its first point.
  EXPECT_LT(dense.size(), 2 * 1000 + 20u);
}

TEST(PageData, ARunGoesOnInAnotherSpeedBand) {
  std::string bytes;
  encodeRun({true, 250, 60, -1}, {{0, 0}, {10.0004, 5}}, bytes);
  const std::size_t full = bytes.size();
  encodeContinuation({true, 250, 60, 3}, {{10.0004, 5}, {12, 6}, {13, 6.5}}, bytes);
  // Kind, band, count and the steps of two bytes each: no factors, no
  // first point.
  EXPECT_EQ(bytes.size() - full, 3 + 2 * 4u);
  encodeRun({false, 100, 100, NO_SPEED_BAND}, {{1, 2}, {3, 4}}, bytes);
  encodeContinuation({false, 100, 100, -4}, {{3, 4}, {0, 0}}, bytes);
  std::vector<DecodedRun> runs = decodeRuns(bytes);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[1].style, (RunStyle{true, 250, 60, 3}));
  EXPECT_EQ(runs[3].style, (RunStyle{false, 100, 100, -4}));
  ASSERT_EQ(runs[1].points.size(), 3u);
  // Compared exactly, because the decoder copies this point from the run before instead of reading
  // it.
  EXPECT_EQ(runs[1].points[0].x, runs[0].points[1].x);
  EXPECT_NEAR(runs[1].points[2].x, 13, 1e-12);
  EXPECT_NEAR(runs[1].points[2].y, 6.5, 1e-12);
  ASSERT_EQ(runs[3].points.size(), 2u);
  EXPECT_EQ(runs[3].points[1].x, 0);
  // Nothing to go on from: the bytes are not a drawing.
  std::string alone;
  encodeContinuation({true}, {{0, 0}, {1, 1}}, alone);
  EXPECT_TRUE(decodeRuns(alone).empty());
}

TEST(PageData, Base64RoundTrips) {
  std::string bytes;
  // The lengths cover all three remainders on division by three, so both forms of padding and none
  // are tried, from the empty string on.
  for (int length = 0; length < 70; ++length) {
    EXPECT_EQ(fromBase64(base64(bytes)), bytes) << length;
    EXPECT_EQ(base64(bytes).size() % 4, 0u);
    bytes.push_back(static_cast<char>(length * 37 + 200));
  }
  EXPECT_EQ(base64("Man"), "TWFu");
  EXPECT_EQ(base64("Ma"), "TWE=");
  EXPECT_EQ(base64("M"), "TQ==");
}

TEST(PageData, JsonTextCannotEndTheScript) {
  EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(jsonString("</script><b>&"), "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\"");
  EXPECT_EQ(jsonString(std::string("\n\t\x01", 3)), "\"\\u000a\\u0009\\u0001\"");
  // Bytes of a UTF-8 letter must pass unescaped.
  EXPECT_EQ(jsonString("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
}

TEST(PageData, NumbersReadBackExactly) {
  // Compared without a tolerance: the text must give back the very same double.
  for (double v : {0.0, 0.2, -1.5, 1e-7, 123456.789, 1e300}) EXPECT_EQ(std::strtod(jsonNumber(v).c_str(), nullptr), v);
  EXPECT_EQ(jsonNumber(INFINITY), "0");
  EXPECT_EQ(jsonNumber(NAN), "0");
}

}  // namespace
}  // namespace view
