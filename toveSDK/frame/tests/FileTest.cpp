// CFile: plain files and the archives standing for their folders, the
// scrambling tag, lines, writing, temporary copies, streams and path rules.
#include "toveSDK/frame/File.h"

#include "platform/fs/Path.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/LZSS.h"
#include "testing/TempGameFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace stdfs = std::filesystem;
using Bytes = std::vector<BYTE>;

namespace {

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Member {
  std::string name;
  Bytes data;
  bool pack = false;
};

// Builds archive bytes the way the format describes them, written here
// independently of the packing tool.
Bytes BuildArchive(int kind, const std::vector<Member>& members) {
  const size_t entry = kind == 2 ? 44 : 40;
  Bytes out(12 + entry * members.size(), 0);
  std::memcpy(out.data(), kind == 2 ? "tovepkEx" : "tovepack", 8);
  tove_pack::WriteLE32(&out[8], static_cast<DWORD>(members.size()));
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    Bytes stored = m.data;
    if (m.pack) {
      CLZSS codec;
      BYTE* p = nullptr;
      DWORD n = 0;
      EXPECT_EQ(codec.Encode(m.data.data(), &p, static_cast<DWORD>(m.data.size()), &n, true), 0);
      stored.assign(p, p + n);
      delete[] p;
    }
    BYTE* e = &out[12 + entry * i];
    std::memcpy(e, m.name.data(), std::min<size_t>(m.name.size(), 32));
    tove_pack::WriteLE32(e + 32, static_cast<DWORD>(out.size()));
    tove_pack::WriteLE32(e + 36, static_cast<DWORD>(m.data.size()));
    if (kind == 2) tove_pack::WriteLE32(e + 40, static_cast<DWORD>(stored.size()));
    out.insert(out.end(), stored.begin(), stored.end());
  }
  return out;
}

Bytes Scrambled(const std::string& plain) {
  Bytes b = B(plain);
  tove_pack::Scramble(b.data(), b.size());
  b.insert(b.begin(), {'T', 'P', 'K', '1'});
  return b;
}

std::string Content(const CFile& f) {
  return std::string(static_cast<const char*>(f.GetMemory()), f.GetSize());
}

class FileFolder : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Enter(); }
  void Put(const std::string& rel, const Bytes& data) {
    stdfs::path p = root_ / rel;
    stdfs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  Bytes Get(const stdfs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

  tove_testing::TempGameFolder folder_{"tove-file"};
  const stdfs::path root_ = folder_.Path();
};

}  // namespace

TEST_F(FileFolder, PlainFileIsNulTerminated) {
  Put("data/a.txt", B("hello"));
  CFile f;
  ASSERT_EQ(f.Read("data\\a.txt"), 0);
  EXPECT_EQ(Content(f), "hello");
  EXPECT_EQ(static_cast<const char*>(f.GetMemory())[5], '\0');
  EXPECT_FALSE(f.IsFromArchive());
  EXPECT_EQ(f.GetName(), "data\\a.txt");
  EXPECT_EQ(f.GetSuffix(), "txt");
}

TEST_F(FileFolder, MissingNamesAndEmptyName) {
  CFile f;
  EXPECT_EQ(f.Read(""), -1);
  EXPECT_EQ(f.Read("data\\none.bmp"), 1);
  EXPECT_EQ(f.GetMemory(), nullptr);
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_EQ(f.GetName(), "data\\none.bmp");
}

TEST_F(FileFolder, ArchiveMembersOfBothKinds) {
  std::string pic(3000, 'p');
  for (size_t i = 0; i < pic.size(); i += 7) pic[i] = static_cast<char>('a' + i % 26);
  Put("data/etc.dat", BuildArchive(2, {{"X.BMP", B(pic), true}, {"same.txt", B("stored as is"), false}}));
  Put("data/old.dat", BuildArchive(1, {{"one.txt", B("first")}, {"ONE.txt", B("second")}}));
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"data\\etc\\x.bmp", pic},        // packed, found without regard to case
      {"data/etc/X.bmp", pic},
      {"data\\etc\\same.txt", "stored as is"},
      {"data\\old\\one.txt", "first"},  // the first of two equal names wins
      {"DATA\\OLD\\One.Txt", "first"},
  };
  for (const Case& c : cases) {
    CFile f;
    ASSERT_EQ(f.Read(c.name), 0) << c.name;
    EXPECT_TRUE(f.IsFromArchive());
    EXPECT_EQ(Content(f), c.content) << c.name;
  }
  CFile f;
  EXPECT_EQ(f.Read("data\\etc\\y.bmp"), 1);
  EXPECT_EQ(f.Read("data\\etc\\sub\\x.bmp"), 1);  // archives do not nest
}

