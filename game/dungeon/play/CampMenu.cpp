/*
 * Runs the camp menu as a stack of selection windows and carries out what the player picks in it.
 * CDungeonStateShowMenu2 is updated frame by frame: the main menu's result picks a handler, and
 * the number of open windows tells that handler which step it is on. Picks travel as integers in
 * the window results, with offsets marking entries that are shown but cannot be used. An action
 * with steps of its own replaces the menu by another state, which sets up its choice in enter()
 * and acts in update() once a target is known. Items and cures end by handing a damage report and
 * a flash to the state stack.
 */
#include "game/dungeon/play/CampMenu.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "game/dungeon/play/DungeonStateShowStatus.h"
#include "game/dungeon/play/EventRunner.h"
#include "game/dungeon/play/MessageStates.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/Globals.h"
#include "game/rules/DungeonCharacter.h"
#include "game/rules/DungeonItem.h"
#include "game/rules/Saturate.h"
#include "game/town/SaveScreens.h"

namespace {

constexpr int kConsumable = 28;
// A full page sends the next item to a new page, but the last page takes all that remain, however
// many.
constexpr int kItemsPerPage = 10;

// The stored value is capped at the maximum on reading, so gains worked out from two readings
// count only what fits: 90 of 100 raised by 50 reads as 10.
int CurrentHp(const CDungeonCharacter& c) { return std::min(c.getHp(), c.getHpMax(true)); }
int CurrentCp(const CDungeonCharacter& c) { return std::min(c.getCp(), c.getCpMax(true)); }

// A decided window that stays open (keepOpen) takes input again.
void BackToChoosing(CDungeonSelect* window) {
  window->state = CDungeonSelect::Choosing;
  window->clockStep = 1;
}

void DeleteAll(std::vector<CDungeonSelect*>& windows) {
  for (CDungeonSelect* w : windows) delete w;
  windows.clear();
}

// A key-in message with the message window's defaults.
Count_Ptr<CDungeonStateBase> KeyIn(const std::string& text) {
  auto* keyIn = new CDungeonStateMessageWithKeyIn;
  keyIn->message.setText(text);
  return Count_Ptr<CDungeonStateBase>(keyIn);
}

// One window of party members (label = nickname, value = character index).
void AddMembers(CDungeonMain& game, CDungeonSelect* window, bool withFainted) {
  // m_party holds indices into m_characters, and that index, not the position in the party,
  // becomes the label's value.
  for (int index : game.m_party) {
    CDungeonCharacter* member = game.m_characters[static_cast<std::size_t>(index)].Get();
    if (!withFainted && CurrentHp(*member) <= 0) continue;
    window->addLabel(0, member->getName(), index, true);
  }
}

// The damage report above the walking state and a silent flash above it.
void PushReport(CDungeonMain& game, CDungeonStateMessageForDamage* report, int red, int green, int blue, bool coloured) {
  // The pop comes first because it removes the state now running; after the pushes it would take
  // the flash away instead. The flash goes on last and so lies on top of the report.
  game.popState();
  game.pushState(Count_Ptr<CDungeonStateBase>(report));
  auto* flash = new CDungeonStateFlushAndSE(500);
  flash->soundEffect = -1;
  // Without a colour the flash keeps its own default values, and red, green and blue are ignored.
  if (coloured) {
    flash->red = red;
    flash->green = green;
    flash->blue = blue;
  }
  game.pushState(Count_Ptr<CDungeonStateBase>(flash));
}

}  // namespace

// The range test relies on the four recovery specials being consecutive, with kItemSpecialHpOne
// lowest and kItemSpecialCpAll highest.
bool IsUsableInField(const CDungeonItem& item) {
  return item.getCategory() == kConsumable && item.special >= kItemSpecialHpOne && item.special <= kItemSpecialCpAll;
}

// --- the camp menu ------------------------------------------------------------

CDungeonStateShowMenu2::CDungeonStateShowMenu2(CDungeonSelect* mainMenu) { windows.push_back(mainMenu); }

CDungeonStateShowMenu2::~CDungeonStateShowMenu2() { DeleteAll(windows); }

