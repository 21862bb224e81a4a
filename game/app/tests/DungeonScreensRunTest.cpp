// The town's screens and the camp menu's screens reached through the real
// Dungeon program from its title: keys put in by the scripted run, the text
// dialogs answered by their scripts. Presented pictures are checked against
// the data files' own pixels read by ImageMagick: outside the text every
// pixel is the background picture (with the face picture where the sheet
// shows one), windows stand where their screen puts them, and text is
// counted and compared between captures where glyphs cannot be composed.
// Money, characters and items are read back from the save files the
// program wrote.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>

#include "game/app/tests/DungeonRunKit.h"
#include "game/save/SaveFile.h"

namespace {

using namespace dungeon_run;

// The smallest rectangle holding every pixel that differs from the
// background outside the rectangles left out; all zero when none does.
Rect ChangedBox(const Picture& shown, const Picture& background, const std::vector<Rect>& leftOut,
               Rect area = {0, 0, 320, 240}) {
  Rect box{shown.w, shown.h, 0, 0};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      bool out = false;
      for (const Rect& r : leftOut) out = out || r.has(x, y);
      if (out || !Differs(shown, background, x, y)) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  return box.right == 0 ? Rect{0, 0, 0, 0} : box;
}

// A window over the background: the changed pixels (outside those left
// out, inside the area) form a box with its top-left corner at (x, y) and
// the given height; gives the box.
Rect ExpectWindow(const Picture& shown, const Picture& background, const std::vector<Rect>& leftOut, int x, int y,
                  int height, const std::string& what, Rect area = {0, 0, 320, 240}) {
  const Rect box = ChangedBox(shown, background, leftOut, area);
  EXPECT_EQ(box.left, x) << what;
  EXPECT_EQ(box.top, y) << what;
  EXPECT_EQ(box.bottom - box.top, height) << what;
  return box;
}

// Text drawn over a background: outside the text rectangles the picture is
// the background; inside them every changed pixel is white text. Pixels in
// `anything` (a pulsing cursor bar) are not looked at. Gives the pixels
// that break either rule.
int NotTextOver(const Picture& shown, const Picture& background, const std::vector<Rect>& text,
                const std::vector<Rect>& anything = {}) {
  int wrong = 0;
  for (int y = 0; y < shown.h; ++y)
    for (int x = 0; x < shown.w; ++x) {
      bool skip = false, inText = false;
      for (const Rect& r : anything) skip = skip || r.has(x, y);
      for (const Rect& r : text) inText = inText || r.has(x, y);
      if (skip || !Differs(shown, background, x, y)) continue;
      if (!inText || !White(shown, x, y)) ++wrong;
    }
  return wrong;
}

// The town: the entries and the help line are text over menu.bmp; money
// and count are right-aligned at x 148 on rows 200 and 215.
const Rect kEntries{38, 49, 157, 200}, kHelp{159, 147, 319, 189}, kMoney{38, 200, 149, 214}, kCount{38, 215, 149, 231};

// The character sheet's text blocks: names, class/level/next, the equipped
// items under their heading, the six stats, the buttons; the button row
// under the cursor pulses.
const Rect kSheetName{67, 22, 320, 58}, kSheetClass{46, 68, 158, 122}, kSheetItemsHead{159, 68, 288, 82},
    kSheetItems{159, 82, 288, 170}, kSheetStats{44, 125, 158, 222}, kSheetButtons{246, 180, 312, 230};
const std::vector<Rect> kSheetText{kSheetName, kSheetClass, kSheetItemsHead, kSheetItems, kSheetStats, kSheetButtons};
Rect ButtonBar(int row) { return {246, 180 + 16 * row, 310, 196 + 16 * row}; }

// First row holding a white pixel inside the rectangle; -1 for none.
int FirstWhiteRow(const Picture& p, Rect r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (White(p, x, y)) return y;
  return -1;
}

// The stats are "label|x044 value＋bonus" at (44, 125): the markup moves the
// values to x 88 (blank + digits from 96), leaving a clear gap after the
// two-character labels on all six rows.
void ExpectStatColumns(const Picture& sheet, const char* what) {
  for (int row = 0; row < 6; ++row) {
    const int top = 125 + 16 * row;
    EXPECT_GT(Whites(sheet, {44, top, 77, top + 16}), 20) << what << " label " << row;
    EXPECT_EQ(Whites(sheet, {77, top, 96, top + 16}), 0) << what << " gap " << row;
    EXPECT_GT(Whites(sheet, {96, top, 158, top + 16}), 20) << what << " values " << row;
  }
}

// A save file's text, unscrambled and unpacked.
std::string SaveText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  EXPECT_EQ(DecodeSaveFile(bytes.data(), bytes.size(), text), 0) << file;
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Prices of the items as the definition sources give them ("name=" then
// "ria=" of each block; the sources are UTF-8, the names here Shift-JIS).
int PriceInSources(const char8_t* itemName) {
  const std::string wanted = "name=" + tove_testing::U8(itemName);
  for (const char* file : {"item1.txt", "item2.txt", "item3.txt"}) {
    std::ifstream in(fs::path(TOVE_SOURCE_DIR) / "data" / "define" / file);
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("name=", 0) == 0) inBlock = line == wanted;
      if (inBlock && line.rfind("ria=", 0) == 0) return std::stoi(line.substr(4));
    }
  }
  ADD_FAILURE() << "no price for " << tove_testing::U8(itemName).size();
  return -1;
}

