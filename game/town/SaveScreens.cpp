// The town's save and load screens over the five slots, the command check
// (with Shift + decide moving a command to the front) and the status screen,
// which hands over to the character sheet through the state stack.
#include "game/town/SaveScreens.h"

#include <ctime>
#include <string>

#include "game/dungeon/play/DungeonStateShowStatus.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonNetwork.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/StateStack.h"
#include "game/rules/CommandRecord.h"
#include "game/save/SaveFile.h"
#include "game/town/Town.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

// Town screen numbers and results.
constexpr int kSaveScreen = 8, kLoadScreen = 9, kCommandScreen = 4, kStatusScreen = 3;
constexpr int kSaveEntry = 7, kLoadEntry = 8, kCommandEntry = 3;
constexpr int kNoTownText = 16;  // selects no town text
constexpr int kSavedMessage = kTownSaved;
constexpr int kSaveFailedMessage = kTownSaveFailed;
constexpr int kLoaded = 1, kLoadFailed = 2;
constexpr int kPartyStatusScreen = 8;

const char* const kFullWidthDigits[5] = {"１", "２", "３", "４", "５"};

// The finish every list of the command check and status screens gets.
void OpenList(CDungeonSelect* window) { window->open(156, 46, true, -1); }

}  // namespace

std::string SaveSlotLabel(int slot, bool exists, std::int64_t modifiedSeconds) {
  std::string label = std::string("ファイル") + kFullWidthDigits[slot] + "|x060";
  if (!exists) return label + "未使用";
  const std::time_t t = static_cast<std::time_t>(modifiedSeconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return label;
  char text[64];
  std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return label + text;
}

int CommandPositionOfSlot(const CDungeonCharacter* character, int slot) {
  if (character == nullptr || slot < 0 || slot > 7 || character->getCommand(slot) <= 0) return -1;
  int position = 0;
  for (int i = 0; i < slot; ++i) {
    if (character->getCommand(i) > 0) ++position;
  }
  return position;
}

void MoveCommandToFront(CDungeonCharacter* character, int position) {
  if (character == nullptr || position <= 0) return;
  std::vector<int> ids;
  for (int i = 0; i < 8; ++i) {
    if (character->getCommand(i) > 0) ids.push_back(character->getCommand(i));
    character->setCommand(i, 0);
  }
  if (static_cast<std::size_t>(position) < ids.size()) {
    const int id = ids[static_cast<std::size_t>(position)];
    ids.erase(ids.begin() + position);
    ids.insert(ids.begin(), id);
  }
  for (std::size_t i = 0; i < ids.size(); ++i) character->setCommand(static_cast<int>(i), ids[i]);
}

CDungeonSelect* PushSelectWindow(std::vector<CDungeonSelect*>& windows) {
  windows.push_back(new CDungeonSelect(3));
  return windows.back();
}

PartyStatusList MapPartyStatusSlots(const std::vector<Count_Ptr<CDungeonCharacter>>& slots, int chosenSlot) {
  PartyStatusList list;
  bool found = false;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].Get() == nullptr) continue;
    if (!found && static_cast<int>(i) >= chosenSlot) {
      list.start = static_cast<int>(list.characters.size());
      found = true;
    }
    list.characters.push_back(slots[i]);
  }
  return list;
}

void CDungeonMain::selectSaveSlot(CDungeonSelect* window, bool existingOnly, int x, int y) {
  for (int n = 0; n < kSaveSlotCount; ++n) {
    std::int64_t modified = 0;
    // Only a regular file is a save: a pipe or a device in a slot's place
    // is never offered (reading it would hold the game).
    const std::string name = SaveSlotFileName(n);
    const bool exists = platform::fs::FileExists(name) && platform::fs::FileModifiedTime(name, modified);
    if (existingOnly && !exists) continue;
    window->addItem(0, SaveSlotLabel(n, exists, modified), "", n, true);
  }
  if (window->getItemCount(0) == 0) window->addItem(0, "セーブデータがありません", "", -1, true);
  window->centred = false;
  window->open(x, y, true, -1);
}

