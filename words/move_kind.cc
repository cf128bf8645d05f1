#include "words/move_kind.h"

#include <vector>

#include "words/move_words.h"

namespace words {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isSeparator(char c) { return c == ' ' || c == '\t'; }

std::string_view firstWord(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && !isSeparator(line[end])) ++end;
  return line.substr(0, end);
}

std::string_view afterFirstWord(std::string_view line) {
  std::size_t start = firstWord(line).size();
  while (start < line.size() && isSeparator(line[start])) ++start;
  return line.substr(start);
}

bool isLineNumber(std::string_view word) {
  if (word.size() < 2 || letterOf(word) != 'N') return false;
  for (char c : word.substr(1))
    if (!isDigit(c)) return false;
  return true;
}

LineCommand commandOfNumber(char letter, int number) {
  if (letter == 'M') {
    if (number == 82) return LineCommand::AbsoluteExtruder;
    if (number == 83) return LineCommand::RelativeExtruder;
    return LineCommand::Other;
  }
  switch (number) {
    case 0:
    case 1: return LineCommand::Move;
    case 2: return LineCommand::ClockwiseArc;
    case 3: return LineCommand::CounterClockwiseArc;
    case 17: return LineCommand::XYPlane;
    case 18:
    case 19: return LineCommand::OtherPlane;
    case 28: return LineCommand::Home;
    case 90: return LineCommand::AbsolutePositions;
    case 91: return LineCommand::RelativePositions;
    case 92: return LineCommand::SetPosition;
    default: return LineCommand::Other;
  }
}

LineCommand commandOfWord(std::string_view word) {
  if (word.empty()) return LineCommand::Other;
  const char letter = letterOf(word);
  if (letter != 'G' && letter != 'M') return LineCommand::Other;
  std::size_t i = 1;
  int number = 0;
  for (; i < word.size() && isDigit(word[i]); ++i) {
    number = number * 10 + (word[i] - '0');
    if (number > 999) return LineCommand::Other;
  }
  if (i == 1) return LineCommand::Other;
  const LineCommand command = commandOfNumber(letter, number);
  if (i < word.size() && word[i] != ';') {
    // Firmware reads G1X10 as G1 X10 and G90abc as G90: a line the tool
    // rewrites or follows would need a tokenizer that keeps the words'
    // text, so such lines are refused.
    return command != LineCommand::Other && isLetter(word[i]) ? LineCommand::UnspacedMove : LineCommand::Other;
  }
  return command;
}

}  // namespace

LineCommand commandOf(std::string_view line) {
  // G0 or G1 and a separator: most lines of a print, answered at once.
  if (line.size() >= 3 && letterOf(line) == 'G' && (line[1] == '0' || line[1] == '1') &&
      isSeparator(line[2]))
    return LineCommand::Move;
  std::string_view word = firstWord(line);
  if (!isLineNumber(word)) return commandOfWord(word);
  // Modes after a line number still apply; a line that would be rewritten
  // cannot keep its number and checksum.
  const LineCommand command = commandOfWord(firstWord(afterFirstWord(line)));
  return isRewritten(command) || command == LineCommand::UnspacedMove ? LineCommand::NumberedMove : command;
}

MoveKind moveKindOf(std::string_view line) {
  switch (commandOf(line)) {
    case LineCommand::ClockwiseArc: return MoveKind::ClockwiseArc;
    case LineCommand::CounterClockwiseArc: return MoveKind::CounterClockwiseArc;
    case LineCommand::Move: break;
    default: return MoveKind::NotAMove;
  }
  // Read as the conversion reads it.
  thread_local std::vector<std::string_view> words;
  thread_local MoveWords move;
  readMoveWords(line, false, false, words, move);
  return move.hasX || move.hasY ? MoveKind::Straight : MoveKind::NotAMove;
}

}  // namespace words
