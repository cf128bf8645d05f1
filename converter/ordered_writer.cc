#include "converter/ordered_writer.h"

namespace converter {

namespace {

// The smallest unit a disk writes whole.
constexpr std::size_t FIRST_SECTOR = 512;

}  // namespace

// Written over the old bytes from the first on and cut to length at the end,
// never emptied first: on ext4 a file emptied and written again is flushed
// at its close. A run killed half way, or a machine that lost power, however
// the blocks were written out, leaves a file that starts with the header,
// refused as already converted, with the original in the backup.
void OrderedWriter::write(std::string_view bytes) {
  checkpoint_();
  if (written_ == 0) {
    const std::string_view first = bytes.substr(0, FIRST_SECTOR);
    disk_.write(output_, first);
    disk_.sync(output_);
    written_ += first.size();
    bytes.remove_prefix(first.size());
  }
  disk_.write(output_, bytes);
  written_ += bytes.size();
}

void OrderedWriter::finish() {
  disk_.truncate(output_, written_);
  disk_.sync(output_);
}

}  // namespace converter
