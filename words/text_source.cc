#include "words/text_source.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace words {

namespace {

constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr std::size_t BYTE_ORDER_MARK_SIZE = 3;

// A control byte other than tab, line feed, vertical tab and form feed: a
// CR, to be looked at, or a byte no text holds.
bool isNotable(unsigned char byte) { return byte < 0x20 && !(byte >= '\t' && byte <= '\f'); }

// True when none of 16 bytes is notable: most of a file.
bool plainBlock(const char* p) {
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Unsigned x <= y as min(x, y) == x.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
  const __m128i blank = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8('\f' - '\t')), fromTab);
  return _mm_movemask_epi8(_mm_andnot_si128(blank, control)) == 0;
#else
  for (int i = 0; i < 16; ++i)
    if (isNotable(static_cast<unsigned char>(p[i]))) return false;
  return true;
#endif
}

std::string controlByteReason(unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return std::string("the file holds a control byte (") + hex + "): it is binary or damaged, not G-code text";
}

const char* const NUL_REASON = "the file holds a NUL byte: it is binary or damaged, not G-code text";
const char* const CARRIAGE_RETURN_REASON =
    "a carriage return without a line feed: the file's lines are separated by carriage returns "
    "alone, which the tool does not read as line ends";

class CheckedText {
 public:
  explicit CheckedText(LineReader::Read source) : source_(std::move(source)) {}

  std::size_t operator()(char* buffer, std::size_t capacity) {
    if (!pending_.empty()) throw NotText(pending_);
    for (;;) {
      std::size_t got = source_(buffer, capacity);
      if (!started_) got = withoutByteOrderMark(buffer, capacity, got);
      if (got == 0) return 0;  // a run of NULs at the end is dropped
      if (heldNuls_) {
        // They end the file only if nothing but NULs follows.
        std::size_t i = 0;
        while (i < got && buffer[i] == '\0') ++i;
        if (i < got) throw NotText(NUL_REASON);
        continue;
      }
      const std::size_t bad = firstFault(buffer, got);
      if (bad == got) return got;
      if (buffer[bad] == '\0' && onlyNulsFrom(buffer, bad, got)) {
        heldNuls_ = true;
        if (bad > 0) return bad;
        continue;
      }
      pending_ = buffer[bad] == '\0'   ? NUL_REASON
                 : afterCarriageReturn_ ? CARRIAGE_RETURN_REASON
                                       : controlByteReason(static_cast<unsigned char>(buffer[bad]));
      if (bad == 0) throw NotText(pending_);
      return bad;
    }
  }

 private:
  // The first read: a byte-order mark is skipped, read to its end first.
  std::size_t withoutByteOrderMark(char* buffer, std::size_t capacity, std::size_t got) {
    while (got > 0 && got < BYTE_ORDER_MARK_SIZE && got < capacity &&
           std::memcmp(buffer, BYTE_ORDER_MARK, got) == 0) {
      const std::size_t more = source_(buffer + got, capacity - got);
      if (more == 0) break;
      got += more;
    }
    started_ = true;
    if (got < BYTE_ORDER_MARK_SIZE || std::memcmp(buffer, BYTE_ORDER_MARK, BYTE_ORDER_MARK_SIZE) != 0)
      return got;
    std::memmove(buffer, buffer + BYTE_ORDER_MARK_SIZE, got - BYTE_ORDER_MARK_SIZE);
    got -= BYTE_ORDER_MARK_SIZE;
    return got > 0 ? got : source_(buffer, capacity);
  }

  static bool onlyNulsFrom(const char* p, std::size_t from, std::size_t size) {
    for (std::size_t i = from; i < size; ++i)
      if (p[i] != '\0') return false;
    return true;
  }

  // The first byte that is no text's, or a carriage return's first byte
  // after it that is neither a CR nor a line feed; `size` when none.
  std::size_t firstFault(const char* p, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
      if (!afterCarriageReturn_ && i + 16 <= size && plainBlock(p + i)) {
        i += 16;
        continue;
      }
      const std::size_t end = i + 16 < size ? i + 16 : size;
      for (; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(p[i]);
        if (afterCarriageReturn_) {
          if (byte == '\n') afterCarriageReturn_ = false;
          else if (byte != '\r') return i;
        } else if (byte == '\r') {
          afterCarriageReturn_ = true;
        } else if (isNotable(byte)) {
          return i;
        }
      }
    }
    return size;
  }

  LineReader::Read source_;
  bool started_ = false;
  bool heldNuls_ = false;
  bool afterCarriageReturn_ = false;
  std::string pending_;  // the fault, once the bytes before it are handed on
};

}  // namespace

LineReader::Read checkedText(LineReader::Read source) { return CheckedText(std::move(source)); }

}  // namespace words