void CDungeonMain::fillCharacterList(CDungeonSelect* window) {
  window->clear();
  int page = 0;
  for (std::size_t i = 0; i < m_characters.size(); ++i) {
    if (window->getItemCount(page) >= 7 && page + 1 < CDungeonSelect::kPages) ++page;
    window->addItem(page, m_characters[i].Get()->getName(), "", static_cast<int>(i), true);
  }
  window->minWidth = 72;
}

void CDungeonMain::fillCommandList(CDungeonCharacter* character, CDungeonSelect* window) {
  window->clear();
  for (int i = 0; i < 8; ++i) {
    const int id = character->getCommand(i);
    if (id <= 0) continue;
    const std::string name = GetCommandName(id, true);
    std::string label = name;
    StripAtAtSuffix(label);
    window->addItem(0, label, GetCommand(name).description, i, true);
  }
  if (window->getItemCount(0) == 0) window->addItem(0, "コマンドを持っていません。", "", -1, true);
}

namespace {

// The save and load screens differ only in these.
struct SlotScreen {
  int screen;
  int entry;
  bool existingOnly;
  const char* question;
};
constexpr SlotScreen kSaveSlots = {kSaveScreen, kSaveEntry, false, "\nセーブしますか？"};
constexpr SlotScreen kLoadSlots = {kLoadScreen, kLoadEntry, true, "\nロードしますか？"};

}  // namespace

// One step of the save or load screen; `act` saves or loads the chosen
// slot and gives the screen's result.
template <class Act>
static int RunSlotScreen(CDungeonMain& game, int* townScreen, const SlotScreen& kind, Act act) {
  std::vector<CDungeonSelect*>& menus = game.m_townMenus;
  if (*townScreen != kind.screen || menus.empty()) {
    *townScreen = kind.screen;
    game.clearMenus();
    game.selectSaveSlot(PushSelectWindow(menus), kind.existingOnly, 158, 47);
    return kind.entry;
  }
  if (!menus.back()->isFinished()) return -1;
  if (menus.size() == 1) {
    const int slot = menus.back()->result;
    if (slot < 0) {
      game.clearMenus();
      *townScreen = 0;
      return kind.entry;
    }
    PushConfirmation(&game, 158, 47, std::string("ファイル") + kFullWidthDigits[slot] + kind.question);
    return -1;
  }
  if (menus.back()->result != 0) {
    game.popMenu();
    menus.back()->reopen();
    return -1;
  }
  const int slot = menus.front()->result;
  game.clearMenus();
  *townScreen = 0;
  return act(slot);
}

int CDungeonMain::runSaveMenu(int* townScreen) {
  // A save that could not be written is reported as such; the slot keeps
  // its old save.
  return RunSlotScreen(*this, townScreen, kSaveSlots,
                       [this](int slot) { return saveGame(slot) ? kSavedMessage : kSaveFailedMessage; });
}

int CDungeonMain::runLoadMenu(int* townScreen) {
  return RunSlotScreen(*this, townScreen, kLoadSlots, [this](int slot) { return loadGame(slot) ? kLoaded : kLoadFailed; });
}

