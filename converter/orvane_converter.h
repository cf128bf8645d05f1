// One run over one file: its paths, its machine state, and the steps of the
// run (state reset, backup, conversion pass, restore).
#pragma once

#include <iostream>
#include <ostream>
#include <string>
#include <string_view>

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
  // After that, the file and its backup are checked to hold what the run
  // wrote and read.
  void revertGcodeFromBackup();

  // What became of the file after a failure, as a sentence that names the
  // backup; empty where the reason has said it already.
  std::string whatBecameOfTheFile() const;

 private:
  void refuseUnlessPathIsTheInput(const std::string& when);
  void refuseUnlessOlderBackupMayGo();
  void writeOwn(std::string_view bytes, const std::string& when);
  void recordOwnWrite(const std::string& when);
  void refuseUnlessAsLeft(const std::string& when);
  void refuseUnlessFirstSectorIs(const std::string& expected, const std::string& when);
  [[noreturn]] void refuseWrittenByAnother(std::uint64_t size, const std::string& when);
  void refuseUnlessBackupUnchanged(const std::string& when);
  [[noreturn]] void refuseBackupChanged(const std::string& when);

  enum class Fate {
    untouched,      // nothing of the file written, or rewritten but not yet restored
    converted,
    restored,
    leftByAnother,  // another program wrote it during the pass or the restore
    backupChanged,  // another program wrote the backup while the file was being written
  };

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
  // Set once the input is opened for rewriting, and once its first byte is
  // written: only then is it restored.
  bool rewriting_ = false;
  bool touched_ = false;
  // Set once the input path is found to name another file, or none.
  bool pathMoved_ = false;
  // The backup as published, and the input as this run's last write left
  // it, with the bytes written so far.
  FileInfo backupInfo_;
  FileInfo lastWritten_;
  std::uint64_t written_ = 0;
  std::uint64_t syncedTo_ = 0;  // what the last sync of the pass covered
  std::uint64_t expectedSize_ = 0;
  std::string firstSector_;
  Fate fate_ = Fate::untouched;
};

}  // namespace converter
