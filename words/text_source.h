// The bytes of a G-code file as the pass reads them: a UTF-8 byte-order mark
// at its start skipped, NUL bytes at its very end (storage that pads files)
// dropped, and a file that is not line-ended text refused.
#pragma once

#include <stdexcept>

#include "words/line_reader.h"

namespace words {

// Thrown by a read of checkedText's source for the line being read: the
// file holds a NUL or another control byte (it is binary or damaged), or a
// carriage return that does not end a line before its line feed (lines
// separated by carriage returns alone, which firmware reads as line ends).
// The bytes before the fault are handed on first, so that the fault is in
// the line that the reader has not finished when it reads again.
class NotText : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

LineReader::Read checkedText(LineReader::Read source);

}  // namespace words
