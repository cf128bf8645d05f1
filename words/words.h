// Turning one G-code line into a clean, ordered list of words.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace words {

// Space, tab, form feed, vertical tab, line feed, carriage return. Bytes,
// not locale classes: G-code is read the same way everywhere.
extern const std::string WHITESPACE;

std::string_view trimLeftView(std::string_view s);
std::string_view trimRightView(std::string_view s);
std::string_view trimView(std::string_view s);

// Part of the tool's stated interface; the conversion trims views.
std::string trimLeft(const std::string& s);
std::string trimRight(const std::string& s);
std::string trim(const std::string& s);

// Pieces as successive getline() calls with `delimiter` as line end would
// give them: adjacent delimiters make an empty piece, a trailing delimiter
// does not. The view form appends views into `s` and is the one the
// conversion uses, so that a line costs no allocation.
void splitViews(std::string_view s, char delimiter,
                std::vector<std::string_view>& pieces);
// Part of the tool's stated interface; the conversion does not call them.
std::vector<std::string>& split(const std::string& s, char delimiter,
                                std::vector<std::string>& pieces);
std::vector<std::string> split(const std::string& s, char delimiter);

// The words of a move line: split at spaces and at tabs, each trimmed,
// empty ones dropped, appended to `words`. The comment, from the line's
// first ';' on, is split the same way and comes last: `commentStart` is the
// index of its first word (words.size() when there is none). `emptyWords`
// counts the empty words between two spaces: those are reported, as
// sortArray reports them.
struct MoveLineWords {
  std::size_t commentStart;
  std::size_t emptyWords;
  bool starBeforeComment;  // a '*' (a checksum's mark) before the comment
  // A letter inside a word before the comment (X10Y10, Y10E1, X1e5):
  // firmware reads it as the start of another word.
  bool letterInsideWord;
};
MoveLineWords splitMoveWords(std::string_view line, std::vector<std::string_view>& words);

// Printed once for every empty word that ordering removes.
extern const std::string EMPTY_WORD_LINE;

inline bool beginsWith(std::string_view word, char letter) {
  return !word.empty() && word.front() == letter;
}

// Removes empty words (printing EMPTY_WORD_LINE for each) and moves a feed
// word standing right after the command to the end, so that X and Y, when
// present, follow the command. Throws std::out_of_range when fewer than two
// words are left, as reading word 1 would.
// Part of the tool's stated interface, with sortArray: the conversion orders
// a move's words as it reads them (readMoveWords).
template <class Word>
void orderWords(std::vector<Word>& words, std::ostream& console) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].empty()) {
      console << EMPTY_WORD_LINE << std::endl;
    } else {
      if (kept != i) words[kept] = std::move(words[i]);
      ++kept;
    }
  }
  words.resize(kept);
  if (!beginsWith(words.at(1), 'F') || words.size() <= 2) return;
  Word feed = std::move(words[1]);
  for (std::size_t i = 1; i + 1 < words.size(); ++i)
    words[i] = std::move(words[i + 1]);
  words.back() = std::move(feed);
}

// Part of the tool's stated interface: orderWords on the standard output.
std::vector<std::string> sortArray(std::vector<std::string> words);

}  // namespace words
