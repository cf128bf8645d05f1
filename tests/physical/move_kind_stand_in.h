// What kind of move a trimmed input line is, until the converter's own
// classification (converter/move_kind.h) exists: the same answer, written from
// the rule the converter documents. Delete this file once that header lands;
// tests/physical/move_kinds.h then picks the converter's.
#pragma once

#include <string_view>

enum class MoveKind { NotAMove, Straight, ClockwiseArc, CounterClockwiseArc };

namespace move_kind_stand_in {

inline bool isSeparator(char c) { return c == ' ' || c == '\t'; }

inline bool sameLetters(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace move_kind_stand_in

// Straight: G0, G00, G1 or G01 with an X or Y word before any comment; arcs:
// G2, G02 (clockwise), G3, G03. Words are separated by spaces and tabs, and
// letters are read in either case.
inline MoveKind moveKindOf(std::string_view trimmedLine) {
  using namespace move_kind_stand_in;
  std::size_t end = 0;
  while (end < trimmedLine.size() && !isSeparator(trimmedLine[end])) ++end;
  const std::string_view command = trimmedLine.substr(0, end);
  if (sameLetters(command, "G2") || sameLetters(command, "G02")) return MoveKind::ClockwiseArc;
  if (sameLetters(command, "G3") || sameLetters(command, "G03")) return MoveKind::CounterClockwiseArc;
  if (!(sameLetters(command, "G0") || sameLetters(command, "G00") || sameLetters(command, "G1") ||
        sameLetters(command, "G01")))
    return MoveKind::NotAMove;
  for (std::size_t i = end; i < trimmedLine.size(); ++i) {
    if (isSeparator(trimmedLine[i])) continue;
    const char first = trimmedLine[i];
    if (first == ';') return MoveKind::NotAMove;
    if (first == 'X' || first == 'x' || first == 'Y' || first == 'y') return MoveKind::Straight;
    while (i < trimmedLine.size() && !isSeparator(trimmedLine[i])) ++i;
  }
  return MoveKind::NotAMove;
}
