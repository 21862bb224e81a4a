#include "net/play/DungeonNetwork.h"

#include <algorithm>
#include <sstream>

#include "game/flow/DungeonMain.h"
#include "net/NetProtocol.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/StringHelpers.h"

using TamselTools::CTCPSocket;
namespace proto = tove_protocol;

namespace {

const SlotOwner kFree(0, 0);
const SlotOwner kThisMachine(1, 0);
const SlotOwner kGone(2, 0);

// Lines kept for the battle; a peer cannot grow the queue without end while
// no battle takes them (the oldest go).
constexpr std::size_t kMaxCommandLines = 4096;
// Messages queued for one peer that does not come for them.
constexpr std::size_t kMaxOutgoingBytes = 2 * 1024 * 1024;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Values of a character block that came from another machine, held to what
// the game's own characters can reach: a peer's block must not carry
// numbers that overflow the battle's sums.
constexpr int kMaxLevel = 9999;
constexpr int kMaxStat = 9999;
constexpr int kMaxPoints = 999999;
constexpr int kMaxExp = 99999999;

int Clamp(int v, int low, int high) { return std::min(std::max(v, low), high); }

void ClampPeerCharacter(CDungeonCharacter& c) {
  c.setLevel(Clamp(c.level, 1, kMaxLevel));
  c.setExp(Clamp(c.exp, 0, kMaxExp));
  for (int i = 0; i < 6; ++i) {
    c.setStatus(i, Clamp(c.status[i], 0, kMaxStat));
    c.setBonus(i, Clamp(c.bonus[i], 0, kMaxStat));
  }
  c.setHpMaxBase(Clamp(c.hpMaxBase, 0, kMaxPoints));
  c.setCpMaxBase(Clamp(c.cpMaxBase, 0, kMaxPoints));
  c.setHp(Clamp(c.hp, 0, kMaxPoints));
  c.setCp(Clamp(c.cp, 0, kMaxPoints));
}

// Splits text at LF; the empty piece after a final LF (or of an empty text)
// is not a line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return lines;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One 6-byte piece of a face row; a piece that is not hexadecimal gives a
// black pixel.
std::uint32_t PiecePixel(const std::string& row, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const int d = HexDigit(row[at + i]);
    if (d < 0) return 0;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

// A 40 x 40 picture, black.
void MakeBlankFace(CDIB32& face) {
  face.CreateSurface(tove_protocol::kFaceSize, tove_protocol::kFaceSize, false);
  CDIB32Base* pixels = face.GetDIB32BasePtr();
  if (pixels == nullptr || pixels->GetPtr() == nullptr) return;
  for (int y = 0; y < tove_protocol::kFaceSize; ++y) {
    DWORD* row = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(pixels->GetPtr()) + y * pixels->GetPitch());
    for (int x = 0; x < tove_protocol::kFaceSize; ++x) row[x] = 0;
  }
}

}  // namespace

// --- life ----------------------------------------------------------------------------------

CDungeonNetwork::CDungeonNetwork(CDungeonMain* mainObject)
    : m_main(mainObject), m_characters(mainObject != nullptr ? &mainObject->m_characters : nullptr) {
  serverSocket.SetIdleLimit(kIdleLimitMs);
  reset();
}

CDungeonNetwork::CDungeonNetwork(std::vector<Count_Ptr<CDungeonCharacter>>* characters) : m_characters(characters) {
  serverSocket.SetIdleLimit(kIdleLimitMs);
  reset();
}

CDungeonNetwork::~CDungeonNetwork() { reset(); }

std::vector<Count_Ptr<CDungeonCharacter>>& CDungeonNetwork::characterList() {
  static std::vector<Count_Ptr<CDungeonCharacter>> none;
  return m_characters != nullptr ? *m_characters : none;
}

