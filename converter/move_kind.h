// What kind of move a line makes: the one answer that the conversion pass
// and every check of its output share.
#pragma once

#include <string_view>

enum class MoveKind { NotAMove, Straight, ClockwiseArc, CounterClockwiseArc };

// The move a trimmed, non-comment line makes.
MoveKind moveKindOf(std::string_view line);
