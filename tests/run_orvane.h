// Runs the built tool in a child process, as a shell or a slicer would, and
// gives tests a scratch folder to run it in.
#pragma once

#include <sys/resource.h>

#include <string>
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
  // NAME=VALUE entries added to the environment.
  std::vector<std::string> environment;
  // When positive, the run is killed with SIGKILL after this long.
  double killAfterSeconds = 0;
  // A run still going after this long is killed (SIGALRM) and so fails.
  unsigned timeoutSeconds = 300;
  // Runs the tool under /usr/bin/time, whose own small size then does not
  // count: a child forked from the test process starts with its memory.
  bool measureMemory = false;
};

// Runs the tool with `args` in folder `cwd`.
RunResult runOrvane(const std::vector<std::string>& args, const std::string& cwd,
                    const RunOptions& options = {});

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// The output with its date line (the third) replaced by "; <date>".
std::string withoutDate(const std::string& output);
