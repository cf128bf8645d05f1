/*
 * Turns one move line into the values it sets and the words its segments carry. The line is split,
 * its comment found and a leading feed word moved back before any value is read, because the E
 * word is remembered by its index. X, Y and superseded E words are then left out of the carried
 * ones.
 */
#include "converter/move_words.h"

#include <algorithm>

#include "converter/number_text.h"
#include "words/words.h"

// No word may be empty, since front() is called on them; with no comment the result is
// words.size(), so it always serves as an end index.
std::size_t commentStart(const std::vector<std::string_view>& words) {
  for (std::size_t k = 0; k < words.size(); ++k)
    if (words[k].front() == ';') return k;
  return words.size();
}

namespace {

bool isArcOnlyLetter(char letter) {
  return letter == 'I' || letter == 'J' || letter == 'K' || letter == 'R' || letter == 'P';
}

// Reads the parameter values; returns the index of the E word that counts,
// or 0 for none.
std::size_t readValues(const std::vector<std::string_view>& words, std::size_t end, bool arc,
                       MoveWords& move) {
  std::size_t extruderWord = 0;
  for (std::size_t k = 1; k < end; ++k) {
    const std::string_view word = words[k];
    if (word.find('*') != std::string_view::npos) move.hasChecksum = true;
    // A repeated letter overwrites the earlier value, so the last one counts.
    switch (letterOf(word)) {
      case 'X': move.hasX = true; move.x = wordValue(word); break;
      case 'Y': move.hasY = true; move.y = wordValue(word); break;
      case 'E': move.hasE = true; move.e = wordValue(word); extruderWord = k; break;
      case 'I': if (arc) { move.hasI = true; move.i = wordValue(word); } break;
      case 'J': if (arc) { move.hasJ = true; move.j = wordValue(word); } break;
      case 'R': if (arc) { move.hasR = true; move.r = wordValue(word); } break;
      case 'P': if (arc) move.hasTurns = true; break;
      default: break;
    }
  }
  return extruderWord;
}

}  // namespace

void readMoveWords(std::string_view line, bool arc, bool relativeMoves, std::ostream& console,
                   std::vector<std::string_view>& words, MoveWords& move) {
  words.clear();
  for (std::size_t empty = splitMoveWords(line, words); empty > 0; --empty)
    console << EMPTY_WORD_LINE << std::endl;
  const std::size_t comment = commentStart(words);
  // G1 F1200 X5 Y6 ;a becomes G1 X5 Y6 F1200 ;a, the feed word stopping short of the comment.
  if (comment > 2 && letterOf(words[1]) == 'F')
    std::rotate(words.begin() + 1, words.begin() + 2, words.begin() + comment);

  SegmentWords segment = std::move(move.segment);  // keeps its capacity
  move = MoveWords{};
  segment.carried.clear();
  segment.extruderSlot = -1;
  segment.command = arc ? std::string_view("G1") : words[0];
  const std::size_t extruderWord = readValues(words, comment, arc, move);
  for (std::size_t k = 1; k < words.size(); ++k) {
    const std::string_view word = words[k];
    if (k < comment) {
      const char letter = letterOf(word);
      if (letter == 'X' || letter == 'Y' || (letter == 'E' && k != extruderWord)) continue;
      if (arc && isArcOnlyLetter(letter)) continue;
      // The slot indexes carried, not words: G1 X1 Y2 Z3 E4 carries Z3 and E4, so it is 1.
      if (k == extruderWord) segment.extruderSlot = static_cast<int>(segment.carried.size());
      segment.carried.push_back({word, relativeMoves && letter == 'Z'});
    } else {
      // Comment words are carried whole, even one that looks like X5.
      segment.carried.push_back({word, false});
    }
  }
  move.segment = std::move(segment);
}
