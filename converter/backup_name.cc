/*
 * Cuts a fixed number of characters off a path to get its backup name, then finds which
 * neighbouring files lose their difference in that cut. The note and the list of sharing files
 * both rest on one directory scan, which matches names by prefix and length alone. Both entry
 * points check the path's length before subtracting from it, since the helpers take an unsigned
 * difference that would wrap on a shorter path.
 */
#include "converter/backup_name.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace converter {

namespace {

constexpr std::size_t REPLACED_LENGTH = 5;  // ".gcode"'s last five: "gcode"

// The most files named in the note.
constexpr std::size_t NAMED = 5;

// Whether the characters replaced reach past the extension: its dot, or
// the name before it, or the folder.
bool dropsNameCharacters(const std::string& path, std::size_t replaced) {
  // For "model.nc" the dot is at 5 and the cut starts at 8 - 5 = 3, so name characters go; for
  // "part.gcode" the dot at 4 lies before the cut at 5 and survives. A dot before the last slash
  // belongs to a folder and doesn't count as an extension.
  const std::size_t nameStart = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
  const std::size_t dot = path.find_last_of('.');
  return dot == std::string::npos || dot < nameStart || dot >= path.size() - replaced;
}

// The other files in the folder of `stem`'s end that are `stem` and
// `replaced` characters more: they back up to the same name.
std::vector<std::string> filesSharing(const std::string& path, const std::string& stem, std::size_t replaced) {
  const std::size_t slash = stem.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash + 1);
  const std::string prefix = slash == std::string::npos ? stem : stem.substr(slash + 1);
  // Taken from the path, not the stem, so it holds the cut characters too: "part.gcode" for
  // "dir/part.gcode", whose prefix is "part".
  const std::string ownName = path.substr(stem.size() - prefix.size());
  std::vector<std::string> names;
  std::error_code error;
  // The error code keeps an unreadable folder from throwing; the loop then ends with the names
  // found so far, possibly none.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() == prefix.size() + replaced && name.starts_with(prefix) && name != ownName)
      names.push_back(slash == std::string::npos ? name : folder + name);
  }
  // Directory order is unspecified, so sorting keeps the messages stable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string backupPathFor(const std::string& path) {
  if (path.size() < REPLACED_LENGTH) return "";
  return path.substr(0, path.size() - REPLACED_LENGTH) + "bak";
}

std::string backupNameNote(const std::string& path) {
  const std::size_t replaced = REPLACED_LENGTH;
  const std::string backup = backupPathFor(path);
  if (backup.empty() || !dropsNameCharacters(path, replaced)) return "";
  const std::string stem = path.substr(0, path.size() - replaced);
  const std::string paths = stem.empty() ? "every path of " + std::to_string(replaced) + " characters"
                                          : "every path of \"" + stem + "\" and " + std::to_string(replaced) +
                                                " more characters";
  std::string note = "Note: the backup name " + backup + " drops characters of the name " + path + ": " + paths +
                     " backs up to it, and a backup made for another of them is not replaced";
  const std::vector<std::string> sharing = filesSharing(path, stem, replaced);
  if (sharing.empty()) return note;
  note += " (here also: ";
  // With seven sharing files, five are named and the rest become "and 2 more".
  for (std::size_t k = 0; k < sharing.size() && k < NAMED; ++k) note += (k > 0 ? ", " : "") + sharing[k];
  if (sharing.size() > NAMED) note += " and " + std::to_string(sharing.size() - NAMED) + " more";
  return note + ")";
}

std::vector<std::string> filesSharingBackupOf(const std::string& path) {
  if (path.size() < REPLACED_LENGTH) return {};
  return filesSharing(path, path.substr(0, path.size() - REPLACED_LENGTH), REPLACED_LENGTH);
}

}  // namespace converter
