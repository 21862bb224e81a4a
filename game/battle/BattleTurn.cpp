// Turn order, the enemy's choice, the start and end of a turn and the
// execution of one battler's action up to its kind's procedure.
#include <algorithm>

#include "game/battle/BattleRandom.h"
#include "game/battle/DungeonBattle.h"
#include "game/rules/Saturate.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

// The party resistances of the support commands, in the order the turn
// start adds them and the order the turn end takes them back.
struct SupportKeys {
  int command;
  const char* word;  // "パーティ全体に" + word + "耐性がついた！"
  // Must name the same keys as removed: a key missing there would keep its resistance after the
  // turn.
  std::vector<int> added;
  std::vector<int> removed;
};

// Built on the first call and never changed, so the pointers FindSupport returns stay valid.
const std::vector<SupportKeys>& Supports() {
  static const std::vector<SupportKeys> table = {
      {207, "", {12, 14, 13}, {12, 13, 14}},
      {430, "紅", {12}, {12}},
      {431, "碧", {14}, {14}},
      {432, "蒼", {13}, {13}},
      {433, "ステータス", {0, 1, 2, 3, 4, 5, 6}, {0, 3, 4, 5, 6, 1, 2}},
  };
  return table;
}

// Null sends beginTurn and endTurn on to their next case.
const SupportKeys* FindSupport(int command) {
  for (const SupportKeys& s : Supports())
    if (s.command == command) return &s;
  return nullptr;
}

// The party raises of the turn: attack and defence added to every member.
struct Raise {
  // The amounts are added by beginTurn and taken back by endTurn, both through FindRaise, so one
  // entry serves both directions.
  int command;
  const char* word;  // "パーティ全体の" + word + "がアップ！"
  int attack;
  int defence;
};

const Raise kRaises[] = {
    {1020, "攻撃力", 40, 0},  {1021, "防御力", 0, 40},          {1022, "攻撃力", 80, 0},
    {1023, "防御力", 0, 80},  {1024, "攻撃力と防御力", 80, 80},
};

const Raise* FindRaise(int command) {
  for (const Raise& r : kRaises)
    if (r.command == command) return &r;
  return nullptr;
}

}  // namespace

