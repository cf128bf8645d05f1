/*
 * Copies and compares files in bounded blocks through a DiskInterface. A replacement is built
 * under a temporary name: the bytes go in first, then the source is checked again, the notes are
 * set, and the finished file is synced before it is published.
 */
#include "converter/file_io.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace converter {

namespace {

// Large enough that the calls cost nothing, small enough that an interrupt
// is seen within a few milliseconds.
constexpr std::uint64_t COPY_BLOCK = 16 << 20;

}  // namespace

std::uint64_t copyFromStart(DiskInterface& disk, File& from, File& to, const Checkpoint& checkpoint) {
  std::uint64_t copied = 0;
  for (;;) {
    if (checkpoint) checkpoint();
    // The count so far is the offset in both files, so a short copy just continues from where it
    // stopped; only 0 ends the loop.
    const std::uint64_t got = disk.copyRange(from, to, copied, COPY_BLOCK);
    if (got == 0) return copied;
    copied += got;
  }
}

File replaceWithCompleteCopy(DiskInterface& disk, File& source, const FileInfo& sourceInfo,
                             const std::string& path, std::uint32_t permissions,
                             const Checkpoint& checkpoint,
                             const std::vector<std::pair<std::string, std::string>>& notes) {
  File copy = disk.createTemporaryBeside(path, permissions);
  const std::uint64_t copied = copyFromStart(disk, source, copy, checkpoint);
  // The last moment a stop costs nothing but the copy.
  if (checkpoint) checkpoint();
  // The byte count alone would miss a rewrite of the same length, so the source's info is taken
  // again after the last block.
  if (copied != sourceInfo.size || !isUnchangedSince(disk.infoOf(source), sourceInfo))
    throw std::runtime_error(source.path() + " changed while it was being copied to " + path +
                             " (another program is writing to it)");
  for (const auto& [name, value] : notes) disk.setNote(copy, name, value);
  disk.sync(copy);
  disk.publish(copy);
  return copy;
}

bool sameBytes(DiskInterface& disk, File& a, File& b, std::uint64_t length) {
  std::vector<char> ours(1 << 16), theirs(1 << 16);
  for (std::uint64_t offset = 0; offset < length;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(ours.size(), length - offset));
    const std::size_t got = disk.readAt(a, ours.data(), want, offset);
    // `b` is asked for just what `a` gave, so a short read of `a` is no mismatch, while fewer
    // bytes from `b` count as a difference.
    if (got == 0 || disk.readAt(b, theirs.data(), got, offset) != got ||
        std::memcmp(ours.data(), theirs.data(), got) != 0)
      return false;
    offset += got;
  }
  return true;
}

}  // namespace converter
