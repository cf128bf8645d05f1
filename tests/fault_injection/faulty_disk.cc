/*
 * Numbers the calls a run makes on its disk and, at the chosen numbers, throws or changes the
 * input's folder before the inner disk does the work. The counted overrides go through next()
 * first, so a call that throws there has had no effect on the inner disk. The lock and the notes
 * ask failsNext() before that, to turn a plain failure into a return value. Both share one
 * counter, so an injected number means the same call only while the run makes its calls in the
 * same order.
 */
#include "tests/fault_injection/faulty_disk.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "driver/interrupts.h"

namespace {

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller renames or links it. It writes past the disk interface, which keeps these writes out of
// the call count.
void writeText(const std::string& path, const std::string& text, std::ios::openmode mode) {
  std::ofstream(path, std::ios::binary | mode) << text;
}

}  // namespace

void FaultyDisk::next(const char* verb, const std::string& path) {
  // Counted before the lookup, so numbers start at 1, and a call that throws keeps its number:
  // after a failure at call 7, the first call of the failure handling is 8.
  auto injection = injections_.find(++calls_);
  if (injection == injections_.end()) return;
  // Takes the errors of the file system calls below, so that a missing input, moved away by an
  // earlier disturbance, raises nothing here.
  std::error_code ignored;
  switch (injection->second) {
    case Disturbance::fail:
      throw std::system_error(EIO, std::generic_category(), std::string(verb) + " " + path);
    case Disturbance::interrupt:
      throw Interrupted(SIGINT);
    case Disturbance::crash:
      throw Crash{};
    case Disturbance::renameOver:
      writeText(files_.fresh, FRESH_TEXT, std::ios::trunc);
      std::filesystem::rename(files_.fresh, files_.input, ignored);
      inputReplaced_ = true;
      return;
    case Disturbance::swapForLink: {
      writeText(files_.fresh, FRESH_TEXT, std::ios::trunc);
      const std::string link = files_.input + ".link";
      // create_symlink fails on a name that exists, so a leftover link goes first. The link is
      // then renamed over the input, which leaves no moment without a file of that name.
      std::filesystem::remove(link, ignored);
      // Only the file name is the target: a relative link resolves from its own folder, where the
      // fresh file must be too.
      std::filesystem::create_symlink(std::filesystem::path(files_.fresh).filename(), link, ignored);
      std::filesystem::rename(link, files_.input, ignored);
      inputReplaced_ = true;
      return;
    }
    case Disturbance::moveAway:
      std::filesystem::rename(files_.input, files_.elsewhere, ignored);
      inputReplaced_ = true;
      return;
    case Disturbance::append:
      // Once replaced, the path names another file or none, and opening it to append would change
      // that file or create a new one. appends_ so counts only writes to the original input.
      if (inputReplaced_) return;
      writeText(files_.input, APPENDED_TEXT, std::ios::app);
      ++appends_;
      return;
  }
}

File FaultyDisk::adopted(File file) {
  file.moveTo(*this);
  return file;
}

std::optional<FileInfo> FaultyDisk::infoAt(const std::string& path) {
  next("cannot read", path);
  return inner_.infoAt(path);
}

bool FaultyDisk::existsAt(const std::string& path) {
  next("cannot read", path);
  return inner_.existsAt(path);
}

FileInfo FaultyDisk::infoOf(File& file) {
  next("cannot read", file.path());
  return inner_.infoOf(file);
}

File FaultyDisk::openForReading(const std::string& path, FileInfo& info) {
  next("cannot read", path);
  return adopted(inner_.openForReading(path, info));
}

std::size_t FaultyDisk::read(File& file, char* buffer, std::size_t capacity) {
  next("cannot read", file.path());
  return inner_.read(file, buffer, capacity);
}

std::size_t FaultyDisk::readAt(File& file, char* buffer, std::size_t capacity, std::uint64_t offset) {
  next("cannot read", file.path());
  return inner_.readAt(file, buffer, capacity, offset);
}

bool FaultyDisk::failsNext() {
  // Looks ahead without counting. With calls_ at 6 and a fail set for 7, the count becomes 7 and
  // the caller skips next(); with an interrupt set for 7, it stays 6 and next() counts the call
  // and throws.
  auto injection = injections_.find(calls_ + 1);
  if (injection == injections_.end() || injection->second != Disturbance::fail) return false;
  ++calls_;
  return true;
}

LockResult FaultyDisk::lockExclusive(File& file) {
  // Never throws: a failure here is a lock the file system does not offer.
  if (failsNext()) return LockResult::unsupported;
  next("cannot read", file.path());
  return inner_.lockExclusive(file);
}

File FaultyDisk::openForWriting(const std::string& path) {
  next("cannot write", path);
  return adopted(inner_.openForWriting(path));
}

void FaultyDisk::write(File& file, std::string_view bytes) {
  next("cannot write", file.path());
  inner_.write(file, bytes);
}

void FaultyDisk::truncate(File& file, std::uint64_t length) {
  next("cannot write", file.path());
  inner_.truncate(file, length);
}

void FaultyDisk::sync(File& file) {
  next("cannot write", file.path());
  inner_.sync(file);
}

// A hint, not counted: the calls a test disturbs stay those of a run whose
// output is too short for one.
void FaultyDisk::syncSoon(File& file) { inner_.syncSoon(file); }

File FaultyDisk::createTemporaryBeside(const std::string& path, std::optional<std::uint32_t> permissions) {
  next("cannot write", path);
  return adopted(inner_.createTemporaryBeside(path, permissions));
}

std::uint64_t FaultyDisk::copyRange(File& from, File& to, std::uint64_t offset, std::uint64_t length) {
  next("cannot write", to.path());
  return inner_.copyRange(from, to, offset, length);
}

void FaultyDisk::publish(File& file) {
  next("cannot write", file.path());
  inner_.publish(file);
}

// Notes never throw: a failure here is a file system that keeps none.
bool FaultyDisk::setNote(File& file, const std::string& name, const std::string& value) {
  if (failsNext()) return false;
  next("cannot write", file.path());
  return inner_.setNote(file, name, value);
}

std::optional<std::string> FaultyDisk::noteOf(File& file, const std::string& name) {
  if (failsNext()) return std::nullopt;
  next("cannot read", file.path());
  return inner_.noteOf(file, name);
}

void FaultyDisk::removeNote(File& file, const std::string& name) {
  // There is no result to report a failure through, so the note simply stays.
  if (failsNext()) return;
  next("cannot write", file.path());
  inner_.removeNote(file, name);
}

void FaultyDisk::remove(const std::string& path) {
  next("cannot write", path);
  inner_.remove(path);
}

void FaultyDisk::close(File& file) {
  // Closed whatever happens, as the interface promises.
  try {
    next("cannot write", file.path());
  } catch (...) {
    // Catches everything because Crash is no std::exception. The inner close below stays outside
    // the try, so its own failure does not lead to a discard here.
    inner_.discard(file);
    throw;
  }
  inner_.close(file);
}

// Neither counted nor disturbed: an exception leaving a noexcept function would end the test
// process.
void FaultyDisk::discard(File& file) noexcept { inner_.discard(file); }
