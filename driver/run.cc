#include "driver/run.h"

#include <exception>

#include "converter/orvane_converter.h"

int runConversion(const std::string& path, std::ostream& console) {
  OrvaneConverter converter(path, console);
  try {
    console << "Processing .... " << converter.getInFile() << std::endl;
    converter.initializeLastKnownPositionHolders();
    converter.setupBackupFile();
    converter.convertGcodeToPcode();
    return 0;
  } catch (const std::exception& error) {
    console << "Orvane Conversion failed for the following reason!!!" << std::endl;
    console << error.what() << std::endl;
  }
  try {
    converter.revertGcodeFromBackup();
  } catch (const std::exception& error) {
    console << "Orvane could not restore " << path << " (" << error.what()
            << "); the original is still in " << converter.getBackupFile() << std::endl;
  }
  return 1;
}