// The label values are the cases of the switch in update(), with -1 falling to its default.
// keepOpen leaves the menu on screen while the windows it leads to are worked through.
Count_Ptr<CDungeonStateBase> CDungeonStateShowMenu2::NewCampMenu() {
  auto* menu = new CDungeonSelect(3);
  menu->keepOpen = true;
  menu->centred = true;
  menu->showHelp = false;
  menu->addLabel(0, "アイテム", 0, true);
  menu->addLabel(0, "コマンド", 1, true);
  menu->addLabel(0, "ステータス", 2, true);
  menu->addLabel(0, "キャンセル", -1, true);
  return Count_Ptr<CDungeonStateBase>(new CDungeonStateShowMenu2(menu));
}

// Leaves a gap of 2 beside the window: at x 5 with a page 80 wide the next window starts at 87.
int CDungeonStateShowMenu2::rightOf(const CDungeonSelect* window) {
  int w = 0, h = 0;
  window->getPageSize(0, w, h);
  return window->x + w + 2;
}

// Pointers to the top window held by a caller are dangling after this, so results must be read
// beforehand.
void CDungeonStateShowMenu2::removeTop() {
  delete windows.back();
  windows.pop_back();
}

int CDungeonStateShowMenu2::enter() {
  mainMenu()->open(kMenuX, kMenuY, true, -1);
  return 0;
}

// The main menu stays Decided while later windows are open, so the same handler is called frame
// after frame. A handler gives control back by making the menu choose again, through
// BackToChoosing or reopen().
int CDungeonStateShowMenu2::update() {
  CDungeonSelect* menu = mainMenu();
  if (menu->state != CDungeonSelect::Decided) return 0;
  switch (menu->result) {
    case 0:
      updateItems();
      break;
    case 1:
      updateCommandMenu();
      break;
    case 2:
      updateStatus();
      break;
    default:
      // With keepOpen set the menu is wound down by hand: the clock step is turned to -1, and the
      // state is popped only once the window reports that it has finished.
      if (menu->clockStep != -1) menu->clockStep = -1;
      if (menu->isFinished()) mainObject->popState();
      break;
  }
  return 0;
}

// One open window means the item list has yet to be built, two that an item is being picked, three
// that its action is being picked.
void CDungeonStateShowMenu2::updateItems() {
  CDungeonMain& game = *mainObject;
  std::vector<CDungeonItem>& inventory = game.m_inventory;
  if (windows.size() == 1) {
    CDungeonSelect* list = PushSelectWindow(windows);
    int page = 0;
    for (std::size_t i = 0; i < inventory.size(); ++i) {
      if (list->getItemCount(page) >= kItemsPerPage && page + 1 < CDungeonSelect::kPages) ++page;
      // Item 4 gets the value 4 when usable and 1004 when not. The two ranges stay apart as long
      // as inventory indices are below 1000.
      const int value = static_cast<int>(i) + (IsUsableInField(inventory[i]) ? 0 : kNotUsableItem);
      list->addItem(page, inventory[i].getDisplayName(), inventory[i].getInfoText(), value, true);
    }
    // The placeholder carries -1, so picking it takes the same way back as a cancel.
    if (inventory.empty()) list->addItem(0, "アイテムがありません。", "", -1, true);
    list->open(rightOf(mainMenu()), kMenuY, true, -1);
    return;
  }
  CDungeonSelect* top = windows.back();
  if (!top->isFinished()) return;
  // Serves both levels: from the item list it returns to the main menu, from the action window to
  // the item list.
  if (top->result == -1) {
    removeTop();
    windows.back()->reopen();
    return;
  }
  if (windows.size() == 2) {
    const int value = top->result;
    const bool usable = value < kNotUsableItem;
    const int n = usable ? value : value - kNotUsableItem;
    if (n < 0 || static_cast<std::size_t>(n) >= inventory.size()) return;
    const std::string name = inventory[static_cast<std::size_t>(n)].getDisplayName();
    CDungeonSelect* action = PushSelectWindow(windows);
    // For an unusable item this entry carries -1 and therefore just leads back to the list.
    // Throwing away uses -2 to stay distinct from both the cancel and an index.
    action->addItem(0, "使う", name + (usable ? "\n使用します。" : "\n使用できません。"), usable ? n : -1, true);
    action->addItem(0, "捨てる", name + "\n捨てます。", -2, true);
    action->open(top->x, top->y, true, -1);
    return;
  }
  const int value = top->result;
  // The action window only says "throw away"; which item is meant is still in the result of the
  // list below it, with the offset taken off again.
  if (value == -2) {
    int n = windows[1]->result;
    if (n >= kNotUsableItem) n -= kNotUsableItem;
    if (n >= 0 && static_cast<std::size_t>(n) < inventory.size()) {
      const std::string text = inventory[static_cast<std::size_t>(n)].getDisplayName() + "\n捨てました。";
      inventory.erase(inventory.begin() + n);
      game.setHelpLine(text.c_str());
    }
    // The item list goes as well as the action window, because its values are inventory positions
    // and the erase has shifted those after the removed item.
    removeTop();
    removeTop();
    mainMenu()->reopen();
  } else if (value >= 0) {
    game.replaceState(Count_Ptr<CDungeonStateBase>(new CDungeonStateUseItem(value)));
  }
}

