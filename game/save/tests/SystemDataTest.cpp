#include "game/save/SystemData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/FileSizeLimit.h"
#include "testing/TempGameFolder.h"
#include "testing/Watchdog.h"
#include "testing/WaitUntil.h"
#include "toveSDK/frame/ErrorLog.h"

// A loaded disk, in this test program: flushing a regular file (fsync)
// waits while the disk is held, and may fail; the flushes begun are
// counted. Every file the game writes whole is flushed after its new
// content is written and before it is renamed into place, so a held disk
// holds a write of systemdata.dat just where a loaded one does.
namespace slow_disk {
std::mutex lock;
std::condition_variable changed;
bool held = false;
bool failNext = false;  // the next flush begun fails with EIO
int begun = 0;

void Hold(bool failFirst) {
  std::lock_guard<std::mutex> hold(lock);
  held = true;
  failNext = failFirst;
  begun = 0;
}
void Release() {
  {
    std::lock_guard<std::mutex> hold(lock);
    held = false;
  }
  changed.notify_all();
}
int Begun() {
  std::lock_guard<std::mutex> hold(lock);
  return begun;
}
}  // namespace slow_disk

extern "C" int fsync(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::unique_lock<std::mutex> hold(slow_disk::lock);
    ++slow_disk::begun;
    const bool fail = slow_disk::failNext;
    slow_disk::failNext = false;
    slow_disk::changed.wait(hold, [] { return !slow_disk::held; });
    if (fail) {
      errno = EIO;
      return -1;
    }
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;

// A folder of its own per test (the kit's), removed afterwards.
class SystemDataFile : public ::testing::Test {
 protected:
  void WriteBytes(const std::vector<std::uint8_t>& bytes) { folder.Write("systemdata.dat", bytes); }
  std::vector<std::uint8_t> ReadBytes() {
    const std::string bytes = folder.Read("systemdata.dat");
    return {bytes.begin(), bytes.end()};
  }
  // The names in the folder: no temporary may be left.
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.Path())) names.insert(e.path().filename().string());
    return names;
  }
  tove_testing::TempGameFolder folder{"tove-systemdata"};
  std::string path = folder / "systemdata.dat";
};

// Every field a different value, so a swapped or shifted field shows.
const std::vector<std::uint8_t> kFullRecord = {
    0x78, 0x56, 0x34, 0x12,  // characters created 0x12345678
    0x05, 0x00, 0x00, 0x00,  // battles 5
    0xFF, 0xFF, 0xFF, 0xFF,  // spare -1
    0x01, 0x80, 0x00, 0x00,  // normal: quests 0 and 15
    0x02, 0x00, 0x00, 0x00,  // hard: quest 1
    0x00, 0x00, 0x00, 0x80,  // mirage: bit 31
    0x02,                    // sound off
    0x01,                    // mouse
};

TEST_F(SystemDataFile, RecordRoundTripsByteForByte) {
  WriteBytes(kFullRecord);
  SystemData d;
  ASSERT_TRUE(ReadSystemData(d, path));
  EXPECT_EQ(d.charactersCreated, 0x12345678);
  EXPECT_EQ(d.battleCount, 5);
  EXPECT_EQ(d.spareCounter, -1);
  EXPECT_EQ(d.questClearMasks[0], 0x8001u);
  EXPECT_EQ(d.questClearMasks[1], 2u);
  EXPECT_EQ(d.questClearMasks[2], 0x80000000u);
  EXPECT_EQ(d.soundMode, 2);
  EXPECT_TRUE(d.mouseInput);

  fs::remove(path);
  ASSERT_EQ(WriteSystemData(d, path), 0);
  EXPECT_EQ(ReadBytes(), kFullRecord);
  EXPECT_EQ(Names(), std::set<std::string>{"systemdata.dat"});
}

TEST_F(SystemDataFile, NoFileGivesTheDefaults) {
  SystemData d;
  d.battleCount = 9;
  EXPECT_FALSE(ReadSystemData(d, path));
  EXPECT_EQ(d.battleCount, 0);
  EXPECT_EQ(d.soundMode, 0);  // the dialog shows MIDI for it
  EXPECT_FALSE(d.mouseInput);
}