void CDungeonNetwork::reset() {
  m_mode = 0;
  inQuest = false;
  requestHead.clear();
  serverSocket.Close();
  clients.clear();
  serverLink.socket = Count_Ptr<CTCPSocket>(new CTCPSocket);
  serverLink.socket->Close();
  clearLinkState();
  serverLink.name.clear();
  serverAddress.clear();
  proxyAddress.clear();
  messages.clear();
  partySlots.clear();
  questMemberSlots.clear();
}

void CDungeonNetwork::clearLinkState() {
  pendingCharacter = -1;
  GameCommandQueue.clear();
  questMapName.clear();
  serverLink.requestsSeen = 0;
  serverLink.repliesOwed = 0;
  serverLink.transferLines.clear();
  serverLink.transferAgeMs = -1;
  serverLink.transferBytes = 0;
  serverLink.refused = false;
  serverLink.outgoing.clear();
}

void CDungeonNetwork::update(int ms) {
  if (m_mode == 1) {
    serverUpdate(ms);
  } else if (m_mode == 2) {
    clientUpdate(ms);
  }
}

bool CDungeonNetwork::startServer() {
  serverSocket.SetBindAddress(m_bindAddress, listenPort);
  if (serverSocket.Listen() != 0) {
    serverSocket.Close();
    return false;
  }
  inQuest = false;
  m_mode = 1;
  return true;
}

int CDungeonNetwork::getListeningPort() { return serverSocket.GetLocalPort(); }

bool CDungeonNetwork::connect() {
  clearLinkState();
  // The slots of an earlier host mean nothing to this one.
  partySlots.clear();
  questMemberSlots.clear();
  requestHead = proto::MakeRequestHead(serverAddress, serverPort);
  const std::string target = useProxy ? proxyAddress : serverAddress;
  const int port = useProxy ? proxyPort : serverPort;
  // A connection that the host never answers must not freeze the game.
  serverLink.socket->SetConnectLimit(kConnectLimitMs, m_keepWaiting);
  const int made = serverLink.socket->Connect(target, port);
  // The socket keeps no copy of the test: what it refers to may not outlive
  // this attempt.
  serverLink.socket->SetConnectLimit(kConnectLimitMs, nullptr);
  if (made != 0) {
    serverLink.socket->Close();
    return false;
  }
  // While the game's thread is held (a modal dialog is open) the socket
  // keeps asking by itself, so that the host does not take us for gone.
  serverLink.socket->SetKeepAliveFiller(proto::MakeRequestBlock(requestHead, {proto::kKeepAlive}), kFillerIntervalMs);
  inQuest = false;
  m_mode = 2;
  return true;
}

bool CDungeonNetwork::isDisconnected() { return m_mode == 2 && serverLink.socket->IsEndOfStream(); }

void CDungeonNetwork::closeConnection() {
  serverLink.socket->Close();
  clearLinkState();
}

// --- messages ---------------------------------------------------------------------------------

void CDungeonNetwork::addMessage(const std::string& text) {
  messages.push_back(text);
  while (messages.size() > kMaxMessages) messages.pop_front();
}

bool CDungeonNetwork::popMessage(std::string& out) {
  if (messages.empty()) return false;
  out = messages.front();
  messages.pop_front();
  return true;
}

namespace {

// Queues a message for a client; a client that lets megabytes pile up
// without asking for them is ended (its record goes in the next frame).
void QueueFor(ClientRecord& record, const std::string& message) {
  if (record.socket.Get() == nullptr || record.socket->IsEndOfStream() || !record.socket->IsOpen()) return;
  record.outgoing.push_back(message);
  std::size_t bytes = 0;
  if (record.outgoing.size() % 64 == 0) {
    for (const std::string& m : record.outgoing) bytes += m.size();
    if (bytes > kMaxOutgoingBytes) {
      Err.Out("CDungeonNetwork: %s が応答を取りに来ないため切断", record.socket->GetAddressText().c_str());
      record.outgoing.clear();
      record.socket->Shutdown(SD_BOTH);
    }
  }
}

}  // namespace

