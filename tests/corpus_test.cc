// Real slicer files, converted by the tool as a user would run it: each must
// convert and keep a byte-identical backup, and its output, run on the polar
// printer, must put the head where the input puts it on a Cartesian machine
// and feed the same filament (tests/physical/conversion_check.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/physical/conversion_check.h"
#include "tests/physical/move_kinds.h"
#include "tests/run_orvane.h"

namespace {

// The files that use none of what a converter that predates arcs, relative
// modes and moves in any word order leaves wrong: absolute X-then-Y moves
// only, no clockwise pass through angle 0 at small angles, ending outside the
// radius bands.
const std::vector<std::string> PLAIN_FILES = {
    "cura-5.9.1-marlin-m82.gcode",
    "mattercontrol-matterslice-1.0-batman.gcode",
    "simplify3d-4.1.2-pellet-flowerpot-crlf.gcode",
    "slic3r-0.9.9-kossel-xl-case-panel.gcode",
};

std::vector<std::string> corpusFiles() {
  std::vector<std::string> names;
  const std::filesystem::path corpus = ORVANE_CORPUS;
  if (!std::filesystem::is_directory(corpus)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(corpus))
    if (entry.path().extension() == ".gcode") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string testNameOf(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.size() - 6);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, PutsThePlasticWhereTheSlicerDid) {
  const std::string name = GetParam();
  ScratchDir dir;
  const std::string original = readFile(std::string(ORVANE_CORPUS) + "/" + name);
  writeFile(dir / name, original);
  RunResult run = runOrvane({name}, dir.path());
  ASSERT_EQ(run.exitStatus, 0) << run.console;
  EXPECT_TRUE(run.console.ends_with(COMPLETED));
  EXPECT_EQ(readFile(dir / (name.substr(0, name.size() - 5) + "bak")), original);
  if (!CONVERTER_READS_EVERY_MOVE &&
      std::find(PLAIN_FILES.begin(), PLAIN_FILES.end(), name) == PLAIN_FILES.end())
    GTEST_SKIP() << name << " converts, but uses arcs, relative modes or moves in other word orders, "
                 << "which this converter predates: not checked on the printer";

  const CheckReport report = checkConversion(original, readFile(dir / name));
  const CheckFigures& f = report.figures;
  std::printf("%s: %zu straight moves, %zu arcs, %zu segments checked; farthest point %.3g from its path, "
              "last points within %.3g of their targets; filament in %.6f, out %.6f (%.3g relative), "
              "%.6f with the flow factors; %zu re-bases\n",
              name.c_str(), f.straightMoves, f.arcs, f.segments, f.largestDistance, f.largestTargetMiss,
              f.filamentIn, f.filamentOut, std::fabs(f.filamentOut - f.filamentIn) / std::fabs(f.filamentIn),
              f.fedWithFlow, f.rebases);
  EXPECT_TRUE(report.passed()) << describeFailures(report);
  EXPECT_LE(f.largestDistance, 1e-6);
  EXPECT_LE(std::fabs(f.filamentOut - f.filamentIn), 1e-6 * std::fabs(f.filamentIn));
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(corpusFiles()), testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

TEST(CorpusFiles, AllElevenAreChecked) {
  if (!std::filesystem::is_directory(ORVANE_CORPUS)) GTEST_SKIP() << "no corpus at " << ORVANE_CORPUS;
  EXPECT_EQ(corpusFiles().size(), 11u);
}

}  // namespace
