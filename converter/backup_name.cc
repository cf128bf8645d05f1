#include "converter/backup_name.h"

namespace converter {

std::string backupPathFor(const std::string& path) {
  constexpr std::size_t REPLACED_LENGTH = 5;  // ".gcode"'s last five: "gcode"
  if (path.size() < REPLACED_LENGTH) return "";
  return path.substr(0, path.size() - REPLACED_LENGTH) + "bak";
}

}  // namespace converter
