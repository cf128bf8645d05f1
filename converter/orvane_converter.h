// One run over one file: its paths, its machine state, and the steps of the
// run (state reset, backup, conversion pass, restore).
#pragma once

#include <iostream>
#include <ostream>
#include <string>

#include "converter/conversion_options.h"
#include "converter/file_io.h"
#include "converter/machine_state.h"
#include "platform/disk_interface.h"

namespace converter {

class OrvaneConverter {
 public:
  // `checkpoint` is called between the blocks of the backup and of the pass;
  // whatever it throws stops the run there, as any failure does. Every file
  // is reached through `disk`.
  explicit OrvaneConverter(std::string inFile, std::ostream& console = std::cout,
                           Checkpoint checkpoint = [] {}, DiskInterface& disk = systemDisk(),
                           ConversionOptions options = {})
      : inFile(std::move(inFile)),
        console_(console),
        checkpoint_(std::move(checkpoint)),
        disk_(disk),
        options_(options) {}
  OrvaneConverter(const OrvaneConverter&) = delete;
  OrvaneConverter& operator=(const OrvaneConverter&) = delete;

  // Part of the tool's stated interface; the run names its file once.
  void setInFile(std::string path) { inFile = std::move(path); }
  std::string getInFile() const { return inFile; }
  const std::string& getBackupFile() const { return backupFile; }

  void initializeLastKnownPositionHolders();

  // Derives the backup name (the input path less its last five characters,
  // plus "bak"), prints it, locks the input for the rest of the run and
  // copies it there, synced to disk.
  void setupBackupFile();

  // Reads the backup and writes the converted file over the input, which
  // must still be the file at the input path; the result is synced to disk.
  // Refuses unless this run made a complete backup.
  void convertGcodeToPcode();

  // Copies the backup back over the input, when this run has begun
  // rewriting it: into the very file it rewrote, whatever the input path
  // names by then.
  void revertGcodeFromBackup();

 private:
  void refuseUnlessPathIsTheInput(const std::string& when);

  std::string inFile;
  std::string backupFile;
  MachineState state;
  std::ostream& console_;
  Checkpoint checkpoint_;
  DiskInterface& disk_;
  ConversionOptions options_;
  // The input, open from the backup to the end of the run: it holds the
  // lock that keeps a second run off the file.
  File input_;
  FileInfo inputInfo_;
  // This run's backup, open from the moment it is complete: the pass and
  // the restore read it, not whatever the backup path names later.
  File backup_;
  // The input opened for rewriting, checked to be the locked file; kept for
  // the restore.
  File output_;
  // Set once this run's backup is complete and on disk: only then may the
  // input be rewritten.
  bool backupComplete_ = false;
  // Set once the input is opened for rewriting: only then is it restored.
  bool rewriting_ = false;
};

}  // namespace converter