void CDungeonNetwork::broadcast(const std::string& line) {
  for (auto& entry : clients) QueueFor(entry.second, line);
}

void CDungeonNetwork::queueForHost(const std::string& message) {
  // Nothing more is queued on a connection that has ended.
  if (serverLink.socket->IsEndOfStream() || !serverLink.socket->IsOpen()) return;
  serverLink.outgoing.push_back(message);
}

void CDungeonNetwork::sendChat(const std::string& text, bool showHere) {
  if (m_mode == 2) {
    queueForHost(proto::MakeChat(text));
  } else if (m_mode == 1) {
    if (showHere) addMessage(text);
    broadcast(proto::MakeChat(text));
  }
}

void CDungeonNetwork::sendBattleMessage(const std::string& text, int a, int b, int c, int d) {
  const std::string line = proto::MakeBattleMessage(text, a, b, c, d);
  std::vector<SlotOwner> seen;
  for (const PartySlot& slot : partySlots) {
    if (slot.owner == kFree || slot.owner == kThisMachine) continue;
    if (std::find(seen.begin(), seen.end(), slot.owner) != seen.end()) continue;
    seen.push_back(slot.owner);
    auto it = clients.find(static_cast<std::uint32_t>(slot.owner.first));
    if (it != clients.end()) QueueFor(it->second, line);
  }
}

void CDungeonNetwork::sendTextLines(const std::string& text) {
  for (const std::string& piece : SplitLines(text)) queueForHost(piece);
}

void CDungeonNetwork::disbandParty() {
  if (m_mode != 1) return;
  broadcast(proto::kPartyDisbanded);
  partySlots.clear();
}

bool CDungeonNetwork::registerCharacter(int index) {
  if (m_mode == 2) {
    queueForHost(proto::kRegisterRequest);
    pendingCharacter = index;
    return true;
  }
  if (m_mode != 1) return false;
  auto& list = characterList();
  if (partySlots.size() >= static_cast<std::size_t>(kMaxSlots)) return false;
  if (index < 0 || index >= static_cast<int>(list.size()) || list[index].Get() == nullptr) return false;
  PartySlot slot;
  slot.character = list[index];
  slot.owner = kThisMachine;
  slot.face = Count_Ptr<CDIB32>(new CDIB32);
  if (slot.face->Load(slot.character->getCharaPic(), false) != 0) MakeBlankFace(*slot.face);
  partySlots.push_back(slot);
  return true;
}

// --- party slots ----------------------------------------------------------------------------------

SlotOwner CDungeonNetwork::getSlotOwner(int n) const {
  if (n < 0 || n >= static_cast<int>(partySlots.size())) return kFree;
  return partySlots[n].owner;
}

void CDungeonNetwork::setSlotOwner(int n, SlotOwner owner) {
  if (n >= 0 && n < static_cast<int>(partySlots.size())) partySlots[n].owner = owner;
}

std::vector<Count_Ptr<CDungeonCharacter>> CDungeonNetwork::formQuestParty() {
  std::vector<Count_Ptr<CDungeonCharacter>> party;
  questMemberSlots.clear();
  for (std::size_t s = 0; s < partySlots.size() && party.size() < static_cast<std::size_t>(kMaxSlots); ++s) {
    if (partySlots[s].character.Get() == nullptr) continue;
    questMemberSlots.push_back(static_cast<int>(s));
    party.push_back(partySlots[s].character);
  }
  return party;
}

void CDungeonNetwork::endQuestParty() {
  partySlots.clear();
  questMemberSlots.clear();
}

int CDungeonNetwork::memberSlot(int member) const {
  if (member < 1 || member > static_cast<int>(questMemberSlots.size())) return -1;
  return questMemberSlots[static_cast<std::size_t>(member) - 1];
}

bool CDungeonNetwork::isInParty(const CDungeonCharacter* character) const {
  for (const PartySlot& slot : partySlots)
    if (slot.character.Get() == character && character != nullptr) return true;
  return false;
}

