/*
 * Runs one battle as a phase machine, one step per update. A step with something to show fills the
 * message queue and calls pushPhase, which stores the phase to follow and switches to playback (12
 * with a test for a beaten side, 13 without). There draw shows the entries in turn and applies
 * status entries on the way, until messageStep takes the stored phase back. In the battler arrays
 * 0 is the enemy and 1 to memberCount the party. A network client shares the machine but waits in
 * phase 200 for the host's lines.
 */
#include "game/battle/DungeonBattle.h"

#include <algorithm>
#include <climits>

#include "game/battle/BattleRandom.h"
#include "game/rules/Saturate.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

// The music of the battle: the strong enemy (flag bit 0) has its own.
const char kBattleMp3[] = "data/sound/battle1.mp3";
const char kBattleMidi[] = "data/sound/battle1.mid";
const char kStrongBattleMp3[] = "data/sound/battle2a.mp3";
const char kStrongBattleMidi[] = "data/sound/battle2.mid";

// Reads an optional sign and decimal digits from text[from]; false when no
// digit follows. The value is pinned to the int range, so an outside text
// can never overflow it.
bool ReadNumber(const std::string& text, size_t from, int& value) {
  size_t i = from;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Capped one above INT_MAX, so that -2147483648 still comes out exactly, while v * 10 stays
    // far inside 64 bits however many digits follow.
    if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  return true;
}

}  // namespace

// The part above 65536 is the hit mark and does not change the time: 65536 + 7 lasts 750 ms like
// 7. A negative remainder falls through to 250.
int BattleEffectDuration(int effect) {
  const int e = effect % 65536;  // signed remainder: the sign of effect
  if (e == 0) return 200;
  if (e == 6 || e == 203) return 500;
  if (e == 7 || e == 204) return 750;
  if ((e >= 8 && e <= 10) || (e >= 300 && e <= 339)) return 1000;
  if (e == 200) return 1500;
  return 250;
}

// The host must not be null, as it is used at once; input and screen may be. The party's
// characters are held by plain pointer, so they have to outlive the battle. A null template gives
// a default enemy.
CDungeonBattle::CDungeonBattle(Count_Ptr<CDungeonEnemy> enemyTemplate, IBattleHost* host,
                               IBattleCommandInput* input, IBattleScreen* screen)
    : m_host(host), m_input(input), m_screen(screen) {
  // The battle fights a copy: the template in the registry never changes.
  enemy = Count_Ptr<CDungeonEnemy>(new CDungeonEnemy(enemyTemplate.isNull() ? CDungeonEnemy() : *enemyTemplate));
  battlers[0] = enemy.get();

  std::vector<CDungeonCharacter*> party = m_host->partyCharacters();
  memberCount = std::min<int>(static_cast<int>(party.size()), kBattlers - 1);
  for (int i = 0; i < memberCount; ++i) battlers[i + 1] = party[i];

  // One member's share, rounded up. With no member there is nobody to share
  // with: the battle then ends as a wipe-out at its first end test.
  if (memberCount > 0) enemy->setExp(Saturate((static_cast<int64_t>(enemy->getExp()) + memberCount - 1) / memberCount));

  for (int b = 0; b <= memberCount; ++b) {
    CDungeonCharacter* c = battlers[b];
    // Stored HP or CP above the maximum is cut down to it.
    battleHp[b] = std::min(c->getHp(), c->getHpMax(true));
    battleCp[b] = std::min(c->getCp(), c->getCpMax(true));
    // The equipment's bonuses are summed in 64 bits: stats and bonuses come
    // from files and may be anything.
    int64_t stats[6];
    for (int j = 0; j < 6; ++j) stats[j] = c->getStatus(j, true);
    // Equipment counts for members only; a slot whose item has a registration number of 0 or less
    // adds nothing.
    if (b >= 1) {
      for (int s = 0; s < 6; ++s) {
        const CDungeonItem item = c->getEquip(s);
        if (item.getRegistrationNumber() <= 0) continue;
        for (int j = 0; j < 6; ++j) stats[j] += item.getBonus(j);
      }
    }
    // Never negative: a stat of 10 with a bonus of -25 becomes 0.
    for (int j = 0; j < 6; ++j) battleStats[b][j] = std::max(Saturate(stats[j]), 0);
  }

  buildEnemyAbilities();
  buildMemberAbilities();

  for (int m = 1; m <= memberCount; ++m)
    if (battlers[m]->hasCommand(317)) firstStrike = -1;  // ファーストアタック

  int w = 0, h = 0;
  if (m_screen != nullptr) m_screen->enemyPictureSize(w, h);
  // Centres the picture in 180 pixels with a margin of 5: a width of 100 gives 45, while 200 would
  // give -5 and is held at 5.
  enemyX = std::max((180 - w) / 2 + 5, 5);
  enemyY = std::max((180 - h) / 2 + 5, 5);
  // -1 means no command chosen yet; 0 is already a valid choice.
  for (int& c : command) c = -1;
}

