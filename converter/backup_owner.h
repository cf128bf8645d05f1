// Whose backup a file at a backup path is. Different inputs can share a
// backup name (part1.nc and part2.nc both back up to parbak), so a backup
// carries its input's name in a note where the file system keeps notes,
// and an older backup is replaced only when it is known to be this input's.
#pragma once

#include <string>
#include <vector>

#include "platform/disk_interface.h"

namespace converter {

// The note naming a backup's input, and the one a run keeps on its backup
// while it rewrites or restores the input from it.
inline const std::string BACKUP_OF_NOTE = "orvane.backup-of";
inline const std::string REWRITING_NOTE = "orvane.rewriting";

// The input's name as its backup records it: the input path seen from the
// backup's folder ("part.gcode" for dir/part.gcode, "out/a.gc" for outbak),
// so that the record holds however the folder is reached.
std::string recordedNameOf(const std::string& inputPath);

struct BackupOwner {
  enum Kind {
    thisFile,     // its note names the input
    anotherFile,  // its note names another file
    unknown,      // no note, and no other file beside it backs up to its name
    shared,       // no note, and other files beside it back up to its name
  } kind = unknown;
  std::string others;  // anotherFile: its name; shared: the files' names
};

// Whose backup the open file `backup` is, for the input at `inputPath`.
BackupOwner ownerOf(DiskInterface& disk, File& backup, const std::string& inputPath);

// Why the backup at `backupPath` (owned as `owner` says) may not be
// replaced by a copy of `inputPath`; empty when it may.
std::string refusalToReplace(const BackupOwner& owner, const std::string& backupPath,
                             const std::string& inputPath);

}  // namespace converter
