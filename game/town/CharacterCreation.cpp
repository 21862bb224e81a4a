// The roster's town screens: character creation (names, bonus points, one
// of four starting classes, confirmation), the party formation before a
// quest, the class change and the deletion of a character.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/MusicService.h"
#include "game/rules/DungeonClass.h"
#include "game/town/Town.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

// Back-plane positions of the sheet, the bonus panel and the party panel. The bonus panel's
// position also places its click zones and the highlight bar, so a change here moves all of them
// together.
constexpr int kSheetX = 157, kSheetY = 47;
constexpr int kPanelX = 40, kPanelY = 49;
constexpr int kPartyPanelX = 235, kPartyPanelY = 46;
// The order is the bonus index: label i is printed beside getBonus(i), and click zone i changes
// that same bonus.
const char* const kStatLabels[6] = {"攻撃", "防御", "敏捷", "光術", "闇術", "運"};
// The bonus panel is measured on this sample, so its size does not change
// with the numbers.
constexpr const char* kBonusSample = "残り\n攻撃 +2\n防御 +3\n敏捷|x045+49\n光術 +5\n闇術 +6\n運 +8";
// Each name serves twice, as the label in the class window and as the key given to FindClass, and
// the window's result indexes this array. Order may change freely, spelling may not.
const char* const kStartingClasses[4] = {"BERSERK", "HAWKEYE", "MESSIAH", "WARLOCK"};

void SetTownFont(CExtendedFont& font, int height) {
  font.SetFace(1);
  font.SetSize(height);
  font.SetColor(RGB(255, 255, 255));
}

// White text on a black key.
void RenderKeyed(CFastPlane* plane, const std::string& text, int height) {
  CExtendedFont font;
  SetTownFont(font, height);
  font.SetText(text);
  font.DrawToPlane(plane);
  // Text planes are black where no letter stands, so CopyKeyed lets the picture beneath show
  // through.
  plane->SetColorKeyRGB(0, 0, 0);
}

// The translucent look of every window: the tint blended half and half
// with the town picture under the panel's place.
void MakeTranslucentPanel(CFastPlane* panel, int w, int h, CFastPlane* townPicture, int x, int y) {
  // Sizes are raised to at least 1, so an empty measurement still gives a surface.
  panel->CreateSurface(std::max(w, 1), std::max(h, 1), false);
  panel->SetFillColor(RGB(63, 1, 190));
  panel->Clear();
  if (townPicture != nullptr) {
    // The town is sampled at the panel's own screen position, so x and y must be the place where
    // the panel is later copied; otherwise the background seen through it would be shifted.
    const RECT under{x, y, x + w, y + h};
    panel->BlendRatio(townPicture, 0, 0, 128, &under);
  }
}

// A window of the town: no opening delay of its own beyond the game's 3 ms.
CDungeonSelect* NewWindow(CDungeonMain* main) { return new CDungeonSelect(3, main); }

// The creation's choice windows (class, confirmation): opened on the step's
// first frame, not cancellable, without help, item i worth i. The finished
// window, or null while the choice is still open.
CDungeonSelect* FinishedChoice(CDungeonMain* main, std::initializer_list<const char*> labels, int x, int y) {
  // An empty menu stack is the sign to open the window. The caller must therefore take a finished
  // window off the stack before the next choice step, or that step would read the old answer as
  // its own.
  CDungeonSelect* window = main->topMenu();
  if (window == nullptr) {
    window = NewWindow(main);
    int value = 0;
    for (const char* label : labels) window->addItem(0, label, "", value++, true);
    window->showHelp = false;
    window->open(x, y, false, -1);
    main->pushMenu(window);
    return nullptr;
  }
  return window->isFinished() ? window : nullptr;
}

}  // namespace

// --- the work record ------------------------------------------------------------------

TownWork::~TownWork() {
  character = Count_Ptr<CDungeonCharacter>();
  sheetPicture.Release();
  panelBackground.Release();
  panelText.Release();
}

