/*
 * Runs the character sheet as a small state machine driven by mode. The sheet is rendered once
 * into an off-screen picture by drawSheet(), which enter() and each visible change call again;
 * updatePhase() copies that picture to the back plane every frame and hands control to the
 * browsing code or to one of the edit routines. Those routines keep their progress in the windows
 * list, whose length tells which step comes next. A character must be in the list before enter()
 * runs, since the drawing code uses the current one unchecked.
 */
#include "game/dungeon/play/DungeonStateShowStatus.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/rules/DungeonCharacter.h"
#include "game/rules/DungeonClass.h"
#include "game/rules/DungeonItem.h"
#include "game/town/SaveScreens.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

// The index is the stat number passed to getStatus() and getBonus(), so the order of the labels
// must follow it. In the slot labels below, the index is likewise the slot number for getEquip()
// and setEquip().
const char* const kStatLabels[6] = {"攻撃", "防御", "敏捷", "光術", "闇術", "運"};
const char* const kSlotLabels[6] = {"主力", "補助", "体", "服", "装飾１", "装飾２"};
// Counted in bytes, not characters, so a name in multi-byte characters holds fewer than twelve of
// them.
constexpr std::size_t kNicknameBytes = 12;

// Renders the text with the font and copies it keyed onto the sheet at
// (x, y); gives the rendered size.
void DrawText(CExtendedFont& font, const std::string& text, CFastPlane& sheet, int x, int y, int* width = nullptr,
              int* height = nullptr) {
  font.SetText(text);
  CFastPlane rendered;
  font.DrawToPlane(&rendered);
  int w = 0, h = 0;
  rendered.GetSize(w, h);
  // A rendering without area is not copied, yet its size is still handed back to the caller below.
  if (w > 0 && h > 0) sheet.CopyKeyed(&rendered, x, y);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

}  // namespace

CDungeonStateShowStatus::CDungeonStateShowStatus(int position, bool dungeonBackground, bool viewOnly)
    : viewOnly(viewOnly), position(position), dungeonBackground(dungeonBackground) {
  timeLimit = kTimeLimit;
}

// The zone group is still -1 when enter() never ran, and then there is nothing to give back.
CDungeonStateShowStatus::~CDungeonStateShowStatus() {
  closeWindows();
  if (zoneGroup >= 0 && mainObject != nullptr && mainObject->getInput() != nullptr) {
    mainObject->getInput()->deleteZoneGroup(zoneGroup);
  }
}

// Null holders are dropped here because current() hands out a bare pointer that its callers use
// without a test.
void CDungeonStateShowStatus::addCharacter(const Count_Ptr<CDungeonCharacter>& character) {
  if (character.Get() != nullptr) characters.push_back(character);
}

// Does no range check: it relies on enter() clamping position and on the wrap-around in
// updatePhase().
CDungeonCharacter* CDungeonStateShowStatus::current() const {
  return characters[static_cast<std::size_t>(position)].Get();
}

void CDungeonStateShowStatus::closeWindows() {
  for (CDungeonSelect* w : windows) delete w;
  windows.clear();
}

int CDungeonStateShowStatus::enter() {
  zoneGroup = mainObject->getInput()->newZoneGroup();
  if (characters.empty()) {
    mainObject->popState();
    return 0;
  }
  // A start beyond the list (a caller's index into a longer list) shows
  // the last character rather than none.
  if (position < 0) position = 0;
  // With three characters, a start at 4 becomes 2.
  if (static_cast<std::size_t>(position) >= characters.size()) position = static_cast<int>(characters.size()) - 1;
  drawSheet();
  return 0;
}

