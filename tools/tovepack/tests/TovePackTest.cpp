// The archive and scrambling tools, checked by reading their output back
// through CFile as the game does.
#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"
#include "testing/RaisedCount.h"
#include "testing/TempGameFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace stdfs = std::filesystem;

namespace {

std::string Slurp(const stdfs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    pack_ = TOVEPACK_PROGRAM;
    scramble_ = TOVESCRAMBLE_PROGRAM;
    folder_.MakeFolder("etc");
    picture_.resize(6000);
    for (size_t i = 0; i < picture_.size(); ++i) picture_[i] = static_cast<char>((i / 40) * 3);
    Put("etc/Pic.BMP", picture_);
    Put("etc/note.txt", "short");
    Put(reinterpret_cast<const char*>(u8"etc/ソポ表.txt"), "名前=ソポ\r\n");
    folder_.Enter();
  }
  void Put(const std::string& rel, const std::string& bytes) { std::ofstream(root_ / rel, std::ios::binary) << bytes; }
  int Run(const std::string& tool, const std::string& args) {
    std::string cmd = "cd '" + root_.string() + "' && '" + tool + "' " + args + " >out.log 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string ReadThroughCFile(const std::string& name) {
    CFile f;
    if (f.Read(name) != 0) return "<missing>";
    return std::string(static_cast<const char*>(f.GetMemory()), f.GetSize());
  }

  std::string pack_, scramble_, picture_;
  tove_testing::TempGameFolder folder_{"tove-tools"};
  const stdfs::path root_ = folder_.Path();
};

}  // namespace

