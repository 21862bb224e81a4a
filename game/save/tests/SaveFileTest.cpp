#include "game/save/SaveFile.h"
#include "game/save/SystemData.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <set>
#include <time.h>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/FileSizeLimit.h"
#include "testing/ProcessExit.h"
#include "testing/TempGameFolder.h"
#include "testing/Watchdog.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/tests/LZSSRing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// --- an encoder of our own, written from the file's description ------------

// The scrambling stream: MT19937 with the 1998 seeding (two 69069 steps of
// an LCG per state word), loaded into the standard engine through its text
// form, which sets the words and starts a new block at the first output.
std::mt19937 ScrambleStream() {
  std::uint32_t seed = kSaveScrambleSeed;
  std::ostringstream state;
  for (int i = 0; i < 624; ++i) {
    std::uint32_t word = seed & 0xFFFF0000u;
    seed = 69069u * seed + 1u;
    word |= (seed & 0xFFFF0000u) >> 16;
    seed = 69069u * seed + 1u;
    state << word << ' ';
  }
  std::mt19937 engine;
  std::istringstream(state.str()) >> engine;
  return engine;
}

void Xor(Bytes& payload) {
  std::mt19937 stream = ScrambleStream();
  for (std::uint8_t& b : payload) b ^= static_cast<std::uint8_t>(stream() & 0xFF);
}

// A plain LZSS packer: greedy longest match found by brute force over the
// 4096-byte ring (zeros at the start, first byte at 4078).
Bytes Pack(const std::string& text) {
  Bytes out;
  std::uint8_t ring[4096] = {};
  unsigned r = 4078;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t flagAt = out.size();
    out.push_back(0);
    for (int bit = 0; bit < 8 && i < text.size(); ++bit) {
      unsigned bestLength = 0, bestPos = 0;
      for (unsigned p = 0; p < 4096; ++p) {
        unsigned n = 0;
        // A match may not read ring bytes that this reference itself writes
        // beyond what is already there: compare against a copy as it evolves.
        while (n < 18 && i + n < text.size()) {
          const unsigned from = (p + n) & 4095;
          const unsigned distance = (r - p) & 4095;
          const std::uint8_t b = (distance != 0 && n >= distance) ? static_cast<std::uint8_t>(text[i + n - distance]) : ring[from];
          if (b != static_cast<std::uint8_t>(text[i + n])) break;
          ++n;
        }
        if (n > bestLength) {
          bestLength = n;
          bestPos = p;
        }
      }
      if (bestLength >= 3) {
        out.push_back(static_cast<std::uint8_t>(bestPos & 0xFF));
        out.push_back(static_cast<std::uint8_t>(((bestPos >> 4) & 0xF0) | (bestLength - 3)));
        for (unsigned k = 0; k < bestLength; ++k) {
          ring[r] = static_cast<std::uint8_t>(text[i + k]);
          r = (r + 1) & 4095;
        }
        i += bestLength;
      } else {
        out[flagAt] |= static_cast<std::uint8_t>(1u << bit);
        out.push_back(ring[r] = static_cast<std::uint8_t>(text[i]));
        r = (r + 1) & 4095;
        ++i;
      }
    }
  }
  return out;
}

Bytes FileOf(const std::string& text, bool packed) {
  Bytes payload = packed ? Pack(text) : Bytes(text.begin(), text.end());
  Xor(payload);
  payload.insert(payload.begin(),
                 {'Q', 'M', static_cast<std::uint8_t>(text.size() >> 8), static_cast<std::uint8_t>(text.size() & 0xFF)});
  return payload;
}

// The text back from a file, by the description alone; false when it does
// not read.
bool TextOf(const Bytes& file, std::string& text) {
  if (file.size() < 4 || file[0] != 'Q' || file[1] != 'M') return false;
  const std::size_t n = file[2] * 256u + file[3];
  Bytes payload(file.begin() + 4, file.end());
  Xor(payload);
  if (payload.size() == n) {
    text.assign(payload.begin(), payload.end());
    return true;
  }
  Bytes out;
  if (tove_lzss_ring::Decode(payload.data(), payload.size(), out, n) != 0) return false;
  text.assign(out.begin(), out.end());
  return true;
}

// --- the game in the fixtures ---------------------------------------------

const char kCharaAnn[] =
    "Name=アン\nCharaName=アンネリーゼ\nHP=20 30\nCP=4 9\nExp=120\nLevel=3\nCharaPic=\n"
    "Status=11 12 13 14 15 16 \nBonus=1 0 2 0 3 0 \nClass=\n\n";
