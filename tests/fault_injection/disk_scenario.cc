#include "tests/fault_injection/disk_scenario.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "driver/run.h"

namespace {

const std::string OLDER_BACKUP = "an older backup\n";
const std::string COMPLETED = "Orvane Conversion completed without errors.\n";
const std::string FAILED = "Orvane Conversion failed for the following reason!!!\n";
const std::string NOT_RESTORED = "Orvane could not restore ";

std::string readPath(const std::string& path, bool& there) {
  std::ifstream in(path, std::ios::binary);
  there = static_cast<bool>(in);
  std::ostringstream bytes;
  if (there) bytes << in.rdbuf();
  return bytes.str();
}

std::string readPath(const std::string& path) {
  bool there = false;
  return readPath(path, there);
}

void writePath(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// All of the file open as `fd`, whatever names it has by now.
std::string readOpen(int fd) {
  std::string bytes;
  char block[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, block, sizeof block, at);
    if (got <= 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(got));
    at += got;
  }
}

// The output with its date line (the third) left out.
std::string withoutDate(const std::string& output) {
  std::size_t first = output.find('\n');
  std::size_t second = first == std::string::npos ? first : output.find('\n', first + 1);
  std::size_t third = second == std::string::npos ? second : output.find('\n', second + 1);
  if (third == std::string::npos) return output;
  return output.substr(0, second + 1) + output.substr(third + 1);
}

bool leftTemporaryCopies(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find("bak.") != std::string::npos) return true;
  return false;
}

}  // namespace

const char* nameOf(Disturbance what) {
  switch (what) {
    case Disturbance::fail: return "fail";
    case Disturbance::interrupt: return "interrupt";
    case Disturbance::crash: return "crash";
    case Disturbance::renameOver: return "rename over";
    case Disturbance::swapForLink: return "swap for a link";
    case Disturbance::moveAway: return "move away";
    case Disturbance::append: return "append";
  }
  return "?";
}

ScenarioFolder::ScenarioFolder() {
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "orvane-disk-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

ScenarioFolder::~ScenarioFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

UndisturbedRun undisturbedRunOf(const std::string& original) {
  ScenarioFolder folder;
  writePath(folder / "part.gcode", original);
  FaultyDisk disk(systemDisk(), {folder / "part.gcode", folder / "new.gcode", folder / "elsewhere.gcode"});
  std::ostringstream console;
  const int status = runConversion(folder / "part.gcode", console, disk);
  return {status, withoutDate(readPath(folder / "part.gcode")), disk.calls()};
}

std::string faultsOfDisturbedRun(const DiskScenario& scenario, const std::string& conversion) {
  ScenarioFolder folder;
  const std::string input = folder / "part.gcode", backup = folder / "part.bak";
  writePath(input, scenario.original);
  if (scenario.olderBackup) writePath(backup, OLDER_BACKUP);
  // The input's own file, followed whatever is done to its name.
  const int inputFile = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (inputFile < 0) return "cannot open the scenario's input\n";
  FaultyDisk disk(systemDisk(), {input, folder / "new.gcode", folder / "elsewhere.gcode"});
  for (const auto& [call, what] : scenario.disturbances) {
    // Another program's work on the files before the run's first call only
    // gives it another input.
    const bool onFiles = what != Disturbance::fail && what != Disturbance::interrupt && what != Disturbance::crash;
    if (!(onFiles && call <= 1)) disk.inject(call, what);
  }

  std::ostringstream console, faults;
  int status = -1;
  try {
    status = runConversion(input, console, disk);
  } catch (const Crash&) {
  }
  const std::string lines = console.str();
  const std::string file = readOpen(inputFile);
  ::close(inputFile);
  bool backupThere = false;
  const std::string backupBytes = readPath(backup, backupThere);
  const bool originalInBackup = backupThere && backupBytes == scenario.original;
  // The original with what another program appended to it.
  std::string appended = scenario.original;
  for (int i = 0; i < disk.appends(); ++i) appended += APPENDED_TEXT;
  const bool wasAppended = disk.appends() > 0;

  if (backupThere && !originalInBackup && !(scenario.olderBackup && backupBytes == OLDER_BACKUP))
    faults << "the backup holds neither the original nor the older backup\n";
  if (leftTemporaryCopies(folder.path())) faults << "a temporary copy is left\n";
  if (disk.inputReplaced() && disk.calls() > 0) {
    // Whatever name the input's file has now, the new file is the user's.
    bool there = false;
    const std::string now = readPath(input, there);
    if (there && now != FRESH_TEXT) faults << "the new file at the input path was changed\n";
  }
  if (status == -1) {
    // Killed: the original is in the file or, whole, in the backup, and a
    // second run keeps it so.
    if (file != scenario.original && !(wasAppended && file == appended) && !originalInBackup)
      faults << "killed, the original is in neither the file nor the backup\n";
    if (!disk.inputReplaced()) {
      // What the file held before the run, another program's lines included.
      const std::string& before = wasAppended && file == appended ? appended : scenario.original;
      std::ostringstream again;
      runConversion(input, again);
      if (readPath(input) != before && readPath(backup) != before)
        faults << "a second run after a kill lost the original: " << again.str();
    }
    return faults.str();
  }
  if (status == 0) {
    if (!lines.ends_with(COMPLETED)) faults << "exit 0 without the completion line\n";
    // Another program may write to the file after the pass has: its lines
    // are then there too.
    std::string rest = withoutDate(file);
    bool converted = rest.starts_with(conversion);
    for (rest.erase(0, conversion.size()); converted && !rest.empty(); rest.erase(0, APPENDED_TEXT.size()))
      converted = wasAppended && rest.starts_with(APPENDED_TEXT);
    if (!converted) faults << "completed, but the file is not the conversion\n";
    if (!originalInBackup) faults << "completed, but the backup is not the original\n";
    if (disk.inputReplaced()) faults << "completed, though the input path names another file\n";
    return faults.str();
  }
  if (status != 1 && status != 130) faults << "exit status " << status << "\n";
  if (lines.find(FAILED) == std::string::npos) faults << "failed without the failure line\n";
  if (lines.find(COMPLETED) != std::string::npos) faults << "failed after the completion line\n";
  // Another program writing the file while the run rewrites or restores it
  // mixes its bytes with the run's (the lock keeps only other runs off):
  // then the original must be whole in the backup.
  const bool untouched = file == scenario.original || (wasAppended && file == appended);
  if (wasAppended && !untouched) {
    if (!originalInBackup) faults << "written by another program, and the backup is not the original\n";
  } else if (!untouched) {
    if (lines.find(NOT_RESTORED) == std::string::npos) faults << "failed, and the file was not restored\n";
    if (!originalInBackup) faults << "failed, the file changed, and the backup is not the original\n";
  }
  if (!faults.str().empty()) faults << "console:\n" << lines;
  return faults.str();
}
