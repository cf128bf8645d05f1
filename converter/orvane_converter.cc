#include "converter/orvane_converter.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "converter/backup_name.h"
#include "converter/backup_owner.h"
#include "converter/conversion_pass.h"
#include "converter/converted_header.h"
#include "converter/file_io.h"
#include "converter/parallel_pass.h"
#include "format/output_buffer.h"
#include "words/line_reader.h"

namespace converter {

using format::OutputBuffer;
using words::LineReader;

namespace {

// The smallest unit a disk writes whole.
constexpr std::size_t FIRST_SECTOR = 512;
// How much output is written between two syncs during the pass.
constexpr std::uint64_t SYNC_EVERY = 4 << 20;

// The backup changed under a read made by the chunked pass's own thread,
// which only notes it: this one says so, and what became of the file.
struct BackupChangedWhileRead {};

// A file this tool wrote, read as the pass reads it (headerFoundIn).
bool startsWithOurHeader(DiskInterface& disk, File& input) {
  char head[HEAD_SIZE];
  return headerFoundIn(std::string_view(head, disk.readAt(input, head, sizeof head, 0))) !=
         HeaderStart::Neither;
}

// True when an existing backup is longer than the input and the input is
// its beginning: what a run interrupted while rewriting the input leaves.
// Converting that would replace the only complete original.
bool isCutShortCopyOf(DiskInterface& disk, File& input, const FileInfo& inputInfo,
                      const std::string& backupPath) {
  std::optional<FileInfo> backupInfo = disk.infoAt(backupPath);
  if (!backupInfo || backupInfo->kind != FileKind::regular || backupInfo->size <= inputInfo.size)
    return false;
  FileInfo opened;
  File backup = disk.openForReading(backupPath, opened);
  return sameBytes(disk, input, backup, inputInfo.size);
}

// True when `path` is a file that does not start with the header and is
// this input's backup as far as can be known: the original of an earlier
// run on it.
bool holdsItsOriginal(DiskInterface& disk, const std::string& path, const std::string& inputPath) {
  try {
    FileInfo info;
    File file = disk.openForReading(path, info);
    const BackupOwner owner = ownerOf(disk, file, inputPath);
    return !startsWithOurHeader(disk, file) &&
           (owner.kind == BackupOwner::thisFile || owner.kind == BackupOwner::unknown);
  } catch (const std::exception&) {
    return false;
  }
}

#ifdef _WIN32
// cmd.exe's form: every name in double quotes, which no Windows name can
// hold; /y so that copy does not stop to ask before replacing the file.
std::string copyBackCommand(const std::string& backupPath, const std::string& inputPath) {
  return "copy /y \"" + backupPath + "\" \"" + inputPath + "\"";
}
#else
// `name` as one word for a POSIX shell, quoted only where it needs to be.
std::string shellWord(const std::string& name) {
  const bool plain = !name.empty() && name.find_first_not_of(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+,:@%=-") == std::string::npos;
  // A leading dash would be read as an option.
  const std::string word = name.starts_with('-') ? "./" + name : name;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string copyBackCommand(const std::string& backupPath, const std::string& inputPath) {
  return "cp " + shellWord(backupPath) + " " + shellWord(inputPath);
}
#endif

bool isSameFile(DiskInterface& disk, const FileInfo& file, const std::string& otherPath) {
  std::optional<FileInfo> other = disk.infoAt(otherPath);
  return other && other->identity == file.identity;
}

}  // namespace

void OrvaneConverter::initializeLastKnownPositionHolders() {
  state = MachineState{};
  backupFile = inFile;
}

void OrvaneConverter::setupBackupFile() {
  std::string backupPath = backupPathFor(inFile);
  if (backupPath.empty())
    throw std::out_of_range("the path " + inFile +
                            " is shorter than five characters, so no backup name can be made from it");
  backupFile = backupPath;
  console_ << backupFile << std::endl;
  const std::string note = backupNameNote(inFile);
  if (!note.empty()) console_ << note << std::endl;

  input_ = disk_.openForReading(inFile, inputInfo_);
  // Before anything else: a second run must not even read what the first
  // is in the middle of writing.
  if (disk_.lockExclusive(input_) == LockResult::heldByAnother)
    throw std::runtime_error("another conversion of " + inFile +
                             " is running; this run leaves both files alone");
  if (startsWithOurHeader(disk_, input_)) {
    std::string reason = inFile + " was already converted (it starts with the \"" + std::string(CONVERTED_HEADER) +
                         "\" header); converting it again would replace the backup of the original";
    if (holdsItsOriginal(disk_, backupFile, inFile))
      reason += ". If an earlier run was interrupted, the original is in " + backupFile + ": " +
                copyBackCommand(backupFile, inFile);
    throw std::runtime_error(reason);
  }
  if (isCutShortCopyOf(disk_, input_, inputInfo_, backupFile))
    throw std::runtime_error(inFile + " is the beginning of its backup " + backupFile +
                             ": an earlier run was interrupted while rewriting it, and the original "
                             "is in " + backupFile + "; copy it back before converting again: " +
                             copyBackCommand(backupFile, inFile));
  if (isSameFile(disk_, inputInfo_, backupFile))
    throw std::runtime_error("the backup path " + backupFile + " is the input file " + inFile +
                             " itself (a link); copying onto it would empty it");
  refuseUnlessOlderBackupMayGo();
  backup_ = replaceWithCompleteCopy(disk_, input_, inputInfo_, backupFile, inputInfo_.permissions, checkpoint_,
                                    {{BACKUP_OF_NOTE, recordedNameOf(inFile)}});
  backupInfo_ = disk_.infoOf(backup_);
  backupComplete_ = true;
}

// An older backup goes only when it is this input's, and not the one an
// earlier run was still rewriting the input from when it stopped (unless
// the input is the same bytes again, copied back).
void OrvaneConverter::refuseUnlessOlderBackupMayGo() {
  std::optional<FileInfo> info = disk_.infoAt(backupFile);
  if (!info || info->kind != FileKind::regular) return;
  FileInfo opened;
  File older = disk_.openForReading(backupFile, opened);
  const BackupOwner owner = ownerOf(disk_, older, inFile);
  const std::string refusal = refusalToReplace(owner, backupFile, inFile);
  if (!refusal.empty()) throw std::runtime_error(refusal);
  if (owner.kind == BackupOwner::thisFile && disk_.noteOf(older, REWRITING_NOTE) &&
      !(opened.size == inputInfo_.size && sameBytes(disk_, input_, older, opened.size)))
    throw std::runtime_error("an earlier run on " + inFile + " stopped before it had finished rewriting or "
                             "restoring it (its backup " + backupFile + " says so): " + inFile +
                             " may hold neither its original nor its conversion, and the original is in " +
                             backupFile + "; copy it back before converting again: " +
                             copyBackCommand(backupFile, inFile));
}

// The rewrite and the restore go to the file this run locked and copied:
// should the path name another file by now (a new export renamed over it, a
// link put in its place), that file is not this run's to write.
void OrvaneConverter::refuseUnlessPathIsTheInput(const std::string& when) {
  std::optional<FileInfo> now = disk_.infoAt(inFile);
  if (now && now->identity == inputInfo_.identity) return;
  pathMoved_ = true;
  if (!now)
    throw std::runtime_error(inFile + " was removed or renamed " + when + "; the original is in " +
                             backupFile);
  throw std::runtime_error(inFile + " was replaced by another file " + when +
                           " (one renamed over it, or a link); the new " + inFile +
                           " is left as it is, and the original is in " + backupFile);
}

void OrvaneConverter::convertGcodeToPcode() {
  if (!backupComplete_)
    throw std::logic_error("no complete backup of " + inFile + " exists; it is left as it is");
  checkpoint_();
  const std::string beforeRewriting = "after it was copied to " + backupFile;
  refuseUnlessPathIsTheInput(beforeRewriting);
  // Another program could have written the input after the copy was taken:
  // its lines would be in neither file.
  lastWritten_ = disk_.infoOf(input_);
  if (!isUnchangedSince(lastWritten_, inputInfo_))
    throw std::runtime_error(inFile + " changed after it was copied to " + backupFile +
                             " (another program is writing to it); it is left as it is");
  File output = disk_.openForWriting(inFile);
  // The path could have changed between the look and the opening.
  if (disk_.infoOf(output).identity != inputInfo_.identity) refuseUnlessPathIsTheInput(beforeRewriting);
  output_ = std::move(output);
  rewriting_ = true;
  // Until the run ends cleanly, a second run after a kill knows the input
  // may be neither its original nor its conversion.
  disk_.setNote(backup_, REWRITING_NOTE, "1");
  // Written over the old bytes from the first on and cut to length at the
  // end, never emptied first: on ext4 a file emptied and written again is
  // flushed at its close. The first sector, which holds the header's first
  // line, reaches the disk before any other byte is overwritten: a run
  // killed half way, or a machine that lost power, however the blocks were
  // written out, leaves a file that starts with the header, refused as
  // already converted, with the original in the backup.
  std::uint64_t readOffset = 0;
  written_ = 0;
  syncedTo_ = 0;
  expectedSize_ = lastWritten_.size;
  const std::string during = "while the conversion was being written";
  const std::string reading = "while the conversion read it";
  LineReader::Read backupBytes = [this, &readOffset](char* buffer, std::size_t capacity) {
    if (!isUnchangedSince(disk_.infoOf(backup_), backupInfo_)) throw BackupChangedWhileRead{};
    const std::size_t got = disk_.readAt(backup_, buffer, capacity, readOffset);
    readOffset += got;
    return got;
  };
  const OutputBuffer::Drain write = [this, &during](std::string_view bytes) {
    checkpoint_();
    if (written_ == 0) {
      const std::string_view first = bytes.substr(0, FIRST_SECTOR);
      writeOwn(first, during);
      disk_.sync(output_);
      bytes.remove_prefix(first.size());
    }
    writeOwn(bytes, during);
    // Synced as it goes, so that the disk takes the output while the pass
    // makes the rest, and the sync before "completed" has little left.
    if (written_ - syncedTo_ >= SYNC_EVERY) {
      disk_.syncSoon(output_);
      syncedTo_ = written_;
    }
  };
  std::string note;
  // Exact mode's feed in force is a chain through every segment: a pass
  // working out where each chunk starts would write them all, so it goes
  // line after line.
  try {
    if (options_.jobs <= 1 || options_.exact) {
      LineReader lines = gcodeLines([this, &backupBytes](char* buffer, std::size_t capacity) {
        checkpoint_();
        return backupBytes(buffer, capacity);
      });
      OutputBuffer out(write);
      note = convertLines(lines, out, state, console_, std::time(nullptr), options_);
    } else {
      // The reads are made by a thread of the pass: the checkpoint is the
      // writer's, in this one.
      note = convertInChunks(std::move(backupBytes), write, console_, std::time(nullptr), options_, checkpoint_);
    }
  } catch (const BackupChangedWhileRead&) {
    refuseBackupChanged(reading);
  }
  refuseUnlessAsLeft(during);
  disk_.truncate(output_, written_);
  expectedSize_ = written_;
  // The cut sets the file's time even at its own length: taken before the
  // sync, so that a failing sync is not taken for another program's write.
  recordOwnWrite(during);
  // Completed means on the disk.
  disk_.sync(output_);
  refuseUnlessFirstSectorIs(firstSector_, during);
  refuseUnlessBackupUnchanged(reading);
  if (readOffset != inputInfo_.size) refuseBackupChanged(reading);
  disk_.removeNote(backup_, REWRITING_NOTE);
  refuseUnlessAsLeft(during);
  refuseUnlessPathIsTheInput(during);
  fate_ = Fate::converted;
  if (!note.empty()) console_ << note << std::endl;
  console_ << "Orvane Conversion completed without errors." << std::endl;
}

// One block of this run's own writing, into a file that holds what its
// last block left.
void OrvaneConverter::writeOwn(std::string_view bytes, const std::string& when) {
  refuseUnlessAsLeft(when);
  touched_ = true;
  if (written_ < FIRST_SECTOR) firstSector_.append(bytes.substr(0, FIRST_SECTOR - written_));
  try {
    disk_.write(output_, bytes);
  } catch (...) {
    // A write that fails part way (a full disk) has written some: the file
    // is as this run left it, at whatever size that is.
    try {
      lastWritten_ = disk_.infoOf(output_);
      expectedSize_ = lastWritten_.size;
    } catch (...) {
    }
    throw;
  }
  written_ += bytes.size();
  expectedSize_ = std::max(expectedSize_, written_);
  recordOwnWrite(when);
}

// The file as this run's last call on it left it, which must be the size
// that call gives it.
void OrvaneConverter::recordOwnWrite(const std::string& when) {
  lastWritten_ = disk_.infoOf(output_);
  if (lastWritten_.size != expectedSize_) refuseWrittenByAnother(lastWritten_.size, when);
}

// The input as this run's last write left it: its size, its time. Where
// another program wrote it meanwhile, its bytes are mixed with the run's;
// the file is left for the user rather than restored under a program that
// may still be writing.
void OrvaneConverter::refuseUnlessAsLeft(const std::string& when) {
  const FileInfo now = disk_.infoOf(output_);
  if (!isUnchangedSince(now, lastWritten_)) refuseWrittenByAnother(now.size, when);
}

// A file emptied or rewritten from its start loses the first sector this
// run wrote, whatever sizes and times say.
void OrvaneConverter::refuseUnlessFirstSectorIs(const std::string& expected, const std::string& when) {
  // Read through the input's own opening: the same file, open for reading.
  std::string now(expected.size(), '\0');
  now.resize(disk_.readAt(input_, now.data(), now.size(), 0));
  if (now != expected) refuseWrittenByAnother(disk_.infoOf(output_).size, when);
}

void OrvaneConverter::refuseWrittenByAnother(std::uint64_t size, const std::string& when) {
  fate_ = Fate::leftByAnother;
  throw std::runtime_error(inFile + " was written by another program " + when + ": it now holds " +
                           std::to_string(size) + " bytes, where this run had left " +
                           std::to_string(expectedSize_) +
                           ", neither its original nor its conversion; it is left as it is, not restored, and "
                           "the original is in " + backupFile + ": " + copyBackCommand(backupFile, inFile));
}

void OrvaneConverter::refuseUnlessBackupUnchanged(const std::string& when) {
  if (!isUnchangedSince(disk_.infoOf(backup_), backupInfo_)) refuseBackupChanged(when);
}

void OrvaneConverter::refuseBackupChanged(const std::string& when) {
  const FileInfo now = disk_.infoOf(backup_);
  fate_ = touched_ ? Fate::backupChanged : Fate::untouched;
  const std::string file = touched_ ? inFile + " holds the conversion of what was read of it and is left as it is: "
                                               "the original is in neither file"
                                    : inFile + " is left as it was, and holds the original";
  throw std::runtime_error("the backup " + backupFile + " was written by another program " + when +
                           ": it now holds " + std::to_string(now.size) + " bytes, where the original held " +
                           std::to_string(inputInfo_.size) + "; " + file);
}

void OrvaneConverter::revertGcodeFromBackup() {
  if (!rewriting_ || fate_ != Fate::untouched) return;
  if (!touched_) {
    // Nothing of the file written: the run ends cleanly, and the next one
    // need not keep the backup.
    disk_.removeNote(backup_, REWRITING_NOTE);
    return;
  }
  refuseUnlessBackupUnchanged("before the restore");
  // Emptied first, unlike the pass: a restore cut short then leaves a
  // beginning of the backup, which the next run recognises.
  const std::string during = "while it was being restored";
  refuseUnlessAsLeft(during);
  disk_.truncate(output_, 0);
  const std::uint64_t copied = copyFromStart(disk_, backup_, output_);
  expectedSize_ = copied;
  disk_.sync(output_);
  recordOwnWrite(during);
  std::string first(std::min<std::uint64_t>(copied, FIRST_SECTOR), '\0');
  first.resize(disk_.readAt(backup_, first.data(), first.size(), 0));
  refuseUnlessFirstSectorIs(first, during);
  if (copied != inputInfo_.size) refuseBackupChanged("while it was copied back");
  refuseUnlessBackupUnchanged("while it was copied back");
  fate_ = Fate::restored;
  disk_.removeNote(backup_, REWRITING_NOTE);
  // Whether the user finds it at its path, for the message; the restore is
  // done whatever this says.
  try {
    const std::optional<FileInfo> now = disk_.infoAt(inFile);
    if (!now || now->identity != inputInfo_.identity) pathMoved_ = true;
  } catch (const std::exception&) {
  }
}

std::string OrvaneConverter::whatBecameOfTheFile() const {
  switch (fate_) {
    case Fate::restored:
      if (pathMoved_) return "the file this run rewrote, no longer at " + inFile + ", was restored from " + backupFile;
      return inFile + " was restored from its backup " + backupFile;
    case Fate::untouched:
      if (backupPathFor(inFile).empty()) return inFile + " is left as it was; no backup was made";
      if (backupComplete_) return inFile + " is left as it was; a copy of it is in its backup " + backupFile;
      return inFile + " and " + backupFile + " are left as they were";
    default:
      return "";  // the reason has said it
  }
}

}  // namespace converter
