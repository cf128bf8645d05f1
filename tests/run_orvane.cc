#include "tests/run_orvane.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string drain(int fd) {
  std::string text;
  char block[4096];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) text.append(block, got);
  ::close(fd);
  return text;
}

}  // namespace

RunResult runOrvane(const std::vector<std::string>& args, const std::string& cwd,
                    const RunOptions& options) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};
    if (::chdir(cwd.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    for (const std::string& entry : options.environment) ::putenv(const_cast<char*>(entry.c_str()));
    ::alarm(options.timeoutSeconds);
    std::vector<char*> argv;
    std::string binary = ORVANE_BINARY;
    std::string time = "/usr/bin/time", quiet = "-q", format = "-f%M",
                output = "-o" + cwd + "/.peak-memory";
    if (options.measureMemory) {
      argv.push_back(time.data());
      argv.push_back(quiet.data());
      argv.push_back(format.data());
      argv.push_back(output.data());
    }
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (options.killAfterSeconds > 0) {
    ::usleep(static_cast<useconds_t>(options.killAfterSeconds * 1e6));
    ::kill(child, SIGKILL);
  }
  RunResult result;
  // Standard error is small; read standard output first, then it.
  result.console = drain(out[0]);
  result.errors = drain(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (options.measureMemory) {
    result.peakMemoryKb = std::atol(readFile(cwd + "/.peak-memory").c_str());
    ::unlink((cwd + "/.peak-memory").c_str());
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool fileExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::string withoutDate(const std::string& output) {
  std::size_t second = output.find('\n');
  if (second == std::string::npos) return output;
  std::size_t third = output.find('\n', second + 1);
  std::size_t end = third == std::string::npos ? std::string::npos : output.find('\n', third + 1);
  if (end == std::string::npos) return output;
  return output.substr(0, third + 1) + "; <date>" + output.substr(end);
}
