#include "converter/orvane_converter.h"

#include <ctime>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "converter/backup_name.h"
#include "converter/conversion_pass.h"
#include "converter/converted_header.h"
#include "converter/file_io.h"
#include "converter/ordered_writer.h"
#include "converter/parallel_pass.h"
#include "format/output_buffer.h"
#include "words/line_reader.h"

namespace converter {

using format::OutputBuffer;
using words::LineReader;

namespace {

// A file this tool wrote: it starts with the header, or, cut short by an
// interrupted run, is a beginning of it.
bool startsWithOurHeader(DiskInterface& disk, File& input) {
  char start[CONVERTED_HEADER.size()];
  return headerStartOf(std::string_view(start, disk.readAt(input, start, sizeof start, 0))) !=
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
  std::vector<char> ours(1 << 16), theirs(1 << 16);
  for (std::uint64_t offset = 0; offset < inputInfo.size;) {
    std::size_t got = disk.readAt(input, ours.data(), ours.size(), offset);
    if (got == 0) break;
    if (disk.readAt(backup, theirs.data(), got, offset) != got ||
        std::memcmp(ours.data(), theirs.data(), got) != 0)
      return false;
    offset += got;
  }
  return true;
}

// True when `path` is a file that does not start with the header: the
// original of an earlier run, as far as can be told.
bool holdsAnOriginal(DiskInterface& disk, const std::string& path) {
  try {
    FileInfo info;
    File file = disk.openForReading(path, info);
    return !startsWithOurHeader(disk, file);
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
    if (holdsAnOriginal(disk_, backupFile))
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
  backup_ = replaceWithCompleteCopy(disk_, input_, inputInfo_, backupFile, inputInfo_.permissions, checkpoint_);
  backupComplete_ = true;
}

// The rewrite and the restore go to the file this run locked and copied:
// should the path name another file by now (a new export renamed over it, a
// link put in its place), that file is not this run's to write.
void OrvaneConverter::refuseUnlessPathIsTheInput(const std::string& when) {
  std::optional<FileInfo> now = disk_.infoAt(inFile);
  if (now && now->identity == inputInfo_.identity) return;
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
  if (!isUnchangedSince(disk_.infoOf(input_), inputInfo_))
    throw std::runtime_error(inFile + " changed after it was copied to " + backupFile +
                             " (another program is writing to it); it is left as it is");
  File output = disk_.openForWriting(inFile);
  // The path could have changed between the look and the opening.
  if (disk_.infoOf(output).identity != inputInfo_.identity) refuseUnlessPathIsTheInput(beforeRewriting);
  output_ = std::move(output);
  rewriting_ = true;
  std::uint64_t readOffset = 0;
  LineReader::Read backupBytes = [this, &readOffset](char* buffer, std::size_t capacity) {
    const std::size_t got = disk_.readAt(backup_, buffer, capacity, readOffset);
    readOffset += got;
    return got;
  };
  OrderedWriter writer(disk_, output_, checkpoint_);
  std::string note;
  // Exact mode's feed in force is a chain through every segment: a pass
  // working out where each chunk starts would write them all, so it goes
  // line after line.
  if (options_.jobs <= 1 || options_.exact) {
    LineReader lines = gcodeLines([this, &backupBytes](char* buffer, std::size_t capacity) {
      checkpoint_();
      return backupBytes(buffer, capacity);
    });
    OutputBuffer out([&writer](std::string_view bytes) { writer.write(bytes); });
    note = convertLines(lines, out, state, console_, std::time(nullptr), options_);
  } else {
    // The reads are made by a thread of the pass: the checkpoint is the
    // writer's, in this one.
    note = convertInChunks(std::move(backupBytes), [&writer](std::string_view bytes) { writer.write(bytes); },
                           console_, std::time(nullptr), options_, checkpoint_);
  }
  writer.finish();
  refuseUnlessPathIsTheInput("while the conversion was being written");
  if (!note.empty()) console_ << note << std::endl;
  console_ << "Orvane Conversion completed without errors." << std::endl;
}

void OrvaneConverter::revertGcodeFromBackup() {
  if (!rewriting_) return;
  // Emptied first, unlike the pass: a restore cut short then leaves a
  // beginning of the backup, which the next run recognises.
  disk_.truncate(output_, 0);
  copyFromStart(disk_, backup_, output_);
  disk_.sync(output_);
}

}  // namespace converter
