// Runs the built tool in a child process, as a shell or a slicer would, and
// gives tests a scratch folder to run it in.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

// The tool's own console lines.
inline const std::string PROCESSING = "Processing .... ";
inline const std::string COMPLETED = "Orvane Conversion completed without errors.\n";
inline const std::string FAILED = "Orvane Conversion failed for the following reason!!!\n";
inline const std::string NOT_RESTORED = "Orvane could not restore ";

struct RunResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string console;  // everything it wrote on standard output
  std::string errors;   // everything it wrote on standard error
  long peakMemoryKb = 0;  // with RunOptions::measureMemory
};

struct RunOptions {
  // RLIMIT_FSIZE, with SIGXFSZ ignored: a disk that fills at that byte.
  rlim_t fileSizeLimit = RLIM_INFINITY;
  // RLIMIT_AS: the most memory the run may map.
  rlim_t memoryLimit = RLIM_INFINITY;
  // NAME=VALUE entries added to the environment.
  std::vector<std::string> environment;
  // Signals the tool is started with ignored, as nohup or a shell's
  // background job starts it.
  std::vector<int> ignoredSignals;
  // A run still going after this long is killed (SIGALRM) and so fails.
  unsigned timeoutSeconds = 300;
  // Runs the tool under /usr/bin/time, whose own small size then does not
  // count: a child forked from the test process starts with its memory.
  bool measureMemory = false;
};

// The environment entries that preload the fault shim
// (tests/fault_injection/faulty_io.cc) with its `settings`, such as
// "ORVANE_FAULTS=write:3" or "ORVANE_STOP_AT=write:3".
std::vector<std::string> withFaultShim(std::vector<std::string> settings);

// One run of the tool in a child process, which a test can catch stopped
// (ORVANE_STOP_AT), look at, signal and resume.
class OrvaneProcess {
 public:
  OrvaneProcess(const std::vector<std::string>& args, const std::string& cwd,
                const RunOptions& options = {});
  OrvaneProcess(const OrvaneProcess&) = delete;
  OrvaneProcess& operator=(const OrvaneProcess&) = delete;
  // Kills a child that is still there.
  ~OrvaneProcess();

  // Waits until the child has stopped itself; false when it ended instead.
  bool waitUntilStopped();
  void sendSignal(int signal);
  // Continues a stopped child.
  void resume();
  // Waits for the end of the run.
  RunResult finish();

 private:
  pid_t child_ = -1;
  // Standard output and error are read as they come, so that a child that
  // writes a lot never waits on a full pipe.
  std::string console_, errors_;
  std::thread outReader_, errReader_;
  bool ended_ = false;
  int status_ = 0;
  std::string cwd_;
  bool measureMemory_ = false;
};

// Runs the tool with `args` in folder `cwd`, to its end.
RunResult runOrvane(const std::vector<std::string>& args, const std::string& cwd,
                    const RunOptions& options = {});

// A fresh folder under the system's temporary folder (or under `base`),
// removed at the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& base = "");
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The file's bytes; throws when there is no file to read, so that a missing
// file never passes for an empty one.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// The names in `dir` that hold "bak.": temporary copies a run left behind.
std::vector<std::string> temporaryCopiesIn(const std::string& dir);

// The output with its date line (the third) replaced by "; <date>".
std::string withoutDate(const std::string& output);
