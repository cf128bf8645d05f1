// What every implementation of the disk interface promises, checked on the
// system's own disk with plain files in a scratch folder.
#include "platform/disk_interface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Declared ahead of the File objects in a test, so that it is destroyed after them and the folder
// is removed last.
class Scratch {
 public:
  Scratch() {
    std::string name = "orvane-disk-test-";
    name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
    name += "-";
    // The random number keeps two runs of the same test at the same time in separate folders.
    name += std::to_string(std::random_device{}());
    path_ = fs::temp_directory_path() / name;
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Counts names directly in the folder whatever they are called, so a temporary left behind shows
  // up.
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(path_), {})); }

 private:
  fs::path path_;
};

// Reads through a stream of its own, not the disk under test. A missing file gives the same empty
// string as an empty one.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Empties and refills an existing file instead of replacing it, so its identity and hard links
// stay. The stream is closed before the function returns.
void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string readAll(DiskInterface& disk, File& file) {
  std::string bytes;
  char block[7];  // small, so that reads come back in pieces
  // Ten bytes take at least two reads, say 7 and 3; the read that returns 0 at the end stops the
  // loop.
  for (std::size_t got; (got = disk.read(file, block, sizeof block)) > 0;) bytes.append(block, got);
  return bytes;
}

// An empty result means that nothing was thrown. For a system_error, what() is the given text,
// then a colon and the reason.
std::string failureOf(auto&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(DiskInterface, ReadsAFileAndTellsItsIdentitySizeAndTime) {
  Scratch dir;
  DiskInterface& disk = systemDisk();
  put(dir / "a.gcode", "G28\nG1 X1\n");
  fs::create_hard_link(dir / "a.gcode", dir / "b.gcode");
  put(dir / "c.gcode", "G28\nG1 X1\n");
  FileInfo info;
  File a = disk.openForReading(dir / "a.gcode", info);
  EXPECT_EQ(info.kind, FileKind::regular);
  EXPECT_EQ(info.size, 10u);
  EXPECT_EQ(readAll(disk, a), "G28\nG1 X1\n");
  char head[4];
  // The position is at the end after readAll, yet offset 4, just past "G28\n", is still read:
  // readAt goes by its offset alone.
  EXPECT_EQ(disk.readAt(a, head, 4, 4), 4u);
  EXPECT_EQ(std::string(head, 4), "G1 X");
  // Offset 10 equals the size, which counts as the end and not as a failure.
  EXPECT_EQ(disk.readAt(a, head, 4, 10), 0u);
  EXPECT_EQ(disk.infoAt(dir / "b.gcode")->identity, info.identity);
  EXPECT_NE(disk.infoAt(dir / "c.gcode")->identity, info.identity);
  EXPECT_TRUE(isUnchangedSince(disk.infoOf(a), info));
  put(dir / "a.gcode", "G28\nG1 X2\n");  // same size, later time
  EXPECT_FALSE(isUnchangedSince(disk.infoOf(a), info));
  EXPECT_FALSE(disk.infoAt(dir / "missing.gcode"));
}

TEST(DiskInterface, RefusesWhatIsNoRegularFileWithTheRunsWords) {
  Scratch dir;
  DiskInterface& disk = systemDisk();
  fs::create_directory(dir / "folder.gcode");
  FileInfo info;
  EXPECT_EQ(failureOf([&] { disk.openForReading(dir / "missing.gcode", info); }),
            "cannot read " + (dir / "missing.gcode") + ": No such file or directory");
  // On POSIX a folder opens for reading without error, so this refusal comes from the check of the
  // file's kind after the opening.
  EXPECT_EQ(failureOf([&] { disk.openForReading(dir / "folder.gcode", info); }),
            "cannot read " + (dir / "folder.gcode") + ": Is a directory");
  EXPECT_EQ(failureOf([&] { disk.openForWriting(dir / "missing.gcode"); }),
            "cannot write " + (dir / "missing.gcode") + ": No such file or directory");
  EXPECT_FALSE(fs::exists(dir / "missing.gcode"));  // never created
#ifndef _WIN32  // a symbolic link needs a privilege on Windows
  fs::create_symlink("nowhere", dir / "dangling");
  // existsAt looks at the link itself, while infoAt follows it and finds nothing.
  EXPECT_TRUE(disk.existsAt(dir / "dangling"));
  EXPECT_FALSE(disk.infoAt(dir / "dangling"));
#endif
}

TEST(DiskInterface, TheLockKeepsOtherOpensOffButNotTheRunsOwnWrites) {
  Scratch dir;
  DiskInterface& disk = systemDisk();
  put(dir / "a.gcode", "G28\n");
  fs::create_hard_link(dir / "a.gcode", dir / "b.gcode");
  FileInfo info;
  File first = disk.openForReading(dir / "a.gcode", info);
  ASSERT_EQ(disk.lockExclusive(first), LockResult::locked);
  // Opened by the other hard link, to show that the lock belongs to the file and not to its path.
  File second = disk.openForReading(dir / "b.gcode", info);
  EXPECT_EQ(disk.lockExclusive(second), LockResult::heldByAnother);
  File output = disk.openForWriting(dir / "a.gcode");
  disk.write(output, "M84\n");
  // With a POSIX record lock, this close would drop the lock held through `first`; the third open
  // checks that it survives.
  disk.close(output);
  File third = disk.openForReading(dir / "a.gcode", info);
  EXPECT_EQ(disk.lockExclusive(third), LockResult::heldByAnother);  // still held
  // Letting go of the handle that holds the lock frees it, though `second` is still open.
  first = File();
  EXPECT_EQ(disk.lockExclusive(third), LockResult::locked);
}

TEST(DiskInterface, RewritesTheSameFileInPlace) {
  Scratch dir;
  DiskInterface& disk = systemDisk();
  put(dir / "a.gcode", "0123456789");
  FileInfo before;
  File input = disk.openForReading(dir / "a.gcode", before);
  File output = disk.openForWriting(dir / "a.gcode");
  EXPECT_EQ(disk.infoOf(output).identity, before.identity);
  EXPECT_EQ(contentOf(dir / "a.gcode"), "0123456789");  // not emptied by the opening
  disk.write(output, "ab");
  disk.write(output, "c");
  // The second write goes on where the first ended: "ab" covers 0 and 1, "c" covers 2, and the
  // rest stays.
  EXPECT_EQ(contentOf(dir / "a.gcode"), "abc3456789");
  disk.truncate(output, 5);
  disk.sync(output);
  EXPECT_EQ(contentOf(dir / "a.gcode"), "abc34");
  // Put back from another file.
  put(dir / "a.bak", "0123456789");
  FileInfo backupInfo;
  File backup = disk.openForReading(dir / "a.bak", backupInfo);
  // The write position stays at 3 after this, so the restore relies on copyRange writing at the
  // offset it is given.
  disk.truncate(output, 0);
  // Asking for 4 of 10 bytes also keeps the POSIX disk from cloning the whole file in one go.
  EXPECT_EQ(disk.copyRange(backup, output, 0, 4), 4u);
  std::uint64_t at = 4;
  // The request may exceed what is left: from 4, at most 6 bytes come, and a 0 at offset 10 ends
  // the loop.
  for (std::uint64_t got; (got = disk.copyRange(backup, output, at, 100)) > 0;) at += got;
  EXPECT_EQ(at, 10u);
  disk.close(output);
  EXPECT_FALSE(output.isOpen());
  EXPECT_EQ(contentOf(dir / "a.gcode"), "0123456789");
  EXPECT_EQ(disk.infoOf(input).identity, before.identity);
}

TEST(DiskInterface, ATemporaryCopyReplacesItsPathWholeOrNotAtAll) {
  for (bool older : {false, true}) {
    Scratch dir;
    DiskInterface& disk = systemDisk();
    put(dir / "a.gcode", std::string(100000, 'x') + "end");
    if (older) put(dir / "a.bak", "older");
    FileInfo info;
    File input = disk.openForReading(dir / "a.gcode", info);
    {
      // The inner block destroys this copy unpublished, which must discard the temporary.
      File copy = disk.createTemporaryBeside(dir / "a.bak", 0640);
      EXPECT_EQ(copy.path(), dir / "a.bak");
      std::uint64_t at = 0;
      for (std::uint64_t got; (got = disk.copyRange(input, copy, at, 4096)) > 0;) at += got;
      EXPECT_EQ(at, info.size);
      // Given up on: nothing is left, the older file is untouched.
    }
    EXPECT_EQ(dir.entries(), older ? 2u : 1u);
    if (older) {
      EXPECT_EQ(contentOf(dir / "a.bak"), "older");
    }
    File copy = disk.createTemporaryBeside(dir / "a.bak", 0640);
    // One call may cover all 100003 bytes, since 1 << 20 is larger; the result is the count
    // copied, not the count asked for.
    EXPECT_EQ(disk.copyRange(input, copy, 0, 1 << 20), info.size);
    // Synced before publishing, so that the name does not reach the disk ahead of the bytes.
    disk.sync(copy);
    disk.publish(copy);
    EXPECT_TRUE(copy.temporaryPath().empty());
    // Two entries in both rounds: the older backup is replaced, or a new one is added, and no
    // temporary remains.
    EXPECT_EQ(dir.entries(), 2u);
    EXPECT_EQ(contentOf(dir / "a.bak"), contentOf(dir / "a.gcode"));
#ifdef _WIN32
    // No permission bits there, and new files are never made read-only.
    EXPECT_EQ(disk.infoAt(dir / "a.bak")->permissions, 0666u);
#else
    // Permissions given explicitly are set as they are, without the process's umask.
    EXPECT_EQ(disk.infoAt(dir / "a.bak")->permissions, 0640u);
#endif
    // Still open, and it is the published file.
    EXPECT_EQ(disk.infoOf(copy).identity, disk.infoAt(dir / "a.bak")->identity);
    char last[3];
    EXPECT_EQ(disk.readAt(copy, last, 3, 100000), 3u);
    EXPECT_EQ(std::string(last, 3), "end");
  }
}

TEST(DiskInterface, ATemporaryBesideAMissingFolderCannotBeWritten) {
  Scratch dir;
  // The failure comes at creation, before a byte is copied, and names the final path rather than
  // the temporary or the folder.
  EXPECT_EQ(failureOf([&] { systemDisk().createTemporaryBeside(dir / "no/a.bak", std::nullopt); }),
            "cannot write " + (dir / "no/a.bak") + ": No such file or directory");
}

}  // namespace
