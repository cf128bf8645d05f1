#include "tests/physical/gcode_words.h"

#include <algorithm>

#include "converter/number_text.h"
#include "words/words.h"

namespace physical {

using converter::wordValue;
using words::trimView;

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isLineNumber(std::string_view word) {
  if (word.size() < 2 || upper(word[0]) != 'N') return false;
  for (char digit : word.substr(1))
    if (digit < '0' || digit > '9') return false;
  return true;
}

}  // namespace

void readWords(std::string_view line, GcodeWords& words) {
  words.numbered = false;
  words.command = {};
  words.parameters.clear();
  words.comment.clear();
  // As in firmware, the comment begins at the first ';', even inside a word.
  const std::size_t semicolon = std::min(line.find(';'), line.size());
  bool command = true;
  for (std::size_t i = 0; i < line.size();) {
    if (isSeparator(line[i])) {
      ++i;
      continue;
    }
    const bool inComment = i >= semicolon;
    std::size_t end = i;
    while (end < line.size() && !isSeparator(line[end]) && (inComment || end < semicolon)) ++end;
    // The other blanks (form feed, vertical tab, CR) at a parameter word's
    // ends are not part of it: the tool writes those words trimmed. A command
    // word keeps them: "G0\r" is no command a firmware runs.
    std::string_view word = line.substr(i, end - i);
    i = end;
    if (!command || inComment) word = trimView(word);
    if (word.empty()) continue;
    if (inComment) {
      words.comment.push_back(word);
    } else if (command && !words.numbered && isLineNumber(word)) {
      words.numbered = true;  // "N12 G1 X5": the command follows the number
    } else if (command) {
      words.command = word;
      command = false;
    } else {
      words.parameters.push_back(word);
    }
  }
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The command number after the letter, and where its digits end; -1 when
// there are no digits or too many to be a command.
int commandNumber(std::string_view word, std::size_t& end) {
  int number = 0;
  for (end = 1; end < word.size() && isDigit(word[end]); ++end) {
    number = number * 10 + (word[end] - '0');
    if (number > 9999) return -1;
  }
  return end == 1 ? -1 : number;
}

}  // namespace

bool isCommand(std::string_view word, char letter, int number) {
  std::size_t end;
  return !word.empty() && upper(word[0]) == letter && commandNumber(word, end) == number && end == word.size();
}

bool isRunTogetherMove(std::string_view word) {
  std::size_t end;
  if (word.empty() || upper(word[0]) != 'G') return false;
  const int number = commandNumber(word, end);
  return number >= 0 && number <= 3 && end < word.size() && upper(word[end]) >= 'A' && upper(word[end]) <= 'Z';
}

char letterOf(std::string_view word) { return word.empty() ? '\0' : upper(word.front()); }

const std::string_view* lastWord(const GcodeWords& words, char letter) {
  for (std::size_t i = words.parameters.size(); i-- > 0;)
    if (upper(words.parameters[i].front()) == letter) return &words.parameters[i];
  return nullptr;
}

bool hasWord(const GcodeWords& words, char letter) { return lastWord(words, letter) != nullptr; }

double numberOf(std::string_view word) { return wordValue(word); }

double valueOr(const GcodeWords& words, char letter, double otherwise) {
  const std::string_view* word = lastWord(words, letter);
  return word ? numberOf(*word) : otherwise;
}

}  // namespace physical
