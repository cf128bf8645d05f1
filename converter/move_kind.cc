/*
 * Orders a line's words with orderMoveWords, then calls it straight only if X and Y directly
 * follow the command.
 */
#include "converter/move_kind.h"

#include <sstream>
#include <vector>

#include "converter/move_line.h"
#include "words/words.h"

MoveKind moveKindOf(std::string_view line) {
  if (line.find("G0 ") == std::string_view::npos && line.find("G1 ") == std::string_view::npos)
    return MoveKind::NotAMove;
  thread_local std::vector<std::string_view> words;
  thread_local std::ostringstream ignored;
  orderMoveWords(line, words, ignored);
  // Emptied on each call, or the text would pile up.
  ignored.str("");
  return words.size() > 2 && beginsWith(words[1], 'X') && beginsWith(words[2], 'Y')
             ? MoveKind::Straight
             : MoveKind::NotAMove;
}