// Fainted members are listed too, since the status sheet and the reordering of commands share this
// window.
void CDungeonStateShowMenu2::openMemberList() {
  CDungeonSelect* members = PushSelectWindow(windows);
  members->keepOpen = true;
  AddMembers(*mainObject, members, true);
  members->open(rightOf(mainMenu()), kMenuY, true, -1);
}

// The window stays Decided after a pick, so the index would be returned again on the next call.
// The callers prevent that by pushing a window above it or by replacing the state at once.
int CDungeonStateShowMenu2::chooseMember() {
  if (windows.size() == 1) {
    openMemberList();
    return -1;
  }
  CDungeonSelect* members = windows[1];
  if (windows.size() > 2 || members->state != CDungeonSelect::Decided) return -1;
  if (members->result == -1) {
    removeTop();
    BackToChoosing(mainMenu());
    return -1;
  }
  return members->result;
}

// Up to two windows the member is still being chosen; the third is that member's command list, and
// chosenCharacter remembers whose it is.
void CDungeonStateShowMenu2::updateCommandMenu() {
  CDungeonMain& game = *mainObject;
  if (windows.size() <= 2) {
    const int index = chooseMember();
    if (index < 0) return;
    chosenCharacter = index;
    CDungeonSelect* commands = PushSelectWindow(windows);
    commands->keepOpen = true;
    fillFieldCommandList(game.m_characters[static_cast<std::size_t>(chosenCharacter)].Get());
    return;
  }
  CDungeonSelect* top = windows.back();
  if (top->state != CDungeonSelect::Decided) return;
  CDungeonCharacter* character = game.m_characters[static_cast<std::size_t>(chosenCharacter)].Get();
  const int value = top->result;
  if (value == -1) {
    removeTop();
    BackToChoosing(windows.back());
    return;
  }
  // Shift reorders instead of using, so it works on unusable commands as well: 65539 % 65536 gives
  // slot 3. The list is then rebuilt, as its values name slots whose contents may have moved.
  if (top->shiftHeld) {
    // The value carries the slot; the move takes its place among the
    // filled slots.
    MoveCommandToFront(character, CommandPositionOfSlot(character, value % kNotUsableHere));
    fillFieldCommandList(character);
    return;
  }
  // The offset is tested first, so getCommand receives only a real slot. A 0 from useFieldCommand
  // means the menu is still in place and must take input again; after -1 the windows are left
  // alone.
  if (value >= kNotUsableHere || useFieldCommand(character->getCommand(value)) == 0) BackToChoosing(top);
}

