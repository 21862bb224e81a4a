/*
 * Lets the player choose a member's command, and the command to seal when a new one is learned.
 * Both uses fill the same menu, place it through layoutMenu() and are read by pollCommandMenu()
 * once a frame. A command aimed at one member opens a second window for the target, and until that
 * closes the main menu is not read. The choice ends up in menuChoice and the target in
 * battle.memberTarget.
 */
#include "game/battle/play/BattleCommandWindow.h"

#include <vector>

#include "game/battle/CombinedSkills.h"
#include "game/battle/DungeonBattle.h"
#include "game/flow/DungeonHost.h"
#include "game/rules/CommandRecord.h"
#include "toveSDK/draw/ExtendedFont.h"

int CommandMenuTop = 10;
// Zero means not measured yet; the first layoutMenu() fills it in and later menus reuse it.
int CommandMenuWidth = 0;

namespace {

constexpr int kCommandIdFullRevival = 414;  // リンカネーション
constexpr int kCommandIdSacrifice = 415;    // サクリファイス
constexpr int kSealPhase = 112;

// The width of the widest command name: among the names of the greatest
// byte length, the one that measures widest in the battle's font.
int MeasureCommandMenuWidth() {
  // Listing never builds the table; a lookup does.
  GetCommandById(kCommandIdNormalAttack);
  std::vector<std::string> names;
  GetAllCommandNames(names, false);
  size_t longest = 0;
  for (const std::string& name : names) longest = std::max(longest, name.size());
  CExtendedFont font;
  font.SetSize(12);
  font.SetColor(0xFFFFFF);
  font.SetFace(1);
  font.SetWeight(300);
  int widest = 0;
  for (const std::string& name : names) {
    if (name.size() != longest) continue;
    int w = 0, h = 0;
    font.SetText(name);
    font.GetSize(w, h);
    widest = std::max(widest, w);
  }
  return widest;
}

}  // namespace

// A null host makes m_host fall back to GetDungeonHost(); the target window is built with m_host.
CBattleCommandWindow::CBattleCommandWindow(IDungeonHost* host)
    : menu(3, host), m_host(host != nullptr ? host : GetDungeonHost()) {}

CBattleCommandWindow::~CBattleCommandWindow() = default;

void CBattleCommandWindow::open(CDungeonBattle& battle, int member) { openCommandMenu(battle, member); }

int CBattleCommandWindow::poll(CDungeonBattle& battle, int member) {
  return pollCommandMenu(battle, member) ? menuChoice : -1;
}

void CBattleCommandWindow::openCommandMenu(CDungeonBattle& battle, int m) {
  menu.clear();
  menu.alwaysHeader = true;
  // Fleeing stays listed but disabled when bit 0 of the enemy's flags is set or in network play.
  const bool canFlee = (battle.enemy->getFlags() & 1) == 0 && !battle.inNetworkPlay();
  menu.addLabel(0, "通常攻撃", kCommandIdNormalAttack, true);
  menu.addLabel(0, "全力攻撃", kCommandIdAllOut, true);
  menu.addLabel(0, "防御行動", kCommandIdGuard, true);
  menu.addLabel(0, "回避行動", kCommandIdEvade, true);
  menu.addLabel(0, "逃げる", kCommandIdFlee, canFlee);
  const CDungeonCharacter* c = battle.battlers[m];
  // Plain commands share page 1. Combined skills wait for the second pass, where each looks for a
  // free page of its own.
  for (int s = 0; s < 8; ++s) {
    const int id = c->getCommand(s);
    if (id > 0 && FindCombinedSkill(id) == nullptr) addCommandItem(battle, m, 1, GetCommandName(id, false));
  }
  for (int s = 0; s < 8; ++s) {
    const CombinedSkill* skill = FindCombinedSkill(c->getCommand(s));
    if (skill == nullptr) continue;
    // With all ten pages taken the skill gets none.
    const int page = firstFreeMenuPage();
    if (page < 0) continue;
    for (const char* name : skill->commands) addCommandItem(battle, m, page, name);
  }
  layoutMenu(true);
}

void CBattleCommandWindow::addCommandItem(CDungeonBattle& battle, int m, int page, const std::string& name) {
  const CommandRecord record = GetCommand(name);
  if (record.kind == 0) return;  // passive skills, and names the table does not know
  // CP equal to the cost is enough: 5 CP pays for a cost of 5. Commands the member cannot pay for
  // are shown disabled, not left out.
  bool enabled = battle.battleCp[m] >= record.cpCost;
  if (record.id == kCommandIdSacrifice && battle.memberCount < 2) enabled = false;
  menu.addItem(page, name, record.description, record.id, enabled);
}