TEST_F(FileFolder, ShiftJisFolderAndMemberNames) {
  // 表 is 95 5C and ポ is 83 7C: neither second byte may split the path.
  Put(reinterpret_cast<const char*>(u8"data/表.dat"), BuildArchive(2, {{"ポ.bmp", B("po"), false}}));
  // A 32-byte name fills its field without a NUL.
  const std::string full(32, 'n');
  Put("data/long.dat", BuildArchive(1, {{full, B("full field")}, {"b.txt", B("b")}}));
  CFile f;
  ASSERT_EQ(f.Read("data\\表\\ポ.BMP"), 0);
  EXPECT_EQ(Content(f), "po");
  ASSERT_EQ(f.Read("data\\long\\" + full), 0);
  EXPECT_EQ(Content(f), "full field");
  ASSERT_EQ(f.Read("data\\long\\b.txt"), 0);
  EXPECT_EQ(Content(f), "b");
  EXPECT_EQ(f.Read("data\\long\\" + full + "n"), 1);
}

TEST_F(FileFolder, PlainFileShadowsTheMember) {
  Put("data/etc.dat", BuildArchive(2, {{"x.txt", B("from archive")}}));
  Put("data/etc/x.txt", B("plain"));
  CFile f;
  ASSERT_EQ(f.Read("data\\etc\\x.txt"), 0);
  EXPECT_EQ(Content(f), "plain");
  EXPECT_FALSE(f.IsFromArchive());
}

TEST_F(FileFolder, FileInTheCurrentFolderFallsBackToItsArchive) {
  // The current folder itself stands as <parent>\<name>.dat.
  std::string leaf = root_.filename().string();
  Put("../" + leaf + ".dat", BuildArchive(1, {{"top.txt", B("top")}}));
  CFile f;
  EXPECT_EQ(f.Read("top.txt"), 0);
  EXPECT_EQ(Content(f), "top");
  stdfs::remove(root_.parent_path() / (leaf + ".dat"));
}

TEST_F(FileFolder, BadArchivesAreNotFoundOrFailed) {
  Bytes good = BuildArchive(2, {{"m.txt", B("member bytes"), false}});
  Bytes wrongMagic = good;
  wrongMagic[3] = 'X';
  Bytes noEntries = BuildArchive(1, {});
  Bytes truncatedTable(good.begin(), good.begin() + 30);
  Bytes truncatedData(good.begin(), good.end() - 3);
  Bytes offsetOutside = good;
  tove_pack::WriteLE32(&offsetOutside[12 + 32], 0xFFFFFFF0u);
  Bytes hugeSize = BuildArchive(2, {{"m.txt", B(std::string(100, 'z')), true}});
  tove_pack::WriteLE32(&hugeSize[12 + 36], 0xFFFFFFFFu);  // would wrap size + 1
  Bytes damagedPacked = BuildArchive(2, {{"m.txt", B(std::string(200, 'q')), true}});
  tove_pack::WriteLE32(&damagedPacked[12 + 36], 2000);  // more than the stream gives
  Bytes shortStream = BuildArchive(2, {{"m.txt", B(std::string(200, 'q')), true}});
  tove_pack::WriteLE32(&shortStream[12 + 36], 210);  // possible, but the stream ends first
  Bytes otherMember = BuildArchive(1, {{"n.txt", B("n")}});
  // Each archive is there, so each is told as damaged (with what is wrong)
  // unless it is sound and only lacks the member.
  struct Case {
    const char* what;
    Bytes archive;
    int code;
    const char* fault;
  } cases[] = {
      {"wrong magic", wrongMagic, 1, "d\\etc.datが壊れている (アーカイブの印がない)"},
      {"no entries", noEntries, 1, "ファイルがない (d\\etc.datにもない)"},
      {"other member", otherMember, 1, "ファイルがない (d\\etc.datにもない)"},
      {"truncated table", truncatedTable, 1, "d\\etc.datが壊れている (項目表が途中で切れている)"},
      {"member cut short", truncatedData, 4, "d\\etc.datが壊れている (m.txtが途中で切れている)"},
      {"offset outside", offsetOutside, 4, "d\\etc.datが壊れている (m.txtが途中で切れている)"},
      {"size 0xFFFFFFFF", hugeSize, 4, "d\\etc.datが壊れている (m.txtの大きさが合わない)"},
      {"packed size beyond the stream", damagedPacked, 4, "d\\etc.datが壊れている (m.txtの大きさが合わない)"},
      {"packed stream too short", shortStream, 4, "d\\etc.datが壊れている (m.txtが展開できない)"},
      {"empty file", Bytes(), 1, "d\\etc.datが壊れている (見出しより短い)"},
  };
  for (const Case& c : cases) {
    Put("d/etc.dat", c.archive);
    CFile f;
    EXPECT_EQ(f.Read("d\\etc\\m.txt"), c.code) << c.what;
    EXPECT_EQ(f.GetMemory(), nullptr) << c.what;
    EXPECT_EQ(f.GetSize(), 0u) << c.what;
    EXPECT_EQ(f.GetReadFault(), c.fault) << c.what;
    EXPECT_EQ(f.IsReadMissing(), std::string(c.fault).rfind("ファイルがない", 0) == 0) << c.what;
  }
}

