// CDungeonNetwork: the game's one network play object. Offline, a host
// (listening, up to 15 clients, keeping the party slots and answering every
// request block) or a client (one connection to the host, directly or
// through an HTTP proxy). The main object makes it in its constructor, calls
// update with the frame's milliseconds at the start of every frame, and the
// network town drives it. Everything here runs on the game thread; the poll
// thread of the socket layer only fills and drains the sockets' buffers.
//
// Party characters travel as their text block followed by 40 face rows; the
// receiver rebuilds the character when the closing "ch:" line of the
// transfer arrives.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/battle/BattleHost.h"
#include "game/rules/DungeonCharacter.h"
#include "net/socket/ServerSocket.h"
#include "net/socket/TCPSocket.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/frame/Holders.h"

class CDungeonMain;

// One place of the network party.
struct PartySlot {
  Count_Ptr<CDungeonCharacter> character;  // empty until a character arrives
  SlotOwner owner{0, 0};
  Count_Ptr<CDIB32> face;  // 40 x 40; empty until set
};

// One connection as seen from this side: a client on the host, or the
// client's own link to the host.
struct ClientRecord {
  Count_Ptr<TamselTools::CTCPSocket> socket;
  std::string name;      // the player's net name (client's own link only)
  int requestsSeen = 0;  // open "HEAD " blocks; the keep-alive ms on the client's link
  int repliesOwed = 0;   // ended request blocks not answered yet
  std::deque<std::string> transferLines;  // "dt:" lines received, without the prefix
  std::deque<std::string> outgoing;       // messages for the next block
  // Milliseconds since the first line of the transfer still open (-1: none);
  // a peer that never ends its transfer is dropped.
  int transferAgeMs = -1;
  std::size_t transferBytes = 0;
  // The peer broke a transfer's limits. On the host its connection is being
  // shut and nothing more it sent (the rest of that transfer, its closing
  // "ch:" line included) is handled; on the client's link the rest of that
  // transfer, up to and with its closing line, is dropped.
  bool refused = false;

  ClientRecord() = default;
  explicit ClientRecord(const Count_Ptr<TamselTools::CTCPSocket>& s) : socket(s) {}
};

class CDungeonNetwork : public IBattleNetwork {
 public:
  // What mode() gives.
  enum Mode { Offline = 0, Host = 1, Client = 2 };
  // The host listens on every local address unless a test binds it to one.
  static constexpr int kDefaultPort = 9348;
  static constexpr int kDefaultProxyPort = 8080;
  static constexpr int kMaxClients = 15;
  static constexpr int kMaxSlots = 4;
  // A client that sends neither a request nor its keep-alive (every 750 ms)
  // for this long is dropped: silent peers must not hold the 15 places.
  static constexpr int kIdleLimitMs = 10000;
  // A client whose frames stall (a modal dialog) still sends its keep-alive
  // this often, from the poll thread.
  static constexpr int kFillerIntervalMs = 2000;
  // A transfer is about 45 lines; one that grows past these limits, or is
  // not ended within kTransferLimitMs, ends its sender's connection.
  static constexpr std::size_t kMaxTransferLines = 256;
  static constexpr std::size_t kMaxTransferBytes = 64 * 1024;
  static constexpr std::size_t kMaxTransferLineBytes = 1024;
  static constexpr int kTransferLimitMs = 30000;
  // A connection attempt waits at most this long (and can be cancelled).
  static constexpr int kConnectLimitMs = 5000;
  // Chat and system lines kept for the message log; the oldest go first.
  static constexpr std::size_t kMaxMessages = 256;

  // The main object's character list is the one the network reads and
  // writes (registration, the client's own characters).
  explicit CDungeonNetwork(CDungeonMain* mainObject);
  // The same over a character list of the caller's (tests, benchmarks).
  explicit CDungeonNetwork(std::vector<Count_Ptr<CDungeonCharacter>>* characters);
  ~CDungeonNetwork() override;
  CDungeonNetwork(const CDungeonNetwork&) = delete;
  CDungeonNetwork& operator=(const CDungeonNetwork&) = delete;

  // --- life -----------------------------------------------------------------------
  // Back to offline: closes every connection, empties every list and queue;
  // the ports and the proxy choice stay.
  void reset();
  // The per-frame step: the host's or the client's, nothing offline.
  void update(int ms);
  // Become the host: listen on listenPort (every local address, or the bind
  // address a test set). False with the mode unchanged when that fails.
  bool startServer();
  // Become a client of serverAddress:serverPort (through the proxy when
  // useProxy is set). Waits at most kConnectLimitMs, less when the cancel
  // test set with setConnectCancel says so. False with the mode unchanged.
  bool connect();
  // Asked every 20 ms while a connection is being made; false gives up.
  void setConnectCancel(std::function<bool()> keepWaiting) { m_keepWaiting = std::move(keepWaiting); }

