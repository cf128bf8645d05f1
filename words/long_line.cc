#include "words/long_line.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "words/words.h"

namespace words {

namespace {

// Blanks seen but not yet written: written once text follows them, dropped
// at the line's end. Kept as runs of one byte, so that a gigabyte of spaces
// costs nothing.
class HeldBlanks {
 public:
  static constexpr std::size_t MOST_RUNS = 1 << 16;

  void add(std::string_view blanks, std::int64_t lineNumber) {
    for (char c : blanks) {
      if (!runs_.empty() && runs_.back().first == c) {
        ++runs_.back().second;
        continue;
      }
      if (runs_.size() == MOST_RUNS)
        throw std::range_error("line " + std::to_string(lineNumber) +
                               ": line too long to hold, with too many mixed blanks to trim");
      runs_.emplace_back(c, 1);
    }
  }

  void writeTo(const LongLineOut& out) {
    for (const auto& [c, count] : runs_) out.repeated(c, count);
    runs_.clear();
  }

 private:
  std::vector<std::pair<char, std::uint64_t>> runs_;
};

}  // namespace

void writeLongLine(LineReader& in, std::string_view head, const LongLineOut& out,
                            std::int64_t lineNumber) {
  HeldBlanks held;
  std::string_view piece = head;
  for (bool more = true; more; more = in.lineIsCut() && in.nextPiece(piece)) {
    const std::size_t textEnd = trimRightView(piece).size();
    if (textEnd > 0) {
      held.writeTo(out);
      out.piece(piece.substr(0, textEnd));
    }
    held.add(piece.substr(textEnd), lineNumber);
  }
  out.piece("\n");
}

}  // namespace words