// Redraws the cached sheet; without a character the old picture stays. Before a class is chosen
// the status heading is printed with no numbers under it, as the stats are filled in by initStatus
// later.
void TownWork::drawSheet(bool withStats) {
  CDungeonCharacter* c = character.get();
  if (c == nullptr) return;
  std::string text = "名前：" + c->getCharaName() + "\n愛称：" + c->getName() + "\nクラス：" +
                     c->getClass()->getName() + "\nステータス：";
  if (withStats) {
    text += "\n";
    for (int i = 0; i < 6; ++i) text += (i > 0 ? "/" : "") + std::to_string(c->getStatus(i, true));
  }
  RenderKeyed(&sheetPicture, text, 12);
}

// Prints seven lines, the remaining points and then six bonuses, in the same font height as
// kBonusSample. Both must keep seven lines, because the zones and the highlight divide the panel
// height by 7.
void TownWork::drawBonusPanel() {
  std::string text = "残り：|x045" + std::to_string(pointsLeft);
  for (int i = 0; i < 6; ++i) {
    text += std::string("\n") + kStatLabels[i] + "|x045 +" + std::to_string(character.get() ? character->getBonus(i) : 0);
  }
  RenderKeyed(&panelText, text, 14);
}

void TownWork::rollBonusPoints(std::int32_t* createdCounter) { pointsLeft = RollBonusPoints(createdCounter); }

// --- character creation ---------------------------------------------------------------

