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

std::size_t splitMoveWords(std::string_view line, std::vector<std::string_view>& words) {
  std::size_t empty = 0;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    if (end == start) ++empty;
    std::string_view piece = line.substr(start, end - start);
    for (std::size_t from = 0; from < piece.size();) {
      std::size_t tab = piece.find('\t', from);
      if (tab == std::string_view::npos) tab = piece.size();
      std::string_view word = trimView(piece.substr(from, tab - from));
      if (!word.empty()) words.push_back(word);
      from = tab + 1;
    }
    start = end + 1;
  }
  return empty;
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
