// The town menu: ten entries over the town picture, the money and the
// number of characters below them, and the help line beside. An entry runs
// its sub-screen inside this loop, one step a frame, until the sub-screen
// sets townScreen back to 0; the loop itself ends only for the title (0),
// a loaded game in the dungeon (1) or the quest selection (2).
#include <algorithm>
#include <cstdio>
#include <string>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/MusicService.h"
#include "game/town/Town.h"
#include "toveSDK/draw/ExtendedFont.h"

namespace {

// An entry's index ties three things together: kEntryHelp in TownRules.cpp holds its help under
// the same index, and its sub-screen number is the index plus one. A reordered label needs both to
// follow.
const char* const kEntryLabels[10] = {
    "クエスト選択", "アイテムショップ", "ステータス",     "コマンド確認", "クラスチェンジ",
    "キャラクター作成", "キャラクター削除", "データセーブ", "データロード", "ゲーム終了",
};

constexpr int kEntryX = 38, kEntryY = 49;
constexpr int kValueRight = 148, kMoneyTop = 200, kCountTop = 215;
// Sub-screen numbers: the entry number plus one, and the party formation
// before a quest, which reports its end as 1.
constexpr int kScreenQuest = 1, kScreenShop = 2, kScreenStatus = 3, kScreenCommands = 4, kScreenClassChange = 5,
              kScreenCreation = 6, kScreenDelete = 7, kScreenSave = 8, kScreenLoad = 9, kScreenParty = 90;

// The text is drawn in white and black is made the colour key, so CopyKeyed later puts only the
// letters over the town picture.
void RenderTownText(CFastPlane* plane, const std::string& text) {
  CExtendedFont font;
  font.SetFace(1);
  font.SetSize(14);
  font.SetColor(RGB(255, 255, 255));
  font.SetLineSpacing(0);
  font.SetText(text);
  font.DrawToPlane(plane);
  plane->SetColorKeyRGB(0, 0, 0);
}

// Keyed, with its right edge at x.
void DrawRightAligned(CFastPlane* back, CFastPlane* picture, int right, int top) {
  int w = 0, h = 0;
  picture->GetSize(&w, &h);
  // A picture without width is not drawn. For one 60 wide and a right edge of 148, the copy starts
  // at x 88.
  if (w > 0) back->CopyKeyed(picture, right - w, top);
}

}  // namespace

// --- the menu stack ----------------------------------------------------------------

void CDungeonMain::pushMenu(CDungeonSelect* window) { m_townMenus.push_back(window); }

// The stack owns its windows: one handed to pushMenu is deleted here, so no pointer to it may be
// used after the pop. An empty stack is left as it is.
void CDungeonMain::popMenu() {
  if (m_townMenus.empty()) return;
  delete m_townMenus.back();
  m_townMenus.pop_back();
}

void CDungeonMain::clearMenus() {
  while (!m_townMenus.empty()) popMenu();
}

// The new window belongs to the menu stack once pushed, and the caller reads the answer from
// there. Cancelling gives the same -1 as "いいえ", so both can be handled as one case.
void PushConfirmation(CDungeonMain* main, int x, int y, const std::string& help) {
  CDungeonSelect* confirm = new CDungeonSelect(3, main);
  confirm->addItem(0, "はい", help, 0, true);
  confirm->addItem(0, "いいえ", help, -1, true);
  confirm->open(x, y, true, -1);
  main->pushMenu(confirm);
}

// --- the town menu -------------------------------------------------------------------

