// Abilities, ailments and every change of a battler's HP: the clamped
// change, damage with the two rescue skills, the knock-out and the turn-end
// effects.
#include <algorithm>
#include <climits>

#include "game/battle/BattleRandom.h"
#include "game/battle/DungeonBattle.h"
#include "game/rules/Saturate.h"

namespace {

// Both word lists are indexed by ailment number. The second stops at 5 because applyAilments skips
// its message when ailment 6, the knock-out, takes hold.
const char* const kAilmentNames[7] = {"毒", "猛毒", "致死毒", "麻痺", "眠り", "混乱", "気絶"};
const char* const kInflictedWords[6] = {"毒を受けた", "猛毒を受けた", "致死毒を受けた", "麻痺", "眠った", "混乱した"};

// Ability keys given by a flag bit or an item special, in the order they are
// appended.
struct KeySource {
  int source;  // flag bit (enemy) or item special (members)
  // Keys 0 to 6 resist the ailment of that number. Keys 7 to 11 halve damage of elements 1 to 5,
  // 12 to 16 nullify it and 17 to 21 raise it by half; inflictAilment and adjustDamage rely on
  // these offsets.
  std::vector<int> keys;
};

const std::vector<KeySource>& EnemyFlagKeys() {
  static const std::vector<KeySource> table = [] {
    std::vector<KeySource> t = {{0, {0, 1, 2, 3, 4, 5, 6}}, {1, {0, 1, 2}}, {2, {3}}, {3, {4, 5}}, {4, {6}}};
    for (int i = 0; i < 5; ++i) t.push_back({5 + i, {7 + i}});    // element resistances
    for (int i = 0; i < 5; ++i) t.push_back({10 + i, {12 + i}});  // nullifications
    for (int i = 0; i < 5; ++i) t.push_back({15 + i, {17 + i}});  // weaknesses
    return t;
  }();
  return table;
}

const std::vector<KeySource>& ItemSpecialKeys() {
  static const std::vector<KeySource> table = {
      {10, {7}}, {11, {8}}, {12, {9}}, {13, {10}}, {14, {11}}, {15, {0, 1, 2, 3, 4, 5, 6}},
      {16, {0, 1, 2}}, {17, {3}}, {18, {4, 5}}, {19, {6}},
  };
  return table;
}

}  // namespace

void CDungeonBattle::buildEnemyAbilities() {
  const uint32_t flags = enemy->getFlags();
  for (const KeySource& s : EnemyFlagKeys())
    if ((flags >> s.source) & 1u)
      for (int key : s.keys) abilities[0].push_back(BattleAbility{key, 100});
}

// Entries are appended, not merged: two worn items with special 10 leave two entries of key 7, and
// adjustDamage then halves element 1 damage twice.
void CDungeonBattle::buildMemberAbilities() {
  for (int m = 1; m <= memberCount; ++m) {
    for (int slot = 0; slot < 6; ++slot) {
      const CDungeonItem item = battlers[m]->getEquip(slot);
      if (item.getRegistrationNumber() <= 0) continue;
      for (const KeySource& s : ItemSpecialKeys())
        if (s.source == item.getSpecial())
          for (int key : s.keys) abilities[m].push_back(BattleAbility{key, 100});
    }
  }
}

// Draws once per matching entry until one succeeds. A battler without the key uses up no random
// number, so the sequence of draws depends on the abilities held.
bool CDungeonBattle::rollAbility(int battler, int key) {
  for (const BattleAbility& e : abilities[battler])
    if (e.key == key && BattleRandom(100) < e.chance) return true;
  return false;
}

int CDungeonBattle::countAbility(int battler, int key) const {
  return static_cast<int>(std::count_if(abilities[battler].begin(), abilities[battler].end(),
                                        [key](const BattleAbility& e) { return e.key == key; }));
}

void CDungeonBattle::applyAilments(int t, const CommandRecord& record) {
  if (battleHp[t] <= 0) return;
  for (int s = 0; s < 3; ++s) {
    if (record.getEffectKind(s) != kEffectAilment) continue;
    // The value is a bit set with bit j for ailment j: 9 tries poison (0) and paralysis (3).
    const int bits = record.getEffectValue(s);
    for (int j = 0; j <= 6; ++j) {
      if (((bits >> j) & 1) == 0) continue;
      const int r = inflictAilment(t, j);
      if (r == 0 && j == 6) continue;  // the knock-out speaks for itself
      std::string word = r == 0 ? kInflictedWords[j] : std::string(kAilmentNames[j]) + (r == 2 ? "に抵抗" : "を回避");
      pushMessage(nameOf(t) + "は" + word + "！", 0, -1, 0, 0);
    }
  }
}

// Returns 0 for inflicted, 1 for evaded by luck, 2 for resisted. Resistance is rolled first, so a
// resisted ailment costs no luck draw. The stored 2 lets paralysis last until the second turn-end
// countdown. A knock-out goes through applyDamage with rescue on, so 0 can come back although a
// skill kept the target standing.
int CDungeonBattle::inflictAilment(int t, int j) {
  if (j < 0 || j > 6 || rollAbility(t, j)) return 2;
  if (isLuckEvade(t)) return 1;
  if (j < 6)
    ailments[t][j] = 2;
  else
    applyDamage(t, kKnockOutDamage, true);
  return 0;
}

bool CDungeonBattle::recoverAilment(int battler, int ailment) {
  if (!valid(battler) || (ailment != kAilSleep && ailment != kAilConfusion)) return false;
  if (ailments[battler][ailment] <= 0) return false;
  ailments[battler][ailment] = 0;
  pushMessage(nameOf(battler) + (ailment == kAilSleep ? "は眠りから目覚めた！" : "の混乱が回復！"), 0, -1, 0, 0);
  return true;
}

