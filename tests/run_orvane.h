// Runs the built tool in a child process, as a shell or a slicer would, and
// gives tests a scratch folder to run it in.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

struct RunResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  std::string console;  // everything it wrote on standard output
  std::string errors;   // everything it wrote on standard error
};

// Runs the tool with `args` in folder `cwd`; `fileSizeLimit` (RLIMIT_FSIZE,
// with SIGXFSZ ignored) stands in for a disk that fills at that byte.
RunResult runOrvane(const std::vector<std::string>& args, const std::string& cwd,
                    rlim_t fileSizeLimit = RLIM_INFINITY);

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
