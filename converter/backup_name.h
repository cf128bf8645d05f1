// Where a file's backup goes: the one rule the converter writes by and the
// preview looks for the original by.
#pragma once

#include <string>

namespace converter {

// The path less its last five characters, plus "bak" (part.gcode ->
// part.bak). Nothing else is looked at, so the cut may reach into a folder's
// name. Empty for a path shorter than five characters: no backup can be
// named.
std::string backupPathFor(const std::string& path);

}  // namespace converter