// Short and damaged files: the bytes present fill the fields from the
// start, the rest keeps its defaults.
struct ShortCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::int32_t created, battles, spare;
  std::uint32_t normal, hard, mirage;
  int sound;
  bool mouse;
};
const ShortCase kShortCases[] = {
    {"empty", {}, 0, 0, 0, 0, 0, 0, 1, false},
    {"twelve bytes keep the counters", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, 1, 2, 3, 0, 0, 0, 1, false},
    {"a field cut short keeps 0 high bytes", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 0x44332211, 0x6655, 0, 0, 0, 0, 1, false},
    {"no sound byte", std::vector<std::uint8_t>(24, 0), 0, 0, 0, 0, 0, 0, 1, false},
    {"sound 0 reads as MIDI", [] { auto b = std::vector<std::uint8_t>(26, 0); b[24] = 0; return b; }(), 0, 0, 0, 0, 0, 0, 1, false},
    {"sound 3 reads as MIDI", [] { auto b = std::vector<std::uint8_t>(26, 0); b[24] = 3; b[25] = 7; return b; }(), 0, 0, 0, 0, 0, 0, 1, true},
    {"sound 1, no input byte", [] { auto b = std::vector<std::uint8_t>(25, 0); b[24] = 1; return b; }(), 0, 0, 0, 0, 0, 0, 1, false},
    {"trailing garbage is ignored", [] { auto b = kFullRecord; b.insert(b.end(), 100, 0xEE); return b; }(), 0x12345678, 5, -1, 0x8001, 2, 0x80000000u, 2, true},
};

TEST_F(SystemDataFile, ShortAndDamagedFilesReadAsFarAsTheyGo) {
  for (const ShortCase& c : kShortCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.bytes);
    SystemData d;
    ASSERT_TRUE(ReadSystemData(d, path));
    EXPECT_EQ(d.charactersCreated, c.created);
    EXPECT_EQ(d.battleCount, c.battles);
    EXPECT_EQ(d.spareCounter, c.spare);
    EXPECT_EQ(d.questClearMasks[0], c.normal);
    EXPECT_EQ(d.questClearMasks[1], c.hard);
    EXPECT_EQ(d.questClearMasks[2], c.mirage);
    EXPECT_EQ(d.soundMode, c.sound);
    EXPECT_EQ(d.mouseInput, c.mouse);
  }
}

TEST_F(SystemDataFile, SoundModeIsWrittenAsItsLowByteAndInputAsZeroOrOne) {
  SystemData d;
  d.soundMode = 0x101;
  d.mouseInput = false;
  ASSERT_EQ(WriteSystemData(d, path), 0);
  const auto bytes = ReadBytes();
  ASSERT_EQ(bytes.size(), kSystemDataSize);
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes[25], 0);
}

TEST_F(SystemDataFile, ReadingAFolderGivesTheDefaultsAndIsLogged) {
  fs::create_directory(path);
  SystemData d;
  d.battleCount = 3;
  Err.OutString("");
  ReadSystemData(d, path);
  EXPECT_EQ(d.battleCount, 0);
  EXPECT_NE(Err.GetLastMessage().find(path + "が開けない"), std::string::npos) << Err.GetLastMessage();
}

// Something in the file's place that is no regular file is refused at once
// (a pipe would hold the start-up before the first window), read as the
// defaults and logged with the file and the reason; a missing file is the
// first run and logs nothing.
TEST_F(SystemDataFile, NoRegularFileGivesTheDefaultsAtOnceAndIsLogged) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool logged;
  };
  const Case cases[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, true},
      {"an endless device", [&] { fs::create_symlink("/dev/zero", path); }, true},
      {"a folder", [&] { fs::create_directory(path); }, true},
      {"nothing", [] {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path);
    c.make();
    Err.OutString("");
    SystemData d;
    d.battleCount = 3;
    {
      tove_testing::Watchdog guard(std::chrono::seconds(10), std::string("reading systemdata.dat as ") + c.what);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(ReadSystemData(d, path));
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    EXPECT_EQ(d.battleCount, 0);
    EXPECT_EQ(d.soundMode, 0);
    EXPECT_FALSE(d.mouseInput);
    const std::string logged = Err.GetLastMessage();
    EXPECT_EQ(logged.find("systemdata.dat") != std::string::npos, c.logged) << logged;
  }
}

TEST_F(SystemDataFile, FailedWriteKeepsTheOldFileAndIsReportedAndLogged) {
  WriteBytes(kFullRecord);
  // The disk is full: the new record cannot be written (whatever the
  // user's rights).
  SystemData d;
  Err.OutString("");
  {
    tove_testing::FileSizeLimit full(10);
    EXPECT_EQ(WriteSystemData(d, path), 1);
  }
  EXPECT_EQ(ReadBytes(), kFullRecord);
  EXPECT_NE(Err.GetLastMessage().find("WriteSystemData"), std::string::npos);
}

