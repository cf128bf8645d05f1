// The Windows disk through its interface, on real files: names in UTF-8,
// bytes untouched, the replacing rename, identity, times, the lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "driver/run.h"
#include "platform/disk_interface.h"
#include "platform/win32_text.h"

namespace {

// The tests share this one disk, so whatever must differ between them is kept in the fixture's
// folder.
DiskInterface& disk = systemDisk();

class Win32Disk : public testing::Test {
 protected:
  // A folder of its own: Wine hands out process ids again at once, so the
  // id alone could name the folder of a test that ran before.
  Win32Disk() {
    folder_ = (std::filesystem::temp_directory_path() / ("orvane-disk " + std::to_string(::GetCurrentProcessId()) +
                                                          "-" + std::to_string(std::random_device{}())))
                  .string();
    std::filesystem::create_directories(folder_);
  }
  // Removed by its long name: past 260 characters the plain one fails,
  // and std::filesystem's removal with it.
  ~Win32Disk() override {
    std::wstring name;
    wideFromUtf8("\\\\?\\" + std::filesystem::absolute(folder_).string(), name);
    for (wchar_t& c : name) c = c == L'/' ? L'\\' : c;
    removeTree(name);
  }
  static void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE found = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (found != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          removeTree(path);
        else
          ::DeleteFileW(path.c_str());
      } while (::FindNextFileW(found, &entry));
      ::FindClose(found);
    }
    ::RemoveDirectoryW(folder.c_str());
  }
  std::string at(const std::string& name) const { return folder_ + "/" + name; }

  // A new file at `path` holding `bytes`, made as the backup is made.
  void create(const std::string& path, const std::string& bytes) {
    // The order matters: the bytes are written and synced before publishing gives them the name,
    // so `path` never stands for half a file. A second call with the same path replaces the first
    // file.
    File file = disk.createTemporaryBeside(path, std::nullopt);
    disk.write(file, bytes);
    disk.sync(file);
    disk.publish(file);
    disk.close(file);
  }

  std::string contentOf(const std::string& path) {
    FileInfo info;
    File file = disk.openForReading(path, info);
    // One byte more than the reported size: a file longer than reported yields an extra byte and
    // fails the comparison. For "G1 X1\n" the buffer is 7 bytes, the read returns 6 and the string
    // is cut to 6.
    std::string bytes(info.size + 1, '\0');
    bytes.resize(disk.read(file, bytes.data(), bytes.size()));
    return bytes;
  }

  // The names in the folder, as the system lists them, in UTF-8.
  std::vector<std::string> names() {
    std::vector<std::string> found;
    std::wstring pattern;
    wideFromUtf8(folder_ + "/*", pattern);
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    // The first entry is already filled in by the opening call, so the loop asks for the next one
    // only at its end.
    do {
      const std::string name = utf8FromWide(entry.cFileName);
      if (name != "." && name != "..") found.push_back(name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return found;
  }

  std::string folder_;
};

TEST_F(Win32Disk, NamesWithSpacesAndAnyLettersAreKept) {
  // The literal is split after \xA8 because a hex escape takes in every hex digit that follows,
  // and "ce" would be read as part of it.
  const std::string name = "pi\xC3\xA8" "ce \xE9\x9B\xB6\xE4\xBB\xB6 1.gcode";  // "pièce 零件 1.gcode"
  create(at(name), "G1 X1\n");
  EXPECT_EQ(names(), std::vector<std::string>{name});
  EXPECT_TRUE(disk.existsAt(at(name)));
  ASSERT_TRUE(disk.infoAt(at(name)));
  // Five characters and one line feed; a line end widened to CRLF would make it 7.
  EXPECT_EQ(disk.infoAt(at(name))->size, 6u);
  EXPECT_EQ(contentOf(at(name)), "G1 X1\n");
}

TEST_F(Win32Disk, BytesPassUntouched) {
  const std::string bytes = std::string("G1 X1\r\nG1 Y2\n\r\n\x1A;end\r", 23);
  create(at("part.gcode"), bytes);
  EXPECT_EQ(disk.infoAt(at("part.gcode"))->size, bytes.size());
  // A text mode stream would fold CRLF to LF on reading and take the byte 0x1A for the end of the
  // file.
  EXPECT_EQ(contentOf(at("part.gcode")), bytes);
  // Rewritten in place and cut to length, as the pass does.
  File file = disk.openForWriting(at("part.gcode"));
  disk.write(file, "A\r\n");
  // Removes what is left of the longer old content behind the three bytes just written: A, CR and
  // LF.
  disk.truncate(file, 3);
  disk.sync(file);
  disk.close(file);
  EXPECT_EQ(contentOf(at("part.gcode")), "A\r\n");
}

TEST_F(Win32Disk, PublishingReplacesAnOlderFileAndLeavesNoTemporary) {
  create(at("part.bak"), "older backup");
  // Shorter than the content it replaces, so a tail of the older file would show.
  create(at("part.bak"), "new");
  EXPECT_EQ(contentOf(at("part.bak")), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"part.bak"});
}