CDungeonBattle::~CDungeonBattle() { m_host->setHighlightSlot(-1); }

std::string CDungeonBattle::nameOf(int battler) const {
  if (!valid(battler) || battlers[battler] == nullptr) return std::string();
  return battlers[battler]->getName();
}

// --- message queue and playback ---------------------------------------------

void CDungeonBattle::pushMessage(const std::string& text, int mode, int waitMs, int effect, int durationMs) {
  // The clients get the duration as given: they apply the default themselves.
  if (networkHost())
    m_host->battleNetwork().sendBattleMessage(mode == 2 ? statusTextForPeers(text) : text, mode, waitMs, effect,
                                              durationMs);
  if (durationMs < 1) durationMs = BattleEffectDuration(effect);
  messages.push_back(BattleMessage{text, mode, waitMs, effect, durationMs});
}

// Also drops the header, which a bare messages.clear() leaves standing.
void CDungeonBattle::clearMessages() {
  messageHeader.clear();
  messages.clear();
}

// Messages may still be pushed after this call, as phase 11 does, because playback starts with the
// next update; shownIndex -1 stands before the first entry.
void CDungeonBattle::pushPhase(int next, bool withEndTest) {
  phaseQueue.push_back(next);
  phase = withEndTest ? 12 : 13;
  phaseTimer = 0;
  inputRestart = 1;
  shownIndex = -1;
  m_lineCount = 0;
  if (m_screen != nullptr) m_screen->clearLines();
}

// Battler and value follow each other without a separator, so the battler must be a single digit:
// "h2150" sets the HP of battler 2 to 150.
void CDungeonBattle::pushStatusUpdate(bool isHp, int battler, int value) {
  pushMessage((isHp ? "h" : "c") + std::to_string(battler) + std::to_string(value), 2, 0, 0, 0);
}

// The characters' HP and CP change here, when the entry is reached in playback. battleHp and
// battleCp are written on a client only, since elsewhere the rules keep them themselves.
void CDungeonBattle::applyStatusUpdate(const std::string& text) {
  if (text.size() < 3) return;
  const char kind = text[0];
  if (kind != 'h' && kind != 'c' && kind != 's') return;
  // A client applies the host's texts: only battlers of this battle and the
  // six ailment counters are ever written.
  const int g = text[1] - '0';
  if (g < 0 || g > 4 || !valid(g) || battlers[g] == nullptr) return;
  int v = 0;
  if (kind == 's') {
    // In "s135" the battler is 1, the counter 3 and its value 5.
    const int k = text[2] - '0';
    if (k < 0 || k > 5 || !ReadNumber(text, 3, v)) return;
    if (networkClient()) ailments[g][k] = v;
    return;
  }
  if (!ReadNumber(text, 2, v)) return;
  if (kind == 'c') {
    battlers[g]->setCp(v);
    if (networkClient()) battleCp[g] = v;
  } else {
    battlers[g]->setHp(v);
    if (networkClient()) battleHp[g] = v;
  }
}

// A negative wait means the player's own message time; 0 is a real wait of nothing.
int CDungeonBattle::waitOf(const BattleMessage& m) const {
  return m.waitMs < 0 ? m_host->getMessageTime() : m.waitMs;
}