// The record published for an end by the watchdog: written from another
// thread, not written twice, written again once it changed or once its
// write failed.
TEST_F(SystemDataFile, ThePublishedRecordIsWrittenFromAnyThreadWhenNotOnTheDiskYet) {
  auto writeFromAnotherThread = [] {
    int r = -2;
    std::thread([&r] { r = WritePublishedSystemData(0); }).join();
    return r;
  };
  SystemData d;
  d.battleCount = 3;
  PublishSystemData(d, path);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(writeFromAnotherThread(), 0);
  ASSERT_TRUE(ReadSystemData(d, path));
  EXPECT_EQ(d.battleCount, 3);
  // On the disk already (here, by the destructor's write): not again.
  d.battleCount = 4;
  ASSERT_EQ(WriteSystemData(d, path), 0);
  fs::remove(path);
  EXPECT_EQ(writeFromAnotherThread(), 0);
  EXPECT_FALSE(fs::exists(path));
  // A newer record is.
  d.battleCount = 5;
  PublishSystemData(d, path);
  EXPECT_EQ(writeFromAnotherThread(), 0);
  ASSERT_TRUE(ReadSystemData(d, path));
  EXPECT_EQ(d.battleCount, 5);
  // A record whose write failed is tried again.
  d.battleCount = 6;
  {
    tove_testing::FileSizeLimit full(10);
    EXPECT_EQ(WriteSystemData(d, path), 1);
  }
  EXPECT_EQ(writeFromAnotherThread(), 0);
  ASSERT_TRUE(ReadSystemData(d, path));
  EXPECT_EQ(d.battleCount, 6);
  EXPECT_EQ(Names(), std::set<std::string>{"systemdata.dat"});
}

// The watchdog's flush while the orderly end's own write of the file is
// under way on a loaded disk (its new content written, not yet flushed and
// renamed): the flush waits for that write instead of giving up (the
// program would be ended in the middle of it), and then writes the record
// published last only when the disk does not hold it yet.
TEST_F(SystemDataFile, ThePublishedRecordWaitsForAWriteUnderWayAndThenWritesOnlyWhatTheDiskLacks) {
  struct Case {
    const char* what;
    bool newerPublished;     // while the write is under way
    bool writeUnderWayFails;
    int battlesOnDisk;       // afterwards
    int flushesOfTheFlush;   // the published record's own writes (one flush each)
  };
  const Case cases[] = {
      {"a newer record published meanwhile is written after it", true, false, 8, 1},
      {"the record under way is the last published: nothing more", false, false, 7, 0},
      {"the write under way fails: its record is written", false, true, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    tove_testing::Watchdog guard(std::chrono::seconds(120), c.what);
    SystemData d;
    d.battleCount = 7;
    slow_disk::Hold(c.writeUnderWayFails);
    int underWay = -2;
    std::thread orderlyEnd([&] { underWay = WriteSystemData(d, path); });
    ASSERT_TRUE(tove_testing::WaitUntil([] { return slow_disk::Begun() == 1; }));
    if (c.newerPublished) {
      SystemData newer = d;
      newer.battleCount = 8;
      PublishSystemData(newer, path);
    }
    // The disk is let go a while later (how long does not matter: the
    // flush must wait for the write however long it takes).
    std::thread disk([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      slow_disk::Release();
    });
    EXPECT_EQ(WritePublishedSystemData(60000), 0);
    disk.join();
    orderlyEnd.join();
    EXPECT_EQ(underWay, c.writeUnderWayFails ? 1 : 0);
    EXPECT_EQ(slow_disk::Begun() - 1, c.flushesOfTheFlush);
    SystemData onDisk;
    ASSERT_TRUE(ReadSystemData(onDisk, path));
    EXPECT_EQ(onDisk.battleCount, c.battlesOnDisk);
    EXPECT_EQ(Names(), std::set<std::string>{"systemdata.dat"});
  }
}

// A write under way that does not end (a hung file system) is waited for
// as long as asked and no longer; the record stays published for later.
TEST_F(SystemDataFile, ThePublishedRecordWaitsForAStuckWriteOnlyAsLongAsAsked) {
  tove_testing::Watchdog guard(std::chrono::seconds(120), "a flush behind a stuck write");
  SystemData d;
  d.battleCount = 3;
  slow_disk::Hold(false);
  std::thread stuck([&] { EXPECT_EQ(WriteSystemData(d, path), 0); });
  ASSERT_TRUE(tove_testing::WaitUntil([] { return slow_disk::Begun() == 1; }));
  d.battleCount = 4;
  PublishSystemData(d, path);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WritePublishedSystemData(400), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  slow_disk::Release();
  stuck.join();
  EXPECT_EQ(WritePublishedSystemData(0), 0);
  ASSERT_TRUE(ReadSystemData(d, path));
  EXPECT_EQ(d.battleCount, 4);
}

TEST_F(SystemDataFile, FailedRenameKeepsTheOldFileAndLeavesNoTemporary) {
  // The target is a non-empty folder: the new record cannot take its place.
  fs::create_directory(path);
  std::ofstream(path + "/keep") << "x";
  SystemData d;
  Err.OutString("");
  EXPECT_EQ(WriteSystemData(d, path), 2);
  EXPECT_TRUE(fs::exists(path + "/keep"));
  EXPECT_EQ(Names(), std::set<std::string>{"systemdata.dat"});
  EXPECT_NE(Err.GetLastMessage().find("WriteSystemData"), std::string::npos);
}

}  // namespace
