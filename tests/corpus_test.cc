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
#include "tests/run_orvane.h"

namespace {

using physical::CheckFigures;
using physical::CheckReport;

// Gives bare file names, not paths, because each test joins the name to the corpus folder for
// reading and to its scratch folder for writing. The list becomes the parameters of the Corpus
// tests, so a name added here is one more run of each of them.
std::vector<std::string> corpusFiles() {
  std::vector<std::string> names;
  const std::filesystem::path corpus = ORVANE_CORPUS;
  // A missing folder must give an empty list here: directory_iterator would throw on it while the
  // tests are still being registered.
  if (!std::filesystem::is_directory(corpus)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(corpus))
    if (entry.path().extension() == ".gcode") names.push_back(entry.path().filename().string());
  // The directory is iterated in no specified order; sorting keeps the order of the tests the same
  // from machine to machine.
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest takes only letters, digits and underscores in a parameter's name and wants each name
// unique. Two files that differ only in punctuation would clash: "a-b.gcode" and "a_b.gcode" both
// give "a_b".
std::string testNameOf(const testing::TestParamInfo<std::string>& info) {
  // Six is the length of ".gcode", an ending that corpusFiles() has already made sure of.
  std::string name = info.param.substr(0, info.param.size() - 6);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Holds no state of its own: each TEST_P below runs once per corpus file, with the file's name as
// its parameter.
class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, PutsThePlasticWhereTheSlicerDid) {
  const std::string name = GetParam();
  ScratchDir dir;
  const std::string original = readFile(std::string(ORVANE_CORPUS) + "/" + name);
  // The tool rewrites its input in place, so it is given a copy; the corpus file itself stays as
  // it is, and the text in memory serves for the comparisons afterwards.
  writeFile(dir / name, original);
  RunResult run = runOrvane({name}, dir.path());
  ASSERT_EQ(run.exitStatus, 0) << run.console;
  EXPECT_TRUE(run.console.ends_with(COMPLETED));
  // Dropping five characters takes off "gcode" and leaves the dot: "part.gcode" becomes "part."
  // and then "part.bak".
  EXPECT_EQ(readFile(dir / (name.substr(0, name.size() - 5) + "bak")), original);

  const CheckReport report = physical::checkConversion(original, readFile(dir / name));
  const CheckFigures& f = report.figures;
  // Printed before the expectations, so that the figures are there to read when one of them fails.
  std::printf("%s: %zu straight moves, %zu arcs, %zu segments checked; farthest point %.3g from its path, "
              "last points within %.3g of their targets; filament in %.6f, out %.6f (%.3g relative), "
              "%.6f with the flow factors, largest miss %.3g on a line, %.3g on a segment's share; "
              "%zu re-bases; the head at most %.3g off the path between two points; %.2f times the "
              "Cartesian time, the head at %.2f to %.2f times the slicer's speed (p5 to p95)\n",
              name.c_str(), f.straightMoves, f.arcs, f.segments, f.largestDistance, f.largestTargetMiss,
              f.filamentIn, f.filamentOut, std::fabs(f.filamentOut - f.filamentIn) / std::fabs(f.filamentIn),
              f.fedWithFlow, f.largestFilamentMiss, f.largestShareMiss, f.rebases, f.largestBow,
              f.motion.polarMinutes / f.motion.cartesianMinutes, f.motion.speed.percentile(0.05),
              f.motion.speed.percentile(0.95));
  EXPECT_TRUE(report.passed()) << physical::describeFailures(report);
  EXPECT_LE(f.largestDistance, 1e-6);
  // The tolerance is multiplied out rather than divided by the input's filament, so a file that
  // feeds nothing compares 0 with 0 instead of failing on a NaN. For 5000 fed in, the output may
  // differ by 0.005.
  EXPECT_LE(std::fabs(f.filamentOut - f.filamentIn), 1e-6 * std::fabs(f.filamentIn));
}

// Exact mode: the same plastic, and the head on the slicer's path at the
// slicer's speed, sampled along every segment.
TEST_P(Corpus, ExactModeKeepsTheHeadOnThePathAtTheSlicersSpeed) {
  const std::string name = GetParam();
  ScratchDir dir;
  const std::string original = readFile(std::string(ORVANE_CORPUS) + "/" + name);
  writeFile(dir / name, original);
  RunResult run = runOrvane({"--exact", name}, dir.path());
  ASSERT_EQ(run.exitStatus, 0) << run.console;
  const CheckReport report = physical::checkConversion(original, readFile(dir / name), {.exact = true});
  const CheckFigures& f = report.figures;
  std::printf("%s, exact: %zu segments; the head at most %.3g off the path, at %.4f to %.4f times the "
              "slicer's speed\n",
              name.c_str(), f.segments, f.largestBow, f.slowest, f.fastest);
  EXPECT_TRUE(report.passed()) << physical::describeFailures(report);
  EXPECT_LE(std::fabs(f.filamentOut - f.filamentIn), 1e-6 * std::fabs(f.filamentIn));
}

// Exact mode told the printer's acceleration and the turntable's limit: the
// head accelerates at the planned value (p5-p95 within 10 %), and no segment
// turns the bed faster than the limit.
TEST_P(Corpus, ExactModeWithThePrintersLimitsHoldsThem) {
  const std::string name = GetParam();
  ScratchDir dir;
  const std::string original = readFile(std::string(ORVANE_CORPUS) + "/" + name);
  writeFile(dir / name, original);
  RunResult run = runOrvane({"--exact", "--accel", "3000", "--max-turn-rate", "500", name}, dir.path());
  ASSERT_EQ(run.exitStatus, 0) << run.console;
  // The checker is told the same 3000 and 500 as the command line above; change them together,
  // along with the limit expected below.
  const CheckReport report = physical::checkConversion(
      original, readFile(dir / name),
      {.exact = true, .optionsLine = true, .acceleration = 3000, .maxTurnRate = 500});
  const CheckFigures& f = report.figures;
  std::printf("%s, exact with --accel 3000 --max-turn-rate 500: the head accelerates at %.3f to %.3f times "
              "the planned value (p5 to p95); the bed turns at %.1f degrees/s at most, %.0f degrees/s² at most\n",
              name.c_str(), f.demand.headAcceleration.percentile(0.05), f.demand.headAcceleration.percentile(0.95),
              f.demand.fastestTurn, f.demand.hardestTurnAcceleration);
  EXPECT_TRUE(report.passed()) << physical::describeFailures(report);
  // The slack is for rounding alone: a rate of up to 500.0000005 passes.
  EXPECT_LE(f.demand.fastestTurn, 500 * (1 + 1e-9));
}

// The output's lines after the header, less its comment lines.
std::string withoutComments(const std::string& output) {
  std::string kept;
  std::size_t start = 0;
  // Each round moves start just past the next line end, so after five it stands on the first line
  // below the header.
  for (int header = 0; header < 5; ++header) start = output.find('\n', start) + 1;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start) + 1;
    // Only a line that begins with ';' is dropped. A comment behind a command stays with its line,
    // and so takes part in the comparison.
    if (output[start] != ';') kept.append(output, start, end - start);
    start = end;
  }
  return kept;
}

