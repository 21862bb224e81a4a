// Program paths at the Linux boundary: separators, drives, Shift-JIS names,
// letter case, temporary files.
#include "platform/fs/Path.h"

#include "platform/fs/Codepage.h"
#include "testing/TempGameFolder.h"
#include "testing/Utf8.h"
#include "testing/Watchdog.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform::fs;
using tove_testing::U8;
namespace stdfs = std::filesystem;

namespace {

class PathFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    stdfs::create_directories(root_ / "Data" / "Etc");
    std::ofstream(root_ / "Data" / "Etc" / "Pic.BMP") << "pic";
    // A name with a trail byte 0x5C (ソ) and one with 0x7C (ポ).
    std::ofstream(root_ / "Data" / u8"ソポ.txt") << "sopo";
  }

  std::string ProgramRoot() const { return FromNativePath(root_.string()); }

  tove_testing::TempGameFolder folder_{"tove-path"};
  const stdfs::path root_ = folder_.Path();
};

}  // namespace

TEST(Path, SeparatorsAndDrivesMapToLinux) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"data\\etc\\a.bmp", "data/etc/a.bmp"},
      {"data/etc\\a.bmp", "data/etc/a.bmp"},
      {"Z:\\home\\x", "/home/x"},
      {"z:/home//x", "/home/x"},
      {"Z:", "/"},
      {"ソ\\表.txt", "\xE3\x82\xBD/\xE8\xA1\xA8.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToNativePath(c.in, false), c.out) << c.in;
  EXPECT_EQ(FromNativePath("/home/x/"), "Z:\\home\\x\\");
  EXPECT_EQ(FromNativePath(reinterpret_cast<const char*>(u8"/tmp/ソ")), "Z:\\tmp\\ソ");
}

TEST_F(PathFolder, FindsFilesWithoutRegardToCase) {
  std::string p = ProgramRoot() + "\\data\\etc\\pic.bmp";
  EXPECT_EQ(ToNativePath(p), (root_ / "Data" / "Etc" / "Pic.BMP").string());
  std::FILE* f = OpenFile(p, "rb");
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
  std::fclose(f);
  EXPECT_STREQ(buf, "pic");
  EXPECT_TRUE(FileExists(p));
  EXPECT_FALSE(FileExists(ProgramRoot() + "\\data\\etc"));
  EXPECT_TRUE(FolderExists(ProgramRoot() + "\\DATA\\ETC"));
  EXPECT_FALSE(FileExists(ProgramRoot() + "\\data\\etc\\pic.bm"));
}

TEST_F(PathFolder, ShiftJisNamesWithAsciiTrailBytes) {
  std::string p = ProgramRoot() + "\\DATA\\ソポ.TXT";
  EXPECT_TRUE(FileExists(p));
  std::vector<FolderEntry> list;
  ASSERT_TRUE(ListFolder(ProgramRoot() + "\\Data", list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Etc");
  EXPECT_TRUE(list[0].folder);
  EXPECT_EQ(list[1].name, "ソポ.txt");
  EXPECT_FALSE(list[1].folder);
  EXPECT_FALSE(ListFolder(ProgramRoot() + "\\nothing", list));
}

TEST_F(PathFolder, WritingCreatesInTheExistingFolder) {
  std::string p = ProgramRoot() + "\\data\\new.txt";
  std::FILE* f = OpenFile(p, "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(stdfs::exists(root_ / "Data" / "new.txt"));
  EXPECT_TRUE(RemoveFile(p));
  EXPECT_FALSE(RemoveFile(p));
}

TEST_F(PathFolder, TemporaryFilesAreAbsoluteAndPrefixed) {
  std::string tmp = root_.string();
  std::string old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  std::string name;
  ASSERT_TRUE(MakeTemporaryFile("TVE", name));
  EXPECT_EQ(TemporaryFolder(), ProgramRoot() + "\\");
  EXPECT_EQ(name.rfind(ProgramRoot() + "\\TVE", 0), 0u) << name;
  EXPECT_TRUE(FileExists(name));
  EXPECT_TRUE(RemoveFile(name));
  if (old.empty()) unsetenv("TMPDIR");
  else setenv("TMPDIR", old.c_str(), 1);
}

TEST(Path, CurrentDirectoryIsOnTheRootDrive) {
  std::string cwd = CurrentDirectory();
  EXPECT_EQ(cwd.rfind("Z:\\", 0), 0u) << cwd;
  EXPECT_NE(cwd.back(), '\\');
  EXPECT_EQ(ToNativePath(cwd, false), stdfs::current_path().string());
}

// A folder whose entries take many reads of the directory (long names, a few
// hundred of them): every entry is listed once, and a name that only differs
// in case is found among all of them, wherever the directory keeps it.
TEST_F(PathFolder, LargeFoldersAreReadWhole) {
  const stdfs::path many = root_ / "Many";
  stdfs::create_directories(many);
  const int kFiles = 300;
  auto name = [](int i) {
    return "entry-" + std::to_string(1000 + i) + "-" + std::string(40, static_cast<char>('a' + i % 26)) + ".dat";
  };
  for (int i = 0; i < kFiles; ++i) std::ofstream(many / name(i)) << i;
  stdfs::create_directories(many / "Sub");

  std::vector<FolderEntry> list;
  ASSERT_TRUE(ListFolder(ProgramRoot() + "\\Many", list));
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kFiles + 1));
  int files = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) { EXPECT_LT(list[i - 1].name, list[i].name); }  // sorted, no repeats
    if (list[i].name == "Sub") {
      EXPECT_TRUE(list[i].folder);
    } else {
      EXPECT_FALSE(list[i].folder) << list[i].name;
      ++files;
    }
  }
  EXPECT_EQ(files, kFiles);

  for (int i : {0, 137, kFiles - 1}) {
    std::string upper = name(i);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ToNativePath(ProgramRoot() + "\\MANY\\" + upper), (many / name(i)).string());
  }
}

