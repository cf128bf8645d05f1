#include "words/text_source.h"

#include <gtest/gtest.h>

#include <string>

namespace words {

namespace {

// What the lines of `text` read through checkedText come to, read in
// `chunk`-byte reads: the lines joined by "|", then "!" and the fault's
// start if there is one, with the number of the line being read.
std::string readThrough(const std::string& text, std::size_t chunk) {
  LineReader reader(checkedText(readFromMemory(text, chunk)), 16);
  std::string read;
  int lines = 0;
  try {
    for (std::string_view line; reader.nextLine(line);) {
      ++lines;
      read += std::string(line) + "|";
    }
  } catch (const NotText& fault) {
    read += "! line " + std::to_string(lines + 1) + ": " + std::string(fault.what()).substr(0, 20);
  }
  return read;
}

}  // namespace

TEST(CheckedText, SkipsAByteOrderMarkDropsEndingNulsAndRefusesWhatIsNotText) {
  const std::string nul(1, '\0');
  struct Case {
    std::string text;
    std::string read;
  } cases[] = {
      {"G1 X1\nM104\n", "G1 X1|M104|"},
      {"\xEF\xBB\xBFG1 X1\n", "G1 X1|"},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB", "\xEF\xBB|"},
      {"G1\xEF\xBB\xBF\n", "G1\xEF\xBB\xBF|"},  // only at the start
      {"G1 X1\n" + nul + nul + nul, "G1 X1|"},
      {"G1 X1" + std::string(40, '\0'), "G1 X1|"},
      {"G1 X1\r\nM104\r\r\n", "G1 X1\r|M104\r\r|"},
      {"G1 X1\r", "G1 X1\r|"},
      {"G1 X1\t\f\v\n", "G1 X1\t\f\v|"},
      {"G1" + nul + "X1\n", "! line 1: the file holds a NUL"},
      {"G1 X1\nM104 S200 ; a comment of some length\n" + nul + "M105\n",
       "G1 X1|M104 S200 ; a comment of some length|! line 3: the file holds a NUL"},
      {"G1 X1\n" + std::string(40, '\0') + "x", "G1 X1|! line 2: the file holds a NUL"},
      {"M104\nM105 \x1b[0m\n", "M104|! line 2: the file holds a con"},
      {"G1 X1\rG1 X2\r", "! line 1: a carriage return wi"},
      {"G1 X1\r\nG1 X2\r\r \n", "G1 X1\r|! line 2: a carriage return wi"},
  };
  for (const Case& c : cases)
    for (std::size_t chunk : {1, 2, 7, 1 << 20})
      EXPECT_EQ(readThrough(c.text, chunk), c.read) << c.text << " chunk " << chunk;
}

}  // namespace words