// The entry table is read in file order as far as it lies inside the
// archive. A member found there is read; a name not found is missing when
// the table is sound and damage when the table is (the count runs past a
// cut inside the table, or an entry read does not fit the archive).
TEST_F(FileFolder, EntriesAreReadUpToTheCut) {
  const std::string alpha = "alpha: longer than one entry of the table, so entries never hide it";
  const std::string beta = "beta: the second member, also longer than one entry of the table";
  const std::string missing = "ファイルがない (d\\etc.datにもない)";
  for (int kind : {1, 2}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    const size_t entry = kind == 2 ? 44 : 40;
    const Bytes sound = BuildArchive(kind, {{"a.txt", B(alpha)}, {"b.txt", B(beta)}});
    Bytes raised = sound;
    tove_pack::WriteLE32(&raised[8], 1000);
    // Raised, with a slot of other bytes between the entries and the
    // members' bytes: the entries go on into what is no member.
    Bytes slot = raised;
    slot.insert(slot.begin() + static_cast<long>(12 + 2 * entry), entry, BYTE{0xEE});
    for (size_t i = 0; i < 2; ++i) {
      BYTE* e = &slot[12 + entry * i + 32];
      tove_pack::WriteLE32(e, tove_pack::ReadLE32(e) + static_cast<DWORD>(entry));
    }
    // Cut inside the entry of its third member: the members' bytes are gone.
    Bytes three = BuildArchive(kind, {{"a.txt", B(alpha)}, {"b.txt", B(beta)}, {"c.txt", B("c")}});
    const Bytes cutTable(three.begin(), three.begin() + static_cast<long>(12 + 2 * entry + entry / 2));
    // b's bytes said to lie outside the archive.
    Bytes misfit = sound;
    tove_pack::WriteLE32(&misfit[12 + entry + 32], 0xFFFFFF00u);
    struct Lookup {
      const char* name;
      int code;
      std::string result;  // the content when read, else the fault
    };
    struct Case {
      const char* what;
      Bytes archive;
      std::vector<Lookup> lookups;
    } cases[] = {
        {"sound", sound, {{"a.txt", 0, alpha}, {"B.TXT", 0, beta}, {"c.txt", 1, missing}}},
        // The entries end where the first member's bytes begin: the count
        // alone is wrong, and no entry was lost.
        {"count raised to 1000", raised, {{"a.txt", 0, alpha}, {"b.txt", 0, beta}, {"c.txt", 1, missing}}},
        {"count raised, a slot of other bytes after the entries",
         slot,
         {{"a.txt", 0, alpha}, {"b.txt", 0, beta}, {"c.txt", 1, "d\\etc.datが壊れている (3番目の項目がアーカイブに収まらない)"}}},
        {"cut inside the table",
         cutTable,
         {{"a.txt", 4, "d\\etc.datが壊れている (a.txtが途中で切れている)"},
          {"c.txt", 1, "d\\etc.datが壊れている (項目表が途中で切れている)"},
          {"x.txt", 1, "d\\etc.datが壊れている (項目表が途中で切れている)"}}},
        {"an entry that does not fit",
         misfit,
         {{"a.txt", 0, alpha},
          {"b.txt", 4, "d\\etc.datが壊れている (b.txtが途中で切れている)"},
          {"c.txt", 1, "d\\etc.datが壊れている (2番目の項目がアーカイブに収まらない)"}}},
    };
    for (const Case& c : cases) {
      Put("d/etc.dat", c.archive);
      for (const Lookup& l : c.lookups) {
        SCOPED_TRACE(std::string(c.what) + ", " + l.name);
        CFile f;
        EXPECT_EQ(f.Read(std::string("d\\etc\\") + l.name), l.code);
        if (l.code == 0) {
          EXPECT_EQ(Content(f), l.result);
          EXPECT_TRUE(f.IsFromArchive());
        } else {
          EXPECT_EQ(f.GetMemory(), nullptr);
          EXPECT_EQ(f.GetReadFault(), l.result);
          EXPECT_EQ(f.IsReadMissing(), l.result == missing);
        }
      }
    }
  }
}

// Noise after an intact header (magic and count) is no table: every name,
// those the archive held and any other, is damage, never a missing file.
TEST_F(FileFolder, NoiseAfterTheHeaderIsDamageNotAMissingFile) {
  std::string text(6000, ' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
  for (int kind : {1, 2}) {
    const Bytes sound = BuildArchive(kind, {{"enemy.txt", B(text), kind == 2},
                                            {"class.txt", B(text.substr(100)), false},
                                            {"quest.txt", B(text.substr(0, 300)), kind == 2}});
    for (unsigned seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", seed " + std::to_string(seed));
      Bytes noisy = sound;
      unsigned x = seed;
      for (size_t i = tove_pack::kHeaderSize; i < noisy.size(); ++i) {
        x = x * 1103515245u + 12345u;
        noisy[i] = static_cast<BYTE>(x >> 16);
      }
      Put("d/etc.dat", noisy);
      for (const char* name : {"enemy.txt", "class.txt", "quest.txt", "other.txt"}) {
        CFile f;
        EXPECT_NE(f.Read(std::string("d\\etc\\") + name), 0) << name;
        EXPECT_FALSE(f.IsReadMissing()) << name;
        EXPECT_EQ(f.GetReadFault().rfind("d\\etc.datが壊れている (", 0), 0u) << name << ": " << f.GetReadFault();
      }
    }
  }
}