int CDungeonMain::runCommandCheck(int* townScreen) {
  std::vector<CDungeonSelect*>& menus = m_townMenus;
  if (*townScreen != kCommandScreen || menus.empty()) {
    *townScreen = kCommandScreen;
    clearMenus();
    CDungeonSelect* list = PushSelectWindow(menus);
    fillCharacterList(list);
    OpenList(list);
    return -1;
  }
  if (menus.size() == 1) {
    if (!menus.back()->isFinished()) return -1;
    const int index = menus.back()->result;
    if (index < 0 || static_cast<std::size_t>(index) >= m_characters.size()) {
      clearMenus();
      *townScreen = 0;
      return kCommandEntry;
    }
    CDungeonSelect* commands = PushSelectWindow(menus);
    fillCommandList(m_characters[static_cast<std::size_t>(index)].Get(), commands);
    commands->keepOpen = true;
    OpenList(commands);
    return -1;
  }
  CDungeonSelect* commands = menus.back();
  if (commands->state != CDungeonSelect::Decided) return -1;
  const int slot = commands->result;
  if (slot < 0) {
    popMenu();
    menus.back()->reopen();
    return kCommandEntry;
  }
  commands->reopen();
  if (commands->shiftHeld) {
    // The item's value is its slot; the move takes the command's place
    // among the filled slots, which differs once a slot before it is empty.
    CDungeonCharacter* character = m_characters[static_cast<std::size_t>(menus.front()->result)].Get();
    MoveCommandToFront(character, CommandPositionOfSlot(character, slot));
    fillCommandList(character, commands);
    OpenList(commands);
  }
  return -1;
}

int CDungeonMain::runStatusMenu(int* townScreen) {
  std::vector<CDungeonSelect*>& menus = m_townMenus;
  if (*townScreen != kStatusScreen) {
    if (m_characters.empty()) return kNoTownText;
    *townScreen = kStatusScreen;
    clearMenus();
    CDungeonSelect* list = PushSelectWindow(menus);
    fillCharacterList(list);
    OpenList(list);
    return -1;
  }
  if (!menus.empty()) {
    if (!menus.back()->isFinished()) return -1;
    const int index = menus.back()->result;
    clearMenus();
    if (index < 0 || static_cast<std::size_t>(index) >= m_characters.size()) {
      *townScreen = 0;
      return -1;
    }
    Count_Ptr<CDungeonStateShowStatus> sheet(new CDungeonStateShowStatus(index, false, false));
    for (const Count_Ptr<CDungeonCharacter>& character : m_characters) sheet.Get()->addCharacter(character);
    pushState(Count_Ptr<CDungeonStateBase>(sheet));
    return -1;
  }
  // The sheet runs on the state stack; the screen ends when it has gone.
  if (m_states->empty()) *townScreen = 0;
  return -1;
}

int CDungeonMain::runPartyStatusMenu(int* screen) {
  std::vector<Count_Ptr<CDungeonCharacter>> slots;
  for (const PartySlot& slot : m_network->partySlots) slots.push_back(slot.character);
  if (*screen != kPartyStatusScreen) {
    CDungeonSelect* list = nullptr;
    for (std::size_t n = 0; n < slots.size(); ++n) {
      if (slots[n].Get() == nullptr) continue;
      if (list == nullptr) {
        clearMenus();
        list = PushSelectWindow(m_townMenus);
      }
      list->addItem(0, slots[n].Get()->getName(), "", static_cast<int>(n), true);
    }
    if (list == nullptr) return 0;
    *screen = kPartyStatusScreen;
    list->open(0, 5, true, -1);
    int w = 0, h = 0;
    list->getPageSize(0, w, h);
    list->x = 317 - w;
    return -1;
  }
  if (!m_townMenus.empty()) {
    CDungeonSelect* list = m_townMenus.back();
    if (!list->isFinished()) return 0;
    if (list->result < 0) {
      // The window stays for the network menu to clear.
      *screen = 0;
      return -1;
    }
    // The sheet lists only the occupied slots: it starts at the chosen
    // slot's character, wherever that stands in its list.
    const PartyStatusList party = MapPartyStatusSlots(slots, list->result);
    if (!party.characters.empty()) {
      Count_Ptr<CDungeonStateShowStatus> sheet(new CDungeonStateShowStatus(party.start, false, true));
      for (const Count_Ptr<CDungeonCharacter>& character : party.characters) sheet.Get()->addCharacter(character);
      pushState(Count_Ptr<CDungeonStateBase>(sheet));
    }
    clearMenus();
    return -1;
  }
  if (m_states->empty()) *screen = 0;
  return -1;
}
