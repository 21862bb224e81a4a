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

#include "game/battle/BattleHost.h"
#include "game/dungeon/AquaDungeonMap.h"
#include "game/dungeon/DungeonAutoMapping.h"
#include "game/flow/DungeonHost.h"
#include "game/flow/HelpLine.h"
#include "game/rules/DungeonCharacter.h"
#include "game/rules/DungeonItem.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/EffectMake.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/Timer.h"

class CAppBase;
class CDungeonBattle;
class CDungeonEnemy;
class CDungeonInput;
class CDungeonNetwork;
class CDungeonSelect;
class CDungeonStateBase;
class CDungeonStateStack;
class CGameSoundDevices;
class CMusicService;
struct ShopWork;
struct TownWork;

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

class CDungeonMain : public CAppFrame, public IDungeonHost, public IBattleHost {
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
  // Each scene is virtual: the scene loop is tested with scenes of its own.
  // true when the opening ended or was skipped; false when Esc or a closed
  // window ends the game.
  virtual bool runOpening();
  // 0 start, 1 network, 2 options, 3 exit (also after Esc or a closed window).
  virtual int runTitle();
  virtual void runOptions();
  // Clamps the row's choice and renders its white and grey pictures.
  void renderOptionRow(int row, int& choice, CFastPlane& white, CFastPlane& grey);
  // 0 back to the title, 1 resume a loaded game, 2 choose a quest.
  virtual int runTownMenu();
  // The chosen quest's map name; empty when cancelled.
  virtual std::string selectQuest();
  // Reads a floor map file (relative to the game folder), puts the party on
  // its start cell and makes the view's pictures; false with nothing
  // changed when the file cannot be read. (game/dungeon/play/DungeonView.cpp)
  virtual bool loadMap(const std::string& mapName);
  // Draws the 180 x 180 corridor view of the party's cell and direction
  // into the view page not shown.
  void renderView();
  // The view's pictures, made by loadMap: wall picture set `index` (0-14;
  // front and side faces of three depths), the left or right extension
  // pictures, and the two floor-mark pictures (black without a picture).
  void loadWallSet(int index, const std::string& name);
  void loadWallExtension(bool left, const std::string& name);
  void loadFloorMark(const std::string& name);
  // One face of the view drawn into `target`: wall picture set `set`
  // (wall kind - 1), depth 0-2 (cells ahead), lateral position (cells to
  // the right, negative to the left); a floor mark for an event number.
  void drawFrontWall(CDIB32* target, int set, int depth, int lateral);
  void drawLeftWall(CDIB32* target, int set, int depth, int lateral);
  void drawRightWall(CDIB32* target, int set, int depth, int lateral);
  void drawFloorMark(CDIB32* target, int eventNumber, int depth, int lateral);
  // One cell from (x, y) in direction d (0 north, 1 east, 2 south, 3 west).
  static void stepPosition(int direction, int& x, int& y);
  // The wall side facing direction d: the direction itself.
  static int sideOfDirection(int direction) { return direction; }
  // 1 back to the town, 2 back to the title.
  virtual int runDungeon();
  virtual void runNetworkTown();
  // The network town (net/play/NetworkTown.cpp): the menu's frame loop,
  // 0 back to the title, 1 the host starts a quest, 2 this client joins the
  // host's quest (m_mapName set); and the menu's ten entries, enabled from
  // the network object's mode and party and the game's characters.
  int runNetworkMenu();
  void fillNetworkMenu(CDungeonSelect* menu);

  // --- the town (game/town) ----------------------------------------------------
  // The quest selection over the quest list, or the network quest list.
  std::string selectQuest(bool network);
  // Town sub-screens: called once a frame while *townScreen holds their
  // number; they set it on their first call and back to 0 when they end.
  // Results: -1 hide the town's help, 0 leave it, else a help number.
  int runCharacterCreation(int* townScreen, TownWork* work, CFastPlane* townPicture);
  void runPartyFormation(int* townScreen, TownWork* work, CFastPlane* townPicture);
  int runClassChange(int* townScreen, TownWork* work);
  int runDeleteCharacter(int* townScreen);
  void drawPartyPanel(TownWork* work, CFastPlane* townPicture, int x, int y);
  int runItemShop(int* townScreen, ShopWork* shop);
  void fillShopList(ShopWork* shop);
  int shopSellStep(ShopWork* shop);
  int shopBuyStep(ShopWork* shop);
  // The menu stack: the windows of the current town screen, owned here,
  // the last on top.
  void pushMenu(CDungeonSelect* window);
  void popMenu();
  void clearMenus();
  CDungeonSelect* topMenu() const { return m_townMenus.empty() ? nullptr : m_townMenus.back(); }

  // --- the floor's states (game/dungeon/play) ---------------------------------
  // The walking state: at the bottom of the stack while the party is on a
  // floor, and what a pop on an empty stack pushes.
  CDungeonStateBase* newWalkingState();
  // Pushes the encounter state that fights the named enemy.
  void pushEnemyEncounter(const std::string& enemyName);
  // Pushes the network quest state for a comma-separated list of enemies.
  void pushNetworkQuest(const std::string& text);