// A count raised by a few entries, by many, or far past the end, with every
// entry intact: the table ends where the first member's bytes begin,
// whatever the count says. Those bytes are never read as further entries,
// even where they look like one that fits (ghost.txt), so every member is
// read and any other name is missing, never damage. The tools' parser,
// which takes no archive with a wrong count, refuses every one: a count
// whose entries would run past the end (2), one larger than the entries
// the table holds (4).
TEST_F(FileFolder, ARaisedCountKeepsEveryEntryAndOtherNamesAreMissing) {
  std::string beta;
  for (int i = 0; i < 8; ++i) beta += "beta: the second member, packed in kind 2. ";
  const std::string missing = "ファイルがない (d\\etc.datにもない)";
  const struct {
    const char* what;
    DWORD count;
    int parsed;  // ParseTable's result
  } raises[] = {{"+1", 3, 4}, {"+2", 4, 4}, {"+100", 102, 4}, {"+258", 260, 4}, {"to 1000", 1000, 2}};
  for (int kind : {1, 2}) {
    const size_t entry = kind == 2 ? 44 : 40;
    // The first member starts with an entry's worth of bytes that name
    // ghost.txt, one byte at offset 12, and goes on with text long enough
    // for 260 entries to lie inside the archive.
    Bytes first(entry, 0);
    std::memcpy(first.data(), "ghost.txt", 9);
    tove_pack::WriteLE32(&first[32], 12);
    tove_pack::WriteLE32(&first[36], 1);
    if (kind == 2) tove_pack::WriteLE32(&first[40], 1);
    for (size_t i = 0; i < 12000; ++i) first.push_back(static_cast<BYTE>('a' + (i * 5) % 26));
    const Bytes sound = BuildArchive(kind, {{"a.txt", first}, {"b.txt", B(beta), kind == 2}});
    for (const auto& r : raises) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", count " + r.what);
      Bytes raised = sound;
      tove_pack::WriteLE32(&raised[8], r.count);
      Put("d/etc.dat", raised);
      CFile f;
      ASSERT_EQ(f.Read("d\\etc\\a.txt"), 0) << f.GetReadFault();
      EXPECT_EQ(Bytes(static_cast<const BYTE*>(f.GetMemory()), static_cast<const BYTE*>(f.GetMemory()) + f.GetSize()),
                first);
      ASSERT_EQ(f.Read("d\\etc\\B.TXT"), 0) << f.GetReadFault();
      EXPECT_EQ(Content(f), beta);
      for (const char* name : {"ghost.txt", "c.txt"}) {
        EXPECT_EQ(f.Read(std::string("d\\etc\\") + name), 1) << name;
        EXPECT_EQ(f.GetReadFault(), missing) << name;
        EXPECT_TRUE(f.IsReadMissing()) << name;
      }
      int parsedKind = 0;
      std::vector<tove_pack::Entry> table;
      EXPECT_EQ(tove_pack::ParseTable(raised.data(), raised.size(), parsedKind, table), r.parsed);
      EXPECT_EQ(table.size(), r.parsed == 4 ? 2u : 0u);
    }
  }
}