const char kCharaBob[] =
    "Name=ボブ\nCharaName=ロバート\nHP=7 7\nCP=0 0\nExp=0\nLevel=1\nCharaPic=\n"
    "Status=5 5 5 5 5 5 \nBonus=0 0 0 0 0 0 \nClass=\n\n";
const char kAutoMap[] = "AutoMappingSize=1\nMapName=data/map/b1.map\nMapData=0f01\n\n";

// The text of the fixture game, in the file's layout.
std::string FixtureText() {
  return std::string("MapName=data/map/b1.map\nPos=3 4 2\nRia=1234\nQuestType=1\nQuestNum=5\nParty=1 0") +
         "\nItem=やくそう\nItem=布服@@初期\nItem=やくそう" + "\n\n[AutoMapping]\n" + kAutoMap + "\n" + "[Chara]\n" +
         kCharaAnn + "[Chara]\n" + kCharaBob;
}

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearItemTable();
    CDungeonItem item;
    item.name = "やくそう";
    item.registrationNumber = 1;
    RegisterItem(item);
    item.name = "布服@@初期";
    item.registrationNumber = 2;
    RegisterItem(item);
    folder.Enter();
  }
  void TearDown() override { ClearItemTable(); }

  static Count_Ptr<CDungeonCharacter> Chara(const char* block) {
    Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(true));
    std::istringstream in(block);
    c.Get()->read(in);
    return c;
  }
  // The fixture game as a record.
  static SaveGame FixtureGame() {
    SaveGame g;
    g.mapName = "data/map/b1.map";
    g.x = 3;
    g.y = 4;
    g.direction = 2;
    g.hasPosition = true;
    g.ria = 1234;
    g.questType = 1;
    g.questNumber = 5;
    g.party = {1, 0};
    g.inventory = {FindItem("やくそう"), FindItem("布服@@初期"), FindItem("やくそう")};
    std::istringstream map(kAutoMap);
    EXPECT_TRUE(g.autoMap.load(map));
    g.characters = {Chara(kCharaAnn), Chara(kCharaBob)};
    return g;
  }
  static void ExpectFixtureGame(const SaveGame& g) {
    EXPECT_EQ(g.mapName, "data/map/b1.map");
    EXPECT_TRUE(g.hasPosition);
    EXPECT_EQ(g.x, 3);
    EXPECT_EQ(g.y, 4);
    EXPECT_EQ(g.direction, 2);
    EXPECT_EQ(g.ria, 1234);
    EXPECT_EQ(g.questType, 1);
    EXPECT_EQ(g.questNumber, 5);
    EXPECT_EQ(g.party, (std::vector<int>{1, 0}));
    ASSERT_EQ(g.inventory.size(), 3u);
    EXPECT_EQ(g.inventory[0].name, "やくそう");
    EXPECT_EQ(g.inventory[1].name, "布服@@初期");
    EXPECT_EQ(g.inventory[2].registrationNumber, 1);
    ASSERT_EQ(g.characters.size(), 2u);
    EXPECT_EQ(g.characters[0].Get()->getName(), "アン");
    EXPECT_EQ(g.characters[0].Get()->getHp(), 20);
    EXPECT_EQ(g.characters[0].Get()->getStatus(5, false), 16);
    EXPECT_EQ(g.characters[1].Get()->getCharaName(), "ロバート");
    const std::vector<std::uint8_t>* bits = g.autoMap.find("data/map/b1.map");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(*bits, (std::vector<std::uint8_t>{0x0F, 0x01}));
  }
  Bytes ReadBytes(const std::string& name) {
    const std::string s = folder.Read(name);
    return Bytes(s.begin(), s.end());
  }

  tove_testing::TempGameFolder folder{"tove-save"};
};

TEST_F(SaveFileTest, WrittenFileReadsBackByItsDescription) {
  ASSERT_EQ(WriteSaveFile("save2.dat", FixtureGame()), 0);
  const Bytes file = ReadBytes("save2.dat");
  const std::string expected = FixtureText();
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(file[0], 'Q');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(file[2] * 256u + file[3], expected.size());
  // The fixture repeats itself enough for packing to pay off.
  EXPECT_LT(file.size(), expected.size() + 4 - 8);
  std::string text;
  ASSERT_TRUE(TextOf(file, text));
  EXPECT_EQ(text, expected);
  // No temporary is left beside it.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.Path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"save2.dat"});
}

