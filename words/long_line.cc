#include "words/long_line.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "words/words.h"

namespace words {

namespace {

// Whether a text seen a piece at a time holds `wanted`, across the seams.
class PieceSearch {
 public:
  explicit PieceSearch(std::string_view wanted) : wanted_(wanted) {}

  void add(std::string_view piece) {
    if (found_) return;
    const std::size_t keep = wanted_.size() - 1;
    const std::string seam = tail_ + std::string(piece.substr(0, keep));
    found_ = seam.find(wanted_) != std::string::npos || piece.find(wanted_) != std::string_view::npos;
    const std::string joined = tail_ + std::string(piece.substr(piece.size() > keep ? piece.size() - keep : 0));
    tail_ = joined.substr(joined.size() > keep ? joined.size() - keep : 0);
  }

  bool found() const { return found_; }

 private:
  std::string_view wanted_;
  std::string tail_;
  bool found_ = false;
};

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

LongLineFacts writeLongLine(LineReader& in, std::string_view head, const LongLineOut& out,
                            std::int64_t lineNumber) {
  PieceSearch g92("G92 "), e0("E0");
  HeldBlanks held;
  std::string_view piece = head;
  for (bool more = true; more; more = in.lineIsCut() && in.nextPiece(piece)) {
    g92.add(piece);
    e0.add(piece);
    const std::size_t textEnd = trimRightView(piece).size();
    if (textEnd > 0) {
      held.writeTo(out);
      out.piece(piece.substr(0, textEnd));
    }
    held.add(piece.substr(textEnd), lineNumber);
  }
  out.piece("\n");
  return {g92.found() && e0.found()};
}

}  // namespace words