// A loopback port nobody listens on now: bound with port 0, read, let go.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

class DungeonScreensRun : public DungeonRunFixture {
 protected:
  // The town's entries are stepped with up and down from where the cursor
  // stands (the entry chosen last stays under it).
  static void ToEntry(Steps& s, int& at, int entry) {
    if (entry > at) s.taps(kDown, entry - at);
    if (entry < at) s.taps(kUp, at - entry);
    at = entry;
  }
  // From the title into the town (shown from frame 1299, cursor on entry
  // 0), then the load screen: the first listed slot, "はい".
  Steps LoadedFromTheTitle(int& at) {
    Steps s = StepsFrom(1300, Key(1160, kDecide) + Key(1262, kDecide));
    s.shot("fresh");
    ToEntry(s, at, 8);
    s.tap(kDecide).shot("loadslots").tap(kDecide).shot("loadconfirm").tap(kDecide).shot("loaded");
    return s;
  }
};

TEST_F(DungeonScreensRun, TownScreensShowTheRosterTradeAndSaveAndASecondRunLoadsIt) {
  int at = 5;  // the creation's entry
  Steps s = StepsFrom(1440, MadeCharacter(false, 2));
  // Status: the sheet, the main weapon and the clothes taken off.
  ToEntry(s, at, 2);
  s.tap(kDecide).shot("statuslist").tap(kDecide).shot("sheet");
  s.tap(kDecide).tap(kDecide).tap(kDecide).shot("unequipped");
  s.taps(kDown, 3).tap(kDecide).tap(kDecide).tap(kCancel).shot("unequipped2").tap(kCancel).tap(kCancel);
  // Command check: the character, then her command list.
  ToEntry(s, at, 3);
  s.tap(kDecide).tap(kDecide).shot("commands").tap(kCancel).tap(kCancel);
  // Shop: both items sold, a herb bought.
  ToEntry(s, at, 1);
  s.tap(kDecide).shot("shop").taps(kDown, 1).tap(kDecide).shot("sell").tap(kDecide).shot("sellconfirm");
  s.tap(kDecide).shot("sold1").tap(kDecide).tap(kDecide).shot("sold2").tap(kCancel);
  s.tap(kDecide).tap(kDecide).shot("buy").tap(kDecide).shot("bought").tap(kCancel);
  // Save into the first slot, then the list again.
  ToEntry(s, at, 7);
  s.tap(kDecide).shot("saveslots").tap(kDecide).shot("saveconfirm").tap(kDecide).shot("saved");
  s.tap(kDecide).shot("saveslots2").tap(kCancel).shot("end");
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log, kNameDialogs), 0) << log;

  const Picture menu = Data(u8"mainmenu/menu.bmp");
  const std::vector<Rect> townText{kEntries, kHelp, kMoney, kCount};
  // Each window over the town: where its screen puts it and how many
  // 12-pixel rows it has (the buy list's page header is 10 high).
  struct Shown {
    const char* capture;
    int x, y, height;
  };
  for (const Shown& w : {Shown{"statuslist", 156, 46, 12}, Shown{"commands", 156, 46, 12}, Shown{"shop", 155, 45, 24},
                         Shown{"sell", 155, 45, 24}, Shown{"sellconfirm", 120, 15, 24}, Shown{"sold1", 155, 45, 12},
                         Shown{"sold2", 155, 45, 12}, Shown{"buy", 155, 45, 94}, Shown{"bought", 155, 45, 94},
                         Shown{"saveslots", 158, 47, 60}, Shown{"saveconfirm", 158, 47, 24},
                         Shown{"saveslots2", 158, 47, 60}}) {
    const Picture shown = Capture(w.capture);
    const Rect box = ExpectWindow(shown, menu, townText, w.x, w.y, w.height, w.capture);
    // The window covers its box (its background is tinted everywhere).
    EXPECT_GT(Changed(shown, menu, box), (box.right - box.left) * (box.bottom - box.top) * 9 / 10) << w.capture;
    EXPECT_GT(Whites(shown, box), 30) << w.capture;
  }
  // Back in the menu, the town is its picture around the text.
  for (const char* name : {"saved", "end"}) EXPECT_EQ(ChangedBox(Capture(name), menu, townText).right, 0) << name;

  // The money changed with each sale and the purchase; the count did not.
  const Picture shop = Capture("shop"), sold1 = Capture("sold1"), sold2 = Capture("sold2"), buy = Capture("buy"),
                bought = Capture("bought");
  EXPECT_GT(Changed(shop, sold1, kMoney), 0);
  EXPECT_GT(Changed(sold1, sold2, kMoney), 0);
  EXPECT_EQ(Changed(sold2, buy, kMoney), 0);
  EXPECT_GT(Changed(buy, bought, kMoney), 0);
  EXPECT_EQ(Changed(shop, bought, kCount), 0);
  // (After a sale the sell list is made again without the item: one row
  // in the table above.) The buy list stays open across a purchase: below
  // the herb's row, where the cursor pulses, nothing changed.
  EXPECT_EQ(Changed(buy, bought, {155, 67, 291, 139}), 0);

  // The save list: the written slot's label became its time, wider than
  // "未使用"; the other four rows are as they were.
  const Picture slots = Capture("saveslots"), slots2 = Capture("saveslots2");
  const Rect before = ChangedBox(slots, menu, townText), after = ChangedBox(slots2, menu, townText);
  EXPECT_GT(after.right, before.right);
  // The time fits on the screen: the window ends short of its right edge,
  // the last figure's ink just inside the window.
  EXPECT_LT(after.right, 320);
  EXPECT_GT(Whites(slots2, {after.right - 6, 47, after.right, 59}), 0);
  EXPECT_EQ(Changed(slots, slots2, {158, 59, before.right, 107}), 0);
  EXPECT_GT(Whites(Capture("saved"), kHelp), 30);  // "セーブしました。"

  // The sheet in the town: states1.bmp with the black face of a new
  // character at (17, 17), white text in its blocks.
  Picture sheetPicture = Data(u8"etc/states1.bmp");
  Draw(sheetPicture, Blank(40, 40, 0), 17, 17);
  const Picture sheet = Capture("sheet"), unequipped = Capture("unequipped"), unequipped2 = Capture("unequipped2");
  EXPECT_EQ(NotTextOver(sheet, sheetPicture, kSheetText, {ButtonBar(0)}), 0);
  ExpectStatColumns(sheet, "sheet");
  EXPECT_GT(Whites(sheet, kSheetItemsHead), 30);
  // Items: the dagger on the first line, the clothes on the fourth (lines
  // 14 apart); the first gone, then both.
  const int first = FirstWhiteRow(sheet, kSheetItems), clothes = FirstWhiteRow(unequipped, kSheetItems);
  ASSERT_GE(first, 0);
  EXPECT_GE(clothes - first, 36);
  EXPECT_EQ(Whites(unequipped2, kSheetItems), 0);
  // The slot window stands at (3, 64) over the sheet's left edge.
  EXPECT_EQ(ChangedBox(unequipped, sheetPicture, kSheetText).left, 3);
  EXPECT_EQ(ChangedBox(unequipped, sheetPicture, kSheetText).top, 64);

  // The file holds what the town showed: the money is 0 + half of each
  // sold item's price - the herb's price; the herb in the bag; the
  // character without equipment.
  ASSERT_TRUE(fs::exists(dir_ / "save0.dat"));
  for (int slot = 1; slot < 5; ++slot) EXPECT_FALSE(fs::exists(dir_ / ("save" + std::to_string(slot) + ".dat")));
  const std::vector<std::string> saved = Lines(SaveText(dir_ / "save0.dat"));
  const int ria = PriceInSources(u8"スティレット") / 2 + PriceInSources(u8"布服") / 2 - PriceInSources(u8"薬草");
  auto has = [&](const std::string& line) { return std::find(saved.begin(), saved.end(), line) != saved.end(); };
  EXPECT_TRUE(has("Ria=" + std::to_string(ria))) << ria;
  EXPECT_TRUE(has("Item=薬草"));
  EXPECT_TRUE(has("Name=アリス"));
  EXPECT_TRUE(has("CharaName=アリス リデル"));
  EXPECT_TRUE(has("Class=MESSIAH"));
  for (const std::string& line : saved) EXPECT_NE(line.rfind("Equip", 0), 0u) << line;

  // A second run loads the slot from the town: "ロードしました。", the
  // money and the count of the first run's end, and her sheet as it was.
  int at2 = 0;
  Steps l = LoadedFromTheTitle(at2);
  ToEntry(l, at2, 2);
  l.tap(kDecide).tap(kDecide).shot("loadedsheet");
  ASSERT_EQ(Run("click:1", l.close(), &log), 0) << log;
  const Picture fresh = Capture("fresh"), loaded = Capture("loaded"), end = Capture("end");
  for (const Shown& w : {Shown{"loadslots", 158, 47, 12}, Shown{"loadconfirm", 158, 47, 24}}) {
    ExpectWindow(Capture(w.capture), menu, townText, w.x, w.y, w.height, w.capture);
  }
  EXPECT_EQ(Changed(loaded, end, kMoney), 0);
  EXPECT_EQ(Changed(loaded, end, kCount), 0);
  EXPECT_GT(Changed(loaded, fresh, kMoney), 0);
  EXPECT_GT(Changed(loaded, fresh, kCount), 0);
  EXPECT_GT(Whites(loaded, kHelp), 30);
  const Picture loadedSheet = Capture("loadedsheet");
  EXPECT_EQ(NotTextOver(loadedSheet, sheetPicture, kSheetText, {ButtonBar(0)}), 0);
  EXPECT_EQ(Whites(loadedSheet, kSheetItems), 0);
  for (const Rect& r : {kSheetName, kSheetClass, kSheetStats}) EXPECT_EQ(Changed(loadedSheet, unequipped2, r), 0);
}

