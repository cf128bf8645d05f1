// A move line read as firmware reads it: the values of its parameter words,
// and the words that its segment lines carry on.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "words/segment_words.h"

namespace words {

// readMoveWords sets every field afresh: a field added here is added there.
struct MoveWords {
  bool hasX = false, hasY = false, hasE = false;
  bool hasF = false, hasZ = false;  // the last F and Z before the comment
  bool feedOrZNotFinite = false;    // any F or Z word
  bool hasI = false, hasJ = false, hasR = false;
  bool hasTurns = false;     // a P word on an arc: whole extra circles
  bool hasChecksum = false;  // a '*' before the comment
  bool runTogether = false;  // a letter inside a word before the comment
  std::size_t emptyWords = 0;  // between two spaces
  double x = 0, y = 0, e = 0, f = 0, z = 0, i = 0, j = 0, r = 0;
  SegmentWords segment;
};

// Reads the words of a G0/G1 line or, with `arc`, of a G2/G3 line. Where a
// letter stands more than once the last word counts, as in firmware; from
// the line's first ';' on is a comment, carried and never read. A feed word
// right after the command is carried after the other words before the
// comment (unless another feed word follows, which firmware would keep). With `relativeMoves`, a Z word is an
// offset and goes on the first segment only.
//
// `scratch` holds the line's words between calls, so that a line costs no
// allocation.
void readMoveWords(std::string_view line, bool arc, bool relativeMoves,
                   std::vector<std::string_view>& scratch, MoveWords& move);

// The word's letter in upper case.
inline char letterOf(std::string_view word) {
  const char c = word.front();
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace words