int CDungeonMain::runCharacterCreation(int* townScreen, TownWork* work, CFastPlane* townPicture) {
  // Runs one frame of the creation. Screen 0 sets everything up; after that work->step decides.
  // Steps 0 to 4 only return their prompt for a frame, and 10 to 14 do the matching work. The
  // return value is a prompt code, 5 when the player backs out at the name, or 0 when the
  // character is finished.
  CFastPlane* back = getBackPlane();
  if (*townScreen == 0) {
    // Checked before anything is created, so a full roster leaves the screen at 0 and the work
    // record untouched.
    if (static_cast<int>(m_characters.size()) >= kMaxCharacters) return kTownTooManyCharacters;
    // A group left from an earlier run is dropped first; -1 means that none is held.
    if (work->zoneGroup >= 0) m_input->deleteZoneGroup(work->zoneGroup);
    work->zoneGroup = m_input->newZoneGroup();
    work->step = work->cursor = work->pulseClock = 0;
    *townScreen = 6;
    work->character = Count_Ptr<CDungeonCharacter>(new CDungeonCharacter(true));
    CDungeonCharacter* c = work->character.get();
    c->setCharaName("");
    c->setName("");
    c->setEquip(0, FindItem("スティレット"));
    c->setEquip(3, FindItem("布服"));
    work->rollBonusPoints(&m_charactersCreated);
    work->drawSheet(false);
    CExtendedFont font;
    SetTownFont(font, 14);
    font.SetText(kBonusSample);
    int w = 0, h = 0;
    font.GetSize(w, h);
    MakeTranslucentPanel(&work->panelBackground, w, h, townPicture, kPanelX, kPanelY);
    // Row 0 holds the remaining points, so bonus i sits on row i + 1. With h = 98 a row is 14
    // high: zone 0 starts at 49 + 14 = 63 and zone 5 at 49 + 84 = 133.
    const int row = h / 7;
    for (int i = 0; i < 6; ++i) m_input->addZone(work->zoneGroup, kPanelX, kPanelY + (i + 1) * row, w, row, i, true, true, 0);
    work->drawBonusPanel();
    return kTownAskName;
  }

  // Copied before the step runs, so a sheet redrawn by a step is seen from the next frame on.
  back->CopyKeyed(&work->sheetPicture, kSheetX, kSheetY);
  CDungeonCharacter* c = work->character.get();
  std::string text;
  switch (work->step) {
    case 0:
      work->step = 10;
      return kTownAskName;
    case 10:
      // Cancelling the name leaves the creation altogether, whereas cancelling the nickname below
      // only goes back to the name.
      if (!inputText("名前を入力（全角１６文字まで）", text, "")) {
        *townScreen = 0;
        clearMenus();
        m_input->deleteZoneGroup(work->zoneGroup);
        // Marks the group as gone, so the next setup does not delete it a second time.
        work->zoneGroup = -1;
        return 5;
      }
      // An empty name is not accepted: the step stays at 10 and the input opens again on the next
      // call.
      if (text.empty()) return kTownAskName;
      // The limit counts bytes: 32 is the prompt's 16 full-width characters at two bytes each, as
      // 12 is for the nickname's 6.
      c->setCharaName(StrTruncateBytes(text, 32));
      work->drawSheet(false);
      work->step = 1;
      return kTownAskNickname;
    case 1:
      work->step = 11;
      return kTownAskNickname;
    case 11:
      if (!inputText("愛称を入力（全角６文字まで）", text, "")) {
        c->setCharaName("");
        work->drawSheet(false);
        work->step = 0;
        return kTownAskName;
      }
      if (text.empty()) return kTownAskNickname;
      c->setName(StrTruncateBytes(text, 12));
      work->drawSheet(false);
      work->step = 2;
      return kTownAskBonus;
    case 2:
      work->step = 12;
      return kTownAskBonus;
    case 12: {
      m_input->updateZoneGroup(work->zoneGroup);
      work->cursor = m_input->getZoneCurrent(work->zoneGroup);
      back->Copy(&work->panelBackground, kPanelX, kPanelY);
      back->CopyKeyed(&work->panelText, kPanelX, kPanelY);
      int w = 0, h = 0;
      work->panelBackground.GetSize(&w, &h);
      const int row = h / 7;
      work->pulseClock += m_frameMs;
      if (work->pulseClock > 999) work->pulseClock = 0;
      if (work->cursor >= 0 && work->cursor < 6) {
        // A triangle wave over one second: 250 ms gives 128, 500 ms gives 256 and folds to 255,
        // 750 ms gives 384 and folds to 127, 999 ms gives 511 and folds to 0. The clock then
        // restarts without a jump in brightness.
        int level = work->pulseClock * 256 / 500;
        if (level >= 256) level = 511 - level;
        level = std::clamp(level, 0, 255);
        const RECT bar{kPanelX, kPanelY + (work->cursor + 1) * row, kPanelX + w, kPanelY + (work->cursor + 2) * row};
        back->AddColor(RGB(level, level, level), &bar);
      }
      // Tested after drawing and before input, so the panel is shown once with 0 points left. From
      // then on no point can be taken back, except by refusing the confirmation.
      if (work->pointsLeft == 0) {
        work->step = 3;
        return kTownAskClass;
      }
      if (work->cursor >= 0 && work->cursor < 6) {
        CDungeonKey* key = m_input->getKey();
        int change = 0;
        // Left or cancel takes a point back, right or decide gives one. If both come in one frame,
        // giving wins because it is tested last.
        if (key->isPushed(kKeyLeft) || m_input->isButtonPushed(false)) change = -1;
        if (key->isPushed(kKeyRight) || m_input->isButtonPushed(true)) change = +1;
        if (change != 0) {
          playSoundEffect(change > 0 ? kSoundDecide : kSoundCancel);
          // A bonus stays within 0 to 8, and the bonuses plus the pool keep the same sum. At bonus
          // 8 a further point would make 9 and is refused, though the sound has already played.
          const int bonus = c->getBonus(work->cursor) + change;
          // A point given needs one in the pool; one taken back returns.
          if (bonus >= 0 && bonus <= 8 && work->pointsLeft - change >= 0) {
            c->setBonus(work->cursor, bonus);
            work->pointsLeft -= change;
            work->drawBonusPanel();
          }
        }
      }
      return kTownAskBonus;
    }
    case 3:
      work->step = 13;
      return kTownAskClass;
    case 13: {
      CDungeonSelect* window = FinishedChoice(this, {kStartingClasses[0], kStartingClasses[1], kStartingClasses[2], kStartingClasses[3]}, kPanelX, kPanelY);
      if (window == nullptr) return kTownAskClass;
      const int choice = std::clamp(window->result, 0, 3);
      c->setClass(FindClass(kStartingClasses[choice]));
      // The result is read before this, and the window must be gone before step 14, which would
      // otherwise take it for a finished confirmation.
      popMenu();
      // Runs after setClass and before the sheet is drawn, which now prints the stats.
      c->initStatus();
      work->drawSheet(true);
      work->step = 4;
      return kTownAskConfirm;
    }
    case 4:
      work->step = 14;
      return kTownAskConfirm;
    case 14: {
      CDungeonSelect* window = FinishedChoice(this, {"はい", "いいえ"}, 69, 47);
      if (window == nullptr) return kTownAskConfirm;
      const bool yes = window->result == 0;
      clearMenus();
      if (yes) {
        c->initStatus();
        // A value without a case of its own: a further call falls to the default and returns 0.
        // The finished character stays in work->character.
        work->step = 999;
        m_input->deleteZoneGroup(work->zoneGroup);
        work->zoneGroup = -1;
        return 0;
      }
      // Refusing keeps the names and equipment but rolls a new pool. The bonuses go back to 0 with
      // it, or the points already spent would be added to the new roll.
      work->cursor = 0;
      work->rollBonusPoints(&m_charactersCreated);
      for (int i = 0; i < 6; ++i) c->setBonus(i, 0);
      work->drawBonusPanel();
      // A blank class object rather than none, because drawSheet calls getName through getClass
      // without a test.
      c->setClass(Count_Ptr<CDungeonClass>(new CDungeonClass));
      work->drawSheet(false);
      work->step = 2;
      return kTownAskBonus;
    }
    default:
      return 0;
  }
}