// A loaded roster of two: the one without equipment whose stats allow it
// changes class (the one with a dagger is refused), the other is deleted;
// the sheet and a save made afterwards show both.
TEST_F(DungeonScreensRun, ClassChangeAndDeletionOnALoadedRoster) {
  WriteSave(0,
            "MapName=街\nPos=0 0 0\nRia=1000\nQuestType=0\nQuestNum=-1\nParty=\n\n"
            "[Chara]\nCom0=クラッシュ\nCom1=ハードタックル\nCom2=メガクラッシュ\nName=ベル\nCharaName=ベル\nHP=100 100\nCP=30 30\nExp=1500\nLevel=20\nCharaPic=\n"
            "Status=45 30 30 20 50 25 \nBonus=0 0 0 0 0 0 \nClass=WARLOCK\n\n"
            "[Chara]\nName=クロエ\nCharaName=クロエ\nHP=50 50\nCP=10 10\nExp=0\nLevel=1\nCharaPic=\n"
            "Equip0=スティレット\nStatus=12 12 12 12 12 12 \nBonus=0 0 0 0 0 0 \nClass=BERSERK\n\n");
  int at = 0;
  Steps s = LoadedFromTheTitle(at);
  ToEntry(s, at, 2);
  // Her nickname through its dialog: eight double-byte characters, of
  // which six (12 bytes) are kept.
  s.tap(kDecide).tap(kDecide).shot("before").taps(kDown, 1).tap(kDecide, 20).shot("renamed").tap(kCancel).wait(10);
  ToEntry(s, at, 4);
  s.tap(kDecide).shot("classlist").taps(kDown, 1).shot("classlist2").tap(kDecide).shot("refused");
  s.taps(kUp, 1).tap(kDecide).shot("classes").tap(kDecide).shot("changed");
  ToEntry(s, at, 2);
  s.tap(kDecide).tap(kDecide).shot("after").tap(kRight).shot("other").tap(kCancel).wait(10);
  // Command check: Shift with decide on her third command puts it first.
  ToEntry(s, at, 3);
  s.tap(kDecide).tap(kDecide).taps(kDown, 2).shot("commands");
  s.text += std::to_string(s.frame) + ":key:42:down " + std::to_string(s.frame + 6) + ":key:42:up ";
  s.wait(2).tap(kDecide, 10).shot("moved").tap(kCancel).tap(kCancel);
  ToEntry(s, at, 6);
  s.tap(kDecide).shot("deletelist").taps(kDown, 1).tap(kDecide).shot("deleteconfirm").tap(kDecide).shot("deleted");
  ToEntry(s, at, 7);
  s.tap(kDecide).taps(kDown, 1).tap(kDecide).tap(kDecide).shot("end");
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log, tove_testing::U8(u8"set:1000=ベルナデッタ・フォン click:1")), 0) << log;

  const Picture menu = Data(u8"mainmenu/menu.bmp");
  const std::vector<Rect> townText{kEntries, kHelp, kMoney, kCount};
  struct Shown {
    const char* capture;
    int x, y, height;
  };
  // The roster lists and their second windows: the class window lists
  // BERSERK and WARLOCK (attack 45, dark 50), the confirmation yes and no.
  for (const Shown& w : {Shown{"commands", 156, 46, 36}, Shown{"moved", 156, 46, 36}, Shown{"classlist", 155, 45, 24}, Shown{"refused", 155, 45, 24}, Shown{"classes", 155, 45, 24},
                         Shown{"deletelist", 157, 45, 24}, Shown{"deleteconfirm", 157, 45, 24}}) {
    ExpectWindow(Capture(w.capture), menu, townText, w.x, w.y, w.height, w.capture);
  }
  // Each row has its help: "クラスチェンジ可能", then "装備を全て外して
  // ください。" for the dressed one, which stays after the refusal.
  const Picture classlist = Capture("classlist"), classlist2 = Capture("classlist2"), refused = Capture("refused");
  EXPECT_GT(Changed(classlist, classlist2, kHelp), 0);
  EXPECT_EQ(Changed(classlist2, refused, kHelp), 0);
  EXPECT_GT(Changed(refused, Capture("classes"), kHelp), 0);
  for (const char* name : {"changed", "deleted", "end"}) {
    const Picture shown = Capture(name);
    EXPECT_EQ(ChangedBox(shown, menu, townText).right, 0) << name;
    EXPECT_GT(Whites(shown, kHelp), 30) << name;
  }
  // One character fewer.
  EXPECT_GT(Changed(Capture("loaded"), Capture("deleted"), kCount), 0);
  EXPECT_EQ(Changed(Capture("loaded"), Capture("deleted"), kMoney), 0);

  // The sheet: after the change her class, level and next block is that of
  // the other character, a level-1 BERSERK without EXP, and was not before;
  // her stats changed, her name did not.
  Picture sheetPicture = Data(u8"etc/states1.bmp");
  Draw(sheetPicture, Blank(40, 40, 0), 17, 17);
  const Picture before = Capture("before"), renamed = Capture("renamed"), after = Capture("after"),
                other = Capture("other");
  // (The cursor stays on the nickname button after its dialog.)
  for (const auto& [name, bar] : {std::pair{"before", 0}, {"renamed", 1}, {"after", 0}, {"other", 0}}) {
    EXPECT_EQ(NotTextOver(Capture(name), sheetPicture, kSheetText, {ButtonBar(bar)}), 0) << name;
  }
  EXPECT_EQ(Changed(after, other, kSheetClass), 0);
  EXPECT_GT(Changed(before, other, kSheetClass), 0);
  EXPECT_GT(Changed(before, after, kSheetStats), 0);
  EXPECT_GT(Changed(before, renamed, kSheetName), 0);
  EXPECT_EQ(Changed(renamed, after, kSheetName), 0);
  EXPECT_EQ(Changed(before, renamed, kSheetClass), 0);
  ExpectStatColumns(after, "after");

  // The save made at the end: one character, level 1 without EXP, every
  // stat and both maxima halved, full HP and CP; the loaded file untouched.
  const std::vector<std::string> saved = Lines(SaveText(dir_ / "save1.dat"));
  EXPECT_EQ(std::count(saved.begin(), saved.end(), "[Chara]"), 1);
  for (const char* line : {"Name=ベルナデッタ", "CharaName=ベル", "Class=BERSERK", "Level=1", "Exp=0", "Status=22 15 15 10 25 12 ", "HP=50 50",
                           "CP=15 15", "Ria=1000"}) {
    EXPECT_NE(std::find(saved.begin(), saved.end(), line), saved.end()) << line;
  }
  EXPECT_EQ(std::find(saved.begin(), saved.end(), "Name=クロエ"), saved.end());
  // Her commands: the third moved to the front, the others after it.
  const auto com0 = std::find(saved.begin(), saved.end(), "Com0=メガクラッシュ");
  ASSERT_NE(com0, saved.end());
  ASSERT_LT(com0 + 2, saved.end());
  EXPECT_EQ(com0[1], "Com1=クラッシュ");
  EXPECT_EQ(com0[2], "Com2=ハードタックル");
  // The list was filled again with its cursor back on the first row.
  EXPECT_GT(Changed(Capture("commands"), Capture("moved"), {156, 46, 320, 82}), 0);
  EXPECT_NE(SaveText(dir_ / "save0.dat").find("Name=クロエ"), std::string::npos);
}

