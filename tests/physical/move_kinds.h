// The one answer to "what kind of move is this line" that the conversion pass,
// the corpus test and the fuzzer share: the converter's, once it has one.
#pragma once

#if __has_include("converter/move_kind.h")
#include "converter/move_kind.h"
// The converter classifies moves itself: it reads arcs, relative modes and
// moves in any word order, and its output is held to every check.
inline constexpr bool CONVERTER_READS_EVERY_MOVE = true;
#else
#include "tests/physical/move_kind_stand_in.h"
// The converter predates arcs, relative modes and free word order: the checks
// for those are skipped, and only inputs without them are held to the rest.
inline constexpr bool CONVERTER_READS_EVERY_MOVE = false;
#endif