SlotOwner CDungeonNetwork::keyOf(CTCPSocket* socket) {
  if (socket == nullptr) return kFree;
  return SlotOwner(static_cast<std::int32_t>(socket->GetAddress()), socket->GetPort());
}

// --- the host ------------------------------------------------------------------------------------------

void CDungeonNetwork::serverUpdate(int ms) {
  // Pass 1: connections that have ended.
  for (auto it = clients.begin(); it != clients.end();) {
    ClientRecord& record = it->second;
    CTCPSocket* socket = record.socket.Get();
    if (!socket->IsEndOfStream()) {
      ++it;
      continue;
    }
    const SlotOwner key = keyOf(socket);
    bool changed = false;
    for (PartySlot& slot : partySlots) {
      if (slot.owner == key) {
        slot.owner = kGone;
        changed = true;
      }
    }
    const std::string address = socket->GetAddressText();
    socket->Close();
    if (inQuest) {
      ++it;
      continue;
    }
    addMessage(address + "が切断しました。");
    it = clients.erase(it);
    if (changed) {
      disbandParty();
      addMessage("登録キャラを持つクライアントが切断したため、全登録を解除しました。");
    }
  }

  // Pass 2: new connections, newest first.
  for (int n = serverSocket.GetAcceptedCount(); n > 0; --n) {
    Count_Ptr<CTCPSocket> socket = serverSocket.TakeAccepted();
    if (socket.Get() == nullptr) break;
    // A connection from an address already there takes that record's place
    // and adds none, so it is let in even with 15 clients.
    if (clients.size() >= static_cast<std::size_t>(kMaxClients) && clients.count(socket->GetAddress()) == 0) {
      socket->Close();
      continue;
    }
    // A second connection from the same address takes the place of the first.
    // The address is the player (a proxy opens a new connection to us
    // whenever it likes): the slots of the first connection go with the
    // player to the new one, or its going would never be noticed and a
    // battle would wait for its members for ever.
    const auto present = clients.find(socket->GetAddress());
    if (present != clients.end()) {
      // (A first connection already closed has no key left to follow.)
      const SlotOwner before = keyOf(present->second.socket.Get());
      for (PartySlot& slot : partySlots) {
        if (before.first == static_cast<std::int32_t>(socket->GetAddress()) && slot.owner == before) {
          slot.owner = keyOf(socket.Get());
        }
      }
    }
    clients[socket->GetAddress()] = ClientRecord(socket);
    sendChat(socket->GetAddressText() + ":" + std::to_string(socket->GetPort()) + "がログインしました。", true);
  }

  // Pass 3: every complete line, then at most one reply per client.
  for (auto& entry : clients) {
    ClientRecord& record = entry.second;
    CTCPSocket* socket = record.socket.Get();
    // A refused peer's lines still waiting, or still coming until its end is
    // seen, are never read: the transfer it broke must not be completed by
    // its own closing line.
    if (record.refused) continue;
    std::string line;
    std::string message;
    while (!record.refused && socket->ReadLine(line)) {
      if (proto::ReadHostLine(line, record.requestsSeen, record.repliesOwed, message) != proto::HostLine::kMessage)
        continue;
      // A message is the sign of life that keeps the connection.
      socket->NoteAlive();
      handleHostMessage(record, message);
    }
    if (record.refused) continue;
    if (proto::TakeOwedReply(record.repliesOwed)) {
      const std::string block = proto::MakeReplyBlock(record.outgoing);
      record.outgoing.clear();
      if (!socket->IsEndOfStream() && socket->IsOpen()) socket->AppendToSend(block);
    }
    // A transfer that never ends ends its sender's connection. Judged
    // after the lines that came were read: after a long frame (a modal
    // dialog on the host) a transfer whose rest waited in the buffer has
    // just been completed, and its sender did nothing wrong.
    if (record.transferAgeMs >= 0 && socket->IsOpen()) {
      record.transferAgeMs += ms;
      if (record.transferAgeMs > kTransferLimitMs) {
        Err.Out("CDungeonNetwork: %s のキャラ送信が終わらないため切断", socket->GetAddressText().c_str());
        socket->Shutdown(SD_BOTH);
        record.transferLines.clear();
        record.transferAgeMs = -1;
      }
    }
  }
}