// Draws a new order when the list is empty, then takes battlers from its end, skipping those who
// have fallen since. The order may be refilled within a turn and name battlers who have already
// acted; phase 10 passes over them. Gives -1 only when nobody stands.
int CDungeonBattle::getNextBattler() {
  for (;;) {
    if (turnOrder.empty()) {
      for (int i = 0; i <= memberCount; ++i) {
        if (battleHp[i] <= 0) continue;
        // 75 to 125 percent of the stat: a value of 40 gives an order value between 30 and 50.
        const int factor = BattleRandom(51) + 75;
        turnOrder.push_back({i, Saturate(static_cast<int64_t>(factor) * battleStats[i][2] / 100)});
      }
      if (turnOrder.empty()) {
        Err.Out("getNextBattler で全員が気絶中。");
        return -1;
      }
      // Ascending, as the fastest is taken from the back. On equal values the higher index
      // therefore acts first, so a member goes before the enemy.
      std::stable_sort(turnOrder.begin(), turnOrder.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    const int b = turnOrder.back().first;
    turnOrder.pop_back();
    if (battleHp[b] > 0) return b;
  }
}

// Walks through the action list in order and starts again at 0 after the last; no random draw is
// involved.
int CDungeonBattle::chooseEnemyCommand() {
  ++enemyActionIndex;
  if (enemyActionIndex >= enemy->getActionCount()) enemyActionIndex = 0;
  return enemyActionIndex;
}

// Refuses a cost that cannot be paid and leaves the CP as it is: 5 CP with -8 stays 5 and gives
// false. A gain stops at the maximum.
bool CDungeonBattle::changeCp(int battler, int delta) {
  if (!valid(battler)) return false;
  const long long v = static_cast<long long>(battleCp[battler]) + delta;
  if (v < 0) return false;
  battleCp[battler] = static_cast<int>(std::min<long long>(v, battlers[battler]->getCpMax(true)));
  return true;
}

// Carries out the commands that take effect before the first action. True tells phase 20 that
// there are messages to play before phase 10.
bool CDungeonBattle::beginTurn() {
  messages.clear();
  bool any = false;
  for (int g = 0; g <= memberCount; ++g) {
    const int c = command[g];
    if (c < 0) continue;
    // The command value itself is compared: the enemy's is an index into
    // its action list and never names one of these commands.
    const int id = c;
    const CommandRecord rec = GetCommandById(c);
    const int animation = g == 0 ? rec.getEnemyAnimation() : rec.getMemberAnimation();
    if (id == 203) {
      pushMessage(nameOf(g) + "は" + rec.displayName + "！", 0, -1, 0, 0);
      changeCp(g, -rec.cpCost);
      pushCpUpdate(g);
      // Bit 1 marks the battler as having acted, so phase 10 does not pick it; bit 4 makes
      // pickRandomTarget choose this member for an enemy that is not confused.
      turnFlags[g] |= 1 | 4;
    } else if (id == 204) {
      // No CP is taken here: the action itself runs in endTurn through executeAction, which does
      // the charging.
      turnFlags[g] |= 1 | 2;
      pushMessage(nameOf(g) + "は飛翔した！", 0, -1, 0, 0);
    } else if (const SupportKeys* s = FindSupport(id)) {
      changeCp(g, -rec.cpCost);
      pushMessage(rec.displayName + "！", 1, -1, 0, 0);
      pushCpUpdate(g);
      pushMessage(std::string("パーティ全体に") + s->word + "耐性がついた！", 0, -1, animation, 0);
      // Marked as the turn's own, so the turn end never takes an item's.
      for (int m = 1; m <= memberCount; ++m)
        for (int key : s->added) abilities[m].push_back(BattleAbility{key, 100, true});
    } else if (id == 313 || id == 321) {
      pushMessage(nameOf(g) + "は" + rec.displayName + "を準備！", 0, -1, 0, 0);
      changeCp(g, -rec.cpCost);
      pushCpUpdate(g);
      // Just the announcement, the cost and the mark as having acted.
      turnFlags[g] |= 1;
    } else if (const Raise* r = FindRaise(id)) {
      changeCp(g, -rec.cpCost);
      pushMessage(rec.displayName + "！", 1, -1, 0, 0);
      pushCpUpdate(g);
      pushMessage(std::string("パーティ全体の") + r->word + "がアップ！", 0, -1, animation, 0);
      // Raises add up: two members using 1020 bring an attack of 120 to 200, and endTurn takes 40
      // off for each of them.
      for (int m = 1; m <= memberCount; ++m) {
        battleStats[m][0] = Saturate(static_cast<int64_t>(battleStats[m][0]) + r->attack);
        battleStats[m][1] = Saturate(static_cast<int64_t>(battleStats[m][1]) + r->defence);
      }
    } else {
      // An ordinary command waits for phase 10 and does not count as something to play.
      continue;
    }
    any = true;
  }
  return any;
}

// Counterpart of beginTurn: runs the delayed 204 and takes back the turn's resistances and raises.
// The commands must still be those of the turn start, as they tell what to undo.
bool CDungeonBattle::endTurn() {
  messages.clear();
  bool any = false;
  for (int a = 0; a <= memberCount; ++a) {
    const int c = command[a];
    if (c < 0) continue;
    const int id = c;
    if (id == 204) {
      // Without clearing, so that messages already gathered in this loop are kept.
      executeAction(a, false);
      command[a] = -1;
    } else if (const SupportKeys* s = FindSupport(id)) {
      for (int m = 1; m <= memberCount; ++m) {
        for (int key : s->removed) {
          auto& list = abilities[m];
          // Takes one entry per key and command, so a resistance given twice is also removed
          // twice; entries that are not turnOnly stay.
          auto it = std::find_if(list.begin(), list.end(),
                                 [key](const BattleAbility& e) { return e.key == key && e.turnOnly; });
          if (it != list.end()) list.erase(it);
        }
      }
    } else if (const Raise* r = FindRaise(id)) {
      for (int m = 1; m <= memberCount; ++m) {
        battleStats[m][0] = Saturate(static_cast<int64_t>(battleStats[m][0]) - r->attack);
        battleStats[m][1] = Saturate(static_cast<int64_t>(battleStats[m][1]) - r->defence);
      }
    } else {
      continue;
    }
    any = true;
  }
  return any;
}

// A confused actor may hit any standing, targetable battler, itself included. Otherwise a member
// gets the enemy without a draw, and the enemy picks among the members. -1 means that no target
// was found.
int CDungeonBattle::pickRandomTarget(int actor) {
  std::vector<int> candidates;
  for (int i = 0; i <= memberCount; ++i)
    if (i != actor && battleHp[i] > 0 && targetable(i)) candidates.push_back(i);
  if (valid(actor) && ailments[actor][kAilConfusion] > 0) {
    if (targetable(actor)) candidates.push_back(actor);
    if (candidates.empty()) return -1;
    return candidates[BattleRandom(static_cast<int>(candidates.size()))];
  }
  if (actor != 0) return targetable(0) ? 0 : -1;
  if (candidates.empty()) return -1;
  if (candidates.size() == 1) return candidates[0];
  // Comes before the shuffle, so such a choice uses no random draw.
  for (int c : candidates)
    if ((turnFlags[c] & 4) != 0) return c;
  for (size_t i = 1; i < candidates.size(); ++i)
    std::swap(candidates[i], candidates[BattleRandom(static_cast<int>(i))]);
  // Of the first two after the shuffle the one with more HP is taken, 80 before 30 for instance;
  // on a tie it is the second.
  return battleHp[candidates[0]] > battleHp[candidates[1]] ? candidates[0] : candidates[1];
}

// A negative entry stands for a random target and is drawn here, in a local copy. An entry for
// which none is found counts as down, and so does an empty list.
bool CDungeonBattle::allTargetsDown(int actor, std::vector<int> targets) {
  for (int t : targets) {
    if (t < 0) t = pickRandomTarget(actor);
    if (t < 0) continue;
    if (battleHp[t] > 0) return false;
  }
  return true;
}

// For the enemy, mode 1 is the standing party, 2 to 4 itself, and 5 to 8 one to four random picks.
// For a member, 2 is the chosen target, 3 the party with the fallen, and 4 itself; other modes aim
// at the enemy.
std::vector<int> CDungeonBattle::actionTargets(int a, const CommandRecord& rec) {
  std::vector<int> targets;
  const int mode = rec.targetMode;
  if (a == 0) {
    if (mode == 1) {
      for (int m = 1; m <= memberCount; ++m)
        if (targetable(m) && battleHp[m] > 0) targets.push_back(m);
    } else if (mode >= 2 && mode <= 4) {
      if (targetable(0)) targets.push_back(0);
    } else if (mode >= 5 && mode <= 8) {
      // Mode 6 makes two draws, and both may name the same member.
      for (int k = 0; k < mode - 4; ++k) {
        const int t = pickRandomTarget(0);
        if (t >= 0) targets.push_back(t);
      }
    } else {
      const int t = pickRandomTarget(0);
      if (t >= 0) targets.push_back(t);
    }
  } else if (mode == 2) {
    targets.push_back(memberTarget[a]);
  } else if (mode == 3) {
    for (int m = 1; m <= memberCount; ++m)
      if (targetable(m)) targets.push_back(m);
  } else if (mode == 4) {
    if (targetable(a)) targets.push_back(a);
  } else if (targetable(0)) {
    targets.push_back(0);
  }
  // Replaces a confused member's targets. The enemy's confusion is dealt with in pickRandomTarget
  // instead.
  if (a != 0 && ailments[a][kAilConfusion] > 0) {
    targets.clear();
    if (mode == 3) {
      // An even chance between the whole party and the enemy.
      if (BattleRandom(2) != 0) {
        for (int m = 1; m <= memberCount; ++m)
          if (targetable(m)) targets.push_back(m);
      } else if (targetable(0)) {
        targets.push_back(0);
      }
    } else if (mode == 4) {
      if (targetable(a)) targets.push_back(a);
    } else {
      const int t = pickRandomTarget(a);
      if (t != -1) targets.push_back(t);
    }
  }
  return targets;
}

// Paralysis is tested before sleep, and both before guard and evade, so just one of these lines
// appears. Such a battler pays no CP.
void CDungeonBattle::executeAction(int a, bool clearFirst) {
  if (clearFirst) messages.clear();
  bool acting = true;
  const std::string name = nameOf(a);
  if (ailments[a][kAilParalysis] > 0) {
    pushMessage(name + "は麻痺している！", 0, -1, 0, 0);
    acting = false;
  } else if (ailments[a][kAilSleep] > 0) {
    pushMessage(name + "は眠っている！", 0, -1, 0, 0);
    acting = false;
  } else if (command[a] == kCommandIdGuard) {
    pushMessage(name + "は防御している！", 0, -1, 0, 0);
    acting = false;
  } else if (command[a] == kCommandIdEvade) {
    pushMessage(name + "は回避に専念！", 0, -1, 0, 0);
    acting = false;
  }
  // The enemy's command is an index into its action list, a member's is a command id.
  const CommandRecord rec = a == 0 ? enemy->getAction(command[a]) : GetCommandById(command[a]);
  if (rec.kind == kCommandKindSupport) {
    acting = false;
  } else if (acting && rec.kind >= 1 && rec.kind <= 5) {
    // Paid when the action comes. A battler short of the CP keeps it and
    // acts all the same, unreported (input offers a member no command it
    // cannot pay for; the enemy's CP is optional in its definition).
    changeCp(a, -rec.cpCost);
  }
  // Replaces the playback phase that phase 11 has just set, so the flight starts with the next
  // update.
  if (command[a] == kCommandIdFlee) {
    phase = 103;
    acting = false;
  }
  // Worked out even for a battler that cannot act, so the enemy's random picks are drawn in that
  // case too.
  const std::vector<int> targets = actionTargets(a, rec);
  if (acting) {
    if (targets.empty()) {
      pushMessage(name + "は目標を見失った！", 0, -1, 0, 0);
    } else {
      // Bit 2 makes the action run twice and is used up by it. The second run is dropped when the
      // actor or all its targets are down.
      const int repeats = (oneShotFlags[a] & 2) != 0 ? 2 : 1;
      oneShotFlags[a] &= ~2;
      for (int r = 0; r < repeats; ++r) {
        if (r > 0 && (battleHp[a] <= 0 || allTargetsDown(a, targets))) break;
        switch (rec.kind) {
          case kCommandKindPhysical:
            attack(a, rec, targets);
            break;
          case kCommandKindDarkMagic:
          case kCommandKindLightMagic:
            castMagic(a, rec, targets);
            break;
          case kCommandKindRecovery:
            castRecovery(a, rec, targets);
            break;
          case kCommandKindSpecial:
            specialAction(a, rec, targets);
            break;
          default:
            break;
        }
      }
    }
  }
  // The enemy above 30 percent of its HP loses 5 percent of it at each of
  // its turns, without a message.
  if (a == 0 && battleHp[0] > 0.3 * enemy->getHpMax(true))
    battleHp[0] = static_cast<int>(static_cast<long long>(battleHp[0]) * 95 / 100);
  // Set on every path, also for those unable to act; otherwise phase 10 would pick this battler
  // again.
  turnFlags[a] |= 1;
}
