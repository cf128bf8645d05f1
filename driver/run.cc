#include "driver/run.h"

#include <exception>

#include "converter/orvane_converter.h"
#include "driver/interrupts.h"

int runConversion(const std::string& path, std::ostream& console, DiskInterface& disk,
                  const converter::ConversionOptions& options) {
  converter::OrvaneConverter converter(path, console, stopIfInterrupted, disk, options);
  int status = 1;
  try {
    console << "Processing .... " << converter.getInFile() << std::endl;
    converter.initializeLastKnownPositionHolders();
    converter.setupBackupFile();
    converter.convertGcodeToPcode();
    return 0;
  } catch (const std::exception& error) {
    console << "Orvane Conversion failed for the following reason!!!" << std::endl;
    console << error.what() << std::endl;
    // The shell's convention, so that a script or a loop stops too.
    if (auto* interrupted = dynamic_cast<const Interrupted*>(&error))
      status = 128 + interrupted->signal();
  }
  try {
    converter.revertGcodeFromBackup();
  } catch (const std::exception& error) {
    console << "Orvane could not restore " << path << " (" << error.what()
            << "); the original is still in " << converter.getBackupFile() << std::endl;
  }
  return status;
}
