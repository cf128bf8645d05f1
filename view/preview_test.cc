// Whole passes over small files: a converted file and its original, and
// what the preview finds in them.
#include "view/preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "view/page_data.h"

namespace view {

using words::LineReader;
using words::readFromMemory;

namespace {

constexpr double PI = 3.141592653589793;

// This test's own polar rewrite of a Cartesian file in absolute modes:
// each G0/G1 in X and Y cut into pieces of at most `piece`, written as
// radius and an angle kept within half a turn of the last.
std::string polarise(const std::string& cartesian, double piece = 0.5) {
  std::istringstream in(cartesian);
  std::string line, out;
  double x = 0, y = 0, e = 0, lastAngle = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string command, word;
    words >> command;
    double tx = x, ty = y, te = e;
    bool hasXY = false, hasE = false;
    std::string rest;
    while (words >> word) {
      double v = std::atof(word.c_str() + 1);
      if (word[0] == 'X') tx = v, hasXY = true;
      else if (word[0] == 'Y') ty = v, hasXY = true;
      else if (word[0] == 'E') te = v, hasE = true;
      else rest += " " + word;
    }
    if ((command != "G0" && command != "G1") || !hasXY) {
      out += line + "\n";
      if (hasE) e = te;
      continue;
    }
    double length = std::hypot(tx - x, ty - y);
    int n = std::max(1, static_cast<int>(std::ceil(length / piece)));
    for (int i = 1; i <= n; ++i) {
      double px = x + (tx - x) * i / n, py = y + (ty - y) * i / n;
      double angle = std::atan2(py, px) * 180 / PI;
      angle += 360 * std::round((lastAngle - angle) / 360);
      lastAngle = angle;
      char text[160];
      std::snprintf(text, sizeof text, "%s X%.10f Y%.10f", command.c_str(), std::hypot(px, py), angle);
      out += text;
      if (hasE) {
        std::snprintf(text, sizeof text, " E%.6f", e + (te - e) * i / n);
        out += text;
      }
      out += (i == 1 ? rest : "") + "\n";
    }
    x = tx, y = ty, e = te;
  }
  return out;
}

const std::string SQUARE =
    "G1 Z0.2\n"
    "G0 X10 Y0\n"
    "G0 X10 Y-10\n"
    "G1 X10 Y10 E1\n"
    "G1 X-10 Y10 E2\n"
    "G1 X-10 Y-10 E3\n"
    "G1 X10 Y-10 E4\n"
    "G1 E3.2\n"
    "G1 Z0.4\n"
    "G1 E4\n"
    "G1 X10 Y10 E5\n"
    "G1 X-10 Y10 E6\n"
    "G1 X-10 Y-10 E7\n"
    "G1 X10 Y-10 E8\n";

struct Result {
  PreviewSummary summary;
  std::vector<LayerRecord> layers;
  std::vector<Mark> marks;
};

Result preview(const std::string& gcode, const std::string* original) {
  LineReader gcodeLines(readFromMemory(gcode));
  std::optional<LineReader> originalLines;
  if (original) originalLines.emplace(readFromMemory(*original));
  Result r;
  r.summary = buildPreview(gcodeLines, originalLines ? &*originalLines : nullptr, [&](LayerRecord& layer) {
    r.layers.push_back(layer);
    r.marks.insert(r.marks.end(), layer.marks.begin(), layer.marks.end());
  });
  return r;
}

std::string marksOf(const Result& r) {
  std::string text;
  for (const Mark& m : r.marks) text += describeMark(m) + "\n";
  return text;
}

// The line of `text` that holds `needle`, from 1.
std::uint64_t lineWith(const std::string& text, const std::string& needle) {
  std::size_t at = text.find(needle);
  return at == std::string::npos ? 0 : std::count(text.begin(), text.begin() + at, '\n') + 1;
}

TEST(Preview, AFaithfulConversionHasNothingMarked) {
  std::string converted = polarise(SQUARE);
  Result r = preview(converted, &SQUARE);
  EXPECT_EQ(r.marks.size(), 0u) << marksOf(r);
  EXPECT_EQ(r.summary.layers, 2u);
  EXPECT_EQ(r.summary.comparedLayers, 2u);
  EXPECT_EQ(r.summary.originalLayers, 2u);
  EXPECT_NEAR(r.summary.filament, 8, 1e-9);
  EXPECT_NEAR(r.summary.originalFilament, 8, 1e-9);
  EXPECT_NEAR(r.summary.extent, std::sqrt(200), 1e-9);
  ASSERT_EQ(r.layers.size(), 2u);
  EXPECT_EQ(r.layers[0].z, 0.2);
  EXPECT_EQ(r.layers[1].z, 0.4);
  EXPECT_EQ(r.summary.motionLines, static_cast<std::uint64_t>(std::count(converted.begin(), converted.end(), 'X')));
  // The drawing: travel, then one run of extrusion round the square, whose
  // corners it keeps while it drops the points between.
  std::vector<DecodedRun> runs = decodeRuns(r.layers[0].drawing);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(runs[0].style.extrusion);
  EXPECT_TRUE(runs[1].style.extrusion);
  EXPECT_LE(runs[1].points.size(), 5u + 4);
  EXPECT_FALSE(r.layers[0].original.empty());
}

TEST(Preview, ExtrusionOffTheOriginalIsMarkedWithItsLines) {
  // Twenty segments left out of the first side: the head then swings
  // straight in radius and angle, an arc across the gap.
  std::string converted = polarise(SQUARE);
  std::uint64_t first = lineWith(converted, "E0.1") + 1;  // after the side's fourth piece
  std::vector<std::string> lines;
  std::istringstream in(converted);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  lines.erase(lines.begin() + static_cast<long>(first) - 1, lines.begin() + static_cast<long>(first) + 19);
  std::string broken;
  for (const std::string& l : lines) broken += l + "\n";
  Result r = preview(broken, &SQUARE);
  ASSERT_EQ(r.marks.size(), 1u) << marksOf(r);
  EXPECT_EQ(r.marks[0].kind, Mark::OffPath);
  EXPECT_EQ(r.marks[0].line, first);
  EXPECT_EQ(r.marks[0].lastLine, first);
  // A chord of 10.5 at radius about 10: the arc bulges out by about 1.3.
  EXPECT_GT(r.marks[0].value, 1);
  EXPECT_LT(r.marks[0].value, 2);
  EXPECT_GT(r.marks[0].at.x, 10.5);
}

TEST(Preview, AFullTurnInOneMotionIsMarked) {
  std::string gcode = "G1 Z0.2\nG1 X20 Y0\nG1 X20 Y360 E5\nG1 X20 Y450 E6\n";
  Result r = preview(gcode, nullptr);
  ASSERT_EQ(r.marks.size(), 1u) << marksOf(r);
  EXPECT_EQ(r.marks[0].kind, Mark::Turn);
  EXPECT_EQ(r.marks[0].line, 3u);
  EXPECT_EQ(r.marks[0].value, 360);
  EXPECT_NEAR(r.marks[0].at.x, -20, 1e-9);  // half way round
  EXPECT_NEAR(r.marks[0].at.y, 0, 1e-9);
  EXPECT_EQ(r.summary.marks[Mark::Turn], 1u);
  EXPECT_EQ(r.summary.markCount(), 1u);
}

TEST(Preview, ALeavingTheCentreIsMarkedOnlyWhereItMatters) {
  // From the centre at angle 0 straight to the far side: the first segment
  // turns the bed half a turn as the head leaves the centre.
  struct Case {
    std::string original;
    double piece;
    std::string marks;
  } cases[] = {
      // A travel's spiral within the first short segment: nothing marked.
      {"G1 Z0.2\nG0 X-10 Y0\nG1 X-10 Y10 E1\n", 0.5, ""},
      // Extruded, the same spiral lays filament off the line.
      {"G1 Z0.2\nG1 X-10 Y0 E1\n", 0.5,
       "line 2: the angle turns by 180.0 degrees in one motion\n"
       "line 2: extrusion leaves the original's path by 0.289\n"},
      // A travel sweeping half a turn out to radius 10 in one motion (and
      // the side after it, one motion too, bowed as an arc).
      {"G1 Z0.2\nG0 X-10 Y0\nG1 X-10 Y10 E1\n", 20,
       "line 2: the angle turns by 180.0 degrees in one motion\n"
       "line 2: travel leaves the original's path by more than 5\n"
       "line 3: extrusion leaves the original's path by 1.152\n"},
  };
  for (const Case& c : cases) {
    Result r = preview(polarise(c.original, c.piece), &c.original);
    EXPECT_EQ(marksOf(r), c.marks) << c.original << c.piece;
  }
}

TEST(Preview, ThePrintBoxHoldsTheExtrusionOnly) {
  Result r = preview(polarise("G1 Z0.2\nG0 X30 Y0\nG0 X10 Y-10\nG1 X10 Y10 E1\nG1 X-5 Y10 E2\n"), nullptr);
  EXPECT_NEAR(r.summary.lowX, -5, 1e-9);
  EXPECT_NEAR(r.summary.highX, 10, 1e-9);
  EXPECT_NEAR(r.summary.lowY, -10, 1e-9);
  EXPECT_NEAR(r.summary.highY, 10, 1e-9);
  EXPECT_NEAR(r.summary.extent, 30, 1e-9);
  Result none = preview("G1 Z0.2\nG0 X10 Y90\n", nullptr);
  EXPECT_GT(none.summary.lowX, none.summary.highX);
}

TEST(Preview, RenamesThatMoveThePrintAreMarked) {
  Result r = preview(
      "G1 X10 Y10 E1\n"
      "G92 Y370\n"      // a whole turn: harmless
      "G92 Y100\n"      // turns everything after it by 90 degrees
      "G92 X12\n"       // moves it out by 2
      "G92 Y460.0000000001\n"
      "G1 X12 Y470 E2\n",
      nullptr);
  ASSERT_EQ(r.marks.size(), 2u) << marksOf(r);
  EXPECT_EQ(r.marks[0].line, 3u);
  EXPECT_EQ(r.marks[0].axis, 'Y');
  EXPECT_NEAR(r.marks[0].value, 90, 1e-9);
  EXPECT_EQ(r.marks[1].line, 4u);
  EXPECT_EQ(r.marks[1].axis, 'X');
  EXPECT_NEAR(r.marks[1].value, 2, 1e-12);
}

TEST(Preview, OriginalsWithArcsAndRelativeModes) {
  // A circle of radius 15 as a slicer with arc fitting writes it, in
  // relative moves and extrusion; the converted file has it in segments.
  std::string original =
      "G1 Z0.3\nG0 X15 Y0\nG91\nM83\n"
      "G3 X-15 Y15 I-15 J0 E1\n"  // a quarter, the end relative
      "G3 X-15 Y-15 R15 E1\n"     // a quarter more, in R form
      "G3 X30 Y0 I15 J0 E2\n";    // the other half
  std::string converted = "G1 Z0.3\nG0 X15 Y0\n";
  for (int i = 1; i <= 360; ++i) {
    char text[80];
    std::snprintf(text, sizeof text, "G1 X15 Y%d E%.6f\n", i, i * 4.0 / 360);
    converted += text;
  }
  Result r = preview(converted, &original);
  EXPECT_EQ(r.marks.size(), 0u) << marksOf(r);
  EXPECT_NEAR(r.summary.originalFilament, 4, 1e-12);
  EXPECT_NEAR(r.summary.filament, 4, 1e-9);
  EXPECT_EQ(r.summary.comparedLayers, 1u);
  // Drawn the wrong way round, the same circle is off the path nowhere, but
  // each motion that turns a whole turn at once is marked.
  Result wrong = preview("G1 Z0.3\nG0 X15 Y0\nG1 X15 Y-360 E4\n", &original);
  ASSERT_EQ(wrong.marks.size(), 1u) << marksOf(wrong);
  EXPECT_EQ(wrong.marks[0].kind, Mark::Turn);
}

TEST(Preview, LayersTheOriginalLacks) {
  std::string original =
      "G1 Z0.1\nG0 X10 Y0\nG1 X20 Y0 E1\nG1 Z0.2\nG0 X0 Y0\nG0 X20 Y0\nG1 X10 Y0 E2\n";
  // The converted file lacks layer 0.1 and adds 0.3.
  std::string converted = "G1 Z0.2\nG0 X20 Y0\nG1 X10 Y0 E1\nG1 Z0.3\nG1 X20 Y0 E2\n";
  Result r = preview(converted, &original);
  ASSERT_EQ(r.layers.size(), 2u);
  EXPECT_TRUE(r.layers[0].compared);
  EXPECT_FALSE(r.layers[1].compared);
  EXPECT_TRUE(r.layers[1].original.empty());
  ASSERT_EQ(r.marks.size(), 1u) << marksOf(r);
  EXPECT_EQ(r.marks[0].kind, Mark::NoLayer);
  EXPECT_EQ(r.marks[0].line, 5u);
  EXPECT_EQ(r.summary.originalLayers, 2u);
  EXPECT_EQ(r.summary.comparedLayers, 1u);
}

TEST(Preview, FactorsAndFilamentWithFlow) {
  Result r = preview(
      "G1 X10 Y0\n"
      "M220 S300\nM221 S60\n"
      "G1 X10 Y10 E1\n"
      "M221 S100\nM220 S100\n"
      "G1 X10 Y20 E2\n",
      nullptr);
  EXPECT_NEAR(r.summary.filament, 2, 1e-12);
  EXPECT_NEAR(r.summary.filamentWithFlow, 1.6, 1e-12);
  EXPECT_EQ(r.summary.highestSpeed, 300);
  EXPECT_EQ(r.summary.lowestFlow, 60);
  std::vector<DecodedRun> runs = decodeRuns(r.layers.at(0).drawing);
  ASSERT_EQ(runs.size(), 3u);
  // No feed rate given: no time, so no speed over the asked.
  EXPECT_EQ(runs[1].style, (RunStyle{true, 300, 60, NO_SPEED_BAND}));
  EXPECT_EQ(runs[2].style, (RunStyle{true, 100, 100, NO_SPEED_BAND}));
  EXPECT_EQ(r.summary.seconds, 0);
  EXPECT_EQ(r.summary.untimedMoves, 3u);
  EXPECT_TRUE(std::isnan(r.summary.speedMedian));
}

// A circle of radius 100 at F1200 (20 units/s): the original in 360 chords,
// the converted file one degree a line, at the slicer's feed (the default
// mode) or at F' = F × (1 degree / the head's length), as exact mode feeds it.
struct Circle {
  std::string original, converted, exact;
};

Circle circleOfRadius100() {
  Circle c;
  c.original = "G1 Z0.2 F600\nG0 X100 Y0 F6000\nG1 F1200\n";
  c.converted = c.exact = c.original;
  const double exactFeed = 1200 / (100 * PI / 180);
  for (int i = 1; i <= 360; ++i) {
    char text[120];
    std::snprintf(text, sizeof text, "G1 X%.10f Y%.10f E%d\n", 100 * std::cos(i * PI / 180),
                  100 * std::sin(i * PI / 180), i);
    c.original += text;
    std::snprintf(text, sizeof text, "G1 X100 Y%d E%d\n", i, i);
    c.converted += text;
    std::snprintf(text, sizeof text, "G1 X100 Y%d E%d F%.6f\n", i, i, exactFeed);
    c.exact += text;
  }
  return c;
}

TEST(Preview, PrintTimeOnBothMachines) {
  const Circle c = circleOfRadius100();
  // 0.2 at 10/s, the travel of 100 at 100/s, then the polar machine runs
  // 360 degrees as 360 units at 20/s; the Cartesian machine the chords.
  const double chords = 360 * 2 * 100 * std::sin(PI / 360) / 20;
  Result r = preview(c.converted, &c.original);
  EXPECT_NEAR(r.summary.seconds, 0.02 + 1 + 18, 1e-9);
  EXPECT_NEAR(r.summary.originalSeconds, 0.02 + 1 + chords, 1e-9);
  EXPECT_EQ(r.summary.untimedMoves + r.summary.originalUntimedMoves, 0u);
  Result exact = preview(c.exact, &c.original);
  EXPECT_NEAR(exact.summary.seconds, 0.02 + 1 + 360 / (1200 / (100 * PI / 180) / 60), 1e-6);
  EXPECT_NEAR(exact.summary.seconds / exact.summary.originalSeconds, 1, 1e-4);
  EXPECT_EQ(preview(c.converted, nullptr).summary.originalSeconds, 0);
}

TEST(Preview, TheHeadsSpeedOverTheSlicers) {
  const Circle c = circleOfRadius100();
  const double tooFast = 100 * PI / 180;  // 1.745: band 3
  struct Case {
    const std::string* converted;
    bool withOriginal;
    double ratio;
    int band;
  } cases[] = {
      {&c.converted, true, tooFast, 3},
      {&c.converted, false, tooFast, 3},  // its own feed is the slicer's
      {&c.exact, true, 1, 0},
      // Against its own F': the head's length over the firmware's again,
      // whatever the feed, so exact mode looks as the default mode does.
      {&c.exact, false, tooFast, 3},
  };
  for (const Case& k : cases) {
    Result r = preview(*k.converted, k.withOriginal ? &c.original : nullptr);
    // The travel out from the centre first, radial: the feed exactly.
    std::vector<DecodedRun> runs = decodeRuns(r.layers.at(0).drawing);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].style, (RunStyle{false, 100, 100, 0}));
    EXPECT_EQ(runs[1].style, (RunStyle{true, 100, 100, k.band}));
    for (double v : {r.summary.speedLow, r.summary.speedMedian, r.summary.speedHigh})
      EXPECT_NEAR(v, k.ratio, k.ratio * 0.004) << k.withOriginal << k.band;
  }
}

