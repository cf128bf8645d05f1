#include "view/run_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "converter/backup_name.h"
#include "converter/converted_header.h"
#include "converter/line_reader.h"
#include "view/page.h"
#include "view/preview.h"
#include "view/progress.h"

namespace view {

using converter::CONVERTED_HEADER;
using converter::HeaderStart;
using converter::LineReader;
using converter::backupPathFor;
using converter::headerStartOf;

namespace {

constexpr std::size_t MARKS_ON_CONSOLE = 20;
constexpr std::size_t PAGE_FLUSH_BYTES = 1 << 20;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string errnoText(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// A file open for reading, closed at the end of the scope.
struct InputFile {
  int fd = -1;
  std::string path;
  struct stat status {};
  std::uint64_t bytesRead = 0;
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  ~InputFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens `path` for reading; the reason it cannot, otherwise.
std::string openInput(const std::string& path, InputFile& file) {
  file.path = path;
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file.fd < 0) return errnoText("cannot read", path, errno);
  if (::fstat(file.fd, &file.status) != 0) return errnoText("cannot read", path, errno);
  if (!S_ISREG(file.status.st_mode)) return "cannot read " + path + ": not a regular file";
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  return "";
}

LineReader::Read readerOf(InputFile& file) {
  return [&file](char* buffer, std::size_t capacity) -> std::size_t {
    for (;;) {
      ssize_t got = ::read(file.fd, buffer, capacity);
      if (got >= 0) {
        file.bytesRead += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) throw Failure(errnoText("cannot read", file.path, errno));
    }
  };
}

HeaderStart headerOf(const InputFile& file) {
  char head[CONVERTED_HEADER.size()];
  ssize_t got = ::pread(file.fd, head, sizeof head, 0);
  return headerStartOf(std::string_view(head, got > 0 ? static_cast<std::size_t>(got) : 0));
}

// Why a file whose first bytes are `header` is no original; empty when
// they do not tell.
std::string notOriginal(HeaderStart header) {
  const std::string text(CONVERTED_HEADER);
  if (header == HeaderStart::Whole) return "is a converted file (it starts with \"" + text + "\")";
  if (header == HeaderStart::CutShort)
    return "is a converted file cut short (all it holds is a beginning of \"" + text + "\")";
  return "";
}

bool isOwnPage(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  std::string head(PAGE_START.size(), '\0');
  bool own = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
             ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) && head == PAGE_START;
  ::close(fd);
  return own;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Finds the original to compare with. Empty note and open file when there
// is one; a note saying why not otherwise. Throws when one named with
// --original cannot serve.
std::string findOriginal(const ViewOptions& o, const InputFile& gcode, InputFile& original) {
  if (o.noOriginal) return "not asked for";
  if (!o.original.empty()) {
    std::string error = openInput(o.original, original);
    if (!error.empty()) throw Failure(error);
    const std::string why = notOriginal(headerOf(original));
    if (!why.empty()) throw Failure(o.original + " " + why + ", not a Cartesian original");
    return "";
  }
  std::string backup = backupPathFor(o.gcode);
  if (backup.empty()) return "the file's name is too short to have a backup";
  struct stat status {};
  if (::stat(backup.c_str(), &status) != 0) return "no backup " + backup;
  if (sameFile(status, gcode.status)) return "the backup " + backup + " is the file itself";
  std::string error = openInput(backup, original);
  if (!error.empty()) {
    ::close(original.fd);
    original.fd = -1;
    return error;
  }
  const std::string why = notOriginal(headerOf(original));
  if (!why.empty()) {
    ::close(original.fd);
    original.fd = -1;
    return backup + " " + why + ", not an original";
  }
  return "";
}

// Where the page goes: a temporary file beside its name, renamed over it at
// the end so that no half page is left, or standard output.
struct PageFile {
  std::string path, temporary;
  std::FILE* stream = nullptr;
  bool toStandardOutput = false;
  ~PageFile() {
    if (stream && !toStandardOutput) std::fclose(stream);
    if (!temporary.empty()) ::unlink(temporary.c_str());
  }
};

void openPage(const std::string& path, const InputFile& gcode, const InputFile& original, PageFile& page,
              std::FILE* standardOutput) {
  if (path == "-") {
    page.toStandardOutput = true;
    page.stream = standardOutput;
    return;
  }
  page.path = path;
  struct stat status {};
  if (path == gcode.path || (::stat(path.c_str(), &status) == 0 &&
                             (sameFile(status, gcode.status) || (original.fd >= 0 && sameFile(status, original.status)))))
    throw Failure("will not write the page over " + path + ": it is the G-code file or its original");
  if (::lstat(path.c_str(), &status) == 0 && !isOwnPage(path))
    throw Failure("will not write the page over " + path +
                  ": it is not a page orvane-view wrote (remove it, or name another page with -o)");
  std::string::size_type slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = folder + "." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw Failure(errnoText("cannot write", path, errno));
  page.temporary = name.data();
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  page.stream = ::fdopen(fd, "w");
  if (page.stream == nullptr) {
    ::close(fd);
    throw Failure(errnoText("cannot write", path, errno));
  }
}

void writeOut(PageFile& page, std::string& text) {
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), page.stream) != text.size())
    throw Failure(errnoText("cannot write", page.path.empty() ? "the page" : page.path, errno));
  text.clear();
}