std::string CDungeonStateShowStatus::statsText(const CDungeonCharacter& character, int fontSize) {
  // The value column: the font size x 2.8, truncated (044 at size 16).
  char column[16];
  std::snprintf(column, sizeof column, "|x%03d", fontSize * 28 / 10);
  std::string text;
  for (int k = 0; k < 6; ++k) {
    int bonus = 0;
    // The bonus of stat k is the sum over all six slots. The sign is printed separately from the
    // amount, so a sum of -3 gives the minus sign followed by a 3 padded to three places.
    for (int j = 0; j < 6; ++j) bonus += character.getEquip(j).getBonus(k);
    char line[64];
    std::snprintf(line, sizeof line, "%s%3d%s%3d", column, character.getStatus(k, true), bonus < 0 ? "－" : "＋",
                  std::abs(bonus));
    if (k > 0) text += "\n";
    text += kStatLabels[k];
    text += line;
  }
  return text;
}

// Reloads the background picture first, which wipes the earlier text, then draws everything anew
// for the current character. It also resets mode to Browsing, so a caller that wants to stay in
// another mode must set it again afterwards.
void CDungeonStateShowStatus::drawSheet() {
  CDungeonMain* game = mainObject;
  CDungeonCharacter* character = current();
  game->setHelpLine("");
  game->setHighlightSlot(-1);
  mode = Browsing;
  sheet.Load(dungeonBackground ? "data/etc/states2.bmp" : "data/etc/states1.bmp", true);

  CExtendedFont font;
  font.SetColor(0xFFFFFF);
  font.SetSize(16);
  font.SetFace(0);
  font.SetLineSpacing(2);
  DrawText(font, character->getCharaName() + "\n(" + character->getName() + ")", sheet, 67, 22);

  font.SetLineSpacing(1);
  const Count_Ptr<CDungeonClass> cls = character->getClass();
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "\nLV  %9d\nNext%9d", character->getLevel(),
                character->getNextLevelExp() - character->getExp());
  // The numbers start with a line break, so a character without a class leaves the first line
  // blank and the level keeps its row.
  DrawText(font, (cls.Get() != nullptr ? cls.Get()->getName() : std::string()) + numbers, sheet, 46, 68);

  font.SetFace(1);
  font.SetSize(12);
  font.SetLineSpacing(2);
  int w = 0, h = 0;
  font.SetText("装備アイテム");
  font.GetSize(w, h);
  // Centred in a column 128 wide from x 159: a heading 72 wide would start at 187. The call then
  // overwrites w and h with the rendered size, and h places the item list just below.
  DrawText(font, "装備アイテム", sheet, 159 + (128 - w) / 2, 68, &w, &h);
  std::string items;
  for (int j = 0; j < 6; ++j) {
    const CDungeonItem item = character->getEquip(j);
    if (j > 0) items += "\n";
    // An empty slot still takes a line, so the rows stay in slot order.
    items += item.getRegistrationNumber() > 0 ? item.getDisplayName() : std::string(" ");
  }
  DrawText(font, items, sheet, 161, 68 + h + 1);

  if (character->face) {
    int fw = 0, fh = 0;
    character->face->GetSize(fw, fh);
    if (fw > 0 && fh > 0) sheet.Copy(character->face.Get(), 17, 17);
  }

  font.SetFace(0);
  font.SetSize(16);
  font.SetLineSpacing(0);
  DrawText(font, statsText(*character, 16), sheet, 44, 125);

  int bw = 0, bh = 0;
  DrawText(font, viewOnly ? "コマンド" : "装備変更\n愛称変更\n画像変更", sheet, 246, 180, &bw, &bh);

  CDungeonInput* input = game->getInput();
  // drawSheet() runs many times on the same group, so the old zones must go before new ones are
  // added. Values 0 to 2 are the button rows, 3 and 4 the strips at the left and right edge that
  // step through the list.
  input->clearZones(zoneGroup);
  if (viewOnly) {
    input->addZone(zoneGroup, 246, 180, bw, bh, 0, true, true, 0);
  } else {
    // The text height is split into three equal rows: a height of 48 gives rows at 180, 196 and
    // 212, the same 16-pixel steps the highlight in updatePhase() uses.
    for (int row = 0; row < 3; ++row) input->addZone(zoneGroup, 246, 180 + row * bh / 3, bw, bh / 3, row, true, true, 0);
  }
  input->addZone(zoneGroup, 0, 0, 64, 180, 3, false, false, 3);
  input->addZone(zoneGroup, 256, 0, 64, 180, 4, false, false, 4);
}

