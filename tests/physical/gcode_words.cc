#include "tests/physical/gcode_words.h"

#include "converter/number_text.h"

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void readWords(std::string_view line, GcodeWords& words) {
  words.command = {};
  words.parameters.clear();
  words.comment.clear();
  bool first = true, inComment = false;
  for (std::size_t i = 0; i < line.size();) {
    if (isSeparator(line[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && !isSeparator(line[end])) ++end;
    const std::string_view word = line.substr(i, end - i);
    inComment = inComment || word.front() == ';';
    if (inComment) {
      words.comment.push_back(word);
    } else if (first) {
      words.command = word;
    } else {
      words.parameters.push_back(word);
    }
    first = false;
    i = end;
  }
}

bool dropLineNumber(GcodeWords& words) {
  const std::string_view c = words.command;
  if (c.size() < 2 || upper(c[0]) != 'N' || c[1] < '0' || c[1] > '9' || words.parameters.empty())
    return false;
  words.command = words.parameters.front();
  words.parameters.erase(words.parameters.begin());
  return true;
}

bool spells(std::string_view word, std::string_view upperText) {
  if (word.size() != upperText.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (upper(word[i]) != upperText[i]) return false;
  return true;
}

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
