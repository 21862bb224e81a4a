// After victory: money and experience, level-ups with their stat lines, the
// commands of the class at the new levels, and their placing (with the seal
// menu when all eight command slots are taken).
#include "game/battle/BattleRewards.h"

#include "game/battle/DungeonBattle.h"

namespace {

// A combined command and the four commands it needs in the command slots.
struct CombinedCommand {
  // Looked up by canLearnCommand; an id without an entry in the table has no prerequisites.
  int command;
  int prerequisites[4];
};

const CombinedCommand kCombinedCommands[] = {
    {323, {305, 315, 312, 316}},    // マスタートラップ
    {701, {710, 720, 711, 721}},    // 基本忍術
    {930, {901, 904, 907, 910}},    // マスタースペルＲ
    {931, {903, 906, 909, 912}},    // マスタースペルＧ
    {932, {902, 905, 908, 911}},    // マスタースペルＢ
    {1010, {1000, 1001, 1002, 1003}},  // マスタースペルＬ
};

// Same order as the values RecordValues writes, because giveRewards pairs label and value by
// index.
const char* const kStatLabels[8] = {"攻撃", "防御", "敏捷", "光術", "闇術", "運", "HP", "CP"};

// Called before and after each level-up so that the differences give the stat lines; 6 and 7 hold
// the maximum HP and CP.
void RecordValues(const CDungeonCharacter& c, int values[8]) {
  for (int j = 0; j < 6; ++j) values[j] = c.getStatus(j, true);
  values[6] = c.getHpMax(true);
  values[7] = c.getCpMax(true);
}

}  // namespace

// Empty slots are skipped, so an item's position does not tell its slot. The value, a command id,
// is what applySealChoice searches the slots for.
std::vector<SealMenuItem> SealMenuItems(const CDungeonCharacter& member, int newCommand) {
  static const char kQuestion[] = "どれを封印しますか？\n";
  std::vector<SealMenuItem> items;
  items.push_back({"取得コマンド", "", -1, false, true});
  const CommandRecord fresh = GetCommandById(newCommand);
  items.push_back({fresh.displayName, kQuestion + fresh.description, -1, true, false});
  for (int s = 0; s < 8; ++s) {
    const int id = member.getCommand(s);
    if (id <= 0) continue;
    const CommandRecord r = GetCommandById(id);
    items.push_back({r.displayName, kQuestion + r.description, id, true, false});
  }
  return items;
}

// The first entry with this level wins; 0 stands for nothing to learn, also for a null class.
int CDungeonBattle::getClassCommandAtLevel(const CDungeonClass* cls, int level) {
  if (cls == nullptr) return 0;
  for (int i = 0; i < cls->getLearnCount(); ++i)
    if (cls->getLearnLevel(i) == level) return cls->getLearnCommand(i);
  return 0;
}

// 930, for example, is refused while even one of 901, 904, 907 and 910 is not held.
bool CDungeonBattle::canLearnCommand(const CDungeonCharacter& character, int command) {
  for (const CombinedCommand& c : kCombinedCommands) {
    if (c.command != command) continue;
    for (int p : c.prerequisites)
      if (!character.hasCommand(p)) return false;
    return true;
  }
  return true;
}