int CDungeonStateShowStatus::updatePhase() {
  CDungeonMain* game = mainObject;
  // Wrapping at 1000 keeps the highlight level within a byte: 500 gives 128 and 999 gives 255,
  // after which the glow starts again from black.
  if (elapsed >= 1000) elapsed = 0;
  CFastPlane* back = game->getBackPlane();
  back->Copy(&sheet, 0, 0);
  switch (mode) {
    case Browsing: {
      CDungeonInput* input = game->getInput();
      input->updateZoneGroup(zoneGroup);
      hovered = input->getZoneCurrent(zoneGroup);
      if (hovered >= 0 && hovered <= 2) {
        const int level = elapsed * 256 / 1000;
        const RECT row{246, 180 + 16 * hovered, 310, 196 + 16 * hovered};
        // The glow is added to the back plane, not to the sheet, so it does not build up from
        // frame to frame.
        back->AddColor(RGB(level, level, level), &row);
      }
      int step = 0;
      if (input->isMouseMode()) {
        if (input->isButtonPushed(true)) step = hovered == 3 ? -1 : hovered == 4 ? 1 : 0;
      } else if (input->getKey()->isPushed(kKeyLeft)) {
        step = -1;
      } else if (input->getKey()->isPushed(kKeyRight)) {
        step = 1;
      }
      if (step != 0) {
        game->playSoundEffect(0);
        const int count = static_cast<int>(characters.size());
        // Adding count keeps the left side from going negative: with three characters, stepping
        // back from 0 gives 2. A list of one stays at 0.
        position = (position + step + count) % count;
        drawSheet();
        return 0;
      }
      if (hovered >= 0 && hovered <= 2 && input->isButtonPushed(true)) {
        game->playSoundEffect(1);
        // Rows 0, 1 and 2 map onto Equipment, Nickname and Picture, so the order of the rows is
        // tied to the values of Mode.
        mode = viewOnly ? Commands : hovered + 1;
        return 0;
      }
      if (input->isButtonPushed(false)) {
        game->playSoundEffect(2);
        game->popState();
      }
      return 0;
    }
    case Equipment:
      updateEquipment();
      return 0;
    case Nickname:
      inputNickname();
      return 0;
    case Picture:
      inputPicturePath();
      return 0;
    case Commands:
      updateCommandList();
      return 0;
    default:
      mode = Browsing;
      return 0;
  }
}

void CDungeonStateShowStatus::inputNickname() {
  std::string text;
  CDungeonCharacter* character = current();
  if (mainObject->inputText("愛称の入力", text, character->getName())) {
    character->setName(StrTruncateBytes(text, kNicknameBytes));
    drawSheet();
  }
  // Reached whether or not the input was accepted, so the prompt is not raised again on the next
  // frame.
  mode = Browsing;
}

void CDungeonStateShowStatus::inputPicturePath() {
  std::string text;
  CDungeonCharacter* character = current();
  if (mainObject->inputText("画像の位置の入力", text, character->getCharaPic())) {
    // The face itself is opened only from inside the game folder.
    character->setCharaPic(text);
    drawSheet();
  }
  mode = Browsing;
}

// The first call finds no window and opens the list; later calls wait until it is finished. The
// choice is not read, as the list is only for looking at.
void CDungeonStateShowStatus::updateCommandList() {
  if (windows.empty()) {
    CDungeonSelect* list = PushSelectWindow(windows);
    mainObject->fillCommandList(current(), list);
    list->showHelp = false;
    list->open(82, 56, true, -1);
    return;
  }
  if (!windows.back()->isFinished()) return;
  closeWindows();
  mode = Browsing;
}

