/*
 * Runs one preview from options to exit status: checks and opens the G-code, looks for an original
 * to compare with, reserves the page's destination, then streams both files through buildPreview.
 * Each finished layer is appended to one shared text buffer, which is written out and emptied
 * whenever it grows large. The end of the page needs the summary, so it is written after the pass,
 * and only then is the page published. Steps that fail throw, and runView turns the exception into
 * one line on the error stream and status 1.
 */
#include "view/run_view.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter/backup_name.h"
#include "converter/converted_header.h"
#include "words/line_reader.h"
#include "platform/disk_interface.h"
#include "platform/process.h"
#include "view/page.h"
#include "view/preview.h"
#include "view/progress.h"

namespace view {

using converter::CONVERTED_HEADER;
using converter::HeaderStart;
using words::LineReader;
using converter::backupPathFor;
using converter::headerStartOf;

namespace {

constexpr std::size_t MARKS_ON_CONSOLE = 20;
// Compared only after a whole layer is appended, so the buffer can exceed this 1 MiB by up to one
// layer's text.
constexpr std::size_t PAGE_FLUSH_BYTES = 1 << 20;

// Carries a message meant for the user as it stands; runView catches it as a std::exception and
// adds only the program's name in front.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file open for reading.
struct InputFile {
  File file;
  std::string path;
  FileInfo status;
  // Counts only what the LineReader pulls through readerOf, not the header check, so that progress
  // against the file's size is not inflated.
  std::uint64_t bytesRead = 0;
  bool isOpen() const { return file.isOpen(); }
};

// Opens `path` for reading; the reason it cannot, otherwise.
std::string openInput(DiskInterface& disk, const std::string& path, InputFile& input) {
  input.path = path;
  std::optional<FileInfo> found = disk.infoAt(path);
  // Checked before opening, so that a directory gets this message and not whatever the open would
  // report.
  if (found && found->kind == FileKind::directory) return "cannot read " + path + ": not a regular file";
  try {
    input.file = disk.openForReading(path, input.status);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The returned function keeps references to `disk` and `input`, so both must outlive the
// LineReader built on it. runView declares its InputFiles before the readers for that reason.
LineReader::Read readerOf(DiskInterface& disk, InputFile& input) {
  return [&disk, &input](char* buffer, std::size_t capacity) -> std::size_t {
    try {
      const std::size_t got = disk.read(input.file, buffer, capacity);
      input.bytesRead += got;
      return got;
    } catch (const std::exception& e) {
      throw Failure(e.what());
    }
  };
}

HeaderStart headerOf(DiskInterface& disk, InputFile& input) {
  char head[CONVERTED_HEADER.size()];
  // The view is as long as the bytes actually read, so a file shorter than the header is judged on
  // what it holds and the unfilled rest of `head` is never looked at.
  return headerStartOf(std::string_view(head, disk.readAt(input.file, head, sizeof head, 0)));
}

// Why a file whose first bytes are `header` is no original; empty when
// they do not tell.
std::string notOriginal(HeaderStart header) {
  // The result is a sentence fragment: both callers put the file's name before it and ", not an
  // original" or similar after it.
  const std::string text(CONVERTED_HEADER);
  if (header == HeaderStart::Whole) return "is a converted file (it starts with \"" + text + "\")";
  if (header == HeaderStart::CutShort)
    return "is a converted file cut short (all it holds is a beginning of \"" + text + "\")";
  return "";
}

// A file shorter than PAGE_START, or one that cannot be read, counts as not ours, so openPage
// refuses to replace it.
bool isOwnPage(DiskInterface& disk, const std::string& path) {
  try {
    FileInfo info;
    File page = disk.openForReading(path, info);
    std::string head(PAGE_START.size(), '\0');
    return disk.readAt(page, head.data(), head.size(), 0) == head.size() && head == PAGE_START;
  } catch (const std::exception&) {
    return false;
  }
}

// Compares identity rather than path, so that one file reached by two names is recognised.
bool sameFile(const FileInfo& a, const FileInfo& b) { return a.identity == b.identity; }

// Finds the original to compare with. Empty note and open file when there
// is one; a note saying why not otherwise. Throws when one named with
// --original cannot serve.
std::string findOriginal(DiskInterface& disk, const ViewOptions& o, const InputFile& gcode, InputFile& original) {
  if (o.noOriginal) return "not asked for";
  // A file the user named must serve or the run stops; a backup found by its name is optional, so
  // below the same problems only become a note.
  if (!o.original.empty()) {
    std::string error = openInput(disk, o.original, original);
    if (!error.empty()) throw Failure(error);
    const std::string why = notOriginal(headerOf(disk, original));
    if (!why.empty()) throw Failure(o.original + " " + why + ", not a Cartesian original");
    return "";
  }
  std::string backup = backupPathFor(o.gcode);
  if (backup.empty()) return "the file's name is too short to have a backup";
  std::optional<FileInfo> status = disk.infoAt(backup);
  if (!status) return "no backup " + backup;
  // Compared with itself the file would agree everywhere, and the comparison would say nothing.
  if (sameFile(*status, gcode.status)) return "the backup " + backup + " is the file itself";
  std::string error = openInput(disk, backup, original);
  if (!error.empty()) {
    original.file = File();
    return error;
  }
  const std::string why = notOriginal(headerOf(disk, original));
  if (!why.empty()) {
    // Opening succeeded, so the file has to be dropped here: runView and openPage go by
    // original.isOpen(), not by the note, to tell whether there is an original.
    original.file = File();
    return backup + " " + why + ", not an original";
  }
  return "";
}

// Where the page goes: a temporary file beside its name, put in its place
// at the end so that no half page is left, or standard output.
struct PageFile {
  std::string path;
  File file;
  std::FILE* stream = nullptr;
  bool toStandardOutput = false;
};

void openPage(DiskInterface& disk, const std::string& path, const InputFile& gcode, const InputFile& original,
              PageFile& page, std::FILE* standardOutput) {
  // Standard output replaces no file, so none of the checks below apply and `path` stays empty.
  if (path == "-") {
    page.toStandardOutput = true;
    page.stream = standardOutput;
    return;
  }
  page.path = path;
  std::optional<FileInfo> status = disk.infoAt(path);
  if (path == gcode.path ||
      (status && (sameFile(*status, gcode.status) || (original.isOpen() && sameFile(*status, original.status)))))
    throw Failure("will not write the page over " + path + ": it is the G-code file or its original");
  // Only an earlier page may be replaced. Both refusals come before the temporary file is created,
  // so a refused run leaves nothing behind.
  if (disk.existsAt(path) && !isOwnPage(disk, path))
    throw Failure("will not write the page over " + path +
                  ": it is not a page orvane-view wrote (remove it, or name another page with -o)");
  page.file = disk.createTemporaryBeside(path, std::nullopt);
}

void writeOut(DiskInterface& disk, PageFile& page, std::string& text) {
  if (text.empty()) return;
  if (page.toStandardOutput) {
    if (std::fwrite(text.data(), 1, text.size(), page.stream) != text.size())
      throw Failure("cannot write the page: " + std::string(std::strerror(errno)));
  } else {
    disk.write(page.file, text);
  }
  // Emptied only after a successful write; the caller goes on appending to the same string.
  text.clear();
}

void closePage(DiskInterface& disk, PageFile& page) {
  if (page.toStandardOutput) {
    // fwrite may only have filled the stream's buffer, so a full disk or closed pipe can first
    // show up here.
    if (std::fflush(page.stream) != 0)
      throw Failure("cannot write standard output: " + std::string(std::strerror(errno)));
    return;
  }
  disk.publish(page.file);
  disk.close(page.file);
}

// 1 h 02 min, 12 min 05 s, 4.5 s, as the page writes it.
std::string durationText(double seconds) {
  char text[64];
  // The unit is chosen from the rounded value, so 59.97 gives "1 min 00 s" and not "60.0 s". With
  // 3725, minutes is 62 and the text is "1 h 02 min", the seconds dropped; with 725 it is "12 min
  // 05 s".
  const double whole = std::round(seconds);
  const auto minutes = static_cast<long long>(whole / 60);
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%lld h %02lld min", minutes / 60, minutes % 60);
  else if (whole >= 60)
    std::snprintf(text, sizeof text, "%lld min %02.0f s", minutes, whole - 60.0 * minutes);
  else
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

std::string twoDecimals(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

void printTiming(const PreviewSummary& s, std::ostream& out) {
  auto untimed = [&](std::uint64_t moves) {
    if (moves > 0) out << " (" << moves << " moves without a feed rate left out)";
  };
  out << "Print time, planned cruise without acceleration: " << durationText(s.seconds) << " on the polar machine";
  untimed(s.untimedMoves);
  if (s.hasOriginal) {
    out << "; the original " << durationText(s.originalSeconds) << " on a Cartesian one";
    untimed(s.originalUntimedMoves);
    // An original without timed moves has 0 seconds, and the ratio would divide by it. With 19.02
    // s against 32.44 s it prints 0.59.
    if (s.originalSeconds > 0) out << ", " << twoDecimals(s.seconds / s.originalSeconds) << " times that";
  }
  out << std::endl;
  // NaN means there was no extrusion to measure, which leaves all three percentiles without a
  // value.
  if (std::isnan(s.speedMedian)) return;
  out << "Head speed over the " << (s.hasOriginal ? "slicer's" : "file's own feed")
      << " along the extrusion: " << twoDecimals(s.speedLow) << " (5th percentile), " << twoDecimals(s.speedMedian)
      << " (median), " << twoDecimals(s.speedHigh) << " (95th)" << std::endl;
}

}  // namespace

int runView(const ViewOptions& o, std::ostream& console, std::ostream& errors, std::FILE* standardOutput) {
  // When the page itself goes to standard output, messages move to the error stream so that they
  // do not end up inside the HTML.
  std::ostream& out = o.output == "-" ? errors : console;
  DiskInterface& disk = systemDisk();
  try {
    InputFile gcode, original;
    std::string error = openInput(disk, o.gcode, gcode);
    if (!error.empty()) throw Failure(error);
    if (!o.notConverted && headerOf(disk, gcode) != HeaderStart::Whole)
      throw Failure(o.gcode + " does not start with the converter's header (\"" + std::string(CONVERTED_HEADER) +
                    "\"): read as radius and angle, a Cartesian file draws as nonsense. Convert it with orvane "
                    "first, or draw it anyway with --not-converted");
    out << "Previewing " << o.gcode << std::endl;
    PageNames names;
    names.file = o.gcode;
    names.originalNote = findOriginal(disk, o, gcode, original);
    if (names.originalNote.empty()) {
      names.original = original.path;
      out << "Original: " << original.path << std::endl;
    } else {
      out << "No original: " << names.originalNote << std::endl;
    }
    PageFile page;
    openPage(disk, o.output.empty() ? pageNameFor(o.gcode) : o.output, gcode, original, page, standardOutput);

    std::string text;
    writePageStart(names, text);
    std::vector<std::size_t> markedLayers;
    std::size_t marksShown = 0;
    LineReader gcodeLines(readerOf(disk, gcode));
    std::optional<LineReader> originalLines;
    if (original.isOpen()) originalLines.emplace(readerOf(disk, original));
    Progress progress;
    progress.terminal = standardErrorIsTerminal();
    progress.name = o.gcode;
    std::uint64_t total = gcode.status.size;
    PreviewSummary summary = buildPreview(
        gcodeLines, originalLines ? &*originalLines : nullptr,
        [&](LayerRecord& layer) {
          writePageLayer(layer, text);
          if (!layer.marks.empty()) markedLayers.push_back(layer.index);
          for (const Mark& m : layer.marks) {
            // The count goes on past the limit while printing stops: with 23 marks, 20 are printed
            // and the line after the pass reports 3 more.
            if (marksShown++ >= MARKS_ON_CONSOLE) continue;
            // Removes the progress line first, or on a terminal the message would run into it.
            clearProgress(progress);
            out << "Marked: " << describeMark(m) << std::endl;
          }
          if (text.size() > PAGE_FLUSH_BYTES) writeOut(disk, page, text);
        },
        [&] { showProgress(progress, gcode.bytesRead, total); });
    endProgress(progress);
    if (marksShown > MARKS_ON_CONSOLE)
      out << "Marked: and " << marksShown - MARKS_ON_CONSOLE << " more places (the page lists them all)"
          << std::endl;
    writePageEnd(names, summary, markedLayers, text);
    writeOut(disk, page, text);
    // Comes after the last write: until here a failure leaves the file at the page's name as it
    // was.
    closePage(disk, page);
    out << "Wrote " << (page.toStandardOutput ? std::string("the page to standard output") : page.path) << ": "
        << summary.layers << " layers, " << summary.motionLines << " segment lines, " << summary.markCount()
        << " marked places" << std::endl;
    printTiming(summary, out);
    return 0;
  } catch (const std::exception& e) {
    errors << "orvane-view: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace view
