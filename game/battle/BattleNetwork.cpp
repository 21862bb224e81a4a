// The battle's side of network play: the host collects the clients'
// commands and takes over the members of players who have gone; a client
// plays the host's messages and follows its phase decisions, and notices a
// lost server.
#include <cstdlib>
#include <sstream>

#include "game/battle/CombinedSkills.h"
#include "game/battle/DungeonBattle.h"
#include "game/rules/CommandRecord.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A whole decimal number (an optional sign and digits only).
bool ReadNumber(const std::string& token, int& value) {
  if (token.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(token.c_str(), &end, 10);
  if (end == token.c_str() || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

bool CDungeonBattle::acceptsClientCommand(int member, int c) const {
  if (c == kCommandIdNormalAttack || c == kCommandIdAllOut || c == kCommandIdGuard || c == kCommandIdEvade) return true;
  // Fleeing is never offered in network play.
  if (c <= 0 || c == kCommandIdFlee) return false;
  const CommandRecord r = GetCommandById(c);
  if (r.id != c || r.kind < kCommandKindPhysical || r.kind > kCommandKindSupport) return false;
  if (battleCp[member] < r.cpCost) return false;
  const CDungeonCharacter* character = battlers[member];
  if (character == nullptr) return false;
  for (int s = 0; s < 8; ++s) {
    const int own = character->getCommand(s);
    if (own == c) return true;
    for (const CombinedSkill& skill : kCombinedSkills) {
      if (skill.id != own) continue;
      for (const char* name : skill.commands)
        if (GetCommandId(name) == c) return true;
    }
  }
  return false;
}

void CDungeonBattle::collectMemberCommands() {
  IBattleNetwork& net = m_host->battleNetwork();
  std::deque<std::string>* lines = net.commandQueue();
  if (lines == nullptr) return;
  // The turn's commands are being collected from phase 1 (the enemy's) to
  // phase 5 and while the host waits (201), also while messages play in
  // between that go back to the choosing (the takeover's: a client that
  // has chosen meanwhile must not be waited for in vain); a line arriving
  // at any other time would change a turn already under way.
  const bool backToChoosing = (phase == 12 || phase == 13) && !phaseQueue.empty() && phaseQueue.back() >= 1 &&
                              phaseQueue.back() <= 5;
  const bool collecting = (phase >= 1 && phase <= 5) || phase == 201 || backToChoosing;
  while (!lines->empty()) {
    const std::string line = lines->front();
    lines->pop_front();
    if (!StartsWith(line, "cm:")) continue;
    std::istringstream in(line.substr(3));
    std::string fields[4];
    int numbers[4] = {0, 0, 0, 0};
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) ok = static_cast<bool>(in >> fields[k]) && ReadNumber(fields[k], numbers[k]);
    if (!ok) continue;
    // The line names the slot; the member is the one that plays it (none
    // for a slot whose character never came).
    const int slot = numbers[1];
    const int c = numbers[2];
    int target = numbers[3];
    if (target < 0 || target > 4) target = 0;
    if (slot < 0 || slot > 3) continue;
    const int member = net.slotMember(slot);
    if (!collecting || member < 1 || member > memberCount || command[member] >= 0) continue;
    // Only a member of another player: the host's own members are chosen
    // here.
    const SlotOwner owner = net.getSlotOwner(slot);
    if (owner == SlotOwner(0, 0) || owner.first == 1 || owner == SlotOwner(2, 0)) continue;
    if (!acceptsClientCommand(member, c)) continue;
    command[member] = c;
    memberTarget[member] = target;
  }
  if (phase != 2) return;
  // The members of players who have gone are the host's from now on.
  clearMessages();
  bool takenOver = false;
  // (A slot that no member plays has nobody to take over.)
  for (int m = 1; m <= memberCount; ++m) {
    const int s = net.memberSlot(m);
    if (s < 0 || net.getSlotOwner(s) != SlotOwner(2, 0)) continue;
    net.setSlotOwner(s, SlotOwner(1, 0));
    takenOver = true;
    pushMessage(nameOf(m) + "が切断されました。", 0, -1, 0, 0);
    pushMessage("肩代わりしてください。", 0, -1, 0, 0);
  }
  if (takenOver) pushPhase(1, false);
}

std::string CDungeonBattle::statusTextForPeers(const std::string& text) const {
  if (text.size() < 2 || (text[0] != 'h' && text[0] != 'c' && text[0] != 's')) return text;
  const int member = text[1] - '0';
  if (member < 1 || member > 4) return text;
  const int slot = m_host->battleNetwork().memberSlot(member);
  if (slot < 0 || slot > 3) return text;
  std::string out = text;
  out[1] = static_cast<char>('1' + slot);
  return out;
}

bool CDungeonBattle::statusTextFromHost(std::string& text) const {
  if (text.size() < 2 || (text[0] != 'h' && text[0] != 'c' && text[0] != 's')) return true;
  const int digit = text[1] - '0';
  if (digit < 1 || digit > 4) return true;
  const int member = m_host->battleNetwork().slotMember(digit - 1);
  if (member < 1) return false;
  text[1] = static_cast<char>('0' + member);
  return true;
}

void CDungeonBattle::followHost() {
  IBattleNetwork& net = m_host->battleNetwork();
  std::deque<std::string>* lines = net.commandQueue();
  if (!networkClient() || lines == nullptr || lines->empty()) return;
  clearMessages();
  int next = 200;
  bool messageRead = false;
  int values[4] = {0, 0, 0, 0};
  while (!lines->empty()) {
    const std::string line = lines->front();
    lines->pop_front();
    if (line == "o0:") {
      // For the lobby code, which waits for it.
      lines->push_front(line);
      phase = 202;
      return;
    }
    if (StartsWith(line, "be:") && line.size() >= 4 && line[3] >= '0' && line[3] <= '2') {
      next = line[3] == '0' ? 98 : line[3] == '1' ? 96 : 110;
      break;
    }
    if (line == "bs:") {
      next = 0;
      break;
    }
    // A line too short to carry a kind is no message.
    if (line.size() < 3) continue;
    std::istringstream in(line.substr(3));
    std::string token;
    bool readAll = true;
    for (int k = 0; k < 4 && readAll; ++k) readAll = static_cast<bool>(in >> token) && ReadNumber(token, values[k]);
    std::string text;
    if (readAll) in >> text;
    // A status line for a slot that no member plays here changes nothing.
    if (values[0] == 2 && !statusTextFromHost(text)) continue;
    pushMessage(text, values[0], values[1], values[2], values[3]);
    messageRead = true;
  }
  if (messageRead) {
    pushPhase(next, false);
  } else {
    phase = next;
  }
}

void CDungeonBattle::checkServerLost() {
  IBattleNetwork& net = m_host->battleNetwork();
  if (phase == 13 || phase == 202) return;
  std::deque<std::string>* lines = net.commandQueue();
  if (lines != nullptr && !lines->empty()) return;
  if (!net.isDisconnected()) return;
  net.closeConnection();
  clearMessages();
  pushMessage("サーバとの通信が切れました。", 0, 1000, 0, 0);
  pushMessage("ロビーに戻ります。", 0, 1000, 0, 0);
  pushPhase(202, false);
}