// The table at its edges, the count raised by 2 in every case (the entries
// it claims still inside the archive). The spot is where the entry after
// the last one listed would begin. A member's bytes end the table where the
// next entry would run into them: at the spot, a byte past it, or the last
// byte of an entry (that entry is no entry then); an entry that ends just
// where a member begins is read, and so is a member of one byte. A member
// whose bytes lie inside the entries already read (the last byte of its
// own entry) or that has no bytes at all (it points nowhere, here at the
// entry after its own) ends nothing: the entries after it are read. The
// entries the table holds are read, any other name is missing, never
// damage, and the tools' parser tells the count as too large (4) with the
// same entries.
TEST_F(FileFolder, TheTableEndsWhereAnEntryWouldRunIntoMemberBytes) {
  struct Listed {
    const char* name;
    int entries;  // its bytes begin `entries` entries and `bytes` bytes after the end of the listed entries
    int bytes;
    DWORD size;
  };
  const struct Case {
    const char* what;
    std::vector<Listed> listed;
    std::vector<std::string> held;  // the entries the table holds, in order
  } cases[] = {
      {"the members right after the entries", {{"a.txt", 0, 0, 80}, {"b.txt", 0, 80, 60}}, {"a.txt", "b.txt"}},
      {"a member of one byte at the spot", {{"a.txt", 1, 0, 80}, {"b.txt", 0, 0, 1}}, {"a.txt", "b.txt"}},
      {"a member of one byte one byte past the spot", {{"a.txt", 1, 0, 80}, {"b.txt", 0, 1, 1}}, {"a.txt", "b.txt"}},
      {"a member that begins at the last byte of the last entry", {{"a.txt", 0, -1, 80}, {"b.txt", 1, 0, 60}},
       {"a.txt"}},
      {"a member of one byte inside its own entry",
       {{"a.txt", 0, 0, 80}, {"b.txt", -1, -1, 1}, {"c.txt", 0, 80, 60}},
       {"a.txt", "b.txt", "c.txt"}},
      {"a member of no bytes at the entry after its own",
       {{"a.txt", -2, 0, 0}, {"b.txt", 0, 0, 80}, {"c.txt", 0, 80, 60}},
       {"a.txt", "b.txt", "c.txt"}},
  };
  const std::string missing = "ファイルがない (d\\etc.datにもない)";
  for (int kind : {1, 2}) {
    const int entry = kind == 2 ? 44 : 40;
    for (const Case& c : cases) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", " + c.what);
      const DWORD count = static_cast<DWORD>(c.listed.size()) + 2;
      const long end = 12 + entry * static_cast<long>(c.listed.size());
      size_t size = 12 + entry * count;
      for (const Listed& l : c.listed) size = std::max<size_t>(size, end + entry * l.entries + l.bytes + l.size);
      // Bytes that are neither entry nor member read as an entry that
      // does not fit the archive.
      Bytes archive(size + 8, 0xEE);
      std::memcpy(archive.data(), kind == 2 ? "tovepkEx" : "tovepack", 8);
      tove_pack::WriteLE32(&archive[8], count);
      for (size_t i = 0; i < c.listed.size(); ++i) {
        const Listed& l = c.listed[i];
        const long offset = end + entry * l.entries + l.bytes;
        BYTE* e = &archive[12 + entry * i];
        std::memset(e, 0, entry);
        std::memcpy(e, l.name, std::strlen(l.name));
        tove_pack::WriteLE32(e + 32, static_cast<DWORD>(offset));
        tove_pack::WriteLE32(e + 36, l.size);
        if (kind == 2) tove_pack::WriteLE32(e + 40, l.size);
        // Its bytes past the entries; those inside them are the entries' own.
        for (DWORD k = 0; k < l.size; ++k)
          if (offset + k >= end) archive[offset + k] = static_cast<BYTE>(l.name[0] + k % 20);
      }
      Put("d/etc.dat", archive);
      for (const Listed& l : c.listed) {
        SCOPED_TRACE(l.name);
        const bool held = std::find(c.held.begin(), c.held.end(), l.name) != c.held.end();
        const long offset = end + entry * l.entries + l.bytes;
        CFile f;
        const int read = f.Read(std::string("d\\etc\\") + l.name);
        EXPECT_EQ(read, held ? 0 : 1) << f.GetReadFault();
        if (held && read == 0) {
          EXPECT_EQ(Bytes(static_cast<const BYTE*>(f.GetMemory()),
                          static_cast<const BYTE*>(f.GetMemory()) + f.GetSize()),
                    Bytes(archive.begin() + offset, archive.begin() + offset + l.size));
        } else {
          EXPECT_EQ(f.GetReadFault(), missing);
        }
      }
      CFile f;
      EXPECT_EQ(f.Read("d\\etc\\z.txt"), 1);
      EXPECT_EQ(f.GetReadFault(), missing);
      EXPECT_TRUE(f.IsReadMissing());
      int parsedKind = 0;
      std::vector<tove_pack::Entry> table;
      EXPECT_EQ(tove_pack::ParseTable(archive.data(), archive.size(), parsedKind, table), 4);
      std::vector<std::string> names;
      for (const tove_pack::Entry& e : table) names.push_back(e.name);
      EXPECT_EQ(names, c.held);
    }
  }
}

TEST_F(FileFolder, ReadFaultsTellMissingFromRefused) {
  CFile f;
  EXPECT_EQ(f.Read("data\\none.txt"), 1);
  EXPECT_EQ(f.GetReadFault(), "ファイルがない");
  EXPECT_TRUE(f.IsReadMissing());
  // A pipe in the place of the file, and in the place of the archive.
  stdfs::create_directories(root_ / "p");
  ASSERT_EQ(mkfifo((root_ / "p/a.txt").c_str(), 0600), 0);
  EXPECT_EQ(f.Read("p\\a.txt"), 1);
  EXPECT_EQ(f.GetReadFault(), std::string("開けない (") + platform::fs::kNotRegularFileReason + ")");
  EXPECT_FALSE(f.IsReadMissing());
  ASSERT_EQ(mkfifo((root_ / "q.dat").c_str(), 0600), 0);
  EXPECT_EQ(f.Read("q\\b.txt"), 1);
  EXPECT_EQ(f.GetReadFault(), std::string("q.datが開けない (") + platform::fs::kNotRegularFileReason + ")");
  EXPECT_FALSE(f.IsReadMissing());
  // A read that works clears the fault.
  Put("data/a.txt", B("a"));
  ASSERT_EQ(f.Read("data\\a.txt"), 0);
  EXPECT_EQ(f.GetReadFault(), "");
  EXPECT_FALSE(f.IsReadMissing());
}