TEST(Preview, TheSpeedVariesAlongAMoveNearTheCentre) {
  // From radius 2 to 0.2 while turning 90 degrees in one line: the head
  // runs at 1/27 to 1/60 of the asked speed, all in band -4. The radial
  // line after it runs at its own M220 factor, which is what it asks (an
  // original would say what the slicer asked). A line out from radius 40
  // to 100 as it turns 30 degrees runs at 0.99 times, then 1.11: bands 0
  // then 1.
  Result r = preview("G1 Z0.2 F600\nG1 X2 Y0 E1\nG1 X0.2 Y90 E2\nM220 S150\nG1 X1 Y90 E3\nM220 S100\n"
                     "G1 X40 Y90 E4\nG1 X100 Y120 E5\n",
                     nullptr);
  std::vector<int> bands;
  for (const DecodedRun& run : decodeRuns(r.layers.at(0).drawing)) bands.push_back(run.style.speedBand);
  EXPECT_EQ(bands, (std::vector<int>{0, -4, 0, 0, 1})) << ::testing::PrintToString(bands);
  // An arc is drawn whole, in the band of most of its length: a quarter of
  // a circle of 10 in (radius, angle), from radius 10 in to radius 0 while
  // the angle turns 10 degrees, runs at 0.41 of its feed in its first half
  // (band -4) and 0.92 in its second, which is longer: band 0, as the
  // radial line before it, whose run it goes on.
  Result arc = preview("G1 Z0.2 F600\nG1 X10 Y0 E1\nG3 X0 Y10 I-10 J0 E2\n", nullptr);
  std::vector<DecodedRun> arcRuns = decodeRuns(arc.layers.at(0).drawing);
  ASSERT_EQ(arcRuns.size(), 1u);
  EXPECT_EQ(arcRuns[0].style.speedBand, 0);
  EXPECT_GT(arcRuns[0].points.size(), 10u);
  EXPECT_NEAR(r.summary.seconds,
              0.02 + 2.0 / 10 + std::sqrt(1.8 * 1.8 + 90 * 90) / 10 + 0.8 / 15 + 39.0 / 10 +
                                       std::sqrt(60 * 60 + 30 * 30) / 10,
              1e-12);
}

TEST(Preview, DrawingIsDecimatedButEveryMarkIsKept) {
  // A thousand short motions round a circle, every tenth one a full turn.
  std::string gcode = "G1 Z0.2\nG1 X30 Y0\n";
  double angle = 0;
  for (int i = 1; i <= 1000; ++i) {
    angle += i % 10 == 0 ? 360.36 : 0.36;
    char text[80];
    std::snprintf(text, sizeof text, "G1 X30 Y%.4f E%d\n", angle, i);
    gcode += text;
  }
  Result r = preview(gcode, nullptr);
  EXPECT_EQ(r.marks.size(), 100u);
  std::size_t points = 0;
  for (const DecodedRun& run : decodeRuns(r.layers.at(0).drawing)) points += run.points.size();
  EXPECT_LT(points, 20000u);
}

}  // namespace
}  // namespace view
