#include "words/words.h"

#include <iostream>

const std::string WHITESPACE = " \t\f\v\n\r";
const std::string EMPTY_WORD_LINE = "comming inside and its empty";

std::string_view trimLeftView(std::string_view s) {
  std::size_t first = s.find_first_not_of(WHITESPACE);
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view trimRightView(std::string_view s) {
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

// The bytes of WHITESPACE: a space, or tab through carriage return.
bool isWhitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

MoveLineWords splitMoveWords(std::string_view line, std::vector<std::string_view>& words) {
  // As in firmware, a comment begins at the ';' itself, even inside a word.
  std::size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos) semicolon = line.size();
  MoveLineWords split;
  split.emptyWords = appendWords(line.substr(0, semicolon), words);
  split.commentStart = words.size();
  split.emptyWords += appendWords(line.substr(semicolon), words);
  return split;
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