// --- party formation ---------------------------------------------------------------------

void CDungeonMain::drawPartyPanel(TownWork* work, CFastPlane* townPicture, int x, int y) {
  // Members are roster indices; one outside the roster is skipped. The planes change roles here:
  // panelBackground holds the text and sheetPicture the translucent window, the text being drawn
  // first because its size sets the window's.
  std::string text = "|C現在のパーティ";
  for (int member : m_party) {
    if (member >= 0 && member < static_cast<int>(m_characters.size())) text += "\n" + m_characters[member]->getName();
  }
  CExtendedFont font;
  SetTownFont(font, 12);
  font.SetText(text);
  font.DrawToPlane(&work->panelBackground);
  work->panelBackground.SetColorKeyRGB(0, 0, 0);
  int w = 0, h = 0;
  work->panelBackground.GetSize(&w, &h);
  MakeTranslucentPanel(&work->sheetPicture, w, h, townPicture, x, y);
}

void CDungeonMain::runPartyFormation(int* townScreen, TownWork* work, CFastPlane* townPicture) {
  if (*townScreen == 0) {
    *townScreen = 90;
    // Each formation starts from an empty party, cleared before the panel is drawn so that no old
    // member is listed.
    m_party.clear();
    drawPartyPanel(work, townPicture, kPartyPanelX, kPartyPanelY);
    clearMenus();
    CDungeonSelect* window = NewWindow(this);
    for (std::size_t i = 0; i < m_characters.size(); ++i) {
      // The first argument groups the roster in sixes: characters 0 to 5 get 0, 6 to 11 get 1. The
      // item's value is the roster index that ToggleMember receives.
      window->addItem(static_cast<int>(i / 6), m_characters[i]->getName(), "", static_cast<int>(i), true);
    }
    window->keepOpen = true;
    window->showHelp = false;
    window->minWidth = 72;
    window->open(155, 46, true, -1);
    pushMenu(window);
    return;
  }
  CFastPlane* back = getBackPlane();
  back->Copy(&work->sheetPicture, kPartyPanelX, kPartyPanelY);
  back->CopyKeyed(&work->panelBackground, kPartyPanelX, kPartyPanelY);
  CDungeonSelect* window = topMenu();
  if (window == nullptr || window->state != CDungeonSelect::Decided) return;
  if (window->result == -1) {
    popMenu();
    *townScreen = 1;
    return;
  }
  window->reopen();
  ToggleMember(m_party, window->result);
  // Both planes are rebuilt, since the window's height follows the number of names.
  drawPartyPanel(work, townPicture, kPartyPanelX, kPartyPanelY);
}

// --- class change -------------------------------------------------------------------------