TEST(FileReports, RefusedFilesNameTheFileAndTheReason) {
  ReportRefusedFile("CSound::Load", "data/sound/a.wav", "Waveファイルでない");
  EXPECT_EQ(Err.GetLastMessage(), "CSound::Load data/sound/a.wav: Waveファイルでない");
}

TEST_F(FileFolder, ScrambledContentIsDescrambledAndTagHidden) {
  Put("s/a.txt", Scrambled("secret text"));
  Put("s/tag.txt", B("TPK1"));
  Put("s/short.txt", B("TPK"));
  Put("p.dat", BuildArchive(2, {{"m.txt", Scrambled(std::string(500, 'w')), true}}));
  CFile f;
  ASSERT_EQ(f.Read("s\\a.txt"), 0);
  EXPECT_TRUE(f.IsTagged());
  EXPECT_EQ(Content(f), "secret text");
  ASSERT_EQ(f.Write("s\\out.txt"), 0);
  EXPECT_EQ(Get(root_ / "s" / "out.txt"), B("secret text"));
  char line[32];
  ASSERT_EQ(f.ReadLine(line, sizeof line), 0);  // lines start after the tag
  EXPECT_STREQ(line, "secret text");
  EXPECT_EQ(f.Rewind(), f.GetMemory());
  ASSERT_EQ(f.Read("s\\tag.txt"), 0);
  EXPECT_EQ(f.GetSize(), 0u);
  ASSERT_EQ(f.Read("s\\short.txt"), 0);
  EXPECT_FALSE(f.IsTagged());
  EXPECT_EQ(Content(f), "TPK");
  ASSERT_EQ(f.Read("p\\m.txt"), 0);
  EXPECT_EQ(Content(f), std::string(500, 'w'));
}

TEST_F(FileFolder, ScrambleKeyIsPinned) {
  // Our data files are made with this key (0xA7); changing it breaks them.
  BYTE b[2] = {0x12, 0xA7};
  tove_pack::Scramble(b, 2);
  EXPECT_EQ(b[0], 0x5B);  // 0x12 ^ 0xA7 = 0xB5, halves swapped
  EXPECT_EQ(b[1], 0x00);
  tove_pack::Descramble(b, 2);
  EXPECT_EQ(b[0], 0x12);
}

TEST_F(FileFolder, NamesNeverSelectMemory) {
  // A name of the form "!address,size" is only a file name.
  CFile f;
  EXPECT_EQ(f.Read("!7fff0000,10"), 1);
  Put("!1,2", B("file"));
  ASSERT_EQ(f.Read("!1,2"), 0);
  EXPECT_EQ(Content(f), "file");
  static const char image[] = "TPK1memory";
  ASSERT_EQ(f.SetMemoryImage(image, 10), 0);
  EXPECT_FALSE(f.IsTagged());
  EXPECT_EQ(Content(f), "TPK1memory");
  f.Close();
  EXPECT_EQ(f.GetMemory(), nullptr);
}

TEST(FileLines, CrLfLinesAndShortBuffers) {
  struct Case {
    std::string content;
    int bufferSize;
    std::vector<std::pair<int, std::string>> calls;
  } cases[] = {
      {"ab\r\ncd", 16, {{0, "ab"}, {0, "cd"}, {1, ""}}},
      {"ab\r\nc", 16, {{0, "ab"}, {1, ""}}},
      {"abc\r\n", 3, {{2, "ab"}, {0, "c"}, {1, ""}}},
      {"ab\r\n", 3, {{2, "ab"}, {0, ""}, {1, ""}}},
      {"a\rb\nc\r\n", 16, {{0, "a\rb\nc"}, {1, ""}}},
      {"abc", 1, {{2, ""}}},
  };
  for (const Case& c : cases) {
    CFile f;
    f.SetMemoryImage(c.content.data(), static_cast<DWORD>(c.content.size()));
    for (const auto& [code, text] : c.calls) {
      char buf[16];
      std::memset(buf, 'Z', sizeof buf);
      int rc = f.ReadLine(buf, c.bufferSize);
      EXPECT_EQ(rc, code) << c.content;
      if (rc == 0 || rc == 2) {
        EXPECT_EQ(std::string(buf), text) << c.content;
      }
    }
  }
  CFile empty;
  char buf[4];
  EXPECT_EQ(empty.ReadLine(buf, 4), 3);
}

TEST_F(FileFolder, WriteAndStreams) {
  EXPECT_EQ(CFile::WriteBuffer("w\\x.bin", "abc", 3), 1);  // no such folder
  EXPECT_EQ(CFile::WriteBuffer("x.bin", "abc", 3), 0);
  EXPECT_EQ(Get(root_ / "x.bin"), B("abc"));
  CFile log;
  EXPECT_EQ(log.Out("nothing open"), -1);
  ASSERT_EQ(log.Open("ErrorLog.txt", "aw+"), 0);
  EXPECT_EQ(log.Out("100%s done %d\n"), 0);
  EXPECT_EQ(log.Close(), 0);
  ASSERT_EQ(log.Open("ErrorLog.txt", "aw+"), 0);
  EXPECT_EQ(log.Out(std::string("again\n")), 0);
  log.Close();
  EXPECT_EQ(Get(root_ / "ErrorLog.txt"), B("100%s done %d\nagain\n"));
  EXPECT_EQ(CFile::Delete("x.bin"), 0);
  EXPECT_EQ(CFile::Delete("x.bin"), 1);
  EXPECT_EQ(CFile::Delete(""), -1);
}

