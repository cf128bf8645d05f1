// Writes the converted file over the input in file order: the first sector,
// which holds the header's first line, reaches the disk before any other
// byte is overwritten, and the end cuts the file to length and syncs it.
#pragma once

#include <cstdint>
#include <string_view>

#include "converter/file_io.h"
#include "platform/disk_interface.h"

namespace converter {

class OrderedWriter {
 public:
  // `checkpoint` is called before each write.
  OrderedWriter(DiskInterface& disk, File& output, const Checkpoint& checkpoint)
      : disk_(disk), output_(output), checkpoint_(checkpoint) {}

  // The next bytes of the file.
  void write(std::string_view bytes);

  // Cuts the file after the bytes written and syncs it: completed means on
  // the disk.
  void finish();

 private:
  DiskInterface& disk_;
  File& output_;
  const Checkpoint& checkpoint_;
  std::uint64_t written_ = 0;
};

}  // namespace converter