// Network play gets the victory line and nothing else: no money, experience or level-ups.
void CDungeonBattle::giveRewards() {
  messages.clear();
  if (inNetworkPlay()) {
    pushMessage("戦闘に勝利！", 0, 800, 0, 0);
    return;
  }
  // Multiplied in 64 bits and then pinned: 300000000 times 8 is 2400000000, which becomes
  // 2147483647. The constructor has already divided the enemy's experience by the number of
  // members.
  long long exp = enemy->getExp();
  if ((enemy->getFlags() & 1) != 0) exp *= 8;  // the strong enemy
  const int share = exp > INT32_MAX ? INT32_MAX : static_cast<int>(exp);
  pushMessage(std::to_string(enemy->getRia()) + "Ria獲得！", 0, -1, 0, 0);
  pushMessage(std::to_string(share) + "Exp獲得！", 0, -1, 0, 0);
  m_host->addRia(enemy->getRia());
  // The lists are emptied for fallen members too, so no command from an earlier call is left to be
  // placed; experience goes to those still standing.
  for (int m = 1; m <= memberCount; ++m) {
    learnedCommands[m - 1].clear();
    if (battleHp[m] > 0) battlers[m]->addExp(share);
  }
  for (int m = 1; m <= memberCount; ++m) {
    if (battleHp[m] <= 0) continue;
    CDungeonCharacter& c = *battlers[m];
    // One victory can bring several levels. With 250 points and a need of 100, 150 stay and are
    // tested against the need read anew after the level-up.
    while (c.getExp() >= c.getNextLevelExp()) {
      // Must come before levelUp, so that the need taken off is the one just tested.
      c.setExp(c.getExp() - c.getNextLevelExp());
      int before[8], after[8];
      RecordValues(c, before);
      c.levelUp();
      RecordValues(c, after);
      noHeader();
      freshWindow();
      pushMessage(c.getName() + "はLevel Up！(Lv" + std::to_string(c.getLevel()) + ")", 4, -1, 0, 0);
      for (int j = 0; j < 8; ++j) {
        // The difference of two ints may not fit an int, hence 64 bits; values that did not rise
        // get no line.
        const long long d = static_cast<long long>(after[j]) - before[j];
        if (d <= 0) continue;
        freshWindow();
        pushMessage(std::string(kStatLabels[j]) + "+" + std::to_string(d) + "！", 0, -1, 0, 0);
      }
      const Count_Ptr<CDungeonClass> cls = c.getClass();
      const int learned = getClassCommandAtLevel(cls.get(), c.getLevel());
      if (learned != 0 && !c.hasCommand(learned) && canLearnCommand(c, learned)) {
        learnedCommands[m - 1].push_back(learned);
        freshWindow();
        pushMessage(GetCommandName(learned, false) + "を覚えた！", 0, -1, 0, 0);
      }
    }
  }
}

// True once the lists are empty. False means that phase 111 was set for the seal menu; phase 110
// later calls this again for the rest.
bool CDungeonBattle::assignLearnedCommands() {
  if (inNetworkPlay()) return true;
  for (int i = 1; i <= memberCount; ++i) {
    std::vector<int32_t>& list = learnedCommands[i - 1];
    while (!list.empty()) {
      const int id = list.front();
      // Removed before it is placed, so the call after the seal menu goes on with the next command
      // instead of offering this one again.
      list.erase(list.begin());
      pendingCommand() = id;
      // A prerequisite may have been sealed since the level-up.
      if (!canLearnCommand(*battlers[i], id)) continue;
      int slot = 0;
      while (slot < 8 && battlers[i]->getCommand(slot) > 0) ++slot;
      if (slot < 8) {
        battlers[i]->setCommand(slot, id);
        continue;
      }
      // openSealMenu and applySealChoice take the member from here and the command from
      // pendingCommand.
      sealMember = i;
      phase = 111;
      return false;
    }
  }
  return true;
}

void CDungeonBattle::openSealMenu() {
  if (m_input != nullptr) m_input->openSeal(*this, sealMember, pendingCommand());
  m_host->setHelpLine("コマンドは８個までしか\n習得できません。");
}

// Polled each frame of phase 112; -2 means that the menu is still open.
void CDungeonBattle::applySealChoice() {
  m_host->setHighlightSlot(sealMember - 1);
  // Without a command input (a headless battle) the new command is given up.
  const int v = m_input != nullptr ? m_input->pollSeal(*this, sealMember) : -1;
  if (v == -2) return;
  menuChoice = v;
  // The menu opens only when all eight slots hold ids above 0, so -1 (giving up) matches no slot
  // and changes nothing.
  for (int s = 0; s < 8; ++s)
    if (battlers[sealMember]->getCommand(s) == v) battlers[sealMember]->setCommand(s, pendingCommand());
  phase = 110;
}