TEST_F(SaveFileTest, TextsThatDoNotPackAreStoredAsTheyAre) {
  // At most 16 bytes, and a text without repeats: both stay unpacked, and
  // the file is then exactly the text + 4 bytes.
  std::mt19937 noise(7);
  std::string random;
  for (int i = 0; i < 300; ++i) random += static_cast<char>('!' + noise() % 90);
  for (const std::string& text : {std::string("Ria=5\n"), std::string("0123456789abcdef"), random}) {
    Bytes file;
    ASSERT_EQ(EncodeSaveFile(text, file), 0);
    Bytes expected = FileOf(text, false);
    EXPECT_EQ(file, expected) << text.size();
    std::string back;
    ASSERT_EQ(DecodeSaveFile(file.data(), file.size(), back), 0);
    EXPECT_EQ(back, text);
  }
}

// Saving and loading keep their codec from one file to the next within a
// thread: a file is the same whatever was packed or unpacked before it.
TEST_F(SaveFileTest, AFileDoesNotDependOnTheFilesBeforeIt) {
  const std::string text = FixtureText();
  Bytes fresh;
  std::thread([&] { ASSERT_EQ(EncodeSaveFile(text, fresh), 0); }).join();
  ASSERT_FALSE(fresh.empty());
  std::string other;  // long and repetitive: its trees and window fill up
  for (int i = 0; i < 400; ++i) other += "Name=" + std::to_string(i * 7919 % 1000) + "\nHp=999\n";
  for (int round = 0; round < 2; ++round) {
    Bytes before, file;
    ASSERT_EQ(EncodeSaveFile(other, before), 0);
    std::string back;
    ASSERT_EQ(DecodeSaveFile(before.data(), before.size(), back), 0);
    ASSERT_EQ(back, other);
    ASSERT_EQ(EncodeSaveFile(text, file), 0);
    EXPECT_EQ(file, fresh) << round;
    ASSERT_EQ(DecodeSaveFile(file.data(), file.size(), back), 0);
    EXPECT_EQ(back, text) << round;
  }
}

TEST_F(SaveFileTest, FilesOfTheIndependentEncoderLoad) {
  const std::string text = FixtureText();
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"packed", FileOf(text, true)},
      {"unpacked", FileOf(text, false)},
      {"plain text", Bytes(text.begin(), text.end())},
      {"plain text with CR LF", Bytes(crlf.begin(), crlf.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("save0.dat", c.file);
    SaveGame g;
    ASSERT_EQ(ReadSaveFile("save0.dat", g), 0);
    ExpectFixtureGame(g);
  }
}

