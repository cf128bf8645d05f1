// What the backup's naming rule (the path's last five characters replaced
// by "bak") does to a name with an extension shorter than ".gcode".
#pragma once

#include <string>

// A console line saying that the backup name of `path` drops characters of
// the file's own name, and naming the files beside it that share the backup;
// empty when the five characters replaced are all of its extension.
std::string backupNameNote(const std::string& path, const std::string& backup, std::size_t replaced);