// Shows the current entry and moves on when its time is over. True is returned only once the queue
// is played to its end, at once if it is empty.
bool CDungeonBattle::draw() {
  // A negative timer marks a fresh entry, whose first frame then counts as 0.
  phaseTimer = phaseTimer < 0 ? 0 : phaseTimer + m_host->getFrameMs();
  const int count = static_cast<int>(messages.size());
  BattleMessage* m = (shownIndex >= 0 && shownIndex < count) ? &messages[shownIndex] : nullptr;

  if (m != nullptr && phaseTimer < m->durationMs) {
    const int e = m->effect;
    // The stored effect loses its hit bit: the sound plays on the first
    // effect frame only.
    m->effect = e % 65536;
    if (e / 65536 == 1) m_host->playSoundEffect(3);
    if (m_screen != nullptr) m_screen->drawEffect(m->effect, phaseTimer, m->durationMs, effectStart);
    effectStart = false;
  } else {
    drawEnemy();
  }
  if (m_screen != nullptr) {
    if (m != nullptr && m->mode == 1)
      m_screen->drawCaption(phaseTimer, waitOf(*m));
    else
      m_screen->drawLines();
  }
  // The longer of the two times counts: a wait of 1000 with an effect of 200 holds the entry for
  // 1000 ms.
  if (m != nullptr && phaseTimer < std::max(waitOf(*m), m->durationMs)) return false;

  drawEnemy();
  if (m != nullptr && m->mode == 1) {
    m_lineCount = 0;
    if (m_screen != nullptr) m_screen->clearLines();
  }
  effectStart = true;
  // Header, clearing and status entries take no time: they are worked off within this frame until
  // one that is shown, or the end, is reached.
  for (;;) {
    if (shownIndex >= count) return true;  // stays past the end
    ++shownIndex;
    if (shownIndex >= count) return true;
    const BattleMessage& n = messages[shownIndex];
    if (n.mode == 5) {
      messageHeader = n.text;
    } else if (n.mode == 3) {
      m_lineCount = 0;
      if (m_screen != nullptr) m_screen->clearLines();
    } else if (n.mode == 2) {
      applyStatusUpdate(n.text);
    } else {
      break;
    }
  }
  const BattleMessage& n = messages[shownIndex];
  phaseTimer = -1;
  if (m_screen != nullptr) m_screen->layoutEntry(n.text, n.mode, messageHeader);
  // After layoutEntry, so this entry is laid out with the old header and becomes the header of
  // those that follow.
  if (n.mode == 4) messageHeader = n.text;
  return false;
}

// A party without members counts as down.
bool CDungeonBattle::isSideDown(bool party) const {
  if (!party) return battleHp[0] <= 0;
  for (int m = 1; m <= memberCount; ++m)
    if (battleHp[m] >= 1) return false;
  return true;
}

void CDungeonBattle::drawEnemy() {
  if (m_screen != nullptr) m_screen->drawEnemy();
}

// --- the phase machine -------------------------------------------------------

int CDungeonBattle::update() {
  if (m_screen != nullptr) m_screen->beginFrame();
  // A fade skips everything below: the speed button, the network and the phase steps.
  if (phase >= 93 && phase <= 99) return fadeStep();
  if (m_host->isButtonPushed(11)) {
    m_host->playSoundEffect(0);
    m_host->setMessageSpeed((m_host->getMessageSpeed() + 1) % 3);
  }
  // Phase 12 draws the enemy in draw, where an effect can take its place; from 108 to 112 the
  // enemy is already beaten.
  if (phase != 12 && !(phase >= 108 && phase <= 112)) drawEnemy();
  // Before updatePhase, so that commands which have just arrived, or a lost server, count in this
  // frame's step.
  if (networkHost()) collectMemberCommands();
  if (networkClient()) checkServerLost();
  return updatePhase();
}

