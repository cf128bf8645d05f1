// The conversion fuzzer's one input, as a function the regression replay
// test calls too.
#pragma once

#include <string>
#include <string_view>

// Converts `input` in memory and holds the output to it with the physical
// checks. Returns what is wrong, or the empty string when nothing is (a move
// the converter refuses included).
std::string conversionFaultsOf(std::string_view input);