// A page is free while its label list is empty, so a member without plain commands leaves page 1
// to a combined skill.
int CBattleCommandWindow::firstFreeMenuPage() const {
  for (int page = 0; page < CDungeonSelect::kPages; ++page)
    if (menu.labels[page].empty()) return page;
  return -1;
}

void CBattleCommandWindow::layoutMenu(bool cancellable) {
  if (CommandMenuWidth < 1) CommandMenuWidth = MeasureCommandMenuWidth();
  setMenuLeft(CommandMenuWidth);
  menu.keepOpen = true;
  menu.minWidth = CommandMenuWidth;
  menu.greyFocusable = true;
  menu.x = menuLeft;
  menu.y = CommandMenuTop;
  menu.cancellable = cancellable;
  // Differs from the -1 of poll() and the -2 of pollSeal(), which mean that no choice has been
  // made yet, so a cancel cannot be mistaken for waiting.
  menu.cancelValue = -3;
  menu.layout();
  menu.active = true;
}

bool CBattleCommandWindow::pollCommandMenu(CDungeonBattle& battle, int m) {
  if (subWindow.get() != nullptr) {
    subWindow->active = true;
    if (!subWindow->isFinished()) return false;
    // The result has to be read before Reset() lets go of the window. A cancelled window gives -1,
    // which also stays in memberTarget until another target is picked.
    const int target = subWindow->result;
    battle.memberTarget[m] = target;
    subWindow.Reset();
    if (target == -1) {
      // Back to the commands, on the same page with the same cursor.
      menu.state = CDungeonSelect::Choosing;
      menu.clockStep = 1;
      return false;
    }
    menu.active = false;
    return true;
  }
  if (menu.state != CDungeonSelect::Decided) return false;
  menuChoice = menu.result;
  const CommandRecord record = GetCommandById(menuChoice);
  // In the seal phase a command is picked to be given up, not used, so even a one-member recovery
  // asks for no target.
  if (battle.phase == kSealPhase || record.targetMode != 2) {
    menu.active = false;
    return true;
  }
  openTargetMenu(battle, record.id == kCommandIdFullRevival);
  return false;
}

void CBattleCommandWindow::openTargetMenu(CDungeonBattle& battle, bool includeFallen) {
  subWindow.Set(new CDungeonSelect(3, m_host));
  // The item value is the battler index, which starts at 1 and goes into memberTarget unchanged,
  // so it never collides with the cancel value -1.
  for (int i = 1; i <= battle.memberCount; ++i)
    if (includeFallen || battle.battleHp[i] > 0) subWindow->addLabel(0, battle.battlers[i]->getName(), i, true);
  subWindow->cancellable = true;
  subWindow->cancelValue = -1;
  subWindow->layout();
  int w = 0, h = 0;
  subWindow->getPageSize(0, w, h);
  subWindow->y = CommandMenuTop;
  // The width is known only after layout(). With menuLeft at 200 and a page 80 wide, x becomes
  // 118, leaving a gap of 2 before the command menu.
  subWindow->x = menuLeft - w - 2;
}

void CBattleCommandWindow::openSeal(CDungeonBattle& battle, int member, int newCommand) {
  menu.clear();
  const std::string question = "どれを封印しますか？\n";
  menu.addLabelFlags(0, "取得コマンド", -1, false, true);
  const CommandRecord learned = GetCommandById(newCommand);
  // The new command carries -1 instead of its id, so picking it gives up the new command, while
  // the entries below return the id of the known command to seal.
  menu.addItem(0, GetCommandName(newCommand, false), question + learned.description, -1, true);
  const CDungeonCharacter* c = battle.battlers[member];
  for (int s = 0; s < 8; ++s) {
    const int id = c->getCommand(s);
    if (id <= 0) continue;
    menu.addItem(0, GetCommandName(id, false), question + GetCommandById(id).description, id, true);
  }
  // Not cancellable: the player has to settle on one of the entries.
  layoutMenu(false);
  menu.showHelp = false;
}

int CBattleCommandWindow::pollSeal(CDungeonBattle& battle, int member) {
  // Waiting is -2 here because -1 is a real answer, the new command itself.
  return pollCommandMenu(battle, member) ? menuChoice : -2;
}