int CDungeonMain::runClassChange(int* townScreen, TownWork*) {
  if (*townScreen == 0) {
    if (m_characters.empty()) return kTownNoCharacter;
    *townScreen = 5;
    clearMenus();
    CDungeonSelect* window = NewWindow(this);
    for (std::size_t i = 0; i < m_characters.size(); ++i) {
      const CDungeonCharacter* c = m_characters[i].get();
      bool someRow = false;
      for (int row = 0; row < kClassChangeRows; ++row) someRow = someRow || CanChangeClass(c, row);
      // Worn equipment is reported first, even when no class is open. Only a character without
      // equipment and with an open class gets its index as value; the others keep -2, distinct
      // from the -1 of a cancel.
      const char* help = "クラスチェンジ\nできません。";
      int value = -2;
      if (!WearsNothing(c)) {
        help = "装備を全て外してください。";
      } else if (someRow) {
        help = "クラスチェンジ可能";
        value = static_cast<int>(i);
      }
      window->addItem(static_cast<int>(i / 7), c->getName(), help, value, true);
    }
    window->minWidth = 72;
    window->open(155, 45, true, -1);
    pushMenu(window);
    return -1;
  }
  CDungeonSelect* window = topMenu();
  if (window == nullptr || !window->isFinished()) return -1;
  // The stack depth tells the stage: one window is the character list, two means the class list
  // lies on top of it.
  if (m_townMenus.size() == 1) {
    if (window->result == -1) {
      clearMenus();
      *townScreen = 0;
      return 4;
    }
    // This catches the -2 of a character who cannot change: the list opens again and nothing else
    // happens.
    if (window->result < 0 || window->result >= static_cast<int>(m_characters.size())) {
      window->reopen();
      return -1;
    }
    const CDungeonCharacter* c = m_characters[window->result].get();
    CDungeonSelect* classes = NewWindow(this);
    const std::string help = c->getCharaName() + "\nどのクラスにチェンジしますか？";
    int n = 0;
    for (int row = 0; row < kClassChangeRows; ++row) {
      if (!CanChangeClass(c, row)) continue;
      // n counts only the classes offered and so fills the groups of seven without gaps, while the
      // value is the table row, which the result later indexes.
      classes->addItem(n / 7, ClassChangeTable[row].className, help, row, true);
      ++n;
    }
    classes->open(155, 45, true, -1);
    pushMenu(classes);
    return -1;
  }
  const int row = window->result;
  popMenu();
  CDungeonSelect* list = topMenu();
  // A cancelled class list gives a row outside the table and leads back to the character list.
  if (row < 0 || row >= kClassChangeRows) {
    list->reopen();
    return -1;
  }
  const std::string className = ClassChangeTable[row].className;
  // The list below still holds the chosen character's index, so it must stay on the stack until
  // this is done.
  ApplyClassChange(m_characters[list->result].get(), className);
  setHelpLine((className + "に\nクラスチェンジしました。").c_str());
  clearMenus();
  *townScreen = 0;
  return -1;
}

// --- deletion -------------------------------------------------------------------------------

int CDungeonMain::runDeleteCharacter(int* townScreen) {
  if (*townScreen == 0) {
    // With nobody to delete the entry says so, as the other entries that
    // need a character do.
    if (m_characters.empty()) return kTownNoCharacter;
    *townScreen = 7;
    clearMenus();
    CDungeonSelect* window = NewWindow(this);
    for (std::size_t i = 0; i < m_characters.size(); ++i) {
      window->addItem(static_cast<int>(i / 7), m_characters[i]->getName(), "誰を削除しますか？", static_cast<int>(i), true);
    }
    window->minWidth = 72;
    window->open(157, 45, true, -1);
    pushMenu(window);
    return -1;
  }
  CDungeonSelect* window = topMenu();
  if (window == nullptr || !window->isFinished()) return -1;
  if (m_townMenus.size() == 1) {
    // A cancel falls outside the roster range too, so this one test covers leaving the screen.
    if (window->result < 0 || window->result >= static_cast<int>(m_characters.size())) {
      clearMenus();
      *townScreen = 0;
      return 6;
    }
    PushConfirmation(this, 157, 45, m_characters[window->result]->getCharaName() + "\n削除しますか？\n（装備も削除されます）");
    return -1;
  }
  const int answer = window->result;
  popMenu();
  CDungeonSelect* list = topMenu();
  // Only answer 0 deletes; a cancel counts as a refusal and returns to the list.
  if (answer != 0) {
    list->reopen();
    return -1;
  }
  // Copied out before clearMenus takes the list away. The message is built before RemoveCharacter
  // because it reads the name from the roster entry.
  const int index = list->result;
  setHelpLine((m_characters[index]->getCharaName() + "\n削除しました。").c_str());
  clearMenus();
  *townScreen = 0;
  // The party goes along with the roster because it stores roster indices, which a removal would
  // otherwise leave pointing at the wrong characters.
  RemoveCharacter(m_characters, m_party, index);
  return -1;
}