// The number of windows is the step: none opens the slot list, one waits for a slot, two wait for
// an item. After each change the item list is thrown away and the slot list reopened, so the
// player can go on with another slot.
void CDungeonStateShowStatus::updateEquipment() {
  CDungeonMain* game = mainObject;
  CDungeonCharacter* character = current();
  std::vector<CDungeonItem>& inventory = game->m_inventory;
  if (windows.empty()) {
    CDungeonSelect* slots = PushSelectWindow(windows);
    for (int s = 0; s < 6; ++s) slots->addLabel(0, kSlotLabels[s], s, true);
    slots->keepOpen = true;
    slots->open(3, 64, true, -1);
    return;
  }
  CDungeonSelect* slots = windows.front();
  if (windows.size() == 1) {
    if (slots->state != CDungeonSelect::Decided) return;
    const int s = slots->result;
    // A result outside the six slots ends the equipment mode.
    if (s < 0 || s > 5) {
      closeWindows();
      mode = Browsing;
      return;
    }
    CDungeonSelect* list = PushSelectWindow(windows);
    int page = 0;
    // Taking off adds an item to the inventory, so it is offered only while there is room and the
    // slot is filled. Its value -2 cannot clash with the other entries, which carry inventory
    // indices from 0 up. Swapping stays possible with a full inventory, because the count does not
    // change.
    if (inventory.size() < kInventoryLimit && character->getEquip(s).getRegistrationNumber() > 0) {
      list->addItem(page, "－解除－", "装備を外します。", -2, true);
    }
    const Count_Ptr<CDungeonClass> cls = character->getClass();
    for (std::size_t i = 0; i < inventory.size(); ++i) {
      if (cls.Get() == nullptr || !cls.Get()->canEquip(s, inventory[i].getCategory())) continue;
      // Seven entries to a page: ten entries fill page 0 with seven and put three on page 1. Once
      // the last page is reached, it takes all the rest.
      if (list->getItemCount(page) >= 7 && page + 1 < CDungeonSelect::kPages) ++page;
      list->addItem(page, inventory[i].getDisplayName(), inventory[i].getInfoText(), static_cast<int>(i), true);
    }
    list->showHelp = false;
    // Nothing to offer for this slot, so the player is sent back to the slot list instead of
    // facing an empty window.
    if (list->getItemCount(0) == 0) {
      delete list;
      windows.pop_back();
      slots->reopen();
      return;
    }
    int w = 0, h = 0;
    slots->getPageSize(0, w, h);
    // The slot list stands at x 3, so its width plus 3 puts this window directly at its right
    // edge.
    list->open(w + 3, 64, true, -1);
    return;
  }
  CDungeonSelect* list = windows.back();
  if (list->state != CDungeonSelect::Decided) return;
  const int v = list->result;
  const int s = slots->result;
  // Copied before setEquip() replaces it, since the old item has yet to go into the inventory.
  const CDungeonItem old = character->getEquip(s);
  if (v == -2) {
    inventory.push_back(old);
    character->setEquip(s, CDungeonItem());
    drawSheet();
    // drawSheet() has just set Browsing; without this the open windows would no longer be served.
    mode = Equipment;
  } else if (v >= 0 && static_cast<std::size_t>(v) < inventory.size()) {
    character->setEquip(s, inventory[static_cast<std::size_t>(v)]);
    if (old.getRegistrationNumber() > 0) {
      // A swap puts the old item into the place of the new one. With an empty slot the entry is
      // erased instead and later items move down by one, which is why the item list with its
      // stored indices is rebuilt for the next choice.
      inventory[static_cast<std::size_t>(v)] = old;
    } else {
      inventory.erase(inventory.begin() + v);
    }
    drawSheet();
    mode = Equipment;
  }
  // Any other result changes nothing and also leads back to the slot list.
  delete list;
  windows.pop_back();
  slots->reopen();
}
