#include "converter/backup_name.h"

#include <gtest/gtest.h>

#include <string>

namespace converter {

TEST(BackupName, LastFiveCharactersBecomeBak) {
  struct Case {
    std::string path, backup;
  } cases[] = {
      {"part.gcode", "part.bak"},
      {"dir/part.gcode", "dir/part.bak"},
      {"PART.GCODE", "PART.bak"},
      {"model.nc", "modbak"},
      {"out/a.gc", "outbak"},  // the cut reaches into the folder's name
      {"a.gcode.txt", "a.gcodbak"},
      {".gcode", ".bak"},
      {"abcde", "bak"},
      {"a.gc", ""},  // shorter than five: no backup can be named
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(backupPathFor(c.path), c.backup) << c.path;
}

}  // namespace converter
