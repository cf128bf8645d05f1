// Up to sixteen bytes of a text in two 64-bit words, read without a call to
// memcpy and without reading past the text: words and numbers are a few
// bytes, for which the call would cost more than the bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bytes {

// Bytes read as a little-endian number: the first in the lowest byte.
template <class Word>
Word loadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof word == 8) word = __builtin_bswap64(word);
    if constexpr (sizeof word == 4) word = __builtin_bswap32(word);
  }
  return word;
}

// Stores the eight bytes of `text`, lowest byte first, at `out`.
inline void storeText(char* out, std::uint64_t text) {
  if constexpr (std::endian::native == std::endian::big) text = __builtin_bswap64(text);
  std::memcpy(out, &text, 8);
}

// Sixteen bytes of a text, zero padded, the first in the lowest byte of
// `low`.
struct SixteenBytes {
  std::uint64_t low = 0, high = 0;
};

// The first min(size, 16) bytes of `text`, in overlapping loads: two words,
// or two half words, or three single bytes.
inline SixteenBytes firstSixteenBytes(const char* text, std::size_t size) {
  SixteenBytes w;
  if (size >= 8) {
    w.low = loadWord<std::uint64_t>(text);
    if (size >= 16) {
      w.high = loadWord<std::uint64_t>(text + 8);
    } else if (size > 8) {  // bytes 8 to size - 1, from the last eight
      w.high = loadWord<std::uint64_t>(text + size - 8) >> 8 * (16 - size);
    }
  } else if (size >= 4) {
    w.low = loadWord<std::uint32_t>(text) |
            std::uint64_t{loadWord<std::uint32_t>(text + size - 4)} << 8 * (size - 4);
  } else if (size > 0) {
    w.low = static_cast<unsigned char>(text[0]) |
            std::uint64_t{static_cast<unsigned char>(text[size / 2])} << 8 * (size / 2) |
            std::uint64_t{static_cast<unsigned char>(text[size - 1])} << 8 * (size - 1);
  }
  return w;
}

}  // namespace bytes
