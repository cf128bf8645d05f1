#include "tests/physical/conversion_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "words/move_kind.h"

namespace physical {

using words::MoveKind;
using words::moveKindOf;

namespace {

const std::string HEADER = "; Orvane Converter 1.141023a\n; \n; Mon Jan  1 00:00:00 2024\n\n; \n";

// A move out from the centre, a quarter arc, and a line that is not a move.
const std::string MOVES_IN = "G1 X2 Y0 E6 F1200\nG3 X0 Y2 I-2 J0 E9.42 ; arc\nM104 S200\n";
const std::string MOVES_OUT = HEADER + R"(M220 S300
M221 S60
G1 X0.3333333333 Y0.0000000000 E1.0000000000 F1200 
G1 X0.6666666667 Y0.0000000000 E2.0000000000 F1200 
M220 S290
M221 S25
G1 X1.0000000000 Y0.0000000000 E3.0000000000 F1200 
G1 X1.3333333333 Y0.0000000000 E4.0000000000 F1200 
G1 X1.6666666667 Y0.0000000000 E5.0000000000 F1200 
M220 S280
M221 S50
G1 X2.0000000000 Y0.0000000000 E6.0000000000 F1200 
G1 X2.0000000000 Y10.0000000000 E6.3800000000 ; arc
G1 X2.0000000000 Y20.0000000000 E6.7600000000 ; arc
G1 X2.0000000000 Y30.0000000000 E7.1400000000 ; arc
G1 X2.0000000000 Y40.0000000000 E7.5200000000 ; arc
G1 X2.0000000000 Y50.0000000000 E7.9000000000 ; arc
G1 X2.0000000000 Y60.0000000000 E8.2800000000 ; arc
G1 X2.0000000000 Y70.0000000000 E8.6600000000 ; arc
G1 X2.0000000000 Y80.0000000000 E9.0400000000 ; arc
G1 X2.0000000000 Y90.0000000000 E9.4200000000 ; arc
M104 S200
M220 S100
M221 S100
)";

// Relative moves and extrusion: steps of radius and angle, shares of E, Z once.
const std::string RELATIVE_IN = "M83\nG91\nG1 X1 Y0 E3 Z0.5\nG90\n";
const std::string RELATIVE_OUT = HEADER + R"(M83
G91
M220 S300
M221 S60
G1 X0.3333333333 Y0.0000000000 E1.0000000000 Z0.5 
G1 X0.3333333333 Y0.0000000000 E1.0000000000 
M220 S290
M221 S25
G1 X0.3333333333 Y0.0000000000 E1.0000000000 
G90
M220 S100
M221 S100
)";

// Clockwise through angle 0: a re-base first, then an angle just below 360.
const std::string CLOCKWISE_IN = "G1 X1 Y0\nG1 X1 Y-0.3\n";
const std::string CLOCKWISE_OUT = HEADER + R"(M220 S300
M221 S60
G1 X0.3333333333 Y0.0000000000 
G1 X0.6666666667 Y0.0000000000 
M220 S290
M221 S25
G1 X1.0000000000 Y0.0000000000 
G92 Y360.0000000000
G1 X1.0440306509 Y343.3007557660 
M220 S100
M221 S100
)";

// A renamed frame: the G92 goes out without X and Y, the next move lands on.
const std::string RENAME_IN = "G1 X0.3 Y0\nG92 X0 Y0 E0 ; here\nG1 X0.3 Y0\n";
const std::string RENAME_OUT = HEADER + R"(M220 S300
M221 S60
G1 X0.3000000000 Y0.0000000000 
G92 E0 ; here
G1 X0.6000000000 Y0.0000000000 
M220 S100
M221 S100
)";

// Past 1,000,000 degrees the angle comes back into one turn.
const std::string PAST_A_MILLION_IN = "G1 X0.3 Y0\n";
const std::string PAST_A_MILLION_OUT = HEADER + R"(G92 Y1000080.0000000000
M220 S300
M221 S60
G1 X0.3000000000 Y1000080.0000000000 
G92 Y0.0000000000
M220 S100
M221 S100
)";

// Homed mid-file: the printer is at radius 0, angle 0, and the next move
// is written from there.
const std::string HOME_IN = "G1 X0 Y-0.3\nG28\nG1 X0.3 Y0\n";
const std::string HOME_OUT = HEADER + R"(M220 S300
M221 S60
G92 Y360.0000000000
G1 X0.3000000000 Y270.0000000000 
G28
G1 X0.3000000000 Y0.0000000000 
M220 S100
M221 S100
)";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "no " << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// An output spoilt at one place, and the fault the checks must find there.
struct SpoiltOutput {
  const std::string& in;
  const std::string& out;
  std::string from, to;
  Fault fault;
};