TEST_F(Win32Disk, ATemporaryNeverPublishedLeavesNothing) {
  File given = disk.createTemporaryBeside(at("part.bak"), std::nullopt);
  disk.write(given, "half");
  disk.discard(given);
  EXPECT_EQ(names(), std::vector<std::string>{});
  // A run killed before publishing closes nothing itself: the system does.
  File killed = disk.createTemporaryBeside(at("part.bak"), std::nullopt);
  disk.write(killed, "half");
  // Only the count is checked, as the temporary's name is the disk's own choice.
  EXPECT_EQ(names().size(), 1u);
  ::CloseHandle(reinterpret_cast<HANDLE>(killed.handle()));
  // The handle was closed directly above, so the object must let go of it rather than close it
  // again.
  killed.release();
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(Win32Disk, IdentityTellsFilesApartAndKnowsALink) {
  create(at("a.gcode"), "a");
  create(at("b.gcode"), "b");
  std::wstring from, to;
  wideFromUtf8(at("a.gcode"), to);
  wideFromUtf8(at("link.gcode"), from);
  // The new name comes first, the existing file second. A hard link is a second name for the same
  // file, so both must report one identity.
  ASSERT_TRUE(::CreateHardLinkW(from.c_str(), to.c_str(), nullptr));
  const FileInfo a = *disk.infoAt(at("a.gcode"));
  EXPECT_NE(a.identity, disk.infoAt(at("b.gcode"))->identity);
  EXPECT_EQ(a.identity, disk.infoAt(at("link.gcode"))->identity);
  FileInfo opened;
  File file = disk.openForReading(at("link.gcode"), opened);
  EXPECT_EQ(disk.infoOf(file).identity, a.identity);
  EXPECT_EQ(a.kind, FileKind::regular);
  EXPECT_EQ(disk.infoAt(folder_)->kind, FileKind::directory);
}

TEST_F(Win32Disk, ModificationTimesTo100Nanoseconds) {
  create(at("part.gcode"), "x");
  // 2020-01-01 00:00:00 UTC and 1234567 ticks of 100 ns.
  const std::uint64_t ticks = (1577836800ULL + 11644473600ULL) * 10000000 + 1234567;
  // A FILETIME counts 100 ns ticks from 1601, and 11644473600 is the number of seconds from there
  // to 1970. The 64-bit count is split into its low and high halves.
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  {
    File file = disk.openForWriting(at("part.gcode"));
    ASSERT_TRUE(::SetFileTime(reinterpret_cast<HANDLE>(file.handle()), nullptr, nullptr, &time));
    disk.close(file);
  }
  const FileInfo info = *disk.infoAt(at("part.gcode"));
  EXPECT_EQ(info.modifiedSeconds, 1577836800);
  // 1234567 ticks of 100 ns, with no digit rounded away.
  EXPECT_EQ(info.modifiedNanoseconds, 123456700u);
  FileInfo later = info;
  // One tick, the smallest step a FILETIME can hold, must already count as a change.
  later.modifiedNanoseconds += 100;
  EXPECT_FALSE(isUnchangedSince(later, info));
}

TEST_F(Win32Disk, ReadingAtAnOffsetKeepsThePosition) {
  create(at("part.gcode"), "0123456789");
  FileInfo info;
  File file = disk.openForReading(at("part.gcode"), info);
  char bytes[4] = {};
  ASSERT_EQ(disk.read(file, bytes, 2), 2u);
  ASSERT_EQ(disk.readAt(file, bytes, 3, 6), 3u);
  EXPECT_EQ(std::string(bytes, 3), "678");
  // Offset 10 is the end of the ten bytes: nothing is read, and it is no failure.
  EXPECT_EQ(disk.readAt(file, bytes, 3, 10), 0u);
  // The first read left the position at 2, so "23" comes next. On Windows a read at an offset
  // through a synchronous handle moves the position, which would give "90" or nothing here.
  ASSERT_EQ(disk.read(file, bytes, 2), 2u);
  EXPECT_EQ(std::string(bytes, 2), "23");
}

TEST_F(Win32Disk, TheLockKeepsOthersOutButNotTheRunsOwnReadsAndWrites) {
  create(at("part.gcode"), "G1 X1\n");
  FileInfo info;
  File held = disk.openForReading(at("part.gcode"), info);
  ASSERT_EQ(disk.lockExclusive(held), LockResult::locked);
  {
    // A second handle in the same process is refused too, so it can stand in for another run.
    File another = disk.openForReading(at("part.gcode"), info);
    EXPECT_EQ(disk.lockExclusive(another), LockResult::heldByAnother);
  }
  // The lock lies far past the end: the file's own bytes stay free to the
  // run's other handles.
  File output = disk.openForWriting(at("part.gcode"));
  disk.write(output, "G1 X2\n");
  disk.close(output);
  char bytes[6];
  ASSERT_EQ(disk.readAt(held, bytes, 6, 0), 6u);
  EXPECT_EQ(std::string(bytes, 6), "G1 X2\n");
  disk.close(held);
  // Closing the holder has freed the lock, so a new handle gets it.
  File next = disk.openForReading(at("part.gcode"), info);
  EXPECT_EQ(disk.lockExclusive(next), LockResult::locked);
}

// Past the old limit of 260 characters: a folder nested deep enough, the
// conversion's backup, temporary and rewrite in it.
TEST_F(Win32Disk, PathsLongerThan260Characters) {
  std::string folder = folder_;
  // Each pass adds 41 characters: a folder of 50 reaches 337 after seven. The levels are made one
  // by one, since CreateDirectoryW needs the parent to exist.
  while (folder.size() < 300) {
    folder += "/" + std::string(40, 'd');
    std::wstring name;
    wideFromUtf8("\\\\?\\" + std::filesystem::absolute(folder).string(), name);
    for (wchar_t& c : name) c = c == L'/' ? L'\\' : c;
    ASSERT_TRUE(::CreateDirectoryW(name.c_str(), nullptr)) << ::GetLastError();
  }
  const std::string path = folder + "/part.gcode";
  create(path, "G1 X10 Y0\n");
  EXPECT_TRUE(disk.existsAt(path));
  EXPECT_EQ(contentOf(path), "G1 X10 Y0\n");
  std::ostringstream console;
  EXPECT_EQ(runConversion(path, console), 0) << console.str();
  EXPECT_EQ(contentOf(folder + "/part.bak"), "G1 X10 Y0\n");
  EXPECT_TRUE(contentOf(path).starts_with("; Orvane Converter"));
}

// The lock a run takes is the one any other run (or handle) takes: a run on
// a file held so is refused at once and touches nothing.
TEST_F(Win32Disk, ARunOnALockedFileLeavesBothFilesAlone) {
  create(at("part.gcode"), "G1 X1 Y1\n");
  create(at("part.bak"), "older");
  FileInfo info;
  File held = disk.openForReading(at("part.gcode"), info);
  ASSERT_EQ(disk.lockExclusive(held), LockResult::locked);
  std::ostringstream console;
  EXPECT_EQ(runConversion(at("part.gcode"), console), 1);
  EXPECT_NE(console.str().find("another conversion of " + at("part.gcode") + " is running"), std::string::npos)
      << console.str();
  EXPECT_EQ(contentOf(at("part.gcode")), "G1 X1 Y1\n");
  // The older backup must survive as well: the refusal has to come before a new one is published
  // over it.
  EXPECT_EQ(contentOf(at("part.bak")), "older");
}

// Said here so that CTest lists it among the skipped.
TEST(PosixOnly, RunsOfTheToolInChildProcessesAreNotBuiltForWindows) {
  GTEST_SKIP() << "the run, argument, corpus, hardening, faulty-disk and slicer tests and the disk "
                  "fuzz replay need fork, signals or the LD_PRELOAD shim (POSIX only); "
                  "tests/windows/conversion_test.sh runs orvane.exe beside the native build instead";
}

// The reason, as the run prints it.
std::string failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    // The text is copied into the returned string before the exception is destroyed.
    return error.what();
  }
  return "";
}

