// The action kinds (physical attack, magic, recovery, special action) and
// the damage rules they share.
#include <algorithm>
#include <climits>

#include "game/battle/BattleRandom.h"
#include "game/battle/DungeonBattle.h"
#include "game/rules/Saturate.h"

namespace {

// These two commands take their hit effect, element and number of hits from the weapon, and only
// they strike with both hands.
bool IsPlainAttack(int id) { return id == kCommandIdNormalAttack || id == kCommandIdAllOut; }

// Hit effects of the weapon categories for the plain attacks (50 to 55);
// every other category shows the element's hit (100 + element).
int CategoryHitEffect(int category, int element) {
  switch (category) {
    case 1:
    case 10:
      return 51;
    case 2:
      return 52;
    case 3:
      return 50;
    case 5:
      return 55;
    case 6:
      return 54;
    case 8:
      return 53;
    default:
      return element + 100;
  }
}

// The member's or the enemy's side of a command's animation.
int SideAnimation(int actor, const CommandRecord& record) {
  return actor == 0 ? record.getEnemyAnimation() : record.getMemberAnimation();
}

}  // namespace

// Add-on commands are the extra blows started by weaponAddOn and followUps. Their ids must be
// covered here, because attack and followUps use this test to keep an add-on from setting off
// further add-ons.
bool CDungeonBattle::isAddOn(int id) const { return id == 509 || id == 609 || (id >= 1100 && id <= 1106); }

int CDungeonBattle::weaponCategory(int battler, int slot) const {
  return battlers[battler]->getEquip(slot).getCategory();
}

int CDungeonBattle::weaponSpecial(int battler, int slot) const {
  return battlers[battler]->getEquip(slot).getSpecial();
}

// Luck for criticals and evasion is the character's own: equipment does
// not change it.
int CDungeonBattle::luckOf(int battler) const { return battlers[battler]->getStatus(kStatLuck, true); }

int CDungeonBattle::hitEffect(int a, int t, const CommandRecord& record, int element, int category) {
  int effect = IsPlainAttack(record.id) ? CategoryHitEffect(category, element) : SideAnimation(a, record);
  if (a >= 1 && t >= 1) effect = 19;  // a member hitting a member
  return effect;
}

// Stat 1 is defence; stats 0, 3 and 4 are the attacking values for physical, light and dark. The
// enemy meets only half of a member's defence, and a target that chose all-out has none. Kinds
// outside the four cases give 1.
int CDungeonBattle::calcBaseDamage(const CommandRecord& record, int a, int t) {
  int defence = battleStats[t][1];
  if (a == 0 && t >= 1) defence /= 2;
  if (command[t] == kCommandIdAllOut) defence = 0;
  long long d;
  switch (record.kind) {
    case kCommandKindPhysical: {
      long long attackValue = battleStats[a][0];
      if (record.id == kCommandIdAllOut) attackValue = attackValue * 125 / 100;
      d = attackValue - defence;
      // Each percent effect scales the running result: attack 100 with all-out is 125, less
      // defence 25 is 100, and 150 percent makes 150. Clamping to int before each step keeps the
      // product within 64 bits.
      for (int s = 0; s < 3; ++s)
        if (record.getEffectKind(s) == kEffectDamagePercent)
          d = static_cast<long long>(Saturate(d)) * record.getEffectValue(s) / 100;
      break;
    }
    case kCommandKindDarkMagic:
      d = static_cast<long long>(battleStats[a][4]) - defence;
      break;
    case kCommandKindLightMagic:
      d = static_cast<long long>(battleStats[a][3]) - defence;
      break;
    case kCommandKindRecovery:
      d = battleStats[a][3] / 2;
      break;
    default:
      return 1;
  }
  return std::max(Saturate(d), 1);
}

// Runs after calcBaseDamage, so flat amounts are not scaled by its percent effects, but
// adjustDamage still applies element, guard and spread to them.
void CDungeonBattle::addExtraDamage(const CommandRecord& record, int& damage) {
  long long d = damage;
  for (int s = 0; s < 3; ++s)
    if (record.getEffectKind(s) == kEffectAmount) d += record.getEffectValue(s);
  damage = Saturate(d);
}

