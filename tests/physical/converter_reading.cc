#include "tests/physical/converter_reading.h"

namespace physical {

bool isRunTogetherMove(const machine::GcodeLine& line) {
  return line.letter == 'G' && line.subcode < 0 && line.number <= 3 && !line.words.empty() &&
         line.words.front().runIn;
}

bool readAsConverted(std::string_view text, machine::GcodeLine& line) {
  if (!machine::readGcodeLine(text, line)) return false;
  if (!line.runTogether || isRunTogetherMove(line)) return true;
  if (!line.words.empty() && line.words.front().runIn) {
    line.letter = 0;
    return false;
  }
  std::size_t kept = 0;
  line.present = 0;
  for (const machine::Word& word : line.words) {
    if (word.runIn) continue;
    line.words[kept++] = word;
    if (word.letter == 0) continue;
    line.present |= 1u << (word.letter - 'A');
    line.values[word.letter - 'A'] = word.value;
  }
  line.words.resize(kept);
  return true;
}

}  // namespace physical