bool hasFault(const CheckReport& report, Fault fault) {
  return std::any_of(report.failures.begin(), report.failures.end(),
                     [&](const Failure& f) { return f.fault == fault; });
}

TEST(ConversionCheck, PassesWhatThePrinterRunsRight) {
  for (const auto& [in, out] : {std::pair{MOVES_IN, MOVES_OUT}, {RELATIVE_IN, RELATIVE_OUT},
                                {CLOCKWISE_IN, CLOCKWISE_OUT}, {RENAME_IN, RENAME_OUT},
                                {PAST_A_MILLION_IN, PAST_A_MILLION_OUT}, {HOME_IN, HOME_OUT}}) {
    const CheckReport report = checkConversion(in, out);
    EXPECT_TRUE(report.passed()) << in << describeFailures(report);
  }
  const CheckReport report = checkConversion(MOVES_IN, MOVES_OUT);
  EXPECT_EQ(report.figures.straightMoves, 1u);
  EXPECT_EQ(report.figures.arcs, 1u);
  EXPECT_EQ(report.figures.segments, 15u);
  EXPECT_LT(report.figures.largestDistance, 1e-9);
  EXPECT_NEAR(report.figures.filamentIn, 9.42, 1e-12);
  EXPECT_NEAR(report.figures.filamentOut, 9.42, 1e-9);
  // The flow factors in force: 60 % on the first two segments, 25 % and 50 % on.
  EXPECT_NEAR(report.figures.fedWithFlow, 0.6 * 2 + 0.25 * 3 + 0.5 * 4.42, 1e-9);
}

TEST(ConversionCheck, FindsWhatThePrinterWouldRunWrong) {
  const SpoiltOutput cases[] = {
      {MOVES_IN, MOVES_OUT, "X2.0000000000 Y50", "X2.0100000000 Y50", Fault::OffPath},
      {MOVES_IN, MOVES_OUT, "X1.3333333333 Y0.0000000000", "X1.3333333333 Y0.0100000000", Fault::OffPath},
      {MOVES_IN, MOVES_OUT, "Y20.0000000000 E6.76", "Y5.0000000000 E6.76", Fault::Backwards},
      {MOVES_IN, MOVES_OUT, "Y90.0000000000", "Y89.0000000000", Fault::OffTarget},
      {MOVES_IN, MOVES_OUT, "G1 X2.0000000000 Y50.0000000000 E7.9000000000 ; arc\n", "", Fault::Segments},
      {MOVES_IN, MOVES_OUT, "E3.0000000000", "E3.5000000000", Fault::FilamentShare},
      {MOVES_IN, MOVES_OUT, "E9.4200000000", "E9.5000000000", Fault::Filament},
      {MOVES_IN, MOVES_OUT, "E4.0000000000 F1200", "E4.0000000000", Fault::CarriedWords},
      {MOVES_IN, MOVES_OUT, "E1.0000000000 F1200", "E1.0000000000 F1300", Fault::OtherAxes},
      {MOVES_IN, MOVES_OUT, "E7.5200000000 ; arc", "E7.5200000000", Fault::CarriedWords},
      {MOVES_IN, MOVES_OUT, "G1 X2.0000000000 Y10", "G0 X2.0000000000 Y10", Fault::CarriedWords},
      {MOVES_IN, MOVES_OUT, "Y30.0000000000", "Ynan", Fault::NotFinite},
      {MOVES_IN, MOVES_OUT, "M220 S300", "M220 S200", Fault::Override},
      {MOVES_IN, MOVES_OUT, "M221 S25\n", "", Fault::Override},
      {MOVES_IN, MOVES_OUT, "M104 S200", "M104 S210", Fault::LineChanged},
      {MOVES_IN, MOVES_OUT, "M221 S100\n", "", Fault::FactorAtEnd},
      {MOVES_IN, MOVES_OUT, "M221 S100\n", "M221 S100\nM107\n", Fault::ExtraOutput},
      {MOVES_IN, MOVES_OUT, "; Orvane Converter 1.141023a", "; Orvane", Fault::Header},
      {MOVES_IN, MOVES_OUT, "E7.9000000000 ; arc\n", "E7.9000000000 ; arc\nG92 Y55\n", Fault::Rebase},
      {RELATIVE_IN, RELATIVE_OUT, "E1.0000000000 \nM220", "E1.0000000000 Z0.5 \nM220", Fault::OtherAxes},
      {RELATIVE_IN, RELATIVE_OUT, "E1.0000000000 \nM220", "E2.0000000000 \nM220", Fault::Filament},
      {RELATIVE_IN, RELATIVE_OUT, "X0.3333333333 Y0.0000000000 E1.0000000000 \nM220",
       "X0.3333333333 Y0.0100000000 E1.0000000000 \nM220", Fault::OffPath},
      {CLOCKWISE_IN, CLOCKWISE_OUT, "G92 Y360.0000000000\n", "", Fault::AngleStep},
      {CLOCKWISE_IN, CLOCKWISE_OUT, "G92 Y360.0000000000\nG1 X1.0440306509 Y343.3007557660",
       "G1 X1.0440306509 Y-16.6992442340", Fault::NegativeAngle},
      {RENAME_IN, RENAME_OUT, "G92 E0 ; here", "G92 X0 Y0 E0 ; here", Fault::LineChanged},
      {RENAME_IN, RENAME_OUT, "G1 X0.6000000000", "G1 X0.3000000000", Fault::OffTarget},
      {PAST_A_MILLION_IN, PAST_A_MILLION_OUT, "G92 Y0.0000000000\n", "", Fault::Rebase},
      {PAST_A_MILLION_IN, PAST_A_MILLION_OUT, "G92 Y0.0000000000", "G92 Y360.0000000000", Fault::Rebase},
      // The angle unwrapped against the one written before the G28: a whole turn.
      {HOME_IN, HOME_OUT, "G28\nG1 X0.3000000000 Y0.0000000000", "G28\nG1 X0.3000000000 Y360.0000000000",
       Fault::AngleStep},
  };
  for (const SpoiltOutput& c : cases) {
    const CheckReport report = checkConversion(c.in, replaced(c.out, c.from, c.to));
    EXPECT_TRUE(hasFault(report, c.fault)) << c.from << " -> " << c.to << "\n" << describeFailures(report);
  }
}

