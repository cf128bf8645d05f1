/*
 * Narrows what machine::readGcodeLine parsed to the converter's view, editing the line in place;
 * isRunTogetherCommand picks the lines left whole.
 */
#include "tests/physical/converter_reading.h"

namespace physical {

bool isRunTogetherMove(const machine::GcodeLine& line) {
  return line.letter == 'G' && line.subcode < 0 && line.number <= 3 && !line.words.empty() &&
         line.words.front().runIn;
}

bool isRunTogetherCommand(const machine::GcodeLine& line) {
  if (line.subcode >= 0 || line.words.empty() || !line.words.front().runIn) return false;
  const int n = line.number;
  if (line.letter == 'M') return n == 82 || n == 83;
  return line.letter == 'G' && (n <= 3 || (n >= 17 && n <= 19) || n == 28 || (n >= 90 && n <= 92));
}

bool readAsConverted(std::string_view text, machine::GcodeLine& line) {
  if (!machine::readGcodeLine(text, line)) return false;
  if (!line.runTogether || isRunTogetherCommand(line)) return true;
  if (!line.words.empty() && line.words.front().runIn) {
    // Cleared so the line shows no command even to code that looks past the false result.
    line.letter = 0;
    return false;
  }
  std::size_t kept = 0;
  // Rebuilt from the kept words: "M204 X10Y5" leaves only X's bit. A dropped letter's value isn't
  // reset, so it counts only where its bit is set.
  line.present = 0;
  for (const machine::Word& word : line.words) {
    if (word.runIn) continue;
    line.words[kept++] = word;
    // Kept, but with no letter the shift below would be negative.
    if (word.letter == 0) continue;
    line.present |= 1u << (word.letter - 'A');
    line.values[word.letter - 'A'] = word.value;
  }
  line.words.resize(kept);
  return true;
}

}  // namespace physical