// Only a nullified element gives 0; every other result is at least 1. For example, 100 with one
// weakness is 150, two resistances make it 37, guard rounds its half up to 19, and the 90 to 110
// percent spread ends between 17 and 20.
int CDungeonBattle::adjustDamage(int t, int damage, int element, bool noGuard) {
  // Every nullification key is rolled, whatever the element.
  for (int k = 12; k <= 16; ++k)
    if (rollAbility(t, k) && element == k - 11) return 0;
  long long d = damage;
  if (element >= 1 && element <= 5) {
    // The cap after each step keeps d * 3 within 64 bits however many weakness entries are held.
    for (int i = countAbility(t, 16 + element); i > 0; --i) d = std::min<long long>(d * 3 / 2, INT_MAX);
    for (int i = countAbility(t, 6 + element); i > 0; --i) d /= 2;
  }
  if (!noGuard && command[t] == kCommandIdGuard) d = (d + 1) / 2;
  d = d * (BattleRandom(21) + 90) / 100;
  return std::max(Saturate(d), 1);
}

// Changes state, so call it once per hit: a critical spends one from the count. While one is
// stored, the luck draw is skipped. At a quarter of maximum HP or less, command 16 adds one on
// each call, so every hit is critical and those stored by specialAction are not used up.
bool CDungeonBattle::isCritical(int a) {
  if (a == 0) return false;
  const CDungeonCharacter* c = battlers[a];
  long long chance = luckOf(a);  // luck may be anything up to the int limit
  if (c->hasCommand(306)) chance += 5;
  if (c->hasCommand(307)) chance += 10;
  if (c->hasCommand(308)) chance += 15;
  if (criticalCount[a] <= 0 && BattleRandom(100) < chance) ++criticalCount[a];
  if (c->hasCommand(16) && battleHp[a] <= c->getHpMax(true) / 4) ++criticalCount[a];  // レスリミッター
  if (criticalCount[a] > 0) {
    --criticalCount[a];
    return true;
  }
  return false;
}

// Luck counts up to 98 only, so even the highest luck can fail.
bool CDungeonBattle::isLuckEvade(int t) { return BattleRandom(100) < std::min(luckOf(t), 98); }

// Each slot holding command 2 has its own 25 percent chance. Success returns before the stance
// check, so a hit turned aside this way does not set off the counter of 321.
int CDungeonBattle::getEvadeReaction(int t) {
  for (int s = 0; s < 8; ++s)
    if (battlers[t]->getCommand(s) == 2 && BattleRandom(100) < 25) return 2;  // ディフレクト
  if (command[t] == 313 || command[t] == 321) return command[t];
  return 0;
}

// The damage line is pushed first, so rescue and knock-out lines from applyDamage follow it. The
// added bit lies above the low 16 bits, which carry the effect number.
void CDungeonBattle::showDamage(int t, int damage, int effect) {
  pushMessage(nameOf(t) + "に" + std::to_string(damage) + "ダメージ！", 0, -1, effect | 0x10000, 0);
  applyDamage(t, damage, true);
}

void CDungeonBattle::showHit(const CommandRecord& record, int a, int t, int damage, int element, int category) {
  showDamage(t, damage, hitEffect(a, t, record, element, category));
}

void CDungeonBattle::drainHp(int a, const CommandRecord& record, int damage) {
  // The floor of 1 means that even a nullified hit of 0 drains one point.
  const int h = std::max(damage / 2, 1);
  for (int s = 0; s < 3; ++s) {
    if (record.getEffectKind(s) != kEffectDrain) continue;
    const int before = battleHp[a];
    changeHp(a, h);
    pushHpUpdate(a);
    // Shows the real gain after the cap: an attacker at 95 of 100 HP draining 20 reads 5.
    pushMessage(nameOf(a) + "は" + std::to_string(battleHp[a] - before) + "回復！", 0, -1, 0, 0);
  }
}

