// A battle with nothing around it: a host that keeps the party, the money
// and the music requests in memory with a fixed frame time, an automatic
// player that chooses the members' commands, and a screen that draws
// nothing but records every entry the playback shows. The battle harness
// (tools/tovebattle), the benchmarks and the tests run whole battles on it.
#pragma once

#include <string>
#include <vector>

#include "game/battle/BattleHost.h"
#include "game/battle/DungeonBattle.h"
#include "game/rules/Saturate.h"

class CHeadlessBattleHost : public IBattleHost {
 public:
  struct MusicRequest {
    int fadeMs;
    std::string mp3, midi;
  };

  std::vector<CDungeonCharacter*> party;
  int ria = 0;
  int messageSpeed = 1;
  int frameMs = 16;
  int highlightSlot = -1;
  std::string helpLine;
  std::vector<MusicRequest> music;
  std::vector<int> soundEffects;
  // Button 11 (message speed) reads as newly pressed in these many frames.
  int speedButtonPresses = 0;
  CBattleOffline offline;
  IBattleNetwork* network = &offline;  // tests put a host or client here

  std::vector<CDungeonCharacter*> partyCharacters() override { return party; }
  void addRia(int n) override { ria = Saturate(static_cast<int64_t>(ria) + n); }
  int getMessageSpeed() const override { return messageSpeed; }
  void setMessageSpeed(int speed) override { messageSpeed = speed; }
  int getMessageTime() const override;
  int getFrameMs() const override { return frameMs; }
  bool isButtonPushed(int button) override;
  void playSoundEffect(int n) override { soundEffects.push_back(n); }
  void requestBgm(int fadeMs, const std::string& mp3, const std::string& midi, bool) override {
    music.push_back({fadeMs, mp3, midi});
  }
  std::string floorBgmMp3() const override { return std::string(); }
  std::string floorBgmMidi() const override { return std::string(); }
  void setMouseCursor(int) override {}
  void setHighlightSlot(int slot) override { highlightSlot = slot; }
  void setHelpLine(const char* text) override { helpLine = text != nullptr ? text : ""; }
  IBattleNetwork& battleNetwork() override { return *network; }
};

// Chooses for every member: a member below 40 percent of its HP is healed
// by a comrade who has a one-member recovery and the CP for it; otherwise
// each member goes round its usable commands turn by turn, the normal
// attack first. A full command list gives up the new command.
class CAutoCommandInput : public IBattleCommandInput {
 public:
  void open(CDungeonBattle& battle, int member) override;
  int poll(CDungeonBattle& battle, int member) override;
  void openSeal(CDungeonBattle&, int, int) override {}
  int pollSeal(CDungeonBattle&, int) override { return -1; }

 private:
  int m_turn[5] = {};
  int m_choice = 0;
};

// Records each entry as the playback shows it, with the battle time in ms.
class CBattleLogScreen : public IBattleScreen {
 public:
  struct Line {
    int timeMs;
    int mode;
    std::string text;  // Shift-JIS
  };
  std::vector<Line> lines;
  std::vector<int> appearanceKinds;  // kind of each appearance frame
  int clock = 0;                     // advanced by the caller each frame

  void enemyPictureSize(int& width, int& height) override { width = height = 0; }
  void releaseEnemyPicture() override {}
  void drawEnemy() override {}
  void drawAppearance(int kind, int) override { appearanceKinds.push_back(kind); }
  void drawEnemyFade(int) override {}
  void drawEffect(int, int, int, bool) override {}
  void drawCaption(int, int) override {}
  void drawLines() override {}
  void clearLines() override {}
  void layoutEntry(const std::string& text, int mode, const std::string&) override {
    lines.push_back({clock, mode, text});
  }
};

// Runs the battle to its result, at most maxFrames frames; 0 when it had
// not ended by then. The screen's clock follows the frames when given.
int RunBattle(CDungeonBattle& battle, CHeadlessBattleHost& host, CBattleLogScreen* screen = nullptr,
              int maxFrames = 1000000);