// 96, 97 and 98 start the fades after a wipe-out, an escape and a victory, which then run as 93,
// 94 and 95; 99 is the opening.
int CDungeonBattle::fadeStep() {
  const int fadeLength = phase == 99 ? 1000 : 300;
  if (phase >= 96 && phase <= 98) {
    m_host->requestBgm(300, m_host->floorBgmMp3(), m_host->floorBgmMidi(), true);
    drawEnemy();
    phaseTimer = 0;
    phase -= 3;
    return kBattleGoesOn;
  }
  // The timer is still 0 on the opening's first frame, so the battle music is requested once.
  if (phase == 99 && phaseTimer <= 0) {
    m_host->setMouseCursor(0);
    const bool strong = (enemy->getFlags() & 1) != 0;
    m_host->requestBgm(500, strong ? kStrongBattleMp3 : kBattleMp3, strong ? kStrongBattleMidi : kBattleMidi, true);
  }
  phaseTimer += m_host->getFrameMs();
  // Progress from 0 to 256: 150 ms of a 300 ms fade give 128.
  const int m = std::min(phaseTimer * 256 / fadeLength, 256);
  if (phase == 99) {
    int kind = enemy->getAppearance();
    if (kind < 0 || kind > 8) kind = 0;
    if (m_screen != nullptr) m_screen->drawAppearance(kind, m);
  } else if (m < 256 && m_screen != nullptr) {
    m_screen->drawEnemyFade(255 - m);
  }
  if (m < 256) return kBattleGoesOn;
  switch (phase) {
    case 93:
      return kBattleWipedOut;
    case 94:
      return kBattleEscaped;
    case 95:
      if (m_screen != nullptr) m_screen->releaseEnemyPicture();
      phase = 108;
      phaseTimer = -1;
      return kBattleGoesOn;
    default:  // 99
      // A client makes no opening messages of its own; phase 100 sends it on to 200 to wait for
      // the host's.
      if (!networkClient()) {
        clearMessages();
        pushMessage(enemy->getName() + "が現れた！", 0, 1000, 0, 0);
        if (firstStrike != 0) pushMessage("先制攻撃！", 0, -1, 0, 0);
        pushPhase(0, true);
      }
      // Replaces the 12 set by pushPhase: the opening plays in phase 100, without an end test, and
      // messageStep then takes the stored 0.
      phase = 100;
      phaseTimer = -1;
      return kBattleGoesOn;
  }
}

// In the frame that ends playback, phase already holds the one to follow; phase 12 may still
// replace it when a side is down.
bool CDungeonBattle::messageStep() {
  if (!draw()) return false;
  // Every playback phase is entered through pushPhase, which appends first.
  phase = phaseQueue.back();
  phaseQueue.pop_back();
  return true;
}

// inputCommand gives -1 while the choice is open, -2 for a place without a member, -3 for a step
// back, -4 for another player's member and otherwise the command. After -4 the command stays -1
// and the next place has its turn.
void CDungeonBattle::inputPhase(int member) {
  const int phaseBefore = phase;
  bool stored = false;
  if (command[member] < 0) {
    const int r = inputCommand(member);
    if (r == -1) return;
    if (r == -2) {
      // An empty place gets command 0 and counts as having acted, so the test for four commands
      // can succeed with a smaller party.
      command[member] = 0;
      turnFlags[member] |= 1;
    } else if (r == -3) {
      phaseTimer = 0;
      inputRestart = 1;
      // Phase 2 is the first member's, so there is nobody to go back to.
      if (phaseBefore != 2) phase = stepBackPhase(member);
      return;
    } else if (r >= 0) {
      command[member] = r;
      stored = true;
      // The host knows the member by the slot it plays.
      const int slot = m_host->battleNetwork().memberSlot(member);
      // Slot, command and target in the order collectMemberCommands reads them: slot 2 with
      // command 305 on target 1 is sent as "cm:0 2 305 1".
      if (networkClient() && slot >= 0)
        m_host->battleNetwork().sendTextLines("cm:0 " + std::to_string(slot) + " " + std::to_string(r) + " " +
                                              std::to_string(memberTarget[member]));
    }
  }
  if (phaseBefore <= 4) {
    phase = phaseBefore + 1;
    phaseTimer = 0;
    inputRestart = 1;
    // Fleeing is decided at once, without asking the remaining members.
    if (stored && command[member] == kCommandIdFlee) phase = 103;
    return;
  }
  int chosen = 0;
  for (int m = 1; m <= 4; ++m)
    if (command[m] >= 0) ++chosen;
  // With commands lacking, the round starts again at phase 2. Members who have chosen are passed
  // over, so a host circles here until the other players' commands are in.
  if (chosen < 4 && !networkClient()) {
    phase = 2;
  } else {
    phase = networkHost() ? 201 : networkClient() ? 200 : 20;
  }
  phaseTimer = 0;
  inputRestart = 1;
  if (command[4] == kCommandIdFlee) phase = 103;
}