void closePage(PageFile& page) {
  if (page.toStandardOutput) {
    if (std::fflush(page.stream) != 0) throw Failure(errnoText("cannot write", "standard output", errno));
    return;
  }
  std::FILE* stream = page.stream;
  page.stream = nullptr;
  if (std::fclose(stream) != 0) throw Failure(errnoText("cannot write", page.path, errno));
  if (::rename(page.temporary.c_str(), page.path.c_str()) != 0)
    throw Failure(errnoText("cannot write", page.path, errno));
  page.temporary.clear();
}

}  // namespace

int runView(const ViewOptions& o, std::ostream& console, std::ostream& errors, std::FILE* standardOutput) {
  std::ostream& out = o.output == "-" ? errors : console;
  try {
    InputFile gcode, original;
    std::string error = openInput(o.gcode, gcode);
    if (!error.empty()) throw Failure(error);
    if (!o.notConverted && headerOf(gcode) != HeaderStart::Whole)
      throw Failure(o.gcode + " does not start with the converter's header (\"" + std::string(CONVERTED_HEADER) +
                    "\"): read as radius and angle, a Cartesian file draws as nonsense. Convert it with orvane "
                    "first, or draw it anyway with --not-converted");
    out << "Previewing " << o.gcode << std::endl;
    PageNames names;
    names.file = o.gcode;
    names.originalNote = findOriginal(o, gcode, original);
    if (names.originalNote.empty()) {
      names.original = original.path;
      out << "Original: " << original.path << std::endl;
    } else {
      out << "No original: " << names.originalNote << std::endl;
    }
    PageFile page;
    openPage(o.output.empty() ? pageNameFor(o.gcode) : o.output, gcode, original, page, standardOutput);

    std::string text;
    writePageStart(names, text);
    std::vector<std::size_t> markedLayers;
    std::size_t marksShown = 0;
    LineReader gcodeLines(readerOf(gcode));
    std::optional<LineReader> originalLines;
    if (original.fd >= 0) originalLines.emplace(readerOf(original));
    Progress progress;
    progress.terminal = ::isatty(STDERR_FILENO);
    progress.name = o.gcode;
    std::uint64_t total = static_cast<std::uint64_t>(gcode.status.st_size);
    PreviewSummary summary = buildPreview(
        gcodeLines, originalLines ? &*originalLines : nullptr,
        [&](LayerRecord& layer) {
          writePageLayer(layer, text);
          if (!layer.marks.empty()) markedLayers.push_back(layer.index);
          for (const Mark& m : layer.marks) {
            if (marksShown++ >= MARKS_ON_CONSOLE) continue;
            clearProgress(progress);
            out << "Marked: " << describeMark(m) << std::endl;
          }
          if (text.size() > PAGE_FLUSH_BYTES) writeOut(page, text);
        },
        [&] { showProgress(progress, gcode.bytesRead, total); });
    endProgress(progress);
    if (marksShown > MARKS_ON_CONSOLE)
      out << "Marked: and " << marksShown - MARKS_ON_CONSOLE << " more places (the page lists them all)"
          << std::endl;
    writePageEnd(names, summary, markedLayers, text);
    writeOut(page, text);
    closePage(page);
    out << "Wrote " << (page.toStandardOutput ? std::string("the page to standard output") : page.path) << ": "
        << summary.layers << " layers, " << summary.motionLines << " segment lines, " << summary.markCount()
        << " marked places" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    errors << "orvane-view: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace view