// Rebuilds the top window in place, both for a new list and after a reorder. The member window
// must lie directly below it, as the position is taken from there.
void CDungeonStateShowMenu2::fillFieldCommandList(CDungeonCharacter* character) {
  CDungeonMain& game = *mainObject;
  CDungeonSelect* window = windows.back();
  window->clear();
  for (int slot = 0; slot < 8; ++slot) {
    const int id = character->getCommand(slot);
    // Slots of commands the table does not know hold -1: nothing to list.
    if (id <= 0) continue;
    const CommandRecord record = GetCommandById(id);
    // useFieldCommand does not test CP or HP again, so the conditions are settled here. The lines
    // below replace this general rule for two commands and tighten it for the sacrifice, which
    // needs someone else to heal.
    bool usable = record.kind == kCommandKindRecovery && CurrentCp(*character) >= record.cpCost && CurrentHp(*character) > 0;
    if (id == kCommandInvisibility) usable = true;
    if (id == kCommandTeleport) usable = CurrentCp(*character) >= kTeleportCp;
    if (id == kCommandSacrifice) usable = usable && game.m_party.size() >= 2;
    window->addItem(0, record.displayName, record.description, slot + (usable ? 0 : kNotUsableHere), true);
  }
  if (window->getItemCount(0) == 0) window->addItem(0, "コマンドを持っていません", "", -1, true);
  const CDungeonSelect* members = windows[windows.size() - 2];
  window->open(rightOf(members), members->y, true, -1);
}

// The commands with fixed ids come before the test on the kind. The sacrifice is offered only when
// its kind is recovery, so the cure branch would otherwise catch it.
int CDungeonStateShowMenu2::useFieldCommand(int id) {
  CDungeonMain& game = *mainObject;
  if (id <= 0 || chosenCharacter < 0) return 0;
  CDungeonCharacter* user = game.m_characters[static_cast<std::size_t>(chosenCharacter)].Get();
  if (id == kCommandTeleport) {
    game.replaceState(Count_Ptr<CDungeonStateBase>(new CDungeonStateReturnCity(chosenCharacter)));
    return -1;
  }
  if (id == kCommandInvisibility) {
    // A second use shows the party again. While the flag is set, CDungeonStateMove::step draws a
    // new encounter count on each completed step, so the count does not run down.
    game.m_partyHidden = !game.m_partyHidden;
    game.replaceState(KeyIn(game.m_partyHidden ? "パーティの姿が消えてゆく…。" : "パーティは姿を現した！"));
    return -1;
  }
  if (id == kCommandSacrifice) {
    // The user gives up all CP rather than a fixed cost. The others are filled without a look at
    // their HP, so fainted members recover too.
    user->setCp(0);
    user->setHp(0);
    for (int index : game.m_party) {
      if (index == chosenCharacter) continue;
      CDungeonCharacter* member = game.m_characters[static_cast<std::size_t>(index)].Get();
      member->setHp(member->getHpMax(true));
    }
    game.replaceState(NewKeyInMessage("サクリファイス！\nパーティは全回復！\n" + user->getName() + "は気絶！", 100, true));
    return -1;
  }
  const CommandRecord record = GetCommandById(id);
  // Ids 420 to 423 get 0 even when their kind is recovery, which sends the player back to the
  // command list.
  if (record.kind == kCommandKindRecovery && (id < 420 || id > 423)) {
    game.replaceState(Count_Ptr<CDungeonStateBase>(new CDungeonStateUseCureMagic(chosenCharacter, record)));
    return -1;
  }
  return 0;
}

void CDungeonStateShowMenu2::updateStatus() {
  CDungeonMain& game = *mainObject;
  const int index = chooseMember();
  if (index < 0) return;
  // The sheet starts from a position in the party, not a character index: with a party of 4, 2, 7
  // and character 2 chosen, start is 1. The loop below adds members in party order so that this
  // position fits.
  const auto at = std::find(game.m_party.begin(), game.m_party.end(), index);
  const int start = at == game.m_party.end() ? 0 : static_cast<int>(at - game.m_party.begin());
  Count_Ptr<CDungeonStateShowStatus> sheet(new CDungeonStateShowStatus(start, true, false));
  for (int index : game.m_party) sheet.Get()->addCharacter(game.m_characters[static_cast<std::size_t>(index)]);
  game.replaceState(Count_Ptr<CDungeonStateBase>(sheet));
}

// --- using an item ---------------------------------------------------------------

CDungeonStateUseItem::~CDungeonStateUseItem() { delete targetWindow; }

