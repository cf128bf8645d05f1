// One run over one file: its paths, its machine state, and the steps of the
// run (state reset, backup, conversion pass, restore).
#pragma once

#include <iostream>
#include <ostream>
#include <string>

#include "converter/machine_state.h"

class OrvaneConverter {
 public:
  explicit OrvaneConverter(std::string inFile, std::ostream& console = std::cout)
      : inFile(std::move(inFile)), console_(console) {}
  OrvaneConverter(const OrvaneConverter&) = delete;
  OrvaneConverter& operator=(const OrvaneConverter&) = delete;

  void setInFile(std::string path) { inFile = std::move(path); }
  std::string getInFile() const { return inFile; }
  const std::string& getBackupFile() const { return backupFile; }

  void initializeLastKnownPositionHolders();

  // Derives the backup name (the input path less its last five characters,
  // plus "bak"), prints it and copies the input there, synced to disk.
  void setupBackupFile();

  // Reads the backup and writes the converted file over the input path.
  // Refuses unless this run made a complete backup.
  void convertGcodeToPcode();

  // Copies the backup back over the input path, when this run made one.
  void revertGcodeFromBackup();

 private:
  std::string inFile;
  std::string backupFile;
  MachineState state;
  std::ostream& console_;
  // Set once this run's backup is complete and on disk: only then may the
  // input be rewritten or restored.
  bool backupComplete_ = false;
};
