/*
 * Runs whole battles with no display and no player. RunBattle steps update() until it gives a
 * nonzero result or the frames run out, while the host answers from its own fields. The automatic
 * input decides at once: open() leaves its pick in m_choice and a needed target in
 * battle.memberTarget, and poll() just hands the pick back, so open() must come first.
 */
#include "game/battle/HeadlessBattle.h"

int CHeadlessBattleHost::getMessageTime() const {
  // The message times of the three speed settings.
  return messageSpeed == 0 ? 500 : messageSpeed == 1 ? 750 : 1000;
}

bool CHeadlessBattleHost::isButtonPushed(int button) {
  if (button != 11 || speedButtonPresses <= 0) return false;
  --speedButtonPresses;
  return true;
}

namespace {

bool Usable(const CDungeonBattle& battle, int member, const CommandRecord& r) {
  if (r.id < 0 || r.kind < kCommandKindPhysical || r.kind > kCommandKindSupport) return false;
  if (battle.battleCp[member] < r.cpCost) return false;
  return !(r.id == 415 && battle.memberCount < 2);  // サクリファイス needs a comrade
}

}  // namespace

void CAutoCommandInput::open(CDungeonBattle& battle, int member) {
  const CDungeonCharacter* c = battle.battlers[member];
  // A comrade in need comes first.
  int weakest = -1;
  for (int m = 1; m <= battle.memberCount; ++m) {
    const int hpMax = battle.battlers[m]->getHpMax(true);
    // The 64-bit products keep large HP values from overflowing. With a maximum of 100, 39 HP
    // counts as in need (390 < 400) and 40 does not.
    if (battle.battleHp[m] > 0 && static_cast<int64_t>(battle.battleHp[m]) * 10 < static_cast<int64_t>(hpMax) * 4 &&
        (weakest < 0 || battle.battleHp[m] < battle.battleHp[weakest]))
      weakest = m;
  }
  std::vector<CommandRecord> usable;
  for (int s = 0; s < 8; ++s) {
    const CommandRecord r = GetCommandById(c->getCommand(s));
    if (c->getCommand(s) <= 0 || !Usable(battle, member, r)) continue;
    // Returning from here leaves m_turn untouched, so the member's rotation later resumes where it
    // stopped.
    if (weakest > 0 && r.kind == kCommandKindRecovery && r.targetMode == 2 && r.id != 414) {
      m_choice = r.id;
      battle.memberTarget[member] = weakest;
      return;
    }
    usable.push_back(r);
  }
  const int turn = m_turn[member]++;
  // With two usable commands, turns 0, 1, 2, 3 give picks 0, 1, 2, 0. The added one also keeps the
  // divisor above zero when nothing is usable.
  const int pick = turn % static_cast<int>(usable.size() + 1);
  if (pick == 0) {
    m_choice = kCommandIdNormalAttack;
    return;
  }
  const CommandRecord& r = usable[pick - 1];
  m_choice = r.id;
  if (r.targetMode == 2) {
    // The member with the least HP (fallen ones only for the revival).
    int target = member;
    for (int m = 1; m <= battle.memberCount; ++m) {
      const bool listed = battle.battleHp[m] > 0 || r.id == 414;
      if (listed && battle.battleHp[m] < battle.battleHp[target]) target = m;
    }
    battle.memberTarget[member] = target;
  }
}

int CAutoCommandInput::poll(CDungeonBattle&, int) { return m_choice; }

int RunBattle(CDungeonBattle& battle, CHeadlessBattleHost& host, CBattleLogScreen* screen, int maxFrames) {
  for (int frame = 0; frame < maxFrames; ++frame) {
    const int result = battle.update();
    if (result != 0) return result;
    // Advanced after update(), so entries of the first frame carry the clock's starting value.
    if (screen != nullptr) screen->clock += host.frameMs;
  }
  return 0;
}