TEST_F(Tools, PackedArchiveReadsBackThroughCFile) {
  ASSERT_EQ(Run(scramble_, "etc/note.txt etc/secret.txt"), 0);
  ASSERT_EQ(Run(pack_, "pack -x etc"), 0);
  ASSERT_EQ(Run(pack_, "pack etc plain.dat"), 0);
  stdfs::remove_all(root_ / "etc");  // the archives must stand for the folder now
  for (const char* folder : {"etc", "plain"}) {
    std::string f = folder;
    EXPECT_EQ(ReadThroughCFile(f + "\\pic.bmp"), picture_) << f;
    EXPECT_EQ(ReadThroughCFile(f + "\\NOTE.TXT"), "short") << f;
    EXPECT_EQ(ReadThroughCFile(f + "\\secret.txt"), "short") << f;  // descrambled on reading
    EXPECT_EQ(ReadThroughCFile(f + "\\ソポ表.txt"), "名前=ソポ\r\n") << f;
  }
  std::string head = Slurp(root_ / "etc.dat").substr(0, 8);
  EXPECT_EQ(head, "tovepkEx");
  EXPECT_EQ(Slurp(root_ / "plain.dat").substr(0, 8), "tovepack");

  ASSERT_EQ(Run(pack_, "list etc.dat"), 0);
  std::string listing = Slurp(root_ / "out.log");
  EXPECT_NE(listing.find("tovepkEx, 4 members"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Pic.BMP"), std::string::npos);
  EXPECT_NE(listing.find("6000"), std::string::npos);
  EXPECT_NE(listing.find("packed"), std::string::npos);
  EXPECT_NE(listing.find("stored"), std::string::npos);
  EXPECT_NE(listing.find(reinterpret_cast<const char*>(u8"ソポ表.txt")), std::string::npos) << listing;

  ASSERT_EQ(Run(pack_, "extract etc.dat pic.bmp pic.out"), 0);
  EXPECT_EQ(Slurp(root_ / "pic.out"), picture_);
  ASSERT_EQ(Run(pack_, "extract plain.dat secret.txt s.out"), 0);
  EXPECT_EQ(Slurp(root_ / "s.out").substr(0, 4), "TPK1");  // members are stored as they are
  EXPECT_NE(Run(pack_, "extract etc.dat none.txt x.out"), 0);
}

// Members whose names hold characters Shift-JIS lacks (é, an emoji) or a
// byte that is no UTF-8: packed (plain and LZSS), listed and extracted by
// the name as the system gives it, each comes back as the same bytes under
// the very name it had, and the game reads it from the archive by that
// name too.
TEST_F(Tools, MemberNamesOutsideShiftJisComeBackAsTheirBytes) {
  const std::string names[] = {reinterpret_cast<const char*>(u8"café.txt"), "\xF0\x9F\x98\x80.bin", "lat\xE9.txt"};
  folder_.MakeFolder("odd");
  for (const std::string& name : names) Put("odd/" + name, "bytes of " + name + std::string(200, '.'));
  ASSERT_EQ(Run(pack_, "pack -x odd"), 0) << Slurp(root_ / "out.log");
  ASSERT_EQ(Run(pack_, "pack odd plain.dat"), 0) << Slurp(root_ / "out.log");
  stdfs::remove_all(root_ / "odd");  // the archives stand for the folder now
  for (const char* archive : {"odd", "plain"}) {
    const std::string a = archive;
    ASSERT_EQ(Run(pack_, "list " + a + ".dat"), 0);
    const std::string listing = Slurp(root_ / "out.log");
    for (const std::string& name : names) {
      SCOPED_TRACE(a + ".dat " + name);
      const std::string bytes = "bytes of " + name + std::string(200, '.');
      EXPECT_NE(listing.find("\n" + name + " "), std::string::npos) << "not listed by its name:\n" << listing;
      stdfs::remove(root_ / "member.out");
      EXPECT_EQ(Run(pack_, "extract " + a + ".dat '" + name + "' member.out"), 0) << Slurp(root_ / "out.log");
      EXPECT_EQ(Slurp(root_ / "member.out"), bytes) << "not extracted by its name";
      EXPECT_EQ(ReadThroughCFile(a + "\\" + platform::fs::NativeToCp932(name)), bytes);
    }
  }
}

TEST_F(Tools, ScrambleRoundTripAndRefusals) {
  ASSERT_EQ(Run(scramble_, "etc/Pic.BMP s.bin"), 0);
  std::string s = Slurp(root_ / "s.bin");
  ASSERT_EQ(s.size(), picture_.size() + 4);
  EXPECT_NE(s.substr(4), picture_);
  EXPECT_EQ(ReadThroughCFile("s.bin"), picture_);
  EXPECT_NE(Run(scramble_, "s.bin twice.bin"), 0);
  ASSERT_EQ(Run(scramble_, "-d s.bin back.bin"), 0);
  EXPECT_EQ(Slurp(root_ / "back.bin"), picture_);
  EXPECT_NE(Run(scramble_, "-d etc/note.txt x.bin"), 0);
  EXPECT_NE(Run(scramble_, "missing.bin x.bin"), 0);
}

TEST_F(Tools, BadInputsAreRefused) {
  Put("etc/a_name_that_is_longer_than_32_bytes.txt", "x");
  EXPECT_NE(Run(pack_, "pack -x etc"), 0);
  Put("junk.dat", "not an archive at all");
  EXPECT_NE(Run(pack_, "list junk.dat"), 0);
  Put("cut.dat", std::string("tovepack\x05\0\0\0", 12));
  EXPECT_NE(Run(pack_, "list cut.dat"), 0);
  EXPECT_NE(Run(pack_, "frobnicate"), 0);
}

// A sound folder and a floor folder packed by the tool, with the entry
// count raised by a few while every entry is intact: the game reads each
// member, and a file the folder never had (pirori.wav, a floor not made) is
// missing, as it is from the intact archive, never damage. The tool itself
// refuses the wrong count.
TEST_F(Tools, ARaisedCountLeavesAnAbsentMemberMissing) {
  // A canonical PCM wave: 16-bit mono at 22050 Hz, a rising ramp.
  auto wave = [](size_t samples) {
    std::string w = "RIFF....WAVEfmt ";  // the RIFF size goes in last
    auto le = [&w](unsigned v, int bytes) {
      for (int i = 0; i < bytes; ++i) w += static_cast<char>(v >> (8 * i));
    };
    le(16, 4);  // fmt: 16 bytes of PCM, one channel, 22050 Hz, 44100 bytes a second, 2-byte blocks, 16 bits
    le(1, 2);
    le(1, 2);
    le(22050, 4);
    le(44100, 4);
    le(2, 2);
    le(16, 2);
    w += "data";
    le(static_cast<unsigned>(2 * samples), 4);
    for (size_t i = 0; i < samples; ++i) le(static_cast<unsigned>(i * 37), 2);
    const unsigned riff = static_cast<unsigned>(w.size() - 8);
    for (int i = 0; i < 4; ++i) w[4 + i] = static_cast<char>(riff >> (8 * i));
    return w;
  };
  const std::string floor = "MapName=B1\r\nSize=2,1\r\n[MapData]\r\n0000000000000000\r\n";
  struct Folder {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* absent;
  } folders[] = {
      {"data/sound", {{"pi.wav", wave(600)}, {"kyu.wav", wave(900)}}, "pirori.wav"},
      {"data/map", {{"b1.map", floor + std::string(400, ';')}, {"b2.map", floor}}, "b9.map"},
  };
  folder_.MakeFolder("data");
  for (const Folder& f : folders) {
    for (const char* options : {"", "-x "}) {
      stdfs::remove_all(root_ / f.name);
      folder_.MakeFolder(f.name);
      for (const auto& [name, bytes] : f.files) Put(std::string(f.name) + "/" + name, bytes);
      ASSERT_EQ(Run(pack_, std::string("pack ") + options + f.name), 0) << Slurp(root_ / "out.log");
      stdfs::remove_all(root_ / f.name);  // the archive stands for the folder now
      const std::string archive = Slurp(root_ / (std::string(f.name) + ".dat"));
      ASSERT_GT(archive.size(), 12u);
      const unsigned count = static_cast<unsigned char>(archive[8]);
      ASSERT_EQ(count, f.files.size());
      for (unsigned raise : {0u, 1u, 2u, 5u}) {
        SCOPED_TRACE(std::string(f.name) + " " + options + "+" + std::to_string(raise));
        std::string raised = archive;
        raised[8] = static_cast<char>(count + raise);
        Put(std::string(f.name) + ".dat", raised);
        for (const auto& [name, bytes] : f.files) EXPECT_EQ(ReadThroughCFile(std::string(f.name) + "/" + name), bytes);
        CFile file;
        EXPECT_EQ(file.Read(std::string(f.name) + "/" + f.absent), 1);
        EXPECT_EQ(file.GetReadFault(), "ファイルがない (" + std::string(f.name) + ".datにもない)");
        EXPECT_TRUE(file.IsReadMissing());
        EXPECT_EQ(Run(pack_, std::string("list ") + f.name + ".dat"), raise == 0 ? 0 : 1) << Slurp(root_ / "out.log");
      }
    }
  }
}

// list and extract refuse an archive whose count alone is wrong and say
// which way: a count whose entries would run past the end of the archive,
// or one larger than the entries the table holds, which ends at the first
// member's bytes (every entry intact, the entries the count claims still
// inside the archive). A table of one entry is told in the singular, and
// listed so.
TEST_F(Tools, AWrongCountIsToldAsItIs) {
  std::string noise(12000, ' ');  // long enough for 258 more entries, and it does not shrink when packed
  unsigned x = 7;
  for (char& c : noise) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  Put("etc/noise.bin", noise);
  folder_.MakeFolder("one");
  Put("one/noise.bin", noise);
  struct Folder {
    std::string name;
    const char* listed;
    const char* held;
  } folders[] = {{"etc", ", 4 members\n", "the 4 entries"}, {"one", ", 1 member\n", "the 1 entry"}};
  for (const Folder& f : folders) {
    for (const char* options : {"", "-x "}) {
      ASSERT_EQ(Run(pack_, std::string("pack ") + options + f.name), 0) << Slurp(root_ / "out.log");
      const std::string archive = Slurp(root_ / (f.name + ".dat"));
      ASSERT_EQ(Run(pack_, "list " + f.name + ".dat"), 0) << Slurp(root_ / "out.log");
      ASSERT_NE(Slurp(root_ / "out.log").find(f.listed), std::string::npos) << Slurp(root_ / "out.log");
      for (const tove_testing::RaisedCount& c : tove_testing::RaisedCounts(archive)) {
        SCOPED_TRACE(f.name + " " + options + "count " + c.what);
        Put("raised.dat", c.archive);
        const DWORD count = tove_pack::ReadLE32(reinterpret_cast<const BYTE*>(c.archive.data()) + 8);
        const std::string told = count == 1000 ? "tovepack: entry table runs past the end\n"
                                               : "tovepack: the entry count (" + std::to_string(count) +
                                                     ") is larger than " + f.held + " the table holds\n";
        EXPECT_EQ(Run(pack_, "list raised.dat"), 1);
        EXPECT_EQ(Slurp(root_ / "out.log"), told);
        EXPECT_EQ(Run(pack_, "extract raised.dat noise.bin noise.out"), 1);
        EXPECT_EQ(Slurp(root_ / "out.log"), told);
        EXPECT_FALSE(stdfs::exists(root_ / "noise.out"));
      }
    }
  }
}

// Archives whose entries lie about their sizes: the tool and the game's own
// reader refuse them through the same check, before allocating what the
// entry claims (a 4 GB claim used to cost 4 GB and 20 s).
TEST_F(Tools, LyingSizesAreRefusedByToolAndGameAlike) {
  struct Case {
    const char* what;
    bool packed;
    DWORD offset, size, stored;
  } cases[] = {
      {"packed member claiming 4 GB", true, 56, 0xFFFFFFF0u, 16},
      {"packed member claiming one byte past its bound", true, 56, 16 * 144 / 17 + 19, 16},
      {"plain member running past the end", false, 52, 1000, 1000},
      {"offset past the end", true, 0xFFFFFF00u, 16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int header = tove_pack::kHeaderSize, entry = c.packed ? tove_pack::kEntrySizePacked : tove_pack::kEntrySizePlain;
    std::vector<BYTE> a(header + entry + 16, 0);
    std::memcpy(a.data(), c.packed ? tove_pack::kMagicPacked : tove_pack::kMagicPlain, 8);
    tove_pack::WriteLE32(&a[8], 1);
    std::memcpy(&a[header], "lie.bin", 7);
    tove_pack::WriteLE32(&a[header + 32], c.offset);
    tove_pack::WriteLE32(&a[header + 36], c.size);
    if (c.packed) tove_pack::WriteLE32(&a[header + 40], c.stored);
    Put("lie.dat", std::string(a.begin(), a.end()));
    EXPECT_NE(Run(pack_, "extract lie.dat lie.bin out.bin"), 0);
    EXPECT_FALSE(stdfs::exists(root_ / "out.bin"));
    EXPECT_NE(Slurp(root_ / "out.log").find("claims more than it holds"), std::string::npos) << Slurp(root_ / "out.log");
    EXPECT_NE(Run(pack_, "list lie.dat"), 0);
    EXPECT_EQ(ReadThroughCFile("lie\\lie.bin"), "<missing>");
    int kind = 0;
    std::vector<tove_pack::Entry> table;
    EXPECT_EQ(tove_pack::ParseTable(a.data(), a.size(), kind, table), 3);
  }
}

// Every command-line tool answers --help and --version on stdout with 0, and
// a wrong command line with its help on stderr and 2.
TEST(ToolCommandLine, HelpAndVersionOnStdoutWrongUsageOnStderr) {
  const char* binary = std::getenv("TOVE_BINARY_DIR");
  ASSERT_NE(binary, nullptr);
  struct Tool {
    std::string name, path, wrong;
  };
  const Tool tools[] = {
      {"tovepack", TOVEPACK_PROGRAM, "frobnicate"},
      {"tovescramble", TOVESCRAMBLE_PROGRAM, "only-one"},
      {"tovedata", std::string(binary) + "/tools/tovedata/tovedata", "only-one"},
      {"tovebattle", std::string(binary) + "/tools/tovebattle/tovebattle", "--colour red"},
  };
  std::string templ = tove_testing::TemporaryPath("tove_tools_cli_XXXXXX");
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const stdfs::path dir = templ;
  auto run = [&](const std::string& path, const std::string& args) {
    const std::string cmd = "'" + path + "' " + args + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  for (const Tool& t : tools) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(run(t.path, "--help"), 0);
    EXPECT_EQ(Slurp(dir / "out").rfind("usage: " + t.name + " ", 0), 0u) << Slurp(dir / "out");
    EXPECT_NE(Slurp(dir / "out").find("--version"), std::string::npos);
    EXPECT_EQ(Slurp(dir / "err"), "");
    EXPECT_EQ(run(t.path, "--version"), 0);
    const std::string version = Slurp(dir / "out");
    EXPECT_EQ(version.rfind(t.name + " (Tove Dungeon) ", 0), 0u) << version;
    EXPECT_EQ(std::count(version.begin(), version.end(), '\n'), 1);
    EXPECT_EQ(version.find("unknown"), std::string::npos) << "the build gives every tool the project's version";
    EXPECT_EQ(Slurp(dir / "err"), "");
    EXPECT_EQ(run(t.path, t.wrong), 2);
    EXPECT_EQ(Slurp(dir / "out"), "");
    EXPECT_EQ(Slurp(dir / "err").rfind("usage: " + t.name + " ", 0), 0u) << Slurp(dir / "err");
  }
  stdfs::remove_all(dir);
}