  // --- battles (game/battle/play) ---------------------------------------------
  // A battle against the template, run by the game: the main object as its
  // host, the command window as its input, the battle screen as its
  // drawing.
  Count_Ptr<CDungeonBattle> createBattle(const Count_Ptr<CDungeonEnemy>& enemyTemplate);
  // IBattleHost: the battle's view of the main object.
  std::vector<CDungeonCharacter*> partyCharacters() override;
  void addRia(int n) override;
  int getMessageSpeed() const override { return m_messageSpeed; }
  void setMessageSpeed(int speed) override { m_messageSpeed = speed; }
  bool isButtonPushed(int button) override;
  std::string floorBgmMp3() const override { return m_map.getBgmName(true); }
  std::string floorBgmMidi() const override { return m_map.getBgmName(false); }
  void setMouseCursor(int n) override;
  void setHighlightSlot(int slot) override { m_highlightSlot = slot; }
  // The network object in network play, else the offline one.
  // (net/play/DungeonNetwork.cpp)
  IBattleNetwork& battleNetwork() override;

  // --- frame -----------------------------------------------------------------
  // The settings record published, input poll, frame time, network tick,
  // music fade step; true when Esc ends the current screen.
  bool beginFrame();
  // A screen that ends on Esc hands the key on while it is still held: the
  // next screen's frame start ignores Esc for three frames and then until
  // the key has been seen up, however long the press lasts.
  void handOnHeldEsc();
  // Doubling in the 640x480 modes, present, frame wait.
  void endFrame();
  void applyScreenMode();
  void applyFrameRate();
  void beginPlay();
  void endPlay();
  void resetViewState();
  // Fills the definition registries from the data folder, once, before the
  // opening. A definition file or archive that is there but damaged or
  // unreadable is logged and listed in m_dataFaults.
  virtual void loadDefinitions();
  // The game cannot run on damaged definitions: says so in a message box
  // over the game window (and on stderr), naming each damaged file and the
  // reason, and makes the program's exit code 1.
  virtual void reportDamagedData();
  // The program's exit code once runGame has returned: 0, or 1 when the
  // game stopped at start on damaged data.
  int getExitCode() const { return m_exitCode; }

  // --- state stack (forwarded to the state stack service) --------------------
  void pushState(const Count_Ptr<CDungeonStateBase>& state);
  void popState();
  void replaceState(const Count_Ptr<CDungeonStateBase>& state);
  void updateStates();
  void clearStates();
  // Milliseconds a message stays for the current message speed.
  int getMessageTime() const override;

  // --- music and sound effects (forwarded to the music service) -------------
  void playBgm(const std::string& mp3, const std::string& midi, bool loop);
  void changeBgm(int fadeMs, const std::string& mp3, const std::string& midi, bool loop);
  void requestBgm(int fadeMs, const std::string& mp3, const std::string& midi, bool loop) override;
  void stopBgm();
  void updateBgmFade();
  bool isBgmPlaying();
  void playSound(int n) { playSoundEffect(n); }

  // --- save files (game/flow/SaveGame.cpp) -------------------------------------
  // Writes the play state into slot 0..4; false when the file could not be
  // written (the slot keeps its old save) or the slot is out of range.
  virtual bool saveGame(int slot);
  // Reads slot 0..4. True: the party, characters, inventory, money, quest,
  // automap and position were replaced and the saved floor loaded. False:
  // nothing changed (no file, a damaged file, a slot out of range).
  bool loadGame(int slot);

  // --- save, load, command and status screens (game/town/SaveScreens.cpp) ------
  // Town sub-screens, called once a frame while *townScreen holds their
  // number (8 save, 9 load, 4 command check, 3 status); results as the
  // town's: -1 hides its help, 0 leaves it, other values select a message.
  int runSaveMenu(int* townScreen);
  int runLoadMenu(int* townScreen);
  int runCommandCheck(int* townScreen);
  int runStatusMenu(int* townScreen);
  // The network menu's party status (screen number 8 in *screen): the
  // characters of the occupied network party slots on a view-only sheet.
  int runPartyStatusMenu(int* screen);
  // Fills the window with the five slots (only those with a file when
  // existingOnly), left-aligned, cancellable with -1, and opens it at (x, y).
  void selectSaveSlot(CDungeonSelect* window, bool existingOnly, int x, int y);
  // One item per character (nickname, value = index), seven a page.
  void fillCharacterList(CDungeonSelect* window);
  // One item per filled command slot (value = slot number), or
  // "コマンドを持っていません。" with -1.
  void fillCommandList(CDungeonCharacter* character, CDungeonSelect* window);

  // --- settings file ----------------------------------------------------------
  // Writes systemdata.dat from the main object (the input mode from the
  // live input object when there is one).
  void writeSystemData();
  // Publishes the record writeSystemData would write now
  // (PublishSystemData): every frame, before a dialog and at the start of
  // the game, so that an end by the watchdog keeps the run's counters.
  void publishSystemData();