TEST_F(Win32Disk, FailuresSayWhatAndWhy) {
  FileInfo info;
  EXPECT_EQ(failureOf([&] { disk.openForReading(at("missing.gcode"), info); }),
            "cannot read " + at("missing.gcode") + ": No such file or directory");
  EXPECT_EQ(failureOf([&] { disk.openForReading(folder_, info); }), "cannot read " + folder_ + ": Is a directory");
  EXPECT_EQ(failureOf([&] { disk.openForWriting(folder_); }), "cannot write " + folder_ + ": Is a directory");
  // NUL is a device name that can be opened, so the refusal rests on its not being a regular file.
  EXPECT_EQ(failureOf([&] { disk.openForReading("NUL", info); }), "cannot read NUL: not a regular file");
  // The byte 0xFF never occurs in UTF-8, so this name has no UTF-16 form to hand to the system.
  EXPECT_EQ(failureOf([&] { disk.openForReading(at("\xFF.gcode"), info); }),
            "cannot read " + at("\xFF.gcode") + ": Invalid argument");
  // For these three calls a missing file is an ordinary answer, not an exception.
  EXPECT_FALSE(disk.infoAt(at("missing.gcode")));
  EXPECT_FALSE(disk.existsAt(at("missing.gcode")));
  EXPECT_NO_THROW(disk.remove(at("missing.gcode")));
}

}  // namespace