// Reading opens only regular files, and never waits: a pipe with no writer,
// a device or a socket where a data file belongs is refused at once with a
// reason, a folder too; a missing name is ENOENT. Every reader goes through
// these, so a pipe put in place of a save or a setting cannot hold the game.
TEST_F(PathFolder, ReadingRefusesAllButRegularFilesWithoutWaiting) {
  ASSERT_EQ(::mkfifo((root_ / "Data" / "pipe.dat").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (root_ / "Data" / "sock.dat").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  stdfs::create_symlink("/dev/zero", root_ / "Data" / "zero.dat");  // endless when read
  struct Case {
    const char* name;
    bool read;
    const char* reason;  // null: the system's text for the error
    int error;
  };
  const Case cases[] = {
      {"\\data\\etc\\PIC.bmp", true, nullptr, 0},
      {"\\data\\PIPE.dat", false, kNotRegularFileReason, EINVAL},
      {"\\data\\sock.dat", false, nullptr, ENXIO},  // a socket cannot even be opened
      {"\\data\\zero.dat", false, kNotRegularFileReason, EINVAL},
      {"\\data\\etc", false, kNotRegularFileReason, EISDIR},
      {"\\data\\none.dat", false, nullptr, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ProgramRoot() + c.name;
    tove_testing::Watchdog guard(std::chrono::seconds(10), std::string("reading ") + c.name);
    const auto start = std::chrono::steady_clock::now();
    std::string why = "unset";
    errno = 0;
    std::FILE* f = OpenFile(path, "rb", &why);
    const int openError = errno;
    std::string bytes, readWhy = "unset";
    const bool read = ReadFileBytes(path, 1 << 20, bytes, &readWhy);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(f != nullptr, c.read);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(FileExists(path), c.read);
    if (f != nullptr) std::fclose(f);
    if (c.read) {
      EXPECT_EQ(bytes, "pic");
      continue;
    }
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(openError, c.error);
    const std::string reason = c.reason != nullptr ? c.reason : std::strerror(c.error);
    EXPECT_EQ(why, reason);
    EXPECT_EQ(readWhy, reason);
  }
  // The limit: only the bytes asked for.
  std::string head;
  ASSERT_TRUE(ReadFileBytes(ProgramRoot() + "\\data\\etc\\pic.bmp", 2, head));
  EXPECT_EQ(head, "pi");
  // Writing modes are untouched: a new file is still made.
  std::FILE* w = OpenFile(ProgramRoot() + "\\data\\new.dat", "wb");
  ASSERT_NE(w, nullptr);
  std::fclose(w);
  ::close(sock);
}

// A path the system gives goes back to it as the same bytes: any UTF-8 (é,
// ß, emoji), Japanese, a backslash, bytes that are no UTF-8. The paths lie
// in a folder of the test's own, so no folder of the machine that differs
// only in case (a /tmp/X for /tmp/x) is found in their place.
TEST(Path, NativePathsComeBackAsTheSameBytes) {
  tove_testing::TempGameFolder own("tove-native");
  const std::string root = own.Path();
  std::string paths[] = {
      U8(u8"/tmp/x/café/ゲーム"),
      U8(u8"/home/José/game/"),
      U8(u8"/home/Müller/ß/ñ/\xF0\x9F\x8E\xAE"),
      U8(u8"/srv/ゲーム/フォルダ/save0.dat"),
      "/a b/c\\d/e",
      std::string("/raw/\x82\xA0/\xFF\x2F\x80/x", 13),  // no UTF-8 at all, a '/' after a lead byte
      "/yen/\xC2\xA5/\xE2\x80\xBE",
      "/",
  };
  for (std::string& native : paths) {
    if (native != "/") native = root + native;
    const std::string program = FromNativePath(native);
    EXPECT_EQ(program.rfind("Z:\\", 0), 0u) << native;
    EXPECT_EQ(ToNativePath(program, false), native) << native;
    EXPECT_EQ(ToNativePath(program, true), native) << native;
  }
  // The program's own relative names join such a folder as they do any.
  // (Macro arguments are kept as narrow text, which cannot hold é.)
  const std::string cafe = U8(u8"/tmp/café"), cursor = U8(u8"/tmp/café/data/etc/cursor.bmp");
  EXPECT_EQ(ToNativePath(FromNativePath(cafe) + "\\data\\etc\\cursor.bmp", false), cursor);
  EXPECT_EQ(ToNativePath(FromNativePath(U8(u8"/tmp/ソ表")) + "\\ソ.bmp", false), U8(u8"/tmp/ソ表/ソ.bmp"));
}

// The same through real folders: the current folder, a listing, files
// opened, made and removed, temporary files in such a TMPDIR.
TEST(Path, FoldersNamedOutsideShiftJisWorkThroughTheSystem) {
  tove_testing::TempGameFolder folder("tove-path");
  for (const std::string& name : {U8(u8"café"), U8(u8"José ゲーム"), std::string("a\\b"), std::string("\xFF\x80raw", 5)}) {
    SCOPED_TRACE(name);
    const std::string native = folder.Path() + "/" + name;
    ASSERT_TRUE(stdfs::create_directory(native));
    folder.Write(name + "/data/Etc/Pic.bmp", "pic");
    const std::string before = stdfs::current_path().string();
    ASSERT_EQ(::chdir(native.c_str()), 0);
    const std::string cwd = CurrentDirectory();
    EXPECT_EQ(ToNativePath(cwd, false), native);
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(cwd + "\\data\\etc\\pic.BMP", 100, bytes));  // case-blind too
    EXPECT_EQ(bytes, "pic");
    EXPECT_TRUE(ReadFileBytes("data\\Etc\\Pic.bmp", 100, bytes));
    std::FILE* f = OpenFile(cwd + "\\save0.dat", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(stdfs::exists(native + "/save0.dat"));
    EXPECT_TRUE(MakeFolders(cwd + "\\new\\deeper"));
    EXPECT_TRUE(stdfs::is_directory(native + "/new/deeper"));
    EXPECT_TRUE(SetCurrentDirectory(FromNativePath(before)));
    EXPECT_TRUE(SetCurrentDirectory(cwd));
    EXPECT_EQ(stdfs::current_path().string(), native);
    ASSERT_EQ(::chdir(before.c_str()), 0);

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(folder.GamePath(), entries));
    bool listed = false;
    for (const FolderEntry& e : entries) {
      if (ToNativePath(folder.GamePath() + "\\" + e.name, false) == native) listed = e.folder;
    }
    EXPECT_TRUE(listed);

    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", native.c_str(), 1);
    std::string temporary;
    EXPECT_EQ(ToNativePath(TemporaryFolder(), false), native + "/");
    ASSERT_TRUE(MakeTemporaryFile("TVE", temporary));
    EXPECT_EQ(ToNativePath(temporary, false).rfind(native + "/TVE", 0), 0u) << temporary;
    EXPECT_TRUE(RemoveFile(temporary));
    ASSERT_TRUE(MakeTemporaryFolder("TVF", temporary));
    EXPECT_EQ(ToNativePath(temporary, false).rfind(native + "/TVF", 0), 0u) << temporary;
    EXPECT_TRUE(RemoveFolder(temporary));
    if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  // Nothing was made in a folder the test never named ("caf?").
  for (const auto& e : stdfs::directory_iterator(folder.Path())) {
    EXPECT_EQ(e.path().filename().string().find('?'), std::string::npos) << e.path();
  }
}
