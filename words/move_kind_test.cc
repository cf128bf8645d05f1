/*
 * Checks how a line is classed, first by its command word alone through commandOf, then as a kind
 * of move through moveKindOf. The second builds on the first: arcs are decided by the command, and
 * only a G0 or G1 line has its parameter words read. Both tests are tables of a line and its
 * expected answer, and print the line when one fails.
 */
#include "words/move_kind.h"

#include <gtest/gtest.h>

namespace words {

// What follows the number decides the near misses. In "G90abc" a letter follows a known command,
// so the line is UnspacedMove; in "G90.1" and "M83*12" the next character is no letter, so they
// are Other; "M104S200" is Other because 104 is no command told apart here.
TEST(MoveKind, CommandsAreReadAsFirmwareReadsThem) {
  struct Case {
    const char* line;
    LineCommand command;
  } cases[] = {
      {"G0 X1", LineCommand::Move},
      {"G00 X1", LineCommand::Move},
      {"g1 x1", LineCommand::Move},
      {"G01\tX1", LineCommand::Move},
      {"G1", LineCommand::Move},
      {"G1;comment", LineCommand::Move},
      {"G2 X1 I1", LineCommand::ClockwiseArc},
      {"G02 X1 I1", LineCommand::ClockwiseArc},
      {"G3 X1 I1", LineCommand::CounterClockwiseArc},
      {"G03 X1 I1", LineCommand::CounterClockwiseArc},
      {"G92 X0 Y0", LineCommand::SetPosition},
      {"G90", LineCommand::AbsolutePositions},
      {"G91", LineCommand::RelativePositions},
      {"M82", LineCommand::AbsoluteExtruder},
      {"M83 ; relative", LineCommand::RelativeExtruder},
      {"G17", LineCommand::XYPlane},
      {"G18", LineCommand::OtherPlane},
      {"G19", LineCommand::OtherPlane},
      {"N10 G1 X1*33", LineCommand::NumberedMove},
      {"N10 G92 X0", LineCommand::NumberedMove},
      {"N10 M83*12", LineCommand::Other},
      {"N10 M83", LineCommand::RelativeExtruder},
      {"G1X10Y10", LineCommand::UnspacedMove},
      {"G92X0", LineCommand::UnspacedMove},
      {"G90abc", LineCommand::UnspacedMove},
      {"M83E", LineCommand::UnspacedMove},
      {"G28X0", LineCommand::UnspacedMove},
      {"M104S200", LineCommand::Other},
      {"G10 X1 Y1", LineCommand::Other},
      {"G28 X0 Y0", LineCommand::Home},
      {"g028", LineCommand::Home},
      {"G90.1", LineCommand::Other},
      {"M104 S200", LineCommand::Other},
      {"M117 G1 X5 Y5", LineCommand::Other},
      {"X1 Y1", LineCommand::Other},
      {"", LineCommand::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(commandOf(c.line), c.command) << c.line;
}

// "G3 I1" counts as an arc with neither X nor Y, since arcs return before any word is read. "G1
// Z1;X2" is no move, as the comment starts at the semicolon even with no space before it.
TEST(MoveKind, AStraightMoveHasAnXOrAYWordBeforeAnyComment) {
  struct Case {
    const char* line;
    MoveKind kind;
  } cases[] = {
      {"G1 X1 Y1", MoveKind::Straight},
      {"G0 F3000 Y50 ;avoid prime blob", MoveKind::Straight},
      {"G1 x1", MoveKind::Straight},
      {"G1 E1\tY2", MoveKind::Straight},
      {"G1 E1 \fY2", MoveKind::Straight},
      {"G1 Z1 E2", MoveKind::NotAMove},
      {"G1 Z1 ; X2", MoveKind::NotAMove},
      {"G1 Z1;X2", MoveKind::NotAMove},
      {"G2 X1 I1", MoveKind::ClockwiseArc},
      {"G3 I1", MoveKind::CounterClockwiseArc},
      {"G92 X1", MoveKind::NotAMove},
  };
  for (const Case& c : cases) EXPECT_EQ(moveKindOf(c.line), c.kind) << c.line;
}

}  // namespace words