TEST_P(Corpus, KeepsEveryCommentWhereItStoodAndChangesNothingElse) {
  const std::string name = GetParam();
  const std::string original = readFile(std::string(ORVANE_CORPUS) + "/" + name);
  std::string outputs[2];
  // Round 0 converts plainly and round 1 with --keep-comments, each in a fresh folder, so that
  // neither meets the other's output or backup.
  for (int keep = 0; keep < 2; ++keep) {
    ScratchDir dir;
    writeFile(dir / name, original);
    std::vector<std::string> arguments = {name};
    if (keep) arguments.insert(arguments.begin(), "--keep-comments");
    RunResult run = runOrvane(arguments, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.console;
    outputs[keep] = readFile(dir / name);
  }
  const CheckReport report = physical::checkConversion(original, outputs[1], {.keptComments = true});
  EXPECT_TRUE(report.passed()) << physical::describeFailures(report);
  // The check above covers the output with comments against the original; this one ties it to the
  // plain output, line for line, so the option can't alter a move.
  EXPECT_EQ(withoutComments(outputs[1]), withoutComments(outputs[0]));
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(corpusFiles()), testNameOf);
// Without a corpus the suite has no parameters, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

// Guards against a corpus that is only partly there: the tests above would pass on whatever files
// they found. No folder at all is a skip, a wrong count a failure.
TEST(CorpusFiles, AllElevenAreChecked) {
  if (!std::filesystem::is_directory(ORVANE_CORPUS)) GTEST_SKIP() << "no corpus at " << ORVANE_CORPUS;
  EXPECT_EQ(corpusFiles().size(), 11u);
}

}  // namespace