void CDungeonNetwork::handleHostMessage(ClientRecord& record, const std::string& message) {
  switch (proto::ClassifyHostMessage(message)) {
    case proto::HostMessage::kKeepAlive:
      return;
    case proto::HostMessage::kChat:
      addMessage(proto::MessageBody(message));
      broadcast(message);
      return;
    case proto::HostMessage::kBattleCommand: {
      // Only for a member this client owns (by its address, as messages for
      // its slots are looked up); the battle checks the command itself.
      proto::BattleCommand command;
      if (!proto::ParseBattleCommand(message, command)) return;
      const SlotOwner owner = getSlotOwner(command.member);
      if (owner == kFree || owner == kThisMachine || owner == kGone) return;
      if (static_cast<std::uint32_t>(owner.first) != record.socket->GetAddress()) return;
      GameCommandQueue.push_back(message);
      while (GameCommandQueue.size() > kMaxCommandLines) GameCommandQueue.pop_front();
      return;
    }
    case proto::HostMessage::kRegister:
      if (partySlots.size() >= static_cast<std::size_t>(kMaxSlots)) {
        QueueFor(record, proto::kRegisterRefused);
      } else {
        QueueFor(record, proto::MakeRegistrationAnswer(static_cast<int>(partySlots.size())));
        PartySlot slot;
        slot.owner = keyOf(record.socket.Get());
        partySlots.push_back(slot);
      }
      return;
    case proto::HostMessage::kTransfer: {
      const std::string rest = message.substr(3);
      if (StartsWith(rest, "ch:") && rest.size() >= 4) {
        const int slot = static_cast<unsigned char>(rest[3]) - '0';
        if (readCharacter(slot, record) && partySlots[slot].character.Get() != nullptr)
          sendChat(partySlots[slot].character->getCharaName() + "がパーティに登録されました。", true);
      } else if (!keepTransferLine(record, rest)) {
        record.refused = true;
        record.outgoing.clear();
        record.socket->Shutdown(SD_BOTH);
      }
      return;
    }
    case proto::HostMessage::kUnknown:
      return;
  }
}

// --- the client --------------------------------------------------------------------------------------

void CDungeonNetwork::clientUpdate(int ms) {
  std::string line;
  std::string message;
  while (serverLink.socket->ReadLine(line)) {
    if (!proto::ReadClientLine(line, message)) continue;
    handleClientMessage(message);
  }
  if (proto::KeepAliveStep(serverLink.requestsSeen, ms)) queueForHost(proto::kKeepAlive);
  if (serverLink.outgoing.empty()) return;
  if (serverLink.socket->IsEndOfStream() || !serverLink.socket->IsOpen()) {
    serverLink.outgoing.clear();
    return;
  }
  serverLink.socket->AppendToSend(proto::MakeRequestBlock(requestHead, serverLink.outgoing));
  serverLink.outgoing.clear();
}

