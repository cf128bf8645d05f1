#include "words/words.h"

#include <iostream>

#include "bytes/byte_masks.h"

namespace words {

using bytes::ByteMasks;
using bytes::askByteMasks;

const std::string WHITESPACE = " \t\f\v\n\r";
const std::string EMPTY_WORD_LINE = "comming inside and its empty";

namespace {

// The bytes of WHITESPACE: a space, or tab through carriage return.
bool isWhitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string_view trimLeftView(std::string_view s) {
  if (!s.empty() && !isWhitespace(s.front())) return s;  // most lines
  std::size_t first = s.find_first_not_of(WHITESPACE);
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view trimRightView(std::string_view s) {
  if (!s.empty() && !isWhitespace(s.back())) return s;
  std::size_t last = s.find_last_not_of(WHITESPACE);
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

std::string_view trimView(std::string_view s) { return trimRightView(trimLeftView(s)); }

std::string trimLeft(const std::string& s) { return std::string(trimLeftView(s)); }
std::string trimRight(const std::string& s) { return std::string(trimRightView(s)); }
std::string trim(const std::string& s) { return std::string(trimView(s)); }

void splitViews(std::string_view s, char delimiter,
                std::vector<std::string_view>& pieces) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find(delimiter, start);
    if (end == std::string_view::npos) end = s.size();
    pieces.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

namespace {

// Appends the words of `text`; returns how many spaces follow a space.
std::size_t appendWords(std::string_view text, std::vector<std::string_view>& words) {
  // One pass: a word runs to the next space or tab, and is then trimmed of
  // the other blanks (form feed, vertical tab, CR, LF) at its ends.
  std::size_t empty = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  char previous = '\0';
  while (p != end) {
    const char c = *p;
    if (c == ' ' || c == '\t') {
      if (c == ' ' && previous == ' ') ++empty;
      previous = c;
      ++p;
      continue;
    }
    const char* start = p;
    while (p != end && *p != ' ' && *p != '\t') ++p;
    const char* last = p;
    while (start != last && isWhitespace(*start)) ++start;
    while (last != start && isWhitespace(last[-1])) --last;
    if (start != last) words.emplace_back(start, static_cast<std::size_t>(last - start));
    previous = p[-1];
  }
  return empty;
}

}  // namespace

namespace {

MoveLineWords splitMoveWordsByteByByte(std::string_view line, std::vector<std::string_view>& words) {
  // As in firmware, a comment begins at the ';' itself, even inside a word.
  std::size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos) semicolon = line.size();
  MoveLineWords split;
  const std::size_t first = words.size();
  split.emptyWords = appendWords(line.substr(0, semicolon), words);
  split.commentStart = words.size();
  split.letterInsideWord = false;
  for (std::size_t k = first; k < split.commentStart; ++k)
    for (char c : words[k].substr(1)) split.letterInsideWord = split.letterInsideWord || isLetter(c);
  split.emptyWords += appendWords(line.substr(semicolon), words);
  split.starBeforeComment = line.substr(0, semicolon).find('*') != std::string_view::npos;
  return split;
}

// Appends the words that begin at the bits of `starts` and end at the bits
// of `lasts`, taken in pairs from the lowest. Inline: it runs twice a line.
[[gnu::always_inline]] inline void appendWordsAt(const char* text, std::uint64_t starts,
                                                 std::uint64_t lasts,
                                                 std::vector<std::string_view>& words) {
  for (; starts != 0; starts &= starts - 1, lasts &= lasts - 1) {
    const int first = __builtin_ctzll(starts);
    words.emplace_back(text + first, static_cast<std::size_t>(__builtin_ctzll(lasts) - first + 1));
  }
}

template <int BLOCKS>
MoveLineWords splitShortMoveLine(const ByteMasks<BLOCKS>& bytes, std::string_view line,
                                 std::vector<std::string_view>& words) {
  // Form feed, vertical tab, CR or LF inside the line: words to trim, rare.
  if (bytes.between('\n', '\r') != 0) return splitMoveWordsByteByByte(line, words);
  const std::uint64_t spaces = bytes.equalTo(' ');
  const std::uint64_t inWord = bytes.inText() & ~(spaces | bytes.equalTo('\t'));
  const std::uint64_t semicolons = bytes.equalTo(';');
  const std::uint64_t comment = semicolons & (~semicolons + 1);  // the first ';', or none
  const std::uint64_t beforeComment = comment - 1;                // every bit when none
  // A word starts after a separator, at the line's start, and at the comment;
  // it ends before a separator, at the line's end, and before the comment.
  const std::uint64_t starts = (inWord & ~(inWord << 1)) | comment;
  const std::uint64_t lasts = inWord & (~(inWord >> 1) | (comment >> 1));
  MoveLineWords split;
  appendWordsAt(line.data(), starts & beforeComment, lasts & beforeComment, words);
  split.commentStart = words.size();
  appendWordsAt(line.data(), starts & ~beforeComment, lasts & ~beforeComment, words);
  split.emptyWords = 0;
  for (std::uint64_t pairs = spaces & (spaces << 1); pairs != 0; pairs &= pairs - 1) ++split.emptyWords;
  split.starBeforeComment = (bytes.equalTo('*') & beforeComment) != 0;
  const std::uint64_t letters = bytes.between('A', 'Z') | bytes.between('a', 'z');
  split.letterInsideWord = (letters & (inWord << 1) & beforeComment) != 0;
  return split;
}

}  // namespace

MoveLineWords splitMoveWords(std::string_view line, std::vector<std::string_view>& words) {
  return askByteMasks(
      line, [&](const auto& bytes) { return splitShortMoveLine(bytes, line, words); },
      [&](std::string_view longLine) { return splitMoveWordsByteByByte(longLine, words); });
}

std::vector<std::string>& split(const std::string& s, char delimiter,
                                std::vector<std::string>& pieces) {
  std::vector<std::string_view> views;
  splitViews(s, delimiter, views);
  for (std::string_view piece : views) pieces.emplace_back(piece);
  return pieces;
}

std::vector<std::string> split(const std::string& s, char delimiter) {
  std::vector<std::string> pieces;
  split(s, delimiter, pieces);
  return pieces;
}

std::vector<std::string> sortArray(std::vector<std::string> words) {
  orderWords(words, std::cout);
  return words;
}

}  // namespace words