int CDungeonBattle::updatePhase() {
  switch (phase) {
    case 0:
      // A leftover order from the last turn would let battlers act by old draws.
      turnOrder.clear();
      for (int b = 0; b < kBattlers; ++b) {
        command[b] = -1;
        // The fallen start as having acted, which keeps them out of the turn and of the menus.
        turnFlags[b] = battleHp[b] <= 0 ? 1 : 0;
      }
      phase = 1;
      phaseTimer = 0;
      inputRestart = 1;
      // The counters go out before "bs:", because a client stops reading at that line and starts
      // its turn.
      if (networkHost()) {
        for (int m = 1; m <= memberCount; ++m)
          for (int k = 3; k <= 5; ++k)
            m_host->battleNetwork().sendBattleMessage(
                statusTextForPeers("s" + std::to_string(m) + std::to_string(k) + std::to_string(ailments[m][k])), 2,
                0, 0, 0);
        m_host->battleNetwork().broadcast("bs:");
      }
      return kBattleGoesOn;
    case 1:
      if (command[0] < 0) {
        // With a first strike the enemy gets command 0 and is marked as having acted, so it does
        // nothing in this turn.
        if (firstStrike != 0) {
          command[0] = 0;
          turnFlags[0] |= 1;
        } else {
          const int r = inputCommand(0);
          if (r < 0) return kBattleGoesOn;
          command[0] = r;
        }
      }
      phase = 2;
      phaseTimer = 0;
      inputRestart = 1;
      return kBattleGoesOn;
    case 2:
    case 3:
    case 4:
    case 5:
      // Phases 2 to 5 belong to members 1 to 4.
      inputPhase(phase - 1);
      return kBattleGoesOn;
    case 20:
      m_host->setHelpLine(nullptr);
      // Set first, so that the turn goes straight to the actions when beginTurn has nothing to
      // show.
      phase = 10;
      if (beginTurn()) pushPhase(10, true);
      return kBattleGoesOn;
    case 10: {
      // Only a battler that stands, has a command and has not acted can be
      // drawn; without one the turn ends (never a search without end).
      bool someone = false;
      for (int b = 0; b <= memberCount; ++b)
        if ((turnFlags[b] & 1) == 0 && battleHp[b] > 0 && command[b] >= 0) someone = true;
      if (!someone) {
        phase = 21;
        return kBattleGoesOn;
      }
      int b;
      // Ends because the test above found someone who qualifies, and getNextBattler refills its
      // list until that battler comes up.
      do {
        b = getNextBattler();
      } while (b >= 0 && (command[b] < 0 || (turnFlags[b] & 1) != 0));
      if (b < 0) {
        phase = 21;
        return kBattleGoesOn;
      }
      currentActor = b;
      phase = 11;
      return kBattleGoesOn;
    }
    case 11:
      // Must come before executeAction, which sets phase 103 for a flight; the other way round the
      // flight would be overwritten.
      pushPhase(10, true);
      executeAction(currentActor, true);
      return kBattleGoesOn;
    case 12:
      if (messageStep()) {
        // The party is tested first, so a battle in which both sides fall is lost.
        if (isSideDown(true))
          phase = 106;
        else if (isSideDown(false))
          phase = 98;
      }
      return kBattleGoesOn;
    case 13:
      messageStep();
      return kBattleGoesOn;
    case 21:
      // Set before endTurn and kept when that has nothing to play.
      phase = 101;
      if (endTurn()) pushPhase(101, true);
      return kBattleGoesOn;
    case 101:
      applyTurnEffects();
      pushPhase(0, true);
      return kBattleGoesOn;
    case 100:
      if (networkClient())
        phase = 200;
      else
        messageStep();
      return kBattleGoesOn;
    case 103:
      clearMessages();
      pushMessage("パーティは戦闘を回避した！", 0, -1, 0, 0);
      // 97 fades out and ends in kBattleEscaped.
      pushPhase(97, false);
      return kBattleGoesOn;
    case 106:
      clearMessages();
      pushMessage("パーティは戦闘不能になった…。", 0, 1000, 0, 0);
      pushPhase(96, false);
      // Sent after the message, since a client stops reading at a "be:" line and would leave what
      // follows for later.
      if (networkHost()) m_host->battleNetwork().broadcast("be:1");
      return kBattleGoesOn;
    case 108:
      // A client comes here after "be:0" and its fade, then waits in 200 for "be:2", which takes
      // it to phase 110 and the victory.
      if (networkClient()) {
        phase = 200;
        return kBattleGoesOn;
      }
      if (m_screen != nullptr) m_screen->releaseEnemyPicture();
      giveRewards();
      pushPhase(110, false);
      if (networkHost()) m_host->battleNetwork().broadcast("be:0");
      return kBattleGoesOn;
    case 110:
      m_host->setHighlightSlot(-1);
      // False means that a full set of slots has led to phase 111; the battle ends when a later
      // pass finds the lists empty.
      if (assignLearnedCommands()) {
        if (networkHost()) m_host->battleNetwork().broadcast("be:2");
        return kBattleVictory;
      }
      return kBattleGoesOn;
    case 111:
      openSealMenu();
      phase = 112;
      phaseTimer = -1;
      inputRestart = 1;
      return kBattleGoesOn;
    case 112:
      applySealChoice();
      return kBattleGoesOn;
    case 200:
      followHost();
      return kBattleGoesOn;
    // The host starts the turn when all four places have a command, empty places having got 0 in
    // inputPhase.
    case 201: {
      bool all = true;
      for (int m = 1; m <= 4; ++m)
        if (command[m] < 0) all = false;
      if (all) phase = 20;
      return kBattleGoesOn;
    }
    case 202:
      return kBattleNetworkEnd;
    default:
      // A phase without a step would hold the battle for ever.
      Err.Out("CDungeonBattle::updateで不明なフェーズ%d。", phase);
      return kBattleNetworkEnd;
  }
}

