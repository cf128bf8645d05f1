/*
 * Starts the built tool in a forked child with chosen environment, limits and ignored signals, and
 * collects what it prints and how it ends. The constructor launches the child and two threads that
 * drain its output pipes into strings; the wait calls record the child's end in `ended_` and
 * `status_`, after which its pid is no longer used. `finish` joins the threads before it builds
 * the result. The remaining functions prepare and inspect the files a test works with, and throw
 * when opening, reading or writing one fails.
 */
#include "tests/run_orvane.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <stdexcept>

namespace {

// Reads `fd` to its end into `text`, then closes it.
void drainInto(int fd, std::string* text) {
  char block[65536];
  // An interrupted read returns -1 with EINTR and is tried again, with nothing appended; 0, the
  // end of the pipe, comes once every copy of the write end is closed.
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0 || (got < 0 && errno == EINTR);)
    if (got > 0) text->append(block, got);
  ::close(fd);
}

// This process's environment with `entries` (NAME=VALUE) added or replacing
// their names.
std::vector<std::string> environmentWith(const std::vector<std::string>& entries) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view existing(*entry);
    bool replaced = false;
    for (const std::string& added : entries)
      replaced |= existing.substr(0, existing.find('=') + 1) == added.substr(0, added.find('=') + 1);
    if (!replaced) environment.emplace_back(existing);
  }
  environment.insert(environment.end(), entries.begin(), entries.end());
  return environment;
}

// Builds the null-terminated array execve expects. The pointers lead into `strings`, which must
// outlive them and stay unchanged.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> withFaultShim(std::vector<std::string> settings) {
  // Passed through RunOptions::environment, this replaces an inherited LD_PRELOAD rather than
  // extending it.
  settings.push_back(std::string("LD_PRELOAD=") + FAULTY_IO_LIBRARY);
  // Under the sanitizers the shim is loaded ahead of their runtime.
  settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
  return settings;
}

OrvaneProcess::OrvaneProcess(const std::vector<std::string>& args, const std::string& cwd,
                             const RunOptions& options)
    : cwd_(cwd), measureMemory_(options.measureMemory) {
  // Everything the child needs is made before fork: other threads may hold
  // locks (the allocator's) that the child would wait on for ever.
  std::vector<std::string> command;
  // GNU time writes the peak resident size in kilobytes to a file of its own, which keeps the
  // figure out of the captured standard error; `finish` reads it there.
  if (options.measureMemory)
    command = {"/usr/bin/time", "-q", "-f%M", "-o" + cwd + "/.peak-memory"};
  command.push_back(ORVANE_BINARY);
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv = pointersTo(command);
  std::vector<std::string> environment = environmentWith(options.environment);
  std::vector<char*> envp = pointersTo(environment);
  int out[2], err[2];
  // Close-on-exec keeps these ends out of other programs started meanwhile, where a stray write
  // end would hold back the end of the output. The dup2 copies at 1 and 2 do not carry the flag,
  // so the tool keeps them.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork");
  if (child_ == 0) {
    // A group of its own, whose parent (this test) stays in the session: a
    // child stopped at a call then never makes the kernel hang up on an
    // orphaned group, as it does when the suite runs from a detached shell.
    ::setpgid(0, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Ignored signals stay ignored across execve. A write past the size limit then fails with
    // EFBIG instead of killing the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int signal : options.ignoredSignals) std::signal(signal, SIG_IGN);
    struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};
    struct rlimit memory = {options.memoryLimit, options.memoryLimit};
    if (::chdir(cwd.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        ::setrlimit(RLIMIT_AS, &memory) != 0)
      ::_exit(127);
    ::alarm(options.timeoutSeconds);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends had to be closed first, or the readers would never see the end of the
  // output. The threads hold pointers to members, so the object must stay where it is.
  outReader_ = std::thread(drainInto, out[0], &console_);
  errReader_ = std::thread(drainInto, err[0], &errors_);
}

OrvaneProcess::~OrvaneProcess() {
  if (!ended_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, &status_, 0);
  }
  // Destroying a thread that is still joinable would terminate the test process. After `finish`
  // both are already joined and this does nothing.
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
}

bool OrvaneProcess::waitUntilStopped() {
  if (ended_) return false;
  int status = 0;
  while (::waitpid(child_, &status, WUNTRACED) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid");
  if (WIFSTOPPED(status)) return true;
  // This wait has reaped the child and its status cannot be fetched twice, so it is kept for
  // `finish`.
  ended_ = true;
  status_ = status;
  return false;
}

void OrvaneProcess::sendSignal(int signal) {
  // Once reaped, the pid may belong to another process.
  if (!ended_) ::kill(child_, signal);
}

void OrvaneProcess::resume() { sendSignal(SIGCONT); }

// To be called once, as the readers can be joined only once. A child left stopped must be resumed
// first: this wait does not return for a stop.
RunResult OrvaneProcess::finish() {
  while (!ended_) {
    int status = 0;
    if (::waitpid(child_, &status, 0) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("waitpid");
    }
    ended_ = true;
    status_ = status;
  }
  outReader_.join();
  errReader_.join();
  RunResult result;
  result.console = console_;
  result.errors = errors_;
  if (measureMemory_) {
    result.peakMemoryKb = std::atol(readFile(cwd_ + "/.peak-memory").c_str());
    ::unlink((cwd_ + "/.peak-memory").c_str());
  }
  // A run ended by a signal leaves exitStatus at -1. Status 127 also arises when the child could
  // not change folder, set its limits or start the program.
  if (WIFEXITED(status_)) result.exitStatus = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) result.signal = WTERMSIG(status_);
  return result;
}

RunResult runOrvane(const std::vector<std::string>& args, const std::string& cwd,
                    const RunOptions& options) {
  return OrvaneProcess(args, cwd, options).finish();
}

ScratchDir::ScratchDir(const std::string& base) {
  const std::filesystem::path folder = base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base);
  // mkdtemp overwrites the six X's in place, hence the modifiable string.
  std::string pattern = (folder / "orvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code given, a failed removal is reported there instead of being thrown out of
  // the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  std::string bytes;
  char block[65536];
  ssize_t got;
  while ((got = ::read(fd, block, sizeof block)) > 0) bytes.append(block, got);
  // Saved at once, because close may change errno.
  const int error = errno;
  ::close(fd);
  if (got < 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(error));
  return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  // A write may take fewer bytes than asked, so the loop carries on from `done`. Empty `bytes`
  // still create or truncate the file.
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      ::close(fd);
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);
}

bool fileExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> temporaryCopiesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.find("bak.") != std::string::npos) names.push_back(name);
  }
  return names;
}

std::string withoutDate(const std::string& output) {
  // `second` and `third` are the newlines just before those lines. For "a\nb\nc\nd" they are 1 and
  // 3 and `end` is 5, giving "a\nb\n; <date>\nd". Output with fewer than three newlines comes back
  // unchanged.
  std::size_t second = output.find('\n');
  if (second == std::string::npos) return output;
  std::size_t third = output.find('\n', second + 1);
  std::size_t end = third == std::string::npos ? std::string::npos : output.find('\n', third + 1);
  if (end == std::string::npos) return output;
  return output.substr(0, third + 1) + "; <date>" + output.substr(end);
}