void CDungeonNetwork::handleClientMessage(const std::string& message) {
  const proto::ClientMessage kind = proto::ClassifyClientMessage(message);
  if (proto::IsClientBattleMessage(kind)) {
    GameCommandQueue.push_back(message);
    while (GameCommandQueue.size() > kMaxCommandLines) GameCommandQueue.pop_front();
    return;
  }
  switch (kind) {
    case proto::ClientMessage::kQuestStart: {
      bool owns = false;
      for (const PartySlot& slot : partySlots) owns = owns || slot.owner == kThisMachine;
      if (!owns) return;
      GameCommandQueue.clear();
      questMapName = proto::MessageBody(message);
      return;
    }
    case proto::ClientMessage::kChat:
      addMessage(proto::MessageBody(message));
      return;
    case proto::ClientMessage::kTransfer: {
      const std::string rest = message.substr(3);
      if (StartsWith(rest, "ch:") && rest.size() >= 4) {
        // The end of a transfer that broke the limits rebuilds nothing.
        if (!serverLink.refused) readCharacter(static_cast<unsigned char>(rest[3]) - '0', serverLink);
        serverLink.refused = false;
      } else if (!serverLink.refused && !keepTransferLine(serverLink, rest)) {
        serverLink.refused = true;
      }
      return;
    }
    case proto::ClientMessage::kRegistration: {
      const proto::RegistrationAnswer answer = proto::ParseRegistrationAnswer(message);
      if (answer.kind == proto::RegistrationAnswer::kRefused) {
        pendingCharacter = -1;
        addMessage("キャラ送信がキャンセルされました。");
      } else if (answer.kind == proto::RegistrationAnswer::kDisbanded) {
        partySlots.clear();
        addMessage("パーティを解散しました。");
      } else if (answer.kind == proto::RegistrationAnswer::kAccepted) {
        // Only the answer to our own pending registration places a
        // character; a stray answer must not index the character list.
        auto& list = characterList();
        if (pendingCharacter < 0 || pendingCharacter >= static_cast<int>(list.size()) ||
            list[pendingCharacter].Get() == nullptr) {
          pendingCharacter = -1;
          return;
        }
        const int n = answer.slot;
        if (static_cast<int>(partySlots.size()) <= n) partySlots.resize(static_cast<std::size_t>(n) + 1);
        partySlots[n].owner = kThisMachine;
        partySlots[n].character = list[pendingCharacter];
        sendCharacter(pendingCharacter, n);
        pendingCharacter = -1;
      }
      return;
    }
    default:
      return;
  }
}

// --- character transfer ---------------------------------------------------------------------------------

bool CDungeonNetwork::keepTransferLine(ClientRecord& sender, const std::string& line) {
  if (line.size() > kMaxTransferLineBytes || sender.transferLines.size() >= kMaxTransferLines ||
      sender.transferBytes + line.size() > kMaxTransferBytes) {
    Err.Out("CDungeonNetwork: キャラ送信が大きすぎるため破棄");
    sender.transferLines.clear();
    sender.transferAgeMs = -1;
    sender.transferBytes = 0;
    return false;
  }
  if (sender.transferLines.empty()) sender.transferAgeMs = 0;
  sender.transferLines.push_back(line);
  sender.transferBytes += line.size();
  return true;
}

void CDungeonNetwork::writeCharacter(CDungeonCharacter* character, std::ostream& out, int slot) {
  std::ostringstream scratch;
  if (character != nullptr) {
    character->write(scratch);
    CFastPlane* plane = character->face.Get();
    int w = 0, h = 0;
    if (plane != nullptr) plane->GetSize(&w, &h);
    if (w > 0 && h > 0) {
      CDIB32 picture;
      MakeBlankFace(picture);
      plane->ToDIB(&picture, 0, 0);
      CDIB32Base* pixels = picture.GetDIB32BasePtr();
      std::uint32_t row[proto::kFaceSize];
      for (int y = 0; y < proto::kFaceSize; ++y) {
        for (int x = 0; x < proto::kFaceSize; ++x) row[x] = pixels != nullptr ? pixels->GetPixel(x, y) : 0;
        scratch << proto::MakeFaceRow(row) << '\n';
      }
    }
  }
  scratch << "ch:" << slot << '\n';
  for (const std::string& line : SplitLines(scratch.str())) out << "dt:" << line << '\n';
}

void CDungeonNetwork::sendCharacter(int index, int slot) {
  auto& list = characterList();
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  std::ostringstream scratch;
  writeCharacter(list[index].Get(), scratch, slot);
  for (const std::string& line : SplitLines(scratch.str())) queueForHost(line);
}