TEST_F(FileFolder, TemporaryCopies) {
  setenv("TMPDIR", root_.c_str(), 1);
  Put("t.dat", BuildArchive(1, {{"song.mid", B("MThd....")}}));
  Put("plain.mid", B("MThd plain"));
  CFile f;
  ASSERT_EQ(f.Read("t\\song.mid"), 0);
  ASSERT_EQ(f.CreateTemporary(), 0);
  std::string temp = f.GetName();
  EXPECT_EQ(temp.rfind(platform::fs::FromNativePath(root_.string()) + "\\TVE", 0), 0u) << temp;
  EXPECT_EQ(f.GetMemory(), nullptr);
  EXPECT_TRUE(platform::fs::FileExists(temp));
  // The next read deletes the temporary copy under its own name and leaves
  // the newly named file alone.
  ASSERT_EQ(f.Read("plain.mid"), 0);
  EXPECT_FALSE(platform::fs::FileExists(temp));
  ASSERT_EQ(f.CreateTemporary(), 0);
  EXPECT_EQ(f.GetName(), "plain.mid");  // the plain file itself serves
  f.Close();
  EXPECT_TRUE(stdfs::exists(root_ / "plain.mid"));
  EXPECT_EQ(f.CreateTemporary(), 1);
  unsetenv("TMPDIR");
}

TEST(FilePaths, MakeAbsolutePath) {
  std::string saved = CFile::GetCurrentFolder();
  CFile::SetCurrentFolder("C:\\g\\d\\");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"../x/y.bmp", "C:\\g\\x\\y.bmp"}, {"./a.txt", "C:\\g\\d\\a.txt"},
      {"\\a.txt", "C:\\g\\d\\a.txt"},    {"C:/a/b", "C:\\a\\b"},
      {"..\\..\\z", "C:\\z"},            {"\\\\srv\\share\\f", "\\\\srv\\share\\f"},
      {"ソ\\表.bmp", "C:\\g\\d\\ソ\\表.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(CFile::MakeAbsolutePath(c.in), c.out) << c.in;
  CFile::SetCurrentFolder(saved);
}

TEST(FilePaths, ParentFolderNameAndSuffix) {
  struct Parent {
    const char* in;
    int rc;
    const char* out;
  } parents[] = {
      {"a\\b\\c.bmp", 0, "a\\b\\"}, {"a\\b\\", 0, "a\\"},   {"a\\", 1, "a\\"},
      {"name", 0, "name\\"},        {"", 1, ""},            {"a/b/c", 0, "a/b/"},
      {"ソ\\表", 0, "ソ\\"},        {"dir\\ソ", 0, "dir\\"},  // 83 5C is not a separator
      {"\\\\srv\\share\\", 1, "\\\\srv\\share\\"},
  };
  for (const Parent& p : parents) {
    std::string s = p.in;
    EXPECT_EQ(CFile::GetParentFolder(s), p.rc) << p.in;
    EXPECT_EQ(s, p.out) << p.in;
  }
  EXPECT_EQ(CFile::GetFileName("a\\b/c.bmp"), "c.bmp");
  EXPECT_EQ(CFile::GetFileName("ソ"), "ソ");
  EXPECT_EQ(CFile::GetFileName("x\\表ソ.txt"), "表ソ.txt");
  EXPECT_EQ(CFile::GetFileName(""), "");
  EXPECT_EQ(CFile::GetSuffix("a.b\\c"), "");
  EXPECT_EQ(CFile::GetSuffix("a\\b.c.BMP"), "BMP");
  std::string t = "ABC\\ソＡZ";
  CFile::ToLowerSJIS(t);
  EXPECT_EQ(t, "abc\\ソＡz");
}

TEST(FilePaths, CurrentFolderRules) {
  std::string saved = CFile::GetCurrentFolder();
  CFile::SetCurrentFolder("Z:\\game");
  EXPECT_EQ(CFile::GetCurrentFolder(), "Z:\\game\\");
  CFile::SetCurrentFolder("\"Z:\\game\\Dungeon.exe\"");
  EXPECT_EQ(CFile::GetCurrentFolder(), "Z:\\game\\");
  CFile::SetCurrentFolder("Z:\\ソ");  // ends in 0x5C as a second byte
  EXPECT_EQ(CFile::GetCurrentFolder(), "Z:\\ソ\\");
  CFile::SetCurrentFolder("");
  EXPECT_EQ(CFile::GetCurrentFolder(), "Z:\\ソ\\");
  CFile::RefreshCurrentFolder();
  EXPECT_EQ(CFile::GetCurrentFolder(), platform::fs::CurrentDirectory() + "\\");
  CFile::SetCurrentFolder(saved);
}