// Under --keep-comments each comment line stands, trimmed, where it stood.
TEST(ConversionCheck, KeptCommentsMustStandWhereTheyStood) {
  const std::string in = ";LAYER:0\r\n" + RENAME_IN + "  ;TIME_ELAPSED:3\n";
  const std::string out = replaced(RENAME_OUT, "M220 S300", ";LAYER:0\nM220 S300");
  const std::string kept = replaced(out, "M220 S100\n", ";TIME_ELAPSED:3\nM220 S100\n");
  const CheckOptions keptComments = {.keptComments = true};
  EXPECT_TRUE(checkConversion(in, kept, keptComments).passed()) << describeFailures(checkConversion(in, kept, keptComments));
  EXPECT_TRUE(checkConversion(in, RENAME_OUT).passed());
  struct Case {
    std::string out;
    CheckOptions options;
    Fault fault;
  } cases[] = {
      {kept, {}, Fault::Segments},
      {RENAME_OUT, keptComments, Fault::LineChanged},
      {replaced(kept, ";TIME_ELAPSED:3\n", ""), keptComments, Fault::LineChanged},
      {replaced(kept, ";LAYER:0", ";LAYER:1"), keptComments, Fault::LineChanged},
  };
  for (const Case& c : cases) {
    const CheckReport report = checkConversion(in, c.out, c.options);
    EXPECT_TRUE(hasFault(report, c.fault)) << c.out << describeFailures(report);
  }
}

// The whole-file fixtures hold the converter's exact bytes; they must also be
// what the printer runs right.
TEST(ConversionCheck, PassesEveryWholeFileFixture) {
  const auto read = readFile;
  int fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ORVANE_FIXTURES)) {
    std::filesystem::path expected = entry.path();
    if (entry.path().extension() != ".gcode" || !std::filesystem::exists(expected.replace_extension(".expected")))
      continue;
    ++fixtures;
    // A fixture of exact mode says so in its options.
    std::filesystem::path options = entry.path();
    options.replace_extension(".options");
    const bool exact = std::filesystem::exists(options) && read(options).find("--exact") != std::string::npos;
    const CheckReport report = checkConversion(read(entry.path()), read(expected), {.exact = exact});
    EXPECT_TRUE(report.passed()) << entry.path().filename() << "\n" << describeFailures(report);
  }
  EXPECT_GT(fixtures, 0);
}

// Exact mode's own rules, on its fixtures: the head's speed and path all
// along each segment, Z shared along the path, no bands.
TEST(ConversionCheck, FindsWhatExactModeWouldRunWrong) {
  auto read = [](const std::string& name) { return readFile(std::string(ORVANE_FIXTURES) + "/" + name); };
  const std::string tangentialIn = read("exact_tangential.gcode"), tangentialOut = read("exact_tangential.expected");
  const std::string radialIn = read("exact_radial.gcode"), radialOut = read("exact_radial.expected");
  const std::string retractionIn = read("exact_retraction.gcode"), retractionOut = read("exact_retraction.expected");
  const SpoiltOutput cases[] = {
      {tangentialIn, tangentialOut, "F692.8", "F720", Fault::OtherAxes},  // 4 % fast
      {tangentialIn, tangentialOut, "F692.8 ", "", Fault::OtherAxes},    // the travel's feed
      {tangentialIn, tangentialOut, "G1 X150.0472393594 Y358.5622379364 E0.3117578727\n", "", Fault::OffPath},
      {tangentialIn, tangentialOut, "G1 X150.1577513543", "M220 S150\nG1 X150.1577513543", Fault::Override},
      {radialIn, radialOut, "Z0.3491579987", "Z0.6000000000", Fault::OtherAxes},  // Z all on one segment
      {retractionIn, retractionOut, "G1 F2400\n", "", Fault::OtherAxes},  // the retraction at the lowered feed
  };
  for (const SpoiltOutput& c : cases) {
    ASSERT_NE(c.out.find(c.from), std::string::npos) << c.from;
    EXPECT_TRUE(checkConversion(c.in, c.out, {.exact = true}).passed()) << c.from;
    const CheckReport report = checkConversion(c.in, replaced(c.out, c.from, c.to), {.exact = true});
    EXPECT_TRUE(hasFault(report, c.fault)) << "[" << c.from << "] -> [" << c.to << "]\n" << describeFailures(report);
  }
}