  // --- messages ---------------------------------------------------------------------
  // Host: the line to every client record.
  void broadcast(const std::string& line) override;
  // Client: "ms:" + text to the host (shown when it comes back). Host: shown
  // here when showHere is set, and sent to every client.
  void sendChat(const std::string& text, bool showHere);
  // Host: "b0:" + a, b, c, d + text once to every client owning a slot.
  void sendBattleMessage(const std::string& text, int a, int b, int c, int d) override;
  // Every LF-separated piece of text as one message to the host.
  void sendTextLines(const std::string& text) override;
  // Host: "ch:5" to everybody, then no slot.
  void disbandParty();
  // Host: a slot of this machine for the character at index (false when the
  // party is full or there is no such character). Client: asks the host
  // for a slot (true); the answer completes it.
  bool registerCharacter(int index);
  bool popMessage(std::string& out);
  // A line for the message log (the oldest go past kMaxMessages).
  void addMessage(const std::string& text);

  // --- party slots -------------------------------------------------------------------
  SlotOwner getSlotOwner(int n) const override;
  int slotCount() const override { return static_cast<int>(partySlots.size()); }
  void setSlotOwner(int n, SlotOwner owner) override;
  bool isInParty(const CDungeonCharacter* character) const;
  // A quest's party: the characters of the slots that hold one, in slot
  // order, as the game's party. Member m plays the m-th of those slots
  // (memberSlot) until endQuestParty: the battle, its commands and its
  // owners all go by that one list. A slot whose character never came (or
  // comes only now) has no member.
  std::vector<Count_Ptr<CDungeonCharacter>> formQuestParty();
  // After the quest: no party, no slots.
  void endQuestParty();
  // The slot member m of the quest's party plays; -1 for none (and for
  // every member while no quest's party is formed).
  int memberSlot(int member) const override;

  // --- character transfer -------------------------------------------------------------
  // The transfer lines of the character for slot, each "dt:" + line + LF.
  void writeCharacter(CDungeonCharacter* character, std::ostream& out, int slot);
  // Client: the transfer of the game's character at index for slot, queued
  // for the host.
  void sendCharacter(int index, int slot);
  // Host: every party character to every client owning a slot.
  void sendPartyToAll();
  // Ends sender's transfer for slot: rebuilds the slot (true) or discards
  // the lines (a slot number outside 0..3, a slot the host never gave out,
  // a slot of this machine or of another owner).
  bool readCharacter(int slot, ClientRecord& sender);

  // --- state -------------------------------------------------------------------------
  int mode() const override { return m_mode; }
  bool isDisconnected() override;
  void closeConnection() override;
  std::deque<std::string>* commandQueue() override { return m_mode == 0 ? nullptr : &GameCommandQueue; }
  std::string getNetName() const { return serverLink.name; }
  std::string getServerAddress() const { return serverAddress; }
  std::string getProxyAddress() const { return proxyAddress; }
  // The port the host really listens on (the system's choice for port 0).
  int getListeningPort();
  // Tests: the host listens on this local address only (0 = every address).
  void setBindAddress(std::uint32_t address) { m_bindAddress = address; }
  CDungeonMain* mainObject() const { return m_main; }
  std::size_t clientCount() const { return clients.size(); }

  // --- fields ------------------------------------------------------------------------
  std::vector<PartySlot> partySlots;
  // The slot of each member of the quest's party, member 1 first.
  std::vector<int> questMemberSlots;
  std::string questMapName;
  std::deque<std::string> GameCommandQueue;
  std::deque<std::string> messages;
  int m_mode = 0;  // 0 offline, 1 host, 2 client
  bool inQuest = false;
  int pendingCharacter = -1;
  int listenPort = kDefaultPort;
  std::string requestHead;
  std::string serverAddress;
  int serverPort = kDefaultPort;
  bool useProxy = false;
  std::string proxyAddress;
  int proxyPort = kDefaultProxyPort;
  std::map<std::uint32_t, ClientRecord> clients;
  TamselTools::CServerSocket serverSocket;
  ClientRecord serverLink;

 private:
  void serverUpdate(int ms);
  void clientUpdate(int ms);
  // One message from a client record (host).
  void handleHostMessage(ClientRecord& record, const std::string& message);
  void handleClientMessage(const std::string& message);
  // Buffers one transfer line of sender; false when the sender broke the
  // transfer's limits: the lines kept so far are then dropped (the host
  // also ends the sender's connection).
  bool keepTransferLine(ClientRecord& sender, const std::string& line);
  void queueForHost(const std::string& message);
  // What belongs to one connection of the client's link: cleared when a
  // connection starts, ends or is dropped, so nothing of one session (a
  // refused transfer, lines for the battle, a pending registration)
  // reaches the next.
  void clearLinkState();
  static SlotOwner keyOf(TamselTools::CTCPSocket* socket);
  std::vector<Count_Ptr<CDungeonCharacter>>& characterList();

  CDungeonMain* m_main = nullptr;
  std::vector<Count_Ptr<CDungeonCharacter>>* m_characters = nullptr;
  std::uint32_t m_bindAddress = 0;
  std::function<bool()> m_keepWaiting;
};