// A loaded party of one, hurt, on the first floor: the camp menu's item
// branch uses the herb on her and throws the potion away, the command
// branch heals her with her spell, the status branch shows her sheet,
// where a face picture is chosen through the picture dialog, and her
// teleport takes the party back to the town.
TEST_F(DungeonScreensRun, CampMenuUsesAndThrowsItemsCuresShowsTheSheetAndTeleports) {
  WriteSave(0,
            "MapName=街\nPos=0 0 0\nRia=0\nQuestType=0\nQuestNum=-1\nParty=0\nItem=薬草\nItem=ポーション\n\n"
            "[Chara]\nCom0=ヒーリング\nCom1=テレポーテーション\nName=アン\nCharaName=アン\nHP=20 80\nCP=40 40\nExp=0\n"
            "Level=5\nCharaPic=\n"
            "Status=20 20 20 40 20 20 \nBonus=0 0 0 0 0 0 \nClass=MESSIAH\n\n");
  int at = 0;
  Steps s = LoadedFromTheTitle(at);
  // The quest entry: she joins the party, the first quest, its page.
  ToEntry(s, at, 0);
  s.tap(kDecide, 30).tap(kDecide, 30).tap(kCancel, 40).tap(kDecide, 140).tap(kDecide, 100).shot("floor");
  // Items: the herb, "使う", on her; the flash; the potion, "捨てる"; then
  // the list is empty.
  s.tap(kDecide).shot("camp").tap(kDecide).shot("items").tap(kDecide).shot("action").tap(kDecide).shot("target");
  s.tap(kDecide, 8).shot("herbflash", 140).shot("herbdone");
  s.tap(kDecide).tap(kDecide).shot("potion").tap(kDecide).taps(kDown, 1).shot("throw").tap(kDecide).shot("thrown");
  s.tap(kDecide).shot("noitems").tap(kDecide);
  // Commands: her, her spell, on her.
  s.taps(kDown, 1).tap(kDecide).shot("members").tap(kDecide).shot("commands").tap(kDecide).shot("curetarget");
  s.tap(kDecide, 23).shot("cureflash").wait(30).shot("curetext", 100).shot("curedone");
  // Status: her sheet; the picture button and its dialog.
  s.tap(kDecide).taps(kDown, 2).tap(kDecide).tap(kDecide).shot("sheet").taps(kDown, 2).tap(kDecide, 20).shot("face");
  // Back on the floor: the teleport, "はい", and the party is in the town.
  s.tap(kCancel, 20).tap(kDecide).taps(kDown, 1).tap(kDecide).tap(kDecide).taps(kDown, 1).tap(kDecide).shot("returnask");
  s.tap(kDecide, 200).shot("backintown");
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log, tove_testing::U8(u8"set:1000=data/face/face03.bmp click:1")), 0) << log;

  // The cockpit around the view, the card and the floor's name.
  const Picture cockpit = Data(u8"battle/Cockpit.bmp");
  const Rect view{5, 5, 185, 185}, card{186, 5, 320, 57}, floorName{192, 214, 320, 240}, message{5, 187, 185, 236};
  const Rect hpRow{186, 34, 320, 44}, cpRow{186, 44, 320, 54};
  std::vector<bool> mask(320 * 240, false);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      mask[static_cast<size_t>(y) * 320 + x] = view.has(x, y) || card.has(x, y) || floorName.has(x, y);
  const Picture floor = Capture("floor");
  for (const char* name : {"floor", "camp", "herbdone", "curedone"}) {
    EXPECT_EQ(Differences(Capture(name), cockpit, &mask), 0) << name;
  }

  // The windows over the view, each against the floor: the main menu at
  // (5, 5) with four rows; the item list and the member list 2 pixels
  // right of it; the action window over the item list; the command window
  // right of the member list; the target windows at (5, 5) with her alone.
  const Rect campBox = ExpectWindow(Capture("camp"), floor, {}, 5, 5, 48, "camp", view);
  const int beside = campBox.right + 2;
  const Rect right{campBox.right, 5, 185, 185};
  const Rect items = ExpectWindow(Capture("items"), floor, {}, beside, 5, 24, "items", right);
  for (const char* name : {"action", "throw"}) ExpectWindow(Capture(name), floor, {}, beside, 5, 24, name, right);
  ExpectWindow(Capture("potion"), floor, {}, beside, 5, 12, "potion", right);
  // The potion thrown away: the main menu alone, the name and "捨てました。"
  // on the help line; then the list holds "アイテムがありません。", wider.
  const Picture thrown = Capture("thrown");
  EXPECT_EQ(ChangedBox(thrown, floor, {}, right).right, 0);
  EXPECT_GT(Whites(thrown, message), 30);
  const Rect noItems = ExpectWindow(Capture("noitems"), floor, {}, beside, 5, 12, "noitems", right);
  EXPECT_GT(noItems.right, items.right + 40);
  const Rect members = ExpectWindow(Capture("members"), floor, {}, beside, 5, 12, "members", right);
  ExpectWindow(Capture("commands"), floor, {}, members.right + 2, 5, 24, "commands", {members.right, 5, 185, 185});
  for (const char* name : {"target", "curetarget"}) ExpectWindow(Capture(name), floor, {}, 5, 5, 12, name, view);
  // The teleport asks with "はい" and "いいえ" at (5, 5), the question on
  // the help line.
  ExpectWindow(Capture("returnask"), floor, {}, 5, 5, 24, "returnask", view);
  EXPECT_GT(Whites(Capture("returnask"), message), 30);

  // The herb raised her HP and left her CP; the spell raised her HP again
  // and took its CP.
  const Picture camp = Capture("camp"), herbDone = Capture("herbdone"), cureDone = Capture("curedone");
  EXPECT_GT(Changed(camp, herbDone, hpRow), 0);
  EXPECT_EQ(Changed(camp, herbDone, cpRow), 0);
  EXPECT_GT(Changed(herbDone, cureDone, hpRow), 0);
  EXPECT_GT(Changed(herbDone, cureDone, cpRow), 0);
  EXPECT_GT(Whites(Capture("curetext"), message), 30);
  // Both flashes are blue: over the view blue rises far more than red.
  auto rise = [&](const Picture& shown, int shift) {
    long sum = 0;
    for (int y = view.top; y < view.bottom; ++y)
      for (int x = view.left; x < view.right; ++x)
        sum += static_cast<int>((shown.at(x, y) >> shift) & 0xFF) - static_cast<int>((floor.at(x, y) >> shift) & 0xFF);
    return sum / ((view.right - view.left) * (view.bottom - view.top));
  };
  for (const char* name : {"herbflash", "cureflash"}) {
    const Picture shown = Capture(name);
    EXPECT_GT(rise(shown, 0), 20) << name;
    EXPECT_GT(rise(shown, 0), 2 * rise(shown, 16) + 10) << name;
  }

  // The sheet in the dungeon: states2.bmp, a black face, then face03.bmp
  // at (17, 17) once its path was given.
  Picture sheetPicture = Data(u8"etc/states2.bmp");
  Draw(sheetPicture, Blank(40, 40, 0), 17, 17);
  const Picture sheet = Capture("sheet"), face = Capture("face");
  EXPECT_EQ(NotTextOver(sheet, sheetPicture, kSheetText, {ButtonBar(0)}), 0);
  ExpectStatColumns(sheet, "sheet");
  EXPECT_EQ(Whites(sheet, kSheetItems), 0);
  Draw(sheetPicture, Data(u8"face/face03.bmp"), 17, 17);
  EXPECT_EQ(NotTextOver(face, sheetPicture, kSheetText, {ButtonBar(2)}), 0);
  for (const Rect& r : {kSheetName, kSheetClass, kSheetStats}) EXPECT_EQ(Changed(sheet, face, r), 0);

  // "はい" took the party back to the town: its picture around the text,
  // the same count as when the save was loaded.
  const Picture town = Capture("backintown");
  EXPECT_EQ(ChangedBox(town, Data(u8"mainmenu/menu.bmp"), {kEntries, kHelp, kMoney, kCount}).right, 0);
  EXPECT_EQ(Changed(town, Capture("loaded"), kCount), 0);
}

