// What a battle needs of the game around it. The game's main object
// implements IBattleHost (a few forwarding lines); the battle harness and the
// tests implement it with small objects of their own, so the battle's rules
// run headless, with no window, no sound and no network.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

class CDungeonCharacter;
class CDungeonBattle;

// The battle's side of network play: mode and the lines it sends. The
// offline object below answers "not in network play" to everything; the
// network object of network play implements the same interface.
// The owner of a network party slot: (0, 0) free, (1, 0) this machine,
// (2, 0) its player has gone, otherwise a client's IPv4 address (host byte
// order) and port.
using SlotOwner = std::pair<std::int32_t, std::int32_t>;

class IBattleNetwork {
 public:
  virtual ~IBattleNetwork() = default;
  // 0 offline, 1 host, 2 client.
  virtual int mode() const = 0;
  // Host: one battle message to every client owning a party slot.
  virtual void sendBattleMessage(const std::string& text, int mode, int waitMs, int effect,
                                 int durationMs) = 0;
  // Host: one line ("bs:", "be:0"...) to every client.
  virtual void broadcast(const std::string& line) = 0;
  // Client: one line to the host.
  virtual void sendTextLines(const std::string& line) = 0;
  // The lines received for the battle, oldest first: "cm:" lines on a host;
  // "b0:", "bs:", "be:" and "o0:" on a client. The battle takes them from
  // the front (and may put one back there). Null outside network play.
  virtual std::deque<std::string>* commandQueue() { return nullptr; }
  // Owner of party slot s ((0, 0) for a slot that does not exist); the host
  // takes over a member whose player has gone by setting (1, 0).
  virtual SlotOwner getSlotOwner(int slot) const {
    (void)slot;
    return SlotOwner(0, 0);
  }
  // The number of network party slots.
  virtual int slotCount() const { return 0; }
  // The party slot that member m (1 to 4) of the battle's party plays, -1
  // for none. This is the one link between the battle's members and the
  // slot numbers the lines carry and the owners are kept under: a party is
  // formed from the slots that hold a character, so after a slot without
  // one the members play later slots. Without a party formed of its own,
  // member m plays slot m - 1.
  virtual int memberSlot(int member) const { return member >= 1 && member <= slotCount() ? member - 1 : -1; }
  // The member that plays slot s, 0 for none.
  int slotMember(int slot) const {
    if (slot < 0) return 0;
    for (int m = 1; m <= 4; ++m)
      if (memberSlot(m) == slot) return m;
    return 0;
  }
  virtual void setSlotOwner(int slot, SlotOwner owner) {
    (void)slot;
    (void)owner;
  }
  // Client: the connection to the host has ended.
  virtual bool isDisconnected() { return false; }
  // Client: closes the connection to the host (the server was lost).
  virtual void closeConnection() {}
};

// Not in network play: mode 0, nothing is ever sent.
class CBattleOffline : public IBattleNetwork {
 public:
  int mode() const override { return 0; }
  void sendBattleMessage(const std::string&, int, int, int, int) override {}
  void broadcast(const std::string&) override {}
  void sendTextLines(const std::string&) override {}
};

class IBattleHost {
 public:
  virtual ~IBattleHost() = default;
  // The characters of the party list in party order (one to four).
  virtual std::vector<CDungeonCharacter*> partyCharacters() = 0;
  // The party's money grows by n Ria.
  virtual void addRia(int n) = 0;
  // 0 fast, 1 normal, 2 slow; the battle's button 11 steps it.
  virtual int getMessageSpeed() const = 0;
  virtual void setMessageSpeed(int speed) = 0;
  // Milliseconds a message stays at the current speed (500, 750, 1000).
  virtual int getMessageTime() const = 0;
  // Elapsed milliseconds of the current frame.
  virtual int getFrameMs() const = 0;
  // Virtual button n was newly pressed in this frame.
  virtual bool isButtonPushed(int button) = 0;
  virtual void playSoundEffect(int n) = 0;
  // Fades the music out over fadeMs, then starts the pair.
  virtual void requestBgm(int fadeMs, const std::string& mp3, const std::string& midi, bool loop) = 0;
  // The current floor's music pair; empty names where the floor has none.
  virtual std::string floorBgmMp3() const = 0;
  virtual std::string floorBgmMidi() const = 0;
  // Mouse cursor picture n.
  virtual void setMouseCursor(int n) = 0;
  // The status panel marks party position slot (-1 none).
  virtual void setHighlightSlot(int slot) = 0;
  // null or "" clears the help line.
  virtual void setHelpLine(const char* text) = 0;
  // The battle's side of network play.
  virtual IBattleNetwork& battleNetwork() = 0;
};

// How a member's command is chosen: the battle's command window in the game,
// an automatic player in the harness and tests. open is called on the first
// frame of the member's turn to choose, poll on every later frame; poll
// gives the command id (with memberTarget set for one-member commands), -1
// while choosing, -3 to go back to the previous member.
class IBattleCommandInput {
 public:
  virtual ~IBattleCommandInput() = default;
  virtual void open(CDungeonBattle& battle, int member) = 0;
  virtual int poll(CDungeonBattle& battle, int member) = 0;
  // The seal menu after a level-up: open it for member with the new command
  // and give, on a later poll, the value of the decided item (-1 for the new
  // command itself, else the id of the command to give up), -2 while open.
  virtual void openSeal(CDungeonBattle& battle, int member, int newCommand) = 0;
  virtual int pollSeal(CDungeonBattle& battle, int member) = 0;
};

// What the battle draws. The battle screen implements it; headless battles
// draw nothing (a null screen). Every call is made at the moment the
// playback would draw, so the screen keeps no timing of its own.
class IBattleScreen {
 public:
  virtual ~IBattleScreen() = default;
  // The start of each battle frame: the screen offset a shaking effect
  // set in the frame before goes back to (0, 0).
  virtual void beginFrame() {}
  // Size of the enemy picture (0 x 0 when it could not be loaded).
  virtual void enemyPictureSize(int& width, int& height) = 0;
  virtual void releaseEnemyPicture() = 0;
  virtual void drawEnemy() = 0;
  // Appearance transition kind 0 to 8 at phase 0..256.
  virtual void drawAppearance(int kind, int phase) = 0;
  // The enemy blended at ratio 0..255 (the fade-out).
  virtual void drawEnemyFade(int ratio) = 0;
  // One frame of effect e (low 16 bits), elapsed and duration in ms;
  // start is true on the entry's first effect frame.
  virtual void drawEffect(int effect, int elapsed, int duration, bool start) = 0;
  // The caption of a mode-1 entry, elapsed ms of its wait T.
  virtual void drawCaption(int elapsed, int waitMs) = 0;
  // The window's line pictures.
  virtual void drawLines() = 0;
  // Window lines: the window empties, or entry text is laid out (with the
  // header first when the window starts afresh).
  virtual void clearLines() = 0;
  virtual void layoutEntry(const std::string& text, int mode, const std::string& header) = 0;
};
