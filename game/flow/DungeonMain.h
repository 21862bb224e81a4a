// CDungeonMain: the game's one main object. It owns the display, the input,
// the music and sound effects, the network object, the play screen's
// pictures and the game-state stack, and runs the whole game from runGame:
// opening, title, options and the play scenes, every screen on the same
// frame (beginFrame, the screen's drawing, endFrame).
//
// The services it owns are classes of their own (state stack, game input,
// music and sound effects, settings file); the main object holds one of each
// and forwards its own methods to them, so every other part of the game keeps
// reaching the game through the main object.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/Timer.h"

class CAppBase;
class CDungeonInput;
class CDungeonNetwork;
class CDungeonSelect;
class CDungeonStateBase;
class CDungeonStateStack;
class CMusicService;

// The pictures of the play screen, made by beginPlay and freed by endPlay.
struct PlayScreenResources {
  auto_array<CDIB32> wallPictures[15];
  CDIB32 extensionPictures[4];
  CDIB32 backgroundPicture;
  CDIB32 floorMarkPictures[2];
  CFastPlane cockpitPicture;        // "data/battle/Cockpit.bmp", key pure red, at (0, 0)
  CDIB32 viewPages[2];              // 180 x 180; one shown, the other drawn
  CDIB32 fadePage;                  // 180 x 180, the cross-fade of the two pages
  CFastPlane viewPicture;           // 180 x 180, the view as shown, at (5, 5)
  CFastPlane mapNameCaption;        // at (192, 214)
  CFastPlane helpLinePicture;
  CFastPlane statusCards[4];
  CFastPlane fontPicture;           // "data/etc/font.bmp"
  CExtendedFont captionFont;
};

class CDungeonMain : public CAppFrame {
 public:
  CDungeonMain();
  // Ends the play, deletes the network object, writes systemdata.dat (the
  // input object still gives the live input mode), then the members.
  ~CDungeonMain() override;
  CDungeonMain(const CDungeonMain&) = delete;
  CDungeonMain& operator=(const CDungeonMain&) = delete;

  // The frame's main routine is the whole game.
  void MainThread() override { runGame(); }
  virtual void runGame();

  // --- scenes ----------------------------------------------------------------
  // true when the opening ended or was skipped; false when Esc or a closed
  // window ends the game.
  bool runOpening();
  // 0 start, 1 network, 2 options, 3 exit (also after Esc or a closed window).
  int runTitle();
  void runOptions();
  // Clamps the row's choice and renders its white and grey pictures.
  void renderOptionRow(int row, int& choice, CFastPlane& white, CFastPlane& grey);
  // 0 back to the title, 1 resume a loaded game, 2 choose a quest.
  int runTownMenu();
  // The chosen quest's map name; empty when cancelled.
  std::string selectQuest();
  bool loadMap(const std::string& mapName);
  // 1 back to the town, 2 back to the title.
  int runDungeon();
  void runNetworkTown();

  // --- frame -----------------------------------------------------------------
  // Input poll, frame time, network tick, music fade step; true when Esc
  // ends the current screen.
  bool beginFrame();
  // Doubling in the 640x480 modes, present, frame wait.
  void endFrame();
  void applyScreenMode();
  void applyFrameRate();
  void beginPlay();
  void endPlay();
  void resetViewState();

  // --- state stack (forwarded to the state stack service) --------------------
  void pushState(const Count_Ptr<CDungeonStateBase>& state);
  void popState();
  void replaceState(const Count_Ptr<CDungeonStateBase>& state);
  void updateStates();
  void clearStates();
  // Milliseconds a message stays for the current message speed.
  int getMessageTime() const;

  // --- music and sound effects (forwarded to the music service) -------------
  void playBgm(const std::string& mp3, const std::string& midi, bool loop);
  void changeBgm(int fadeMs, const std::string& mp3, const std::string& midi, bool loop);
  void requestBgm(int fadeMs, const std::string& mp3, const std::string& midi, bool loop);
  void stopBgm();
  void updateBgmFade();
  bool isBgmPlaying();
  void playSound(int n);

  // --- settings file ----------------------------------------------------------
  void writeSystemData();

  // --- accessors ---------------------------------------------------------------
  CFastDraw* getDraw() { return &m_draw; }
  CFastPlane* getBackPlane() { return m_draw.GetSecondary(); }
  CDungeonInput* getInput() { return m_input.get(); }
  CDungeonNetwork* getNetwork() { return m_network.get(); }
  CMusicService* getMusic() { return m_music.get(); }
  CDungeonStateStack* getStateStack() { return m_states.get(); }
  CFrameRateKeeper* getFrameRateKeeper() { return &m_frameRate; }
  CAppBase* getApp() const { return m_app; }
  int getFrameMs() const { return m_frameMs; }

  // --- fields (declaration order of the main object) --------------------------
  CAppBase* m_app = nullptr;
  owner_ptr<PlayScreenResources> m_playScreen;
  int m_soundMode = 0;            // 0 streamed MP3, 1 MIDI, 2 off
  owner_ptr<CMusicService> m_music;  // fade state, effects, MIDI outputs, stream, mixer
  std::string m_mapName;          // current map file name; also the scene words
  std::vector<int> m_party;       // indexes into the characters, at most 4
  std::int32_t m_ria = 0;
  bool m_partyHidden = false;
  int m_stepsToEncounter = 0;
  int m_escapeCount = 0;
  int m_lastBattleResult = 0;
  int m_questType = 0;            // 0 normal, 1 hard, 2 mirage, 3 network
  int m_questNumber = 0;
  int m_highlightSlot = -1;
  int m_highlightClock = 0;       // ms, 0..1000
  std::string m_helpText;
  bool m_dungeonLayout = false;
  int m_shownViewPage = 0;
  int m_x = 0, m_y = 0;
  int m_direction = 0;            // 0 north, 1 east, 2 south, 3 west
  int m_viewFadeCounter = -1;     // ms
  int m_viewFadeLength = 200;     // ms
  int m_lastFadeLevel = -1;
  int m_holdFrames = 0;
  owner_ptr<CDungeonStateStack> m_states;
  owner_ptr<CDungeonNetwork> m_network;
  std::vector<CDungeonSelect*> m_townMenus;
  int m_escIgnoreFrames = 0;
  int m_frameMs = 0;
  int m_displayMode = 0;          // 0 320x240 window, 1 640x480 window, 2 640x480 full screen
  int m_messageSpeed = 1;
  bool m_inputMode = false;       // true = mouse (start-up copy; the live value is the input's)
  int m_speed = 0;                // 0 60 fps, 1 30 fps, other 15 fps
  std::int32_t m_charactersCreated = 0;
  std::int32_t m_battleCount = 0;
  std::int32_t m_spareCounter = 0;
  std::uint32_t m_questClearMasks[3] = {0, 0, 0};
  CFastDraw m_draw;
  CTimer m_frameTimer;
  CFrameRateKeeper m_frameRate;
  owner_ptr<CDungeonInput> m_input;
};

// Doubles the 320x240 picture in the top-left corner of a 640x480 picture in
// place: rows 239..1 each to rows 2y and 2y + 1, every pixel twice, then row
// 0 from its right end, so no source pixel is overwritten before it is read.
// Formats other than the 16-, 24- and 32-bit ones without alpha are left as
// they are (false).
bool DoublePicture(BYTE* pixels, LONG pitch, int surfaceType);
