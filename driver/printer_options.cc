/*
 * Turns the text of the printer's facts into numbers in the caller's PrinterFacts. readPrinterFile
 * cuts a file into lines, checks each key with isPrinterFact and hands the value to
 * setPrinterFact. Problems travel back as text, "" meaning success, and gain the file name and
 * line number on the way up. Reading stops at the first problem, and facts set by earlier lines
 * stay set.
 */
#include "driver/printer_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Keep in step with setPrinterFact: a name added here alone would be accepted and its value
// dropped without a word.
const char* const FACTS[] = {"centre", "bed-radius", "accel", "max-turn-rate", "max-turn-accel"};

// The whole text a finite number, or false.
bool readNumber(const std::string& text, double& value) {
  // strtod would skip a leading space, so "125, 105" is refused here.
  if (text.empty() || text.front() == ' ') return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // strtod also reads "nan" and "inf", hence the finite check.
  return *end == '\0' && std::isfinite(value);
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

bool isPrinterFact(const std::string& name) {
  return std::find(std::begin(FACTS), std::end(FACTS), name) != std::end(FACTS);
}

std::string setPrinterFact(const std::string& name, const std::string& text,
                           converter::PrinterFacts& facts) {
  if (name == "centre") {
    const std::size_t comma = text.find(',');
    double x = 0, y = 0;
    // Both halves are read into locals first, so a bad Y leaves the centre as it was.
    if (comma == std::string::npos || !readNumber(text.substr(0, comma), x) ||
        !readNumber(text.substr(comma + 1), y))
      return "needs two numbers X,Y, not " + text;
    facts.centreGiven = true;
    facts.centreX = x, facts.centreY = y;
    return "";
  }
  double value = 0;
  if (!readNumber(text, value) || !(value > 0)) return "needs a number above 0, not " + text;
  if (name == "bed-radius") facts.bedRadius = value;
  if (name == "accel") facts.accel = value;
  if (name == "max-turn-rate") facts.maxTurnRate = value;
  if (name == "max-turn-accel") facts.maxTurnAccel = value;
  return "";
}

std::string readPrinterFile(const std::string& text, const std::string& fileName,
                            const std::vector<std::string>& given, converter::PrinterFacts& facts) {
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    const std::string where = fileName + " line " + std::to_string(lineNumber) + ": ";
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return where + "not a line key = value: " + line;
    const std::string key = trimmed(line.substr(0, equals));
    if (!isPrinterFact(key)) return where + "unknown key " + key;
    // Skipped before its value is read, so a bad value for an overridden key raises no problem.
    if (std::find(given.begin(), given.end(), key) != given.end()) continue;
    const std::string problem = setPrinterFact(key, trimmed(line.substr(equals + 1)), facts);
    if (!problem.empty()) return where + key + " " + problem;
  }
  return "";
}