// The archive writer of the tools: byte for byte what the format describes
// (the independent builder above), and read back through CFile.
TEST_F(FileFolder, PackArchiveMatchesTheFormatAndReadsBack) {
  Bytes picture(6000);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<BYTE>((i / 40) * 3);
  const std::string longest(32, 'n');  // a full name field, no NUL
  const std::vector<tove_pack::Member> members = {
      {"Pic.BMP", picture},
      {"short.txt", B("too short to pack")},
      {"ポ表.txt", Scrambled("名前=ポ\r\n")},
      {longest, B("")},
  };
  for (bool packed : {false, true}) {
    Bytes archive;
    ASSERT_EQ(tove_pack::PackArchive(members, packed, archive), 0);
    const Bytes expected = BuildArchive(packed ? 2 : 1, {{"Pic.BMP", picture, packed},
                                                          {"short.txt", B("too short to pack")},
                                                          {"ポ表.txt", Scrambled("名前=ポ\r\n")},
                                                          {longest, B("")}});
    EXPECT_EQ(archive, expected) << "packed " << packed;
    Put(packed ? "x.dat" : "y.dat", archive);
    const std::string folder = packed ? "x\\" : "y\\";
    CFile f;
    ASSERT_EQ(f.Read(folder + "pic.bmp"), 0);
    EXPECT_TRUE(f.IsFromArchive());
    EXPECT_EQ(Bytes(static_cast<BYTE*>(f.GetMemory()), static_cast<BYTE*>(f.GetMemory()) + f.GetSize()), picture);
    ASSERT_EQ(f.Read(folder + "SHORT.TXT"), 0);
    EXPECT_EQ(Content(f), "too short to pack");
    ASSERT_EQ(f.Read(folder + "ポ表.txt"), 0);
    EXPECT_TRUE(f.IsTagged());
    EXPECT_EQ(Content(f), "名前=ポ\r\n");
    ASSERT_EQ(f.Read(folder + longest), 0);
    EXPECT_EQ(f.GetSize(), 0u);
  }
  // The packed picture really is stored smaller.
  Bytes archive;
  ASSERT_EQ(tove_pack::PackArchive(members, true, archive), 0);
  tove_pack::Entry first = tove_pack::ParseEntry(&archive[tove_pack::kHeaderSize], 2);
  EXPECT_EQ(first.size, 6000u);
  EXPECT_LT(first.stored, first.size);
}

TEST(FileArchiveWriter, RefusesBadNamesAndWritesEmptyArchives) {
  Bytes archive = {1, 2, 3};
  EXPECT_EQ(tove_pack::PackArchive({{std::string(33, 'n'), B("x")}}, true, archive), 1);
  EXPECT_TRUE(archive.empty());
  EXPECT_EQ(tove_pack::PackArchive({{"ok.txt", B("x")}, {"", B("y")}}, false, archive), 1);
  ASSERT_EQ(tove_pack::PackArchive({}, false, archive), 0);
  EXPECT_EQ(archive, Bytes({'t', 'o', 'v', 'e', 'p', 'a', 'c', 'k', 0, 0, 0, 0}));
}

// --- names from outside: only files inside the game folder -------------------

namespace {

TEST(GameFolderName, OnlyRelativeNamesThatStayInsideAreTaken) {
  tove_testing::TempGameFolder game("tove-names");
  game.Write("data/map/b1.map", "x");
  game.MakeFolder("data/face");
  game.Enter();
  struct Case {
    std::string name;
    bool taken;
  };
  const Case cases[] = {
      {"data/map/b1.map", true},
      {"data\\map\\b1.map", true},
      {"data/map/missing.map", true},  // not there yet: CFile reports that itself
      {"data/face/..x.bmp", true},     // dots inside a name are no parent step
      {"ソ\\a.bmp", true},             // 0x5C as a second byte is no separator
      {"", false},
      {"/etc/passwd", false},
      {"\\etc\\passwd", false},
      {"Z:\\etc\\passwd", false},
      {"C:a.bmp", false},
      {"CON:", false},
      {"../b1.map", false},
      {"data/../../b1.map", false},
      {"data\\..\\..\\b1.map", false},
      {"data/map/..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CFile::IsGameFolderName(c.name), c.taken) << c.name;

  // Devices and pipes are refused by what they are, wherever they lie.
  stdfs::create_symlink("/dev/zero", game / "data/face/zero.bmp");
  EXPECT_FALSE(CFile::IsGameFolderName("data/face/zero.bmp"));
  ASSERT_EQ(std::system(("mkfifo '" + (game / "data/face/pipe.bmp") + "'").c_str()), 0);
  EXPECT_FALSE(CFile::IsGameFolderName("data/face/pipe.bmp"));
  EXPECT_TRUE(CFile::IsGameFolderName("data/face"));
}

}  // namespace
