/*
 * Turns one move line into a MoveWords. The line is split into words, a leading feed word may be
 * moved back, all fields are reset, and one pass over the words before the comment stores their
 * values and collects those that the segment lines carry. X, Y and an arc's own words are taken
 * out, because the segments get their own coordinates; the comment's words are appended last,
 * unread.
 */
#include "words/move_words.h"

#include <algorithm>
#include <cmath>

#include "words/word_value.h"
#include "words/words.h"

namespace words {

namespace {

// Firmware keeps the last of several feed words: moving the first one
// behind the others would make it the one kept.
bool hasLaterFeedWord(const std::vector<std::string_view>& words, std::size_t end) {
  // Starts at 2: word 0 is the command and word 1 the feed word that may be moved.
  for (std::size_t k = 2; k < end; ++k)
    if (letterOf(words[k]) == 'F') return true;
  return false;
}

bool isArcOnlyLetter(char letter) {
  return letter == 'I' || letter == 'J' || letter == 'K' || letter == 'R' || letter == 'P';
}

}  // namespace

// The line needs at least a command word, as words[0] is read for a straight move. The results
// hold views, not copies, so the text behind them must outlive `move`.
void readMoveWords(std::string_view line, bool arc, bool relativeMoves,
                   std::vector<std::string_view>& words, MoveWords& move) {
  words.clear();
  const MoveLineWords split = splitMoveWords(line, words);
  move.emptyWords = split.emptyWords;
  move.runTogether = split.letterInsideWord;
  const std::size_t comment = split.commentStart;
  // Above 2 means that some word follows the feed word. "G1 F3000 X5 E1" has comment at 4, and the
  // rotation gives G1 X5 E1 F3000.
  if (comment > 2 && letterOf(words[1]) == 'F' && !hasLaterFeedWord(words, comment))
    std::rotate(words.begin() + 1, words.begin() + 2, words.begin() + comment);

  // Field by field, so that the carried words keep their capacity.
  move.hasX = move.hasY = move.hasE = false;
  move.hasI = move.hasJ = move.hasR = false;
  move.hasTurns = false;
  move.hasF = move.hasZ = move.feedOrZNotFinite = false;
  move.x = move.y = move.e = move.f = move.z = move.i = move.j = move.r = 0;
  SegmentWords& segment = move.segment;
  segment.carried.clear();
  segment.extruderSlot = -1;
  segment.command = arc ? std::string_view("G1") : words[0];
  move.hasChecksum = split.starBeforeComment;
  for (std::size_t k = 1; k < comment; ++k) {
    const std::string_view word = words[k];
    const char letter = letterOf(word);
    switch (letter) {
      // Here `continue` goes to the next word, so X and Y are not carried; a `break` leads to the
      // push_back below the switch.
      case 'X': move.hasX = true; move.x = wordValue(word); continue;
      case 'Y': move.hasY = true; move.y = wordValue(word); continue;
      case 'E':
        move.hasE = true;
        move.e = wordValue(word);
        // Only the last E word counts, and is written in its place.
        if (segment.extruderSlot >= 0) segment.carried.erase(segment.carried.begin() + segment.extruderSlot);
        // Taken after the erase, so it is the index that the push_back below fills. For "G1 X5 E1
        // F3 E2", E1 sits at 0 and F3 at 1; E2 removes E1, F3 moves to 0 and the slot becomes 1.
        segment.extruderSlot = static_cast<int>(segment.carried.size());
        break;
      case 'F':
      case 'Z': {
        const double value = wordValue(word);
        // Stays set once any F or Z is not finite, even if a later one replaces the value.
        move.feedOrZNotFinite = move.feedOrZNotFinite || !std::isfinite(value);
        if (letter == 'F') move.hasF = true, move.f = value;
        if (letter == 'Z') move.hasZ = true, move.z = value;
        break;
      }
      default:
        // On a straight move these letters are carried like any unknown word.
        if (arc && isArcOnlyLetter(letter)) {
          if (letter == 'I') move.hasI = true, move.i = wordValue(word);
          if (letter == 'J') move.hasJ = true, move.j = wordValue(word);
          if (letter == 'R') move.hasR = true, move.r = wordValue(word);
          if (letter == 'P') move.hasTurns = true;
          continue;
        }
        break;
    }
    segment.carried.push_back({word, relativeMoves && letter == 'Z'});
  }
  for (std::size_t k = comment; k < words.size(); ++k) segment.carried.push_back({words[k], false});
}

}  // namespace words
