// Where chosen bytes stand in a short text, one bit per byte: the few
// questions every line is asked (where its words and its comment begin, does
// it hold "G92 ") answered sixteen bytes at a time instead of byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

// A copy of a text of at most 16 * BLOCKS bytes (BLOCKS 1 to 4), padded with
// zero bytes, so that it is read in whole blocks without reading past the
// original. Bit i of a mask stands for byte i; bits past the text's size are
// clear.
template <int BLOCKS>
class ByteMasks {
 public:
  static constexpr std::size_t CAPACITY = 16 * BLOCKS;

  // `text` holds at most CAPACITY bytes.
  explicit ByteMasks(std::string_view text) : size_(text.size()) {
    std::memset(bytes_, 0, sizeof bytes_);
    copyPadded(text.data(), text.size());
  }

  std::size_t size() const { return size_; }

  // The bytes equal to `c`. A zero byte may stand in the text too: asked
  // for, it is found only there.
  std::uint64_t equalTo(char c) const {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i wanted = _mm_set1_epi8(c);
    std::uint64_t mask = 0;
    for (int block = 0; block < BLOCKS; ++block)
      mask |= blockMask(_mm_cmpeq_epi8(load(block), wanted)) << (16 * block);
    return c == 0 ? mask & inText() : mask;
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < size_; ++i)
      if (bytes_[i] == c) mask |= std::uint64_t{1} << i;
    return mask;
#endif
  }

  // The bytes from `low` to `high` (unsigned byte values, 0 < low <= high).
  std::uint64_t between(unsigned char low, unsigned char high) const {
#if defined(__SSE2__) && defined(__x86_64__)
    // x - low, wrapping, is at most high - low exactly for the bytes wanted.
    const __m128i base = _mm_set1_epi8(static_cast<char>(low));
    const __m128i span = _mm_set1_epi8(static_cast<char>(high - low));
    std::uint64_t mask = 0;
    for (int block = 0; block < BLOCKS; ++block) {
      const __m128i offset = _mm_sub_epi8(load(block), base);
      mask |= blockMask(_mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset)) << (16 * block);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const auto byte = static_cast<unsigned char>(bytes_[i]);
      if (byte >= low && byte <= high) mask |= std::uint64_t{1} << i;
    }
    return mask;
#endif
  }

  // The bits of the text's bytes.
  std::uint64_t inText() const {
    return size_ == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << size_) - 1;
  }

 private:
#if defined(__SSE2__) && defined(__x86_64__)
  __m128i load(int block) const {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes_) + block);
  }
  static std::uint64_t blockMask(__m128i matches) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(matches));
  }
#endif

  // Whole blocks of 16, then the last 16 bytes of the text in place, which
  // covers a part block; below 16 bytes, two overlapping words.
  void copyPadded(const char* text, std::size_t size) {
    if (size >= 16) {
      for (std::size_t at = 0; at + 16 <= size; at += 16) std::memcpy(bytes_ + at, text + at, 16);
      std::memcpy(bytes_ + size - 16, text + size - 16, 16);
    } else if (size >= 8) {
      std::memcpy(bytes_, text, 8);
      std::memcpy(bytes_ + size - 8, text + size - 8, 8);
    } else if (size >= 4) {
      std::memcpy(bytes_, text, 4);
      std::memcpy(bytes_ + size - 4, text + size - 4, 4);
    } else if (size > 0) {
      bytes_[0] = text[0];
      bytes_[size / 2] = text[size / 2];
      bytes_[size - 1] = text[size - 1];
    }
  }

  alignas(16) char bytes_[CAPACITY];
  std::size_t size_;
};

// Calls `ask` with the ByteMasks of `text` in as few blocks as hold it, and
// returns its answer; a text longer than 64 bytes goes to `askLong`.
template <class Ask, class AskLong>
auto askByteMasks(std::string_view text, Ask ask, AskLong askLong) {
  if (text.size() <= 32) return ask(ByteMasks<2>(text));
  if (text.size() <= 64) return ask(ByteMasks<4>(text));
  return askLong(text);
}
