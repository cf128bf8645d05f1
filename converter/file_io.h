// The run's file work over the disk interface: copies that are complete or
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk_interface.h"

namespace converter {

// Called between the blocks of a long copy or pass; it may throw to stop it
// there (an interrupted run).
using Checkpoint = std::function<void()>;

// Copies `source` (with `sourceInfo` taken when it was opened) to `path`
// through a temporary file beside it that is synced, given `permissions`
// and put in place of `path`: whatever happens, `path` holds either its old
// content or a complete copy. Should `source` change while it is copied, or
// `checkpoint` throw, the temporary file is removed and `path` keeps its old
// content. `notes` (name, value) are kept with the copy where the file
// system allows. Returns the copy, open for reading.
File replaceWithCompleteCopy(DiskInterface& disk, File& source, const FileInfo& sourceInfo,
                             const std::string& path, std::uint32_t permissions,
                             const Checkpoint& checkpoint = {},
                             const std::vector<std::pair<std::string, std::string>>& notes = {});

// Whether the first `length` bytes of `a` and `b` are the same (both
// files at least that long).
bool sameBytes(DiskInterface& disk, File& a, File& b, std::uint64_t length);

// Copies all of `from` over `to` from its first byte, calling `checkpoint`
// before each block; returns how many bytes were copied.
std::uint64_t copyFromStart(DiskInterface& disk, File& from, File& to, const Checkpoint& checkpoint = {});

}  // namespace converter
