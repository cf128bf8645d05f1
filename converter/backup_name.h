// Where a file's backup goes: the one rule the converter writes by and the
// preview looks for the original by, and what the rule does to a name whose
// extension is shorter than ".gcode".
#pragma once

#include <string>
#include <vector>

namespace converter {

// The path less its last five characters, plus "bak" (part.gcode ->
// part.bak). Nothing else is looked at, so the cut may reach into a folder's
// name. Empty for a path shorter than five characters: no backup can be
// named.
std::string backupPathFor(const std::string& path);

// A console line saying that the backup name of `path` drops characters of
// the file's own name, and naming the files beside it that share the backup;
// empty when the five characters replaced are all of its extension, or no
// backup can be named.
std::string backupNameNote(const std::string& path);

// The other files beside `path` whose backup name is its own, sorted.
std::vector<std::string> filesSharingBackupOf(const std::string& path);

}  // namespace converter
