#include "converter/machine_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "converter/move_converter.h"
#include "words/move_kind.h"

namespace converter {

namespace {

// Lines that touch every part of the state: modes, renames, homing, the
// plane, feeds, Z, arcs, the centre bands, an angle past a turn, and the
// file's acceleration.
const std::vector<std::string> LINES = {
    ";FLAVOR:RepRap",    "M201 X2000 Y2500",    "M204 P1500 T3000",
    "G1 X10 Y0 F1800",   "G1 X-1 Y0.5 E1",      "G1 X0.5 Y-0.2 E1.5 Z0.2", "G92 X0 Y0 Z1",
    "G3 X2 Y2 I1 J1 E2", "M83",                 "G1 X3 Y-3 E0.4 F600",     "G91",
    "G1 X1 Y1 Z0.1",     "G90",                 "G28 X Y",                 "G1 X5 Y5 E0.2",
    "G18",               "G17",                 "G2 X5 Y-5 R8 E0.3",       "G1 F900",
    "M82",               "G1 X-20 Y-0.1 E9",    "G1 X-20 Y0.1 E10",        "G28",
    "M204 S900",         "G1 X0.2 Y0.1 E11",    "G1 X30 Y-1 E12",
};

// Both modes, and exact mode with the printer's acceleration and turntable
// limits, which lower feeds near the centre.
ConversionOptions optionsOf(int kind) {
  ConversionOptions options{kind > 0};
  if (kind == 2) {
    options.printer.accel = 3000;
    options.printer.maxTurnRate = 50;
  }
  return options;
}

struct Conversion {
  MachineState state;
  std::string written;
  std::ostringstream console;
  format::OutputBuffer out{[this](std::string_view s) { written.append(s); }};
  ConversionOptions options;
  MoveConverter moves;

  Conversion(int kind, const MachineState& from = {})
      : state(from), options(optionsOf(kind)), moves(state, out, console, options) {}

  // As the pass hands lines on: comments and M20… lines to the acceleration's reading.
  void convert(std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const std::string& line = LINES[k];
      if (line.starts_with(';')) {
        if (options.exact) moves.readComment(line);
        out.appendLine(line);
        continue;
      }
      if (options.exact && line.starts_with("M20") && moves.readAcceleration(line)) continue;
      if (!moves.convert({line, static_cast<std::int64_t>(k + 1)}, words::commandOf(line))) out.appendLine(line);
    }
    out.flush();
  }
};

}  // namespace

TEST(MachineState, EqualAfterTheSameLinesAndNotAfterOthers) {
  EXPECT_EQ(MachineState{}, MachineState{});  // NaN feeds equal themselves
  for (const int kind : {0, 1, 2}) {
    Conversion a(kind), b(kind);
    a.convert(0, LINES.size());
    b.convert(0, LINES.size());
    EXPECT_EQ(a.state, b.state);
    Conversion c(kind);
    c.convert(0, LINES.size() - 1);
    EXPECT_FALSE(a.state == c.state);
  }
  MachineState zero, negativeZero;
  negativeZero.lastKnownX = -0.0;
  EXPECT_FALSE(zero == negativeZero);  // written as "-0.0000000000"
}

// Whatever line a file is cut at, converting the rest from a copy of the
// state writes the same bytes and ends in the same state.
TEST(MachineState, ConvertingFromACopyWritesWhatConvertingStraightThroughDoes) {
  for (const int kind : {0, 1, 2}) {
    Conversion whole(kind);
    whole.convert(0, LINES.size());
    if (kind == 2) {
      // The file's lines and the limits are at work.
      EXPECT_NE(whole.written.find("M204 P"), std::string::npos) << whole.written;
      EXPECT_NE(whole.written.find("M204 P900 T900"), std::string::npos) << whole.written;
      Conversion finished(kind);
      finished.convert(0, LINES.size());
      finished.moves.finishPass();
      EXPECT_NE(finished.console.str().find("Turntable limit"), std::string::npos) << finished.console.str();
    }
    for (std::size_t cut = 0; cut <= LINES.size(); ++cut) {
      Conversion first(kind);
      first.convert(0, cut);
      Conversion rest(kind, first.state);
      rest.convert(cut, LINES.size());
      EXPECT_EQ(first.written + rest.written, whole.written) << "cut before line " << cut + 1;
      EXPECT_EQ(rest.state, whole.state) << "cut before line " << cut + 1;
    }
  }
}

}  // namespace converter