// A window is opened only for the two specials that heal one member. For the others targetWindow
// stays null, and update() acts on its first call.
int CDungeonStateUseItem::enter() {
  CDungeonMain& game = *mainObject;
  if (index < 0 || static_cast<std::size_t>(index) >= game.m_inventory.size()) return 0;
  const CDungeonItem& item = game.m_inventory[static_cast<std::size_t>(index)];
  if (item.special == kItemSpecialHpOne || item.special == kItemSpecialCpOne) {
    targetWindow = new CDungeonSelect(3);
    const std::string help = item.getDisplayName() + "\n誰に使いますか？";
    for (int member : game.m_party) {
      CDungeonCharacter* c = game.m_characters[static_cast<std::size_t>(member)].Get();
      if (CurrentHp(*c) > 0) targetWindow->addItem(0, c->getName(), help, member, true);
    }
    targetWindow->open(kMenuX, kMenuY, true, -1);
  }
  return 0;
}

int CDungeonStateUseItem::update() {
  CDungeonMain& game = *mainObject;
  if (index < 0 || static_cast<std::size_t>(index) >= game.m_inventory.size()) {
    game.popState();
    return 0;
  }
  std::vector<int> targets;
  if (targetWindow != nullptr) {
    if (!targetWindow->isFinished()) return 0;
    // A cancel leaves before the item is taken out of the inventory, so nothing is used up.
    if (targetWindow->result < 0) {
      game.popState();
      return 0;
    }
    targets.push_back(targetWindow->result);
  }
  // Copied, not referenced: the erase on the next line would leave a reference pointing at another
  // item or past the end.
  const CDungeonItem item = game.m_inventory[static_cast<std::size_t>(index)];
  game.m_inventory.erase(game.m_inventory.begin() + index);

  auto* report = new CDungeonStateMessageForDamage;
  const std::string used = item.getDisplayName() + "を使った！";
  report->addLine(used, game.getMessageTime());
  report->addLine(used, CDungeonStateMessageForDamage::kHeader);
  // The whole party replaces the target list here; fainted members in it are passed over in the
  // loop.
  if (item.special == kItemSpecialHpAll || item.special == kItemSpecialCpAll) targets = game.m_party;
  const bool cp = item.special == kItemSpecialCpOne || item.special == kItemSpecialCpAll;
  if (item.special < kItemSpecialHpOne || item.special > kItemSpecialCpAll) targets.clear();
  for (int index : targets) {
    CDungeonCharacter* c = game.m_characters[static_cast<std::size_t>(index)].Get();
    if (CurrentHp(*c) <= 0) continue;
    const int before = cp ? CurrentCp(*c) : CurrentHp(*c);
    if (cp) {
      c->addCp(item.recoveryAmount);
    } else {
      c->addHp(item.recoveryAmount);
    }
    // Measured from capped readings, so the report shows what was gained and not the item's
    // nominal amount.
    const int after = cp ? CurrentCp(*c) : CurrentHp(*c);
    report->addLine("", CDungeonStateMessageForDamage::kClear);
    report->addLine(c->getName() + "は" + (cp ? "CP" : "HP") + "が" + std::to_string(after - before) + "回復！",
                    game.getMessageTime());
  }
  static constexpr int kColours[4][3] = {{32, 32, 128}, {64, 64, 255}, {32, 96, 96}, {64, 128, 128}};
  // The special's distance from kItemSpecialHpOne selects the colour row, so the table must keep
  // the order of the specials.
  const int k = item.special - kItemSpecialHpOne;
  const bool coloured = k >= 0 && k < 4;
  PushReport(game, report, coloured ? kColours[k][0] : 0, coloured ? kColours[k][1] : 0, coloured ? kColours[k][2] : 0,
             coloured);
  return 0;
}

// --- cures ---------------------------------------------------------------------------

CDungeonStateUseCureMagic::CDungeonStateUseCureMagic(int user, const CommandRecord& command)
    : user(user), command(command) {}

// select is still null when no member had to be chosen; deleting null does nothing.
CDungeonStateUseCureMagic::~CDungeonStateUseCureMagic() { delete select; }

