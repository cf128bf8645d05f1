// Where chosen bytes stand in a short text, one bit per byte: the few
// questions every line is asked (where its words and its comment begin, does
// it hold "G92 ") answered sixteen bytes at a time instead of byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bytes/simd.h"
#include "bytes/sixteen_bytes.h"

namespace bytes {

// The blocks of a text of more than 16 * (BLOCKS - 1) and at most
// 16 * BLOCKS bytes (BLOCKS 1 to 4), read without reading past it: whole
// blocks in place, then the text's last 16 bytes, whose bits are moved into
// place; a text under 16 bytes in overlapping word loads. Bit i of a mask
// stands for byte i; bits past the text's size are clear.
template <int BLOCKS>
class ByteMasks {
 public:
  static constexpr std::size_t CAPACITY = 16 * BLOCKS;

  explicit ByteMasks(std::string_view text) : size_(text.size()) {
#if ORVANE_SSE2
    const char* p = text.data();
    if (BLOCKS == 1 && size_ < 16) {
      blocks_[0] = shortBlock(p, size_);
      return;
    }
    for (int block = 0; block < BLOCKS - 1; ++block)
      blocks_[block] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * block));
    // Of the last 16 bytes, the first lastShift_ belong to the block before.
    blocks_[BLOCKS - 1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size_ - 16));
    lastShift_ = static_cast<int>(CAPACITY - size_);
#else
    std::memcpy(bytes_, text.data(), size_);
#endif
  }

  std::size_t size() const { return size_; }

  // The bytes equal to `c`.
  std::uint64_t equalTo(char c) const {
#if ORVANE_SSE2
    const __m128i wanted = _mm_set1_epi8(c);
    return combine([wanted](__m128i bytes) { return _mm_cmpeq_epi8(bytes, wanted); });
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < size_; ++i)
      if (bytes_[i] == c) mask |= std::uint64_t{1} << i;
    return mask;
#endif
  }

  // The bytes from `low` to `high` (unsigned byte values, low <= high).
  std::uint64_t between(unsigned char low, unsigned char high) const {
#if ORVANE_SSE2
    // x - low, wrapping, is at most high - low exactly for the bytes wanted.
    const __m128i base = _mm_set1_epi8(static_cast<char>(low));
    const __m128i span = _mm_set1_epi8(static_cast<char>(high - low));
    return combine([base, span](__m128i bytes) {
      const __m128i offset = _mm_sub_epi8(bytes, base);
      return _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
    });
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
#if ORVANE_SSE2
  // The masks of `matches` over every block, each block's bits in place.
  template <class Matches>
  std::uint64_t combine(Matches matches) const {
    std::uint64_t mask = 0;
    for (int block = 0; block < BLOCKS; ++block) {
      std::uint64_t bits = static_cast<std::uint32_t>(_mm_movemask_epi8(matches(blocks_[block])));
      if (block == BLOCKS - 1) bits >>= lastShift_;
      mask |= bits << (16 * block);
    }
    return mask & inText();
  }

  // Fewer than 16 bytes, zero padded.
  static __m128i shortBlock(const char* p, std::size_t size) {
    const SixteenBytes bytes = firstSixteenBytes(p, size);
    return _mm_set_epi64x(static_cast<long long>(bytes.high), static_cast<long long>(bytes.low));
  }

  __m128i blocks_[BLOCKS];
  int lastShift_ = 0;
#else
  char bytes_[CAPACITY];
#endif
  std::size_t size_;
};

// Calls `ask` with the ByteMasks of `text` in as few blocks as hold it, and
// returns its answer; a text longer than 64 bytes goes to `askLong`.
template <class Ask, class AskLong>
auto askByteMasks(std::string_view text, Ask ask, AskLong askLong) {
  if (text.size() <= 16) return ask(ByteMasks<1>(text));
  if (text.size() <= 32) return ask(ByteMasks<2>(text));
  if (text.size() <= 48) return ask(ByteMasks<3>(text));
  if (text.size() <= 64) return ask(ByteMasks<4>(text));
  return askLong(text);
}

}  // namespace bytes
