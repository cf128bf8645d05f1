#include "converter/orvane_converter.h"

#include <sys/stat.h>

#include <ctime>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "converter/conversion_pass.h"
#include "converter/file_io.h"
#include "converter/line_reader.h"
#include "converter/output_buffer.h"

namespace {

constexpr std::size_t REPLACED_SUFFIX_LENGTH = 5;  // ".gcode"'s last five: "gcode"
const std::string BACKUP_SUFFIX = "bak";
const std::string HEADER_START = "; Orvane Converter";

// A file this tool wrote: it starts with the header, or, cut short by an
// interrupted run, is a beginning of it.
bool startsWithOurHeader(FileHandle& input) {
  char start[32];
  std::string_view head(start, input.readAt(start, HEADER_START.size(), 0));
  return !head.empty() && HEADER_START.starts_with(head);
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
  if (inFile.size() < REPLACED_SUFFIX_LENGTH)
    throw std::out_of_range("the path " + inFile +
                            " is shorter than five characters, so no backup name can be made from it");
  backupFile.erase(inFile.size() - REPLACED_SUFFIX_LENGTH);
  backupFile += BACKUP_SUFFIX;
  console_ << backupFile << std::endl;

  struct stat info;
  FileHandle input = openRegularFileForReading(inFile, info);
  if (startsWithOurHeader(input))
    throw std::runtime_error(inFile + " was already converted (it starts with the \"" +
                             HEADER_START +
                             "\" header); converting it again would replace the backup of the original");
  if (isCutShortCopyOf(input, info, backupFile))
    throw std::runtime_error(inFile + " is the beginning of its backup " + backupFile +
                             ": an earlier run was interrupted while rewriting it, and the original "
                             "is in " + backupFile + "; copy it back before converting again");
  if (isSameFile(info, backupFile))
    throw std::runtime_error("the backup path " + backupFile + " is the input file " + inFile +
                             " itself (a link); copying onto it would empty it");
  replaceWithCompleteCopy(input, backupFile, info.st_mode & 0777);
  input.close();
  backupComplete_ = true;
}

void OrvaneConverter::convertGcodeToPcode() {
  if (!backupComplete_)
    throw std::logic_error("no complete backup of " + inFile + " exists; it is left as it is");
  struct stat info;
  FileHandle backup = openRegularFileForReading(backupFile, info);
  FileHandle output = openForRewriting(inFile);
  LineReader lines([&backup](char* buffer, std::size_t capacity) {
    return backup.read(buffer, capacity);
  });
  OutputBuffer out([&output](std::string_view bytes) { output.writeAll(bytes); });
  convertLines(lines, out, state, console_, std::time(nullptr));
  output.close();
  backup.close();
  console_ << "Orvane Conversion completed without errors." << std::endl;
}

void OrvaneConverter::revertGcodeFromBackup() {
  if (!backupComplete_) return;
  struct stat info;
  FileHandle backup = openRegularFileForReading(backupFile, info);
  FileHandle input = openForRewriting(inFile);
  copyBytes(backup, input);
  input.sync();
  input.close();
  backup.close();
}