// Slot 0 is the main hand, 1 the off hand. The damage is shared among the hits and the remainder
// dropped: 100 over 3 hits is 33 each. Ailments are tried once after the loop, and only if a hit
// landed.
void CDungeonBattle::applyHit(int a, const CommandRecord& record, int t, int damage, int slot) {
  if (battleHp[t] <= 0 || battleHp[a] <= 0) return;
  const bool plain = IsPlainAttack(record.id);
  const int special = weaponSpecial(a, slot);
  int hits = 1;
  if (plain && special == kItemSpecialTwoHits) hits = 2;
  if (plain && special == kItemSpecialThreeHits) hits = 3;
  // These commands strike 2 to 4 times, whatever the weapon.
  if (record.id == 314 || record.id == 318 || (record.id >= 610 && record.id <= 612)) hits = BattleRandom(3) + 2;
  const int perHit = damage / hits;
  bool landed = false;
  for (int h = 0; h < hits; ++h) {
    // The counter attack further down can fell the attacker between two hits.
    if (battleHp[a] <= 0) break;
    int hitDamage = perHit;
    if (isCritical(a)) {
      pushMessage("クリティカル！", 0, -1, 16, 0);
      hitDamage = Saturate(static_cast<long long>(hitDamage) * 3 / 2);
    }
    int element = record.element;
    if (plain && special >= 1 && special <= 5) element = special;
    hitElement = plain ? element : 0;
    // Damage and reaction are drawn before evasion is settled, so an evaded hit uses up those
    // random numbers too.
    const int m = adjustDamage(t, hitDamage, element, false);
    const int r = getEvadeReaction(t);
    // Enemy commands with target modes 6 to 8 get past the reactions, but a target that chose to
    // evade can still escape them by luck.
    const bool spread = a == 0 && record.targetMode >= 6 && record.targetMode <= 8;
    const bool stance = (r == 2 || r == 313 || r == 321) && !spread;
    bool evades = (command[t] == kCommandIdEvade && isLuckEvade(t)) || stance;
    // A paralysed or sleeping attacker (an ailment taken earlier in the
    // same action) is not evaded: its hit lands.
    if (ailments[a][kAilParalysis] > 0 || ailments[a][kAilSleep] > 0) evades = false;
    if (evades) {
      if (r == 2) pushMessage(GetCommandName(2, false) + "！", 1, -1, 21, 200);
      pushMessage(nameOf(t) + "は攻撃を回避！", 0, -1, 0, 0);
      if (r == 321) attack(t, GetCommandById(kCommandIdNormalAttack), {a});
      continue;
    }
    showHit(record, a, t, m, element, weaponCategory(a, slot));
    drainHp(a, record, m);
    landed = true;
    if (battleHp[t] < 1) break;
  }
  if (landed) applyAilments(t, record);
}

void CDungeonBattle::attack(int a, const CommandRecord& record, std::vector<int> targets) {
  if (allTargetsDown(a, targets)) return;
  const bool addOn = isAddOn(record.id);
  freshWindow();
  noHeader();
  if (!addOn) pushMessage(nameOf(a) + "の攻撃！", 4, -1, 0, 0);
  if (record.id > 0)
    pushMessage(record.displayName + "！", (!addOn && record.id != kCommandIdAllOut) ? 1 : 0, -1, 0, 0);
  pushCpUpdate(a);
  const bool plain = IsPlainAttack(record.id);
  for (int t : targets) {
    // t is a copy, so a replacement is not written back to targets; followUps gets the original
    // list and picks again for the fallen.
    if (t < 0 || battleHp[t] < 1) t = pickRandomTarget(a);
    if (t < 0) continue;
    int d = calcBaseDamage(record, a, t);
    addExtraDamage(record, d);
    const bool dual = plain && battlers[a]->getEquip(kEquipOffHand).isWeapon();
    // Halved after defence and flat amounts, so these count once for both hands together: 101
    // becomes 50 and 50.
    if (dual) d /= 2;
    applyHit(a, record, t, d, 0);
    if (!addOn) weaponAddOn(a, t, true);
    if (dual) {
      applyHit(a, record, t, d, 1);
      if (!addOn) weaponAddOn(a, t, false);
    }
  }
  if (!addOn) followUps(a, record, targets);
}