int CDungeonMain::runTownMenu() {
  changeBgm(300, "data/sound/menu.mp3", "data/sound/menu.mid", true);
  m_helpLine.setDungeonLayout(false);
  m_mapName = "街";
  clearStates();
  clearMenus();

  CFastPlane townPicture;
  townPicture.Load("data/mainmenu/menu.bmp", false);
  const int group = m_input->newZoneGroup();
  CFastPlane entries;
  std::string labels;
  // The labels become one text with line feeds between them but none at the end, so the picture is
  // ten lines high and a tenth of its height is one row.
  for (int i = 0; i < 10; ++i) labels += std::string(i > 0 ? "\n" : "") + kEntryLabels[i];
  RenderTownText(&entries, labels);
  int entriesWidth = 0, entriesHeight = 0;
  entries.GetSize(&entriesWidth, &entriesHeight);
  const int rowHeight = entriesHeight / 10;
  // Each zone carries its entry number, which getZoneCurrent gives back as the cursor. With a
  // picture 140 high a row is 14, and entry 3 starts at y 49 + 42 = 91.
  for (int i = 0; i < 10; ++i) m_input->addZone(group, kEntryX, kEntryY + i * rowHeight, entriesWidth, rowHeight, i, true, true, 0);
  CFastPlane moneyPicture, countPicture;
  // These flags force the first rendering. Without them a player with 0 Ria would match the
  // initial shownMoney and the amount would never be drawn.
  bool moneyShown = false, countShown = false;
  std::int32_t shownMoney = 0;
  std::size_t shownCount = 0;

  for (Count_Ptr<CDungeonCharacter>& c : m_characters) {
    c->setHp(c->getHpMax(true));
    c->setCp(c->getCpMax(true));
  }

  // Both records live outside the loop because a sub-screen runs one step a frame and must find
  // its state again in the next one.
  TownWork work;
  ShopWork shop;
  int townMessage = 0;
  int townScreen = 0;
  int previousEntry = 0;
  int pulseClock = 0;
  int result = 0;
  m_frameTimer.Reset();
  CFastPlane* back = getBackPlane();

  for (;;) {
    // A closed window or a true beginFrame leaves with result still 0, the same value that the
    // last entry gives for the title.
    const bool closed = m_app != nullptr && !m_app->PumpMessages();
    if (closed || beginFrame()) break;
    pulseClock += m_frameMs;
    back->Copy(&townPicture, 0, 0);
    back->CopyKeyed(&entries, kEntryX, kEntryY);

    if (!moneyShown || shownMoney != m_ria) {
      moneyShown = true;
      shownMoney = m_ria;
      RenderTownText(&moneyPicture, std::to_string(m_ria) + " Ria");
    }
    DrawRightAligned(back, &moneyPicture, kValueRight, kMoneyTop);
    if (!countShown || shownCount != m_characters.size()) {
      countShown = true;
      shownCount = m_characters.size();
      RenderTownText(&countPicture, "キャラクター： " + std::to_string(m_characters.size()));
    }
    DrawRightAligned(back, &countPicture, kValueRight, kCountTop);

    // A negative message leaves the help line alone, so a sub-screen can write its own. Numbers
    // without a text, such as 10 to 99, also keep the line as it was.
    if (townMessage >= 0) {
      const std::string text = TownHelpText(townMessage);
      if (!text.empty()) setHelpLine(text.c_str());
    }

    // A chosen entry runs its sub-screen in this same frame while townScreen is still 0. That 0
    // marks the first call; afterwards the number in townScreen keeps the sub-screen running and
    // the menu's keys are not read.
    int screen = townScreen;
    if (townScreen == 0) {
      m_input->updateZoneGroup(group);
      const int cursor = m_input->getZoneCurrent(group);
      if (pulseClock >= 1000) pulseClock = 0;
      // The bar brightens for 500 ms and darkens for the next 500: 250 ms gives 128, 500 ms gives
      // 256, folded to 255, and 750 ms gives 384, folded to 127.
      int level = pulseClock * 256 / 500;
      if (level >= 256) level = 511 - level;
      level = std::clamp(level, 0, 255);
      if (cursor >= 0) {
        const RECT bar{kEntryX, kEntryY + cursor * rowHeight, kEntryX + entriesWidth, kEntryY + (cursor + 1) * rowHeight};
        back->AddColor(RGB(level, level, level), &bar);
      }
      if (cursor == -1) {
        townMessage = -1;
      } else if (cursor != previousEntry) {
        // The help changes only when the cursor moves to another entry, so a sub-screen's message
        // such as "セーブしました。" stays readable while the cursor rests.
        townMessage = cursor;
      }
      previousEntry = cursor;
      if (cursor >= 0 && cursor <= 9 && m_input->isButtonPushed(true)) {
        playSoundEffect(kSoundDecide);
        if (cursor == 9) {
          result = 0;
          break;
        }
        screen = cursor + 1;
      }
    }

    int r = 0;
    switch (screen) {
      case kScreenQuest:
        if (townScreen == 0) {
          if (m_characters.empty()) {
            r = kTownNoCharacter;
          } else {
            // The first call comes with townScreen 0 and starts the formation, which goes on under
            // kScreenParty. The case is reached again with townScreen 1 when the formation has
            // ended, and then the party decides: with members the loop ends for the quest
            // selection, without any the menu returns with a message.
            runPartyFormation(&townScreen, &work, &townPicture);
            r = -1;
          }
        } else if (!m_party.empty()) {
          result = 2;
        } else {
          townScreen = 0;
          r = kTownFormParty;
        }
        break;
      case kScreenParty:
        runPartyFormation(&townScreen, &work, &townPicture);
        r = -1;
        break;
      case kScreenShop:
        r = runItemShop(&townScreen, &shop);
        break;
      case kScreenStatus:
      case kScreenCommands:
        // The empty list is checked only on the first call; an opened screen is always stepped on
        // until it ends by itself.
        if (townScreen == 0 && m_characters.empty()) {
          r = kTownNoCharacter;
        } else {
          r = screen == kScreenStatus ? runStatusMenu(&townScreen) : runCommandCheck(&townScreen);
        }
        break;
      case kScreenClassChange:
        r = runClassChange(&townScreen, &work);
        break;
      case kScreenCreation:
        r = runCharacterCreation(&townScreen, &work, &townPicture);
        // The finished character enters the list here and not in the creation screen. The step
        // must go back to 0, or the next frame in the creation would count as finished again.
        if (work.step >= 99) {
          townScreen = 0;
          work.step = 0;
          m_characters.push_back(work.character);
          // The work record lets go of the character, so that a later creation or class change
          // does not work on the one now in the list.
          work.character = Count_Ptr<CDungeonCharacter>();
          // 5 is the creation entry's own help number, shown again once the menu is back.
          r = 5;
        }
        break;
      case kScreenDelete:
        r = runDeleteCharacter(&townScreen);
        break;
      case kScreenSave:
        r = runSaveMenu(&townScreen);
        break;
      case kScreenLoad:
        r = runLoadMenu(&townScreen);
        // The load menu's outcomes 1 and 2 are also valid help numbers, so they are turned into
        // town messages before they reach townMessage. Its other results pass through unchanged.
        if (r == 1) {
          // A save made in the town stays in the town; any other resumes
          // its floor.
          if (m_mapName != "街") result = 1;
          r = kTownLoaded;
        } else if (r == 2) {
          r = kTownNoData;
        }
        break;
      default:
        break;
    }
    if (result == 1 || result == 2) break;
    // 0 means no news and keeps the present message; -1 hands the help line to the sub-screen.
    if (r != 0) townMessage = r;

    updateStates();
    drawHelpLine();
    CDungeonSelect::updateAll(this);
    endFrame();
  }

  m_input->deleteZoneGroup(group);
  // The loop can end while a sub-screen is still open, so the zone group that it keeps in the work
  // record is released here too.
  if (work.zoneGroup >= 0) {
    m_input->deleteZoneGroup(work.zoneGroup);
    work.zoneGroup = -1;
  }
  handOnHeldEsc();
  clearMenus();
  return result;
}

std::string CDungeonMain::selectQuest() { return selectQuest(false); }