// The sum is made in 64 bits, then held between 0 and the maximum: 30 of 100 HP with +90 gives
// 100, with -90 gives 0. Only a loss that leaves some HP ends sleep and confusion; healing does
// not.
bool CDungeonBattle::changeHp(int b, int delta) {
  if (!valid(b)) return false;
  long long v = static_cast<long long>(battleHp[b]) + delta;
  v = std::min<long long>(v, battlers[b]->getHpMax(true));
  battleHp[b] = v < 1 ? 0 : static_cast<int>(v);
  if (delta < 0 && battleHp[b] > 0) {
    recoverAilment(b, kAilSleep);
    recoverAilment(b, kAilConfusion);
  }
  return true;
}

void CDungeonBattle::applyDamage(int b, int amount, bool rescue) {
  if (!valid(b)) return;
  const int old = battleHp[b];
  // Negating INT_MIN would overflow, so that one amount becomes INT_MAX. Other negative amounts
  // heal.
  changeHp(b, amount == INT_MIN ? INT_MAX : -amount);
  if (rescue) {
    bool rescued = false;
    // Needs more than 1 HP before the blow, so a battler already at 1 is not held there again.
    // Because it runs first and leaves 1 HP, the once-per-battle rescue below is not spent on the
    // same blow.
    if (battleHp[b] < 1 && old > 1 && battlers[b]->hasCommand(17)) {
      pushMessage("レゾリューション！", 1, -1, 0, 0);
      battleHp[b] = 1;
      rescued = true;
    }
    if ((oneShotFlags[b] & 1) == 0 && battleHp[b] < 1 && old > 0 && battlers[b]->hasCommand(630)) {
      oneShotFlags[b] |= 1;  // once per battle
      pushMessage("リヴァイヴァル！", 1, -1, 0, 0);
      battleHp[b] = battlers[b]->getHpMax(true);
      for (int& k : ailments[b]) k = 0;
      rescued = true;
    }
    if (rescued) pushMessage(nameOf(b) + "は気絶を回避！", 0, -1, 19, 0);
  }
  pushHpUpdate(b);
  checkKnockOut(b);
}

// Does nothing while HP remains, so it can follow any HP change. Ailments are wiped here, so a
// battler raised later starts without them.
void CDungeonBattle::checkKnockOut(int b) {
  if (!valid(b) || battleHp[b] >= 1) return;
  battleHp[b] = 0;
  for (int& k : ailments[b]) k = 0;
  if (b >= 1) {
    pushMessage(nameOf(b) + "は気絶！", 0, -1, 0, 0);
    return;
  }
  const std::string lastWords = enemy->getMes2();
  if (!lastWords.empty()) {
    noHeader();
    freshWindow();
    pushMessage(nameOf(0), 0, 100, 0, 0);
    pushMessage("「" + lastWords + "」", 0, -1, 0, 0);
  }
  pushMessage(nameOf(0) + "を倒した！", 0, -1, 0, 0);
}

void CDungeonBattle::applyTurnEffects() {
  messages.clear();
  firstStrike = 0;
  // Battler 0, the enemy, goes first. Each battler regenerates, then counts down paralysis, then
  // takes poison, so HP regained this turn can absorb the poison.
  for (int i = 0; i <= memberCount; ++i) {
    const int hpMax = battlers[i]->getHpMax(true);
    if (battlers[i]->hasCommand(416) && battleHp[i] > 0) {  // リジェネレーション
      const int amount = Saturate(std::min<int64_t>(10, static_cast<int64_t>(hpMax) - battleHp[i]));
      battleHp[i] += amount;
      pushHpUpdate(i);
      pushMessage(nameOf(i) + "のHPが" + std::to_string(amount) + "回復！", 0, -1, 0, 0);
    }
    // The test for a positive value comes before the decrement, so a battler without paralysis
    // stays at 0 and gets no recovery message.
    if (ailments[i][kAilParalysis] > 0 && --ailments[i][kAilParalysis] == 0)
      pushMessage(nameOf(i) + "の麻痺が回復！", 0, -1, 0, 0);
    // The three poisons are stored apart and can be present together; the strongest alone sets the
    // damage.
    const int strength = ailments[i][kAilDeadlyPoison] > 0   ? 4
                         : ailments[i][kAilStrongPoison] > 0 ? 2
                         : ailments[i][kAilPoison] > 0       ? 1
                                                             : 0;
    if (strength > 0 && battleHp[i] > 0) {
      // Tenths of the maximum HP: 250 under strength 2 loses 50. The floor of 1 matters for a
      // maximum below 10, where strength 1 would round to 0.
      const int damage = std::max(static_cast<int>(static_cast<long long>(hpMax) * strength / 10), 1);
      const char* prefix = strength == 4 ? "致死" : strength == 2 ? "猛" : "";
      pushMessage(nameOf(i) + "は" + prefix + "毒で" + std::to_string(damage) + "ダメージ！", 0, -1, 0, 0);
      applyDamage(i, damage, true);
    }
    // The enemy fell: the members' effects of this turn are skipped.
    if (i == 0 && battleHp[0] <= 0) return;
  }
  const std::string words = enemy->getMes1();
  if (battleHp[0] <= enemy->getHpMax(true) / 4 && !words.empty()) {
    freshWindow();
    enemy->setMes1("");  // shown once per battle
    pushMessage(nameOf(0), 0, 100, 0, 0);
    pushMessage("「" + words + "」", 0, -1, 0, 0);
  }
}
