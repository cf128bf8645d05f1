// The number a G-code word carries.
#pragma once

#include <string_view>

namespace words {

// The number a word carries: atof() of the text after its first character,
// as glibc reads it on every system (numberValue), so "X" and "Xabc" read 0,
// "X0x1p3" reads 8 and "X\t5" reads 5.
double wordValue(std::string_view word);

}  // namespace words