// A whole circle from the centre that stays within the tolerance of it is
// its one point there; a larger one is not.
TEST(ConversionCheck, ExactModeWritesATinyCircleAtTheCentreAsItsPoint) {
  const std::string out = HEADER + "G1 X0.0000000000 Y0.0000000000\nG1 X0.0000000000 Y90.0000000000\n"
                                   "G1 X1.0000000000 Y90.0000000000\n";
  const CheckReport tiny = checkConversion("G3 X0 I0.0004\nG1 X0 Y1\n", out, {.exact = true});
  EXPECT_TRUE(tiny.passed()) << describeFailures(tiny);
  const CheckReport larger = checkConversion("G3 X0 I0.01\nG1 X0 Y1\n", out, {.exact = true});
  EXPECT_TRUE(hasFault(larger, Fault::OffPath)) << describeFailures(larger);
}

TEST(ConversionCheck, MovesTheClassificationMissesAndLinesToRefuse) {
  // The tool classifies moves with one shared rule; a line the head moves on
  // that the rule calls no move would reach the printer as Cartesian numbers.
  const std::string numbered = "N7 G1 X1 Y0\n";
  const CheckReport report = checkConversion(numbered, HEADER + numbered);
  EXPECT_TRUE(hasFault(report, Fault::Refusal)) << describeFailures(report);
  const CheckReport noCentre = checkConversion("G2 X1 Y1\n", HEADER + "G1 X1.4142135624 Y45.0000000000 \n");
  EXPECT_TRUE(hasFault(noCentre, Fault::Refusal)) << describeFailures(noCentre);
  // A file that is not line-ended text is refused whole.
  for (const std::string& input : {std::string("M104\0\nM105\n", 11), std::string("M104\rM105\n"),
                                  std::string("M104\x01\n")}) {
    const CheckReport notText = checkConversion(input, HEADER + "M104\nM105\n");
    EXPECT_TRUE(hasFault(notText, Fault::Refusal)) << describeFailures(notText);
  }
  // A byte-order mark is skipped and NULs padding the end dropped.
  const CheckReport padded = checkConversion("\xEF\xBB\xBFM104\r\n" + std::string(9, '\0'), HEADER + "M104\n");
  EXPECT_TRUE(padded.passed()) << describeFailures(padded);
  // A segment longer than two thirds of a unit: one where three are due.
  const CheckReport longSegment = checkConversion("G1 X31 Y0\n", HEADER + "G1 X31.0000000000 Y0.0000000000 \n");
  EXPECT_TRUE(hasFault(longSegment, Fault::Segments)) << describeFailures(longSegment);
  // Homing the radius alone leaves the printer at the centre, the file's head
  // at (0, 0.3): a move from there must have been refused.
  const CheckReport homedApart = checkConversion(
      "G1 X0 Y0.3\nG28 X\nG1 X0.3 Y0.3\n",
      HEADER + "M220 S300\nM221 S60\nG1 X0.3000000000 Y90.0000000000 \nG28 X\nG1 X0.4242640687 Y45.0000000000 \n");
  EXPECT_TRUE(hasFault(homedApart, Fault::Refusal)) << describeFailures(homedApart);
  EXPECT_EQ(moveKindOf("G1 X1 ; Y5"), MoveKind::Straight);
  EXPECT_EQ(moveKindOf("G1 E5 ; X5"), MoveKind::NotAMove);
  EXPECT_EQ(moveKindOf("g01\ty5"), MoveKind::Straight);
  EXPECT_EQ(moveKindOf("G02 X1 I1"), MoveKind::ClockwiseArc);
  EXPECT_EQ(moveKindOf("G3"), MoveKind::CounterClockwiseArc);
  EXPECT_EQ(moveKindOf("G10 X1 Y1"), MoveKind::NotAMove);
}

}  // namespace
}  // namespace physical