// Mode 3 takes the party, mode 4 the caster, and other modes ask for one member. An empty target
// list is what tells update() to wait for the window.
int CDungeonStateUseCureMagic::enter() {
  CDungeonMain& game = *mainObject;
  targets.clear();
  if (command.targetMode == 3) {
    targets = game.m_party;
  } else if (command.targetMode == 4) {
    targets.push_back(user);
  } else {
    select = new CDungeonSelect(3);
    // Fainted members can be picked only for kCommandReincarnation, matching the test in update().
    AddMembers(game, select, command.id == kCommandReincarnation);
    select->open(kMenuX, kMenuY, true, -1);
  }
  return 0;
}

int CDungeonStateUseCureMagic::update() {
  CDungeonMain& game = *mainObject;
  if (targets.empty()) {
    // No targets and no window happens when the party itself was empty; the state then simply
    // ends.
    if (select == nullptr) {
      game.popState();
      return 0;
    }
    if (!select->isFinished()) return 0;
    if (select->result < 0) {
      game.popState();
      return 0;
    }
    targets.push_back(select->result);
  }
  CDungeonCharacter* caster = game.m_characters[static_cast<std::size_t>(user)].Get();
  // Stats and bonuses come from saves and peers: the sums and the product
  // below are taken in 64 bits, so a strong caster never wraps around to a
  // weak cure, and a cure pulled below nothing by its bonuses heals nothing
  // rather than hurting.
  int64_t light = caster->getStatus(3, true);
  for (int j = 0; j < 6; ++j) light += caster->getEquip(j).getBonus(3);
  // Half of the status and equipment sum, plus each effect of kind 1: a sum of 80 and one effect
  // of 50 give a power of 90.
  int64_t power = light / 2;
  for (int slot = 0; slot < 3; ++slot) {
    if (command.getEffectKind(slot) == 1) power += command.getEffectValue(slot);
  }
  auto* report = new CDungeonStateMessageForDamage;
  const std::string title = command.displayName + "！";
  report->addLine(title, game.getMessageTime());
  report->addLine(title, CDungeonStateMessageForDamage::kHeader);
  for (int index : targets) {
    CDungeonCharacter* c = game.m_characters[static_cast<std::size_t>(index)].Get();
    // The roll varies the power by a percentage: power 90 with a roll of 5 heals 95 * 90 / 100 =
    // 85. It is drawn before the faint test, so skipped members use up a random number too.
    const int64_t heal = std::max<int64_t>((90 + static_cast<int64_t>(Random(20))) * power / 100, 0);
    if (CurrentHp(*c) <= 0 && command.id != kCommandReincarnation) continue;
    const int before = CurrentHp(*c);
    // Saturate brings the 64-bit sum back into range for setHp. The report then reads the capped
    // HP, so healing beyond the maximum is not counted.
    c->setHp(Saturate(before + heal));
    report->addLine("", CDungeonStateMessageForDamage::kClear);
    report->addLine(c->getName() + "は" + std::to_string(CurrentHp(*c) - before) + "回復！", game.getMessageTime());
  }
  // Paid once per cast, whatever the number of targets, and only here, so cancelling the choice
  // costs nothing.
  caster->addCp(-command.cpCost);
  PushReport(game, report, 64, 64, 224, true);
  return 0;
}

// --- the return to the town ---------------------------------------------------------

CDungeonStateReturnCity::~CDungeonStateReturnCity() { delete select; }

// The question stands in the help line, so the window's own help is switched off. Only the value 0
// means yes.
int CDungeonStateReturnCity::enter() {
  mainObject->setHelpLine("街に戻ります。\nよろしいですか？");
  select = new CDungeonSelect(3);
  select->addItem(0, "はい", "", 0, true);
  select->addItem(0, "いいえ", "", -1, true);
  select->showHelp = false;
  select->open(kMenuX, kMenuY, true, -1);
  return 0;
}

// Either answer ends the state, but only a yes costs CP. The map name set here is what runDungeon
// compares after updating the states, and it makes the dungeon loop return 1.
int CDungeonStateReturnCity::update() {
  CDungeonMain& game = *mainObject;
  if (!select->isFinished()) return 0;
  game.popState();
  if (select->result == 0) {
    game.m_characters[static_cast<std::size_t>(user)].Get()->addCp(-kTeleportCp);
    game.m_mapName = "街";
  }
  return 0;
}