// Every CR before a line's LF is its end (a text converted to CR LF twice),
// so no value read ends with one, and the text a read save writes is read
// back the same.
TEST_F(SaveFileTest, EveryCarriageReturnBeforeALineFeedEndsTheLine) {
  for (const char* ending : {"\r\n", "\r\r\n", "\r\r\r\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(ending)));
    SaveGame g;
    ASSERT_EQ(ParseSaveText(std::string("MapName=b1") + ending + "Pos=1 2 3" + ending + "Ria=40" + ending, g), 0);
    EXPECT_EQ(g.mapName, "b1");
    EXPECT_EQ(g.x, 1);
    EXPECT_EQ(g.direction, 3);
    EXPECT_EQ(g.ria, 40);
    const std::string written = BuildSaveText(g);
    SaveGame again;
    ASSERT_EQ(ParseSaveText(written, again), 0);
    EXPECT_EQ(BuildSaveText(again), written);
  }
}

TEST_F(SaveFileTest, ReadingKeepsTheRulesOfEachLine) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<int> party;
    std::size_t items;
    bool hasPosition;
  };
  const std::string two = std::string("[Chara]\n") + kCharaAnn + "[Chara]\n" + kCharaBob;
  const Case cases[] = {
      {"only the first four party entries", "Party=0 1 0 1 1\n" + two + "[Chara]\n" + kCharaBob + "[Chara]\n" + kCharaBob +
                                                "[Chara]\n" + kCharaBob, {0, 1}, 0, false},
      {"indexes outside the list or repeated are dropped", "Party=5 1 -1 1 0\n" + two, {1}, 0, false},
      {"unknown items are skipped", "Item=やくそう\nItem=まぼろし\nItem=布服\nPos=0 0 0\n", {}, 1, true},
      {"a map after the position moves the party to the start", "Pos=1 1 1\nMapName=x.map\n", {}, 0, false},
      {"a position after the map stands", "MapName=x.map\nPos=1 1 1\n", {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveGame g;
    ASSERT_EQ(ParseSaveText(c.text, g), 0);
    EXPECT_EQ(g.party, c.party);
    EXPECT_EQ(g.inventory.size(), c.items);
    EXPECT_EQ(g.hasPosition, c.hasPosition);
  }
  // Missing lines read as an empty game with no quest, which is told apart:
  // a text with no position, no character and no party holds no game.
  SaveGame empty;
  ASSERT_EQ(ParseSaveText("", empty), 2);
  EXPECT_EQ(empty.questNumber, -1);
  EXPECT_EQ(empty.ria, 0);
  EXPECT_FALSE(empty.hasMapName);
}

TEST_F(SaveFileTest, FailedReadsChangeNothing) {
  const std::string text = FixtureText();
  Bytes packed = FileOf(text, true);
  Bytes cut(packed.begin(), packed.end() - 20);
  Bytes longer = FileOf(text, false);
  longer.push_back(0);
  Bytes badMap = FileOf("MapName=a\n\n[AutoMapping]\nAutoMappingSize=1\nMapName=a\nMapData=zz\n\n", false);
  struct Case {
    const char* what;
    Bytes file;
    int result;
  };
  const Case cases[] = {
      {"the magic alone", Bytes{'Q', 'M'}, 2},
      {"a header cut short", Bytes{'Q', 'M', 1}, 2},
      {"a packed payload cut short", cut, 2},
      {"a payload longer than its text", longer, 2},
      {"a plain text of 64 KB", Bytes(65536, 'a'), 2},
      {"a file beyond any save", Bytes(200000, 'a'), 2},
      {"a text that holds no game", badMap, 3},
      {"an empty file", Bytes{}, 3},
      {"a foreign text", Bytes{'h', 'i', '\n'}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("save1.dat", c.file);
    SaveGame g = FixtureGame();
    Err.OutString("");
    EXPECT_EQ(ReadSaveFile("save1.dat", g), c.result);
    EXPECT_NE(Err.GetLastMessage().find("save1.dat"), std::string::npos);
    ExpectFixtureGame(g);
  }
  SaveGame g = FixtureGame();
  EXPECT_EQ(ReadSaveFile("save4.dat", g), 1);
  ExpectFixtureGame(g);
}

TEST_F(SaveFileTest, AReadOnlySaveLoads) {
  folder.Write("save3.dat", FileOf(FixtureText(), true));
  fs::permissions(folder / "save3.dat", fs::perms::owner_read, fs::perm_options::replace);
  SaveGame g;
  EXPECT_EQ(ReadSaveFile("save3.dat", g), 0);
  ExpectFixtureGame(g);
}

TEST_F(SaveFileTest, TextsOf64KBAreRefusedAndTheOldSaveStays) {
  std::string limit(kSaveTextLimit - 1, 'x');
  Bytes file;
  ASSERT_EQ(EncodeSaveFile(limit, file), 0);
  std::string back;
  ASSERT_EQ(DecodeSaveFile(file.data(), file.size(), back), 0);
  EXPECT_EQ(back, limit);
  EXPECT_EQ(EncodeSaveFile(limit + "x", file), 1);

  ASSERT_EQ(WriteSaveFile("save0.dat", FixtureGame()), 0);
  const Bytes old = ReadBytes("save0.dat");
  SaveGame huge = FixtureGame();
  for (int i = 0; i < 700; ++i) huge.characters.push_back(Chara(kCharaAnn));
  Err.OutString("");
  EXPECT_EQ(WriteSaveFile("save0.dat", huge), 1);
  EXPECT_NE(Err.GetLastMessage().find("save0.dat"), std::string::npos);
  EXPECT_EQ(ReadBytes("save0.dat"), old);
}

TEST_F(SaveFileTest, AWriteThatFailsIsReportedAndKeepsTheOldSave) {
  ASSERT_EQ(WriteSaveFile("save0.dat", FixtureGame()), 0);
  const Bytes old = ReadBytes("save0.dat");
  SaveGame other = FixtureGame();
  other.ria = 1;
  {
    tove_testing::FileSizeLimit full(10);  // the disk is full
    EXPECT_EQ(WriteSaveFile("save0.dat", other), 2);
  }
  EXPECT_EQ(ReadBytes("save0.dat"), old);
}

// Both of the game's files are written beside what others or a killed game
// left at temporary names: a pipe at the fixed name earlier builds wrote
// through holds neither write (nor is it opened or removed), and the
// regular files a killed write left behind are deleted.
TEST_F(SaveFileTest, PipesAtTemporaryNamesHoldNeitherASaveNorTheSettings) {
  const SaveGame game = FixtureGame();
  SystemData settings;
  settings.battleCount = 9;
  struct Case {
    const char* name;
    std::function<int()> write;
  };
  const Case cases[] = {
      {"save2.dat", [&] { return WriteSaveFile("save2.dat", game); }},
      {"systemdata.dat", [&] { return WriteSystemData(settings, "systemdata.dat"); }},
  };
  std::set<std::string> want;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    for (int round = 0; round < 2; ++round) {  // a new file, then over the old one
      if (round == 0) {
        ASSERT_EQ(mkfifo((name + ".tmp").c_str(), 0600), 0);
      }
      std::ofstream(folder / ("." + name + ".tove-part-Zq81xk")) << "half";
      const auto start = std::chrono::steady_clock::now();
      {
        tove_testing::Watchdog guard(std::chrono::seconds(10), "writing " + name + " beside a pipe");
        EXPECT_EQ(c.write(), 0);
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
      EXPECT_TRUE(fs::is_fifo(folder / (name + ".tmp")));
    }
    want.insert({name, name + ".tmp"});
  }
  // The regular leftover at an earlier build's name goes as well.
  std::ofstream(folder / "save3.dat.tmp") << "half";
  ASSERT_EQ(WriteSaveFile("save3.dat", game), 0);
  want.insert("save3.dat");
  std::set<std::string> got;
  for (const auto& e : fs::directory_iterator(folder.Path())) got.insert(e.path().filename().string());
  EXPECT_EQ(got, want);
  SaveGame back;
  ASSERT_EQ(ReadSaveFile("save2.dat", back), 0);
  EXPECT_EQ(back.ria, game.ria);
  SystemData read;
  ASSERT_TRUE(ReadSystemData(read, "systemdata.dat"));
  EXPECT_EQ(read.battleCount, 9);
}

// A process killed at any moment of a save leaves the old save or the new
// one, never a slot that does not load.
TEST_F(SaveFileTest, KillingTheSavingProcessNeverLosesTheSlot) {
  SaveGame a = FixtureGame();
  SaveGame b = FixtureGame();
  b.ria = 99;
  // Enough characters for a write to take a while.
  for (int i = 0; i < 150; ++i) {
    a.characters.push_back(Chara(kCharaAnn));
    b.characters.push_back(Chara(kCharaBob));
  }
  ASSERT_EQ(WriteSaveFile("save0.dat", a), 0);
  // Kill moments spread over a few saves' time.
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  ASSERT_EQ(WriteSaveFile("save0.dat", a), 0);
  clock_gettime(CLOCK_MONOTONIC, &end);
  const long saveUs = (end.tv_sec - start.tv_sec) * 1000000L + (end.tv_nsec - start.tv_nsec) / 1000;
  std::mt19937 moments(2026);
  int sawB = 0;
  for (int round = 0; round < 40; ++round) {
    // The child reports each finished save through a pipe; the parent waits
    // for 0 to 2 of them, then kills at a random moment of the next ones.
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(done[0]);
      for (int n = 0;; ++n) {
        WriteSaveFile("save0.dat", n % 2 == 0 ? b : a);
        const char mark = 1;
        if (write(done[1], &mark, 1) != 1) tove_testing::ExitProcessNow(1);
      }
    }
    close(done[1]);
    const unsigned waitSaves = moments() % 3;
    for (unsigned k = 0; k < waitSaves; ++k) {
      char mark = 0;
      ASSERT_EQ(read(done[0], &mark, 1), 1);
    }
    usleep(static_cast<useconds_t>(moments() % static_cast<unsigned>(2 * saveUs + 1)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(done[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    SaveGame g;
    ASSERT_EQ(ReadSaveFile("save0.dat", g), 0) << "round " << round;
    ASSERT_TRUE(g.ria == 1234 || g.ria == 99) << g.ria;
    EXPECT_EQ(g.characters.size(), 152u);
    if (g.ria == 99) ++sawB;
  }
  // The rounds did interrupt saves in progress, not only an idle process.
  EXPECT_GT(sawB, 0);
}

}  // namespace
