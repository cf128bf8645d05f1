#include "converter/orvane_converter.h"

#include <sys/stat.h>

#include <ctime>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "converter/backup_name.h"
#include "converter/conversion_pass.h"
#include "converter/converted_header.h"
#include "converter/file_io.h"
#include "converter/line_reader.h"
#include "converter/output_buffer.h"

namespace converter {

namespace {

// A file this tool wrote: it starts with the header, or, cut short by an
// interrupted run, is a beginning of it.
bool startsWithOurHeader(FileHandle& input) {
  char start[CONVERTED_HEADER.size()];
  return headerStartOf(std::string_view(start, input.readAt(start, sizeof start, 0))) != HeaderStart::Neither;
}

// True when an existing backup is longer than the input and the input is
// its beginning: what a run interrupted while rewriting the input leaves.
// Converting that would replace the only complete original.
bool isCutShortCopyOf(FileHandle& input, const struct stat& inputInfo, const std::string& backupPath) {
  struct stat backupInfo;
  if (::stat(backupPath.c_str(), &backupInfo) != 0 || !S_ISREG(backupInfo.st_mode) ||
      backupInfo.st_size <= inputInfo.st_size)
    return false;
  FileHandle backup = openRegularFileForReading(backupPath, backupInfo);
  std::vector<char> ours(1 << 16), theirs(1 << 16);
  for (off_t offset = 0; offset < inputInfo.st_size;) {
    std::size_t got = input.readAt(ours.data(), ours.size(), offset);
    if (got == 0) break;
    if (backup.readAt(theirs.data(), got, offset) != got ||
        std::memcmp(ours.data(), theirs.data(), got) != 0)
      return false;
    offset += static_cast<off_t>(got);
  }
  return true;
}

// True when `path` is a file that does not start with the header: the
// original of an earlier run, as far as can be told.
bool holdsAnOriginal(const std::string& path) {
  try {
    struct stat info;
    FileHandle file = openRegularFileForReading(path, info);
    return !startsWithOurHeader(file);
  } catch (const std::exception&) {
    return false;
  }
}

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

bool isSameFile(const struct stat& file, const std::string& otherPath) {
  struct stat other;
  return ::stat(otherPath.c_str(), &other) == 0 && other.st_dev == file.st_dev &&
         other.st_ino == file.st_ino;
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

  input_ = openRegularFileForReading(inFile, inputInfo_);
  // Before anything else: a second run must not even read what the first
  // is in the middle of writing.
  if (isLockedByAnother(input_))
    throw std::runtime_error("another conversion of " + inFile +
                             " is running; this run leaves both files alone");
  if (startsWithOurHeader(input_)) {
    std::string reason = inFile + " was already converted (it starts with the \"" + std::string(CONVERTED_HEADER) +
                         "\" header); converting it again would replace the backup of the original";
    if (holdsAnOriginal(backupFile))
      reason += ". If an earlier run was interrupted, the original is in " + backupFile + ": " +
                copyBackCommand(backupFile, inFile);
    throw std::runtime_error(reason);
  }
  if (isCutShortCopyOf(input_, inputInfo_, backupFile))
    throw std::runtime_error(inFile + " is the beginning of its backup " + backupFile +
                             ": an earlier run was interrupted while rewriting it, and the original "
                             "is in " + backupFile + "; copy it back before converting again: " +
                             copyBackCommand(backupFile, inFile));
  if (isSameFile(inputInfo_, backupFile))
    throw std::runtime_error("the backup path " + backupFile + " is the input file " + inFile +
                             " itself (a link); copying onto it would empty it");
  replaceWithCompleteCopy(input_, inputInfo_, backupFile, inputInfo_.st_mode & 0777, checkpoint_);
  backupComplete_ = true;
}

void OrvaneConverter::convertGcodeToPcode() {
  if (!backupComplete_)
    throw std::logic_error("no complete backup of " + inFile + " exists; it is left as it is");
  checkpoint_();
  // Another program could have written the input after the copy was taken:
  // its lines would be in neither file.
  if (!isUnchangedSince(input_, inputInfo_))
    throw std::runtime_error(inFile + " changed after it was copied to " + backupFile +
                             " (another program is writing to it); it is left as it is");
  struct stat info;
  FileHandle backup = openRegularFileForReading(backupFile, info);
  FileHandle output = openForRewriting(inFile);
  rewriting_ = true;
  // One look at the checkpoint per block read or written, off the per-line path.
  LineReader lines([this, &backup](char* buffer, std::size_t capacity) {
    checkpoint_();
    return backup.read(buffer, capacity);
  });
  OutputBuffer out([this, &output](std::string_view bytes) {
    checkpoint_();
    output.writeAll(bytes);
  });
  convertLines(lines, out, state, console_, std::time(nullptr), options_);
  output.close();
  backup.close();
  console_ << "Orvane Conversion completed without errors." << std::endl;
}

void OrvaneConverter::revertGcodeFromBackup() {
  if (!rewriting_) return;
  struct stat info;
  FileHandle backup = openRegularFileForReading(backupFile, info);
  FileHandle input = openForRewriting(inFile);
  copyBytes(backup, input);
  input.sync();
  input.close();
  backup.close();
}

}  // namespace converter