  // --- help line, status panel, text input -----------------------------------
  void setHelpLine(const char* text) override;
  void drawHelpLine();
  // Once per dungeon frame: the party's cards (re-rendered for changed
  // characters) and faces beside the view; nothing without a play screen.
  void drawStatusPanel();
  void renderStatusCard(CFastPlane* card, CDungeonCharacter* character);
  void drawDigits(CFastPlane* target, int x, int y, const std::string& text);
  // Dialog 101 centred on the game window: true on OK with the typed text
  // in result; false with the initial text after Cancel.
  bool inputText(const std::string& prompt, std::string& result, const std::string& initial);

  // --- the services' view of the main object (IDungeonHost) ------------------
  int getDisplayMode() const override { return m_displayMode; }
  int getFrameMs() const override { return m_frameMs; }
  CFastPlane* getBackPlane() override { return m_draw.GetSecondary(); }
  CDungeonInput* getInput() override { return m_input.get(); }
  void playSoundEffect(int n) override;

  // --- accessors ---------------------------------------------------------------
  CFastDraw* getDraw() { return &m_draw; }
  CDungeonNetwork* getNetwork() { return m_network.get(); }
  CMusicService* getMusic() { return m_music.get(); }
  CDungeonStateStack* getStateStack() { return m_states.get(); }
  CFrameRateKeeper* getFrameRateKeeper() { return &m_frameRate; }
  CAppBase* getApp() const { return m_app; }

  // --- fields (declaration order of the main object) --------------------------
  CAppBase* m_app = nullptr;
  owner_ptr<PlayScreenResources> m_playScreen;
  int m_soundMode = 0;            // 0 streamed MP3, 1 MIDI, 2 off
  owner_ptr<CGameSoundDevices> m_soundDevices;  // effects, music stream, MIDI outputs, mixer
  owner_ptr<CMusicService> m_music;             // fade state, current and pending music
  std::string m_mapName;          // current map file name; also the scene words
  CAquaDungeonMap m_map;          // the floor the party is on
  CDungeonAutoMapping m_autoMap;  // the visited cells of every floor
  std::vector<Count_Ptr<CDungeonCharacter>> m_characters;
  std::vector<int> m_party;       // indexes into the characters, at most 4
  std::int32_t m_ria = 0;
  std::vector<CDungeonItem> m_inventory;
  bool m_partyHidden = false;
  int m_stepsToEncounter = 0;
  int m_escapeCount = 0;
  int m_lastBattleResult = 0;
  int m_questType = 0;            // 0 normal, 1 hard, 2 mirage, 3 network
  int m_questNumber = 0;
  int m_highlightSlot = -1;
  int m_highlightClock = 0;       // ms, 0..1000
  CHelpLine m_helpLine;           // the help text and the layout flag
  int m_shownViewPage = 0;
  int m_x = 0, m_y = 0;
  int m_direction = 0;            // 0 north, 1 east, 2 south, 3 west
  int m_viewFadeCounter = -1;     // ms
  int m_viewFadeLength = 200;     // ms
  int m_lastFadeLevel = -1;
  int m_holdFrames = 0;
  owner_ptr<CDungeonStateStack> m_states;
  owner_ptr<CDungeonNetwork> m_network;
  CBattleOffline m_battleOffline;  // the battles' network side outside network play
  std::vector<CDungeonSelect*> m_townMenus;  // owned: popMenu and clearMenus delete
  int m_escIgnoreFrames = 0;
  bool m_escHeldOver = false;     // Esc ignored until it has been seen up
  int m_frameMs = 0;
  int m_displayMode = 0;          // 0 320x240 window, 1 640x480 window, 2 640x480 full screen
  int m_messageSpeed = 1;
  bool m_inputMode = false;       // true = mouse (start-up copy; the live value is the input's)
  int m_speed = 0;                // 0 60 fps, 1 30 fps, other 15 fps
  std::int32_t m_charactersCreated = 0;  // the three counters and masks of systemdata.dat
  std::int32_t m_battleCount = 0;
  std::int32_t m_spareCounter = 0;
  std::uint32_t m_questClearMasks[3] = {0, 0, 0};
  CFastDraw m_draw;
  CTimer m_frameTimer;
  CFrameRateKeeper m_frameRate;
  owner_ptr<CDungeonInput> m_input;
  std::vector<std::string> m_dataFaults;  // "<file>: <reason>" of each damaged definition file
  bool m_dataMissing = false;             // the data folder itself cannot be read
  int m_exitCode = 0;
  // The battles' slash (blue, orange) and impact animations, made by
  // beginPlay and freed by endPlay.
  auto_array<CSlashMake> m_slashes;
  owner_ptr<CImpactDiffusionMake> m_impact;

 protected:
  // The display change itself (the display manager's SetDisplay); 0 done.
  virtual int changeDisplay(bool fullScreen, int width, int height, int bitDepth);
};

// Doubles the 320x240 picture in the top-left corner of a 640x480 picture in
// place: rows 239..1 each to rows 2y and 2y + 1, every pixel twice, then row
// 0 from its right end, so no source pixel is overwritten before it is read.
// Formats other than the 16-, 24- and 32-bit ones without alpha are left as
// they are (false).
bool DoublePicture(BYTE* pixels, LONG pitch, int surfaceType);
