// What a line asks of the machine, read from its command word: the one
// answer that the conversion pass and every check of its output share.
#pragma once

#include <string_view>

namespace words {

enum class LineCommand {
  Other,
  Move,                 // G0, G00, G1, G01
  ClockwiseArc,         // G2, G02
  CounterClockwiseArc,  // G3, G03
  SetPosition,          // G92
  AbsolutePositions,    // G90
  RelativePositions,    // G91
  AbsoluteExtruder,     // M82
  RelativeExtruder,     // M83
  XYPlane,              // G17
  OtherPlane,           // G18, G19
  Home,                 // G28
  NumberedMove,         // a move, arc or G92 after an N line number
  UnspacedMove,         // G1X10Y10: words run together
};

// A line the tool rewrites: a move, an arc or a rename. It refuses them
// when they carry a line number, have words run together or are too long to
// hold.
inline bool isRewritten(LineCommand command) {
  return command == LineCommand::Move || command == LineCommand::ClockwiseArc ||
         command == LineCommand::CounterClockwiseArc || command == LineCommand::SetPosition;
}

// The command of a trimmed, non-comment line. Letters are read in either
// case, and leading zeros of the number are ignored (G01 is G1), as
// firmware reads them.
LineCommand commandOf(std::string_view line);

enum class MoveKind { NotAMove, Straight, ClockwiseArc, CounterClockwiseArc };

// The move a trimmed, non-comment line makes: a straight move is a G0/G1
// line with an X or a Y word before any comment.
MoveKind moveKindOf(std::string_view line);

}  // namespace words