// The network town as a host: the save loaded, listening on a free
// loopback port (its dialog scripted), the character registered; the
// registered characters' status shows her sheet in view-only mode, with
// the one "コマンド" button that opens her command list.
TEST_F(DungeonScreensRun, NetworkPartyStatusShowsTheRegisteredSheetViewOnly) {
  WriteSave(0,
            "MapName=街\nPos=0 0 0\nRia=0\nQuestType=0\nQuestNum=-1\nParty=\n\n"
            "[Chara]\nCom0=ヒーリング\nCom1=テレポーテーション\nName=アン\nCharaName=アン\nHP=80 80\nCP=40 40\nExp=0\n"
            "Level=5\nCharaPic=data/face/face05.bmp\n"
            "Status=20 20 20 40 20 20 \nBonus=0 0 0 0 0 0 \nClass=MESSIAH\n\n");
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  // Title choice 1; the network menu's cursor starts on its first entry
  // and skips the disabled ones.
  Steps s = StepsFrom(1360, Key(1160, kDecide) + Key(1262, kDown) + Key(1268, kDecide));
  s.tap(kDecide).tap(kDecide).tap(kDecide).shot("loaded");
  s.taps(kDown, 3).tap(kDecide, 20).shot("listening");
  s.taps(kDown, 4).tap(kDecide).tap(kDecide, 20).shot("registered");
  s.taps(kDown, 5).tap(kDecide).shot("party").tap(kDecide).shot("sheet").tap(kDecide).shot("commands");
  s.tap(kCancel).tap(kCancel).shot("menu");
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log, "set:1000=" + std::to_string(port) + " click:1"), 0) << log;

  // The slot window stands with its right edge at 317, at the top; the
  // message log and the help line are left out.
  const Picture network = Data(u8"etc/network.bmp");
  const std::vector<Rect> logAndHelp{{0, 0, 245, 193}, {0, 190, 190, 240}};
  const Rect slots = ChangedBox(Capture("party"), network, logAndHelp);
  EXPECT_EQ(slots.right, 317);
  EXPECT_EQ(slots.top, 5);
  EXPECT_EQ(slots.bottom - slots.top, 12);
  EXPECT_GT(slots.right - slots.left, 12);
  for (const char* name : {"listening", "registered"}) EXPECT_GT(Whites(Capture(name), {3, 3, 243, 40}), 30) << name;

  // The sheet: states1.bmp with her face, text only in its blocks (no
  // help text over it), and of the buttons only "コマンド".
  Picture sheetPicture = Data(u8"etc/states1.bmp");
  Draw(sheetPicture, Data(u8"face/face05.bmp"), 17, 17);
  const Picture sheet = Capture("sheet"), commands = Capture("commands");
  EXPECT_EQ(NotTextOver(sheet, sheetPicture, kSheetText, {ButtonBar(0)}), 0);
  EXPECT_EQ(Whites(sheet, {246, 196, 312, 230}), 0);
  ExpectStatColumns(sheet, "sheet");
  // Her command list at (82, 56): two rows, no help line.
  const Rect list = ExpectWindow(commands, sheet, {ButtonBar(0)}, 82, 56, 24, "commands");
  std::vector<Rect> text = kSheetText;
  text.push_back(list);
  EXPECT_EQ(NotTextOver(commands, sheetPicture, text, {ButtonBar(0), list}), 0);
}

}  // namespace