void CDungeonNetwork::sendPartyToAll() {
  std::vector<SlotOwner> seen;
  std::vector<ClientRecord*> targets;
  for (const PartySlot& slot : partySlots) {
    if (slot.owner == kThisMachine) continue;
    if (std::find(seen.begin(), seen.end(), slot.owner) != seen.end()) continue;
    auto it = clients.find(static_cast<std::uint32_t>(slot.owner.first));
    if (it == clients.end()) continue;
    seen.push_back(slot.owner);
    if (std::find(targets.begin(), targets.end(), &it->second) == targets.end()) targets.push_back(&it->second);
  }
  for (std::size_t s = 0; s < partySlots.size(); ++s) {
    // A slot still waiting for its client's character carries nothing to
    // play: it is not sent.
    if (partySlots[s].character.Get() == nullptr) continue;
    std::ostringstream scratch;
    writeCharacter(partySlots[s].character.Get(), scratch, static_cast<int>(s));
    for (const std::string& line : SplitLines(scratch.str()))
      for (ClientRecord* target : targets) QueueFor(*target, line);
  }
}

bool CDungeonNetwork::readCharacter(int slot, ClientRecord& sender) {
  std::deque<std::string> lines;
  lines.swap(sender.transferLines);
  sender.transferAgeMs = -1;
  sender.transferBytes = 0;
  if (slot < 0 || slot >= kMaxSlots) return false;
  // The host's party grows only through registrations: a transfer for a
  // slot it never gave out is discarded. A client takes what the host says.
  if (m_mode != 2 && slot >= static_cast<int>(partySlots.size())) return false;
  if (static_cast<int>(partySlots.size()) <= slot) partySlots.resize(static_cast<std::size_t>(slot) + 1);
  PartySlot& target = partySlots[slot];
  const SlotOwner senderKey = keyOf(sender.socket.Get());
  // The owner decides, whether or not the slot holds a character yet: on
  // the host a slot waiting for one client's character is not another's.
  // This machine's own character is never overwritten.
  bool passes = target.owner == kFree || target.owner == senderKey;
  if (m_mode == 2 && target.character.Get() == nullptr && target.owner != kThisMachine) passes = true;
  if (!passes) return false;

  Count_Ptr<CDungeonCharacter> character(new CDungeonCharacter(true));
  Count_Ptr<CDIB32> face(new CDIB32);
  MakeBlankFace(*face);
  CDIB32Base* pixels = face->GetDIB32BasePtr();

  std::string block;
  bool blockRead = false;
  int row = 0;
  for (const std::string& line : lines) {
    if (!StartsWith(line, "PC")) {
      block += line;
      block += '\n';
      continue;
    }
    if (!blockRead) {
      std::istringstream in(block);
      character->readFromPeer(in);
      blockRead = true;
    }
    if (row >= proto::kFaceSize || pixels == nullptr) continue;
    // Short rows fill fewer pixels; the rest of the row stays black.
    const std::size_t pieces = std::min<std::size_t>((line.size() - 2) / 6, proto::kFaceSize);
    DWORD* out = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(pixels->GetPtr()) + row * pixels->GetPitch());
    for (std::size_t x = 0; x < pieces; ++x) out[x] = PiecePixel(line, 2 + x * 6);
    ++row;
  }
  if (!blockRead) {
    std::istringstream in(block);
    character->readFromPeer(in);
  }
  ClampPeerCharacter(*character);
  if (character->face.Get() != nullptr) character->face->FromDIB(face.Get(), 0, 0);
  target.character = character;
  target.face = face;
  return true;
}

// --- the main object's side -----------------------------------------------------------------------------

IBattleNetwork& CDungeonMain::battleNetwork() {
  if (m_network.get() != nullptr && m_network->mode() != 0) return *m_network;
  return m_battleOffline;
}