// Has a 20 percent chance per hand. The draw comes before the HP test, so a fallen target uses one
// up as well. Specials 1 to 5 cast magic; 6 and 7 strike again.
void CDungeonBattle::weaponAddOn(int a, int t, bool mainHand) {
  if (BattleRandom(100) >= 20 || battleHp[t] <= 0) return;
  const int s = weaponSpecial(a, mainHand ? kEquipMainHand : kEquipOffHand);
  if (s >= 1 && s <= 5) castMagic(a, GetCommandById(kWeaponAddOnBase + s), {t});
  if (s == 6 || s == 7) attack(a, GetCommandById(kWeaponAddOnBase + s), {t});
}

// The highest skill of each kind counts alone: with 600 and 602 the chance is 30, not 40. The
// enemy gets no follow-ups.
void CDungeonBattle::followUps(int a, const CommandRecord& record, const std::vector<int>& targets) {
  if (a == 0 || battleHp[0] <= 0 || isAddOn(record.id)) return;
  const CDungeonCharacter* c = battlers[a];
  // The draw is made even at chance 0, so the order of draws never depends
  // on the skills.
  int chance = c->hasCommand(602) ? 30 : c->hasCommand(601) ? 20 : c->hasCommand(600) ? 10 : 0;
  if (BattleRandom(100) < chance) attack(a, GetCommandById(609), targets);
  // The extra attack above may have felled the enemy.
  if (battleHp[0] < 1) return;
  chance = c->hasCommand(502) ? 30 : c->hasCommand(501) ? 20 : c->hasCommand(500) ? 10 : 0;
  if (BattleRandom(100) < chance) castMagic(a, GetCommandById(509), targets);
}

// Each target gets one application of damage, with no criticals, no evasion and no split into
// hits. followUps is called for add-ons too and turns them away itself.
void CDungeonBattle::castMagic(int a, const CommandRecord& record, std::vector<int> targets) {
  if (allTargetsDown(a, targets)) return;
  const bool addOn = isAddOn(record.id);
  freshWindow();
  noHeader();
  if (!addOn) pushMessage(nameOf(a) + "は魔法を唱えた！", 4, -1, 0, 0);
  pushMessage(record.displayName + "！", addOn ? 0 : 1, -1, 0, 0);
  pushCpUpdate(a);
  // These three carry their animation on every damage line. Other spells play it once, on a blank
  // line before the first target, and their damage lines carry effect 0.
  const bool ownEffect = record.id == 440 || record.id == 509 || record.id == 900;
  const int effect = ownEffect ? SideAnimation(a, record) : 0;
  bool shown = ownEffect;
  for (int t : targets) {
    if (t < 0 || battleHp[t] < 1) t = pickRandomTarget(a);
    if (t < 0) continue;
    if (!shown) {
      pushMessage(" ", 0, -1, hitEffect(a, t, record, 0, 0), 0);
      freshWindow();
      shown = true;
    }
    int d = calcBaseDamage(record, a, t);
    addExtraDamage(record, d);
    const int m = adjustDamage(t, d, record.element, false);
    showDamage(t, m, effect);
    drainHp(a, record, m);
    applyAilments(t, record);
  }
  followUps(a, record, targets);
}