// --- command input rules --------------------------------------------------

int CDungeonBattle::inputCommand(int b) {
  if (b > memberCount || b < 0) return -2;
  // In network play the owner of the slot the member plays decides whose
  // member it is.
  bool mine = true;
  if (b > 0 && inNetworkPlay()) {
    IBattleNetwork& net = m_host->battleNetwork();
    const int slot = net.memberSlot(b);
    // A member that plays no slot is treated like an empty place.
    if (slot < 0) return -2;
    const SlotOwner owner = net.getSlotOwner(slot);
    // An owner of kind 3 is turned into (1, 0), so from here on the member is chosen on this side.
    if (owner.first == 3) {
      net.setSlotOwner(slot, SlotOwner(1, 0));
    } else if (owner.first != 1) {
      mine = false;
    }
  }
  // Paralysis or sleep uses up the turn without a menu.
  if (ailments[b][kAilParalysis] > 0 || ailments[b][kAilSleep] > 0) {
    turnFlags[b] |= 1;
    return mine ? 0 : -4;
  }
  // A confused member is not asked either but, unlike a sleeping one, still acts; actionTargets
  // picks its target.
  if (ailments[b][kAilConfusion] > 0) return mine ? 0 : -4;
  if (b == 0) return chooseEnemyCommand();
  // Another player's member: its command comes over the network.
  if (!mine) return -4;
  if ((turnFlags[b] & 1) != 0) return 0;
  m_host->setHighlightSlot(b - 1);
  // True on a phase's first frame only: the menu is opened now and polled from the next frame on.
  if (phase >= 2 && phase <= 5 && phaseTimer == 0 && inputRestart == 1) {
    phaseTimer = -1;
    if (m_input != nullptr) m_input->open(*this, b);
    return -1;
  }
  // Goes from -1 to 1 and not to 0, as 0 would open the menu again.
  phaseTimer = phaseTimer < 0 ? 1 : phaseTimer + inputRestart * m_host->getFrameMs();
  // Without a command input each member that would be asked takes command 0.
  if (m_input == nullptr) return 0;
  const int r = m_input->poll(*this, b);
  if (r >= 0 || r == -3) menuChoice = r;
  return r;
}

// Goes back to the nearest earlier member able to choose and clears its command so that it is
// asked again; member k has phase k + 1. From member 3, with member 2 asleep, this leads to member
// 1 and phase 2. If nobody qualifies, the member's own phase is returned.
int CDungeonBattle::stepBackPhase(int m) {
  if (m <= 1) return m + 1;
  for (int k = m - 1; k >= 1; --k) {
    if (ailments[k][kAilParalysis] > 0 || ailments[k][kAilSleep] > 0 || ailments[k][kAilConfusion] > 0) continue;
    if (battleHp[k] <= 0) continue;
    command[k] = -1;
    return k + 1;
  }
  return m + 1;
}