// Fallen targets are kept rather than replaced, since 414 can raise them; only a negative target
// is picked at random.
void CDungeonBattle::castRecovery(int a, const CommandRecord& record, std::vector<int> targets) {
  static const char* const kCureWords[6] = {"毒", "猛毒", "致死毒", "麻痺", "睡眠", "混乱"};
  freshWindow();
  noHeader();
  pushMessage(nameOf(a) + "は魔法を唱えた！", 4, -1, 0, 0);
  pushMessage(record.displayName + "！", 1, -1, SideAnimation(a, record), 0);
  pushCpUpdate(a);
  for (int t : targets) {
    if (t < 0) t = pickRandomTarget(a);
    if (t < 0) continue;
    int base = calcBaseDamage(record, a, t);
    addExtraDamage(record, base);
    // Guard is ignored, but the target's element abilities and the 90 to 110 percent spread apply
    // to healing as well.
    const int amount = adjustDamage(t, base, record.element, true);
    // A count of 3 means no slot cures, which marks a plain heal. A command with a cure slot
    // restores no HP unless it is 414 or 415.
    int nonCure = 0;
    for (int s = 0; s < 3; ++s) {
      if (record.getEffectKind(s) != kEffectCure) {
        ++nonCure;
        continue;
      }
      if (battleHp[t] <= 0) continue;
      bool cured = false;
      const int bits = record.getEffectValue(s);
      for (int j = 0; j < 6; ++j) {
        if (((bits >> j) & 1) == 0 || ailments[t][j] <= 0) continue;
        ailments[t][j] = 0;
        freshWindow();
        pushMessage(nameOf(t) + "の" + kCureWords[j] + "が回復！", 0, -1, 0, 0);
        cured = true;
      }
      if (!cured && record.id != 414) pushMessage(nameOf(t) + "には効果がなかった！", 0, -1, 0, 0);
    }
    if (record.id == 415) {  // サクリファイス
      battleCp[a] = 0;
      pushCpUpdate(a);
      // Fallen members are raised to full HP too. The caster is left out because the knock-out
      // below is the price.
      for (int m = 1; m <= memberCount; ++m) {
        if (m == a) continue;
        battleHp[m] = battlers[m]->getHpMax(true);
        for (int& k : ailments[m]) k = 0;
        pushHpUpdate(m);
      }
      pushMessage("パーティは全回復！", 0, -1, 0, 0);
      // Rescue is off, so neither rescue skill can cancel the caster's knock-out.
      applyDamage(a, kKnockOutDamage, false);
    } else if (nonCure == 3 || record.id == 414) {
      // Limited to the missing HP, so the message states what is gained: 80 of 100 with amount 50
      // heals 20.
      const int heal =
          Saturate(std::min<long long>(amount, static_cast<long long>(battlers[t]->getHpMax(true)) - battleHp[t]));
      std::string text;
      if (battleHp[t] > 0 || record.id == 414) {  // リンカネーション raises the fallen
        text = nameOf(t) + "は" + std::to_string(heal) + "回復！";
        changeHp(t, heal);
      } else {
        text = nameOf(t) + "には効果がなかった！";
      }
      freshWindow();
      pushMessage(text, 0, -1, 0, 0);
      pushHpUpdate(t);
    }
  }
}

void CDungeonBattle::specialAction(int a, const CommandRecord& record, std::vector<int> targets) {
  freshWindow();
  noHeader();
  // Focus needs no target, so it ends before the target check and without a CP update.
  if (record.id == kCommandIdFocus) {
    pushMessage(nameOf(a) + "は集中している！", 0, -1, 0, 0);
    return;
  }
  if (allTargetsDown(a, targets)) return;
  pushMessage(nameOf(a) + "の特殊行動！", 4, -1, 0, 0);
  pushMessage(record.displayName + "！", 1, -1, SideAnimation(a, record), 0);
  pushCpUpdate(a);
  for (int t : targets) {
    if (!valid(t)) continue;
    for (int s = 0; s < 3; ++s) {
      if (record.getEffectKind(s) == kEffectCritical) {
        // Stored for later hits: isCritical takes from this count instead of drawing on luck.
        criticalCount[t] = Saturate(static_cast<long long>(criticalCount[t]) + record.getEffectValue(s));
        freshWindow();
        pushMessage(nameOf(t) + "はクリティカルを予告！", 0, -1, 0, 0);
      } else if (record.getEffectKind(s) == kEffectExtraAction) {
        pushMessage("分身が出現！", 0, -1, 0, 0);
        // Set on the actor, not the target. This bit is separate from bit 1, which applyDamage
        // uses for its once-per-battle rescue.
        oneShotFlags[a] |= 2;
      }
    }
    checkKnockOut(t);
  }
}
