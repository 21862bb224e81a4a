// CDungeonBattle: one turn-based battle of the party against one enemy.
//
// Battler 0 is the enemy (a private copy of its template), battlers 1 to n
// the party members in party order. The battle is a phase machine stepped
// once a frame by update(); the rules never wait: they queue BattleMessage
// entries and push the phase that follows, and a playback phase plays the
// queue (draw()) before it resumes. Everything outside the rules (party,
// money, music, input, network, drawing) is reached through IBattleHost,
// IBattleCommandInput and IBattleScreen, so the rules run headless.
//
// The code is split by subject: DungeonBattle.cpp (object, phases, message
// playback), BattleTurn.cpp (turn order, actions), BattleDamage.cpp (the
// action kinds and damage), BattleAilments.cpp (HP, ailments, abilities,
// turn-end effects), BattleRewards.cpp (rewards, level-ups, learning).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/BattleHost.h"
#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonCharacter.h"
#include "game/rules/DungeonEnemy.h"
#include "toveSDK/frame/Holders.h"

// One entry of the message queue.
struct BattleMessage {
  std::string text;  // Shift-JIS
  int32_t mode;      // 0 line, 1 caption, 2 status update, 3 fresh window, 4 actor line, 5 header
  int32_t waitMs;    // -1: the message time of the speed setting
  int32_t effect;    // low 16 bits the picture effect; bit 16 a hit (sound effect 3)
  int32_t durationMs;
};

// One resistance, immunity or weakness entry (keys 0 to 21).
struct BattleAbility {
  int32_t key;
  int32_t chance;  // percent
  // Given for one turn by a party support command; the turn end takes back
  // only these, never an entry of the enemy or of an item.
  bool turnOnly = false;
};

// Results of CDungeonBattle::update.
enum BattleResult : int {
  kBattleGoesOn = 0,
  kBattleVictory = 1,
  kBattleWipedOut = 2,
  kBattleEscaped = 3,
  kBattleNetworkEnd = 4,
};

// Ailment indexes.
enum BattleAilment : int {
  kAilPoison = 0,
  kAilStrongPoison = 1,
  kAilDeadlyPoison = 2,
  kAilParalysis = 3,
  kAilSleep = 4,
  kAilConfusion = 5,
  kAilFaint = 6,  // not a counter: an instant knock-out
};

// The default duration of an effect number in ms (its low 16 bits taken as
// a signed remainder).
int BattleEffectDuration(int effect);

class CDungeonBattle {
 public:
  static constexpr int kBattlers = 5;
  // HP damage that knocks out whatever the HP (fainting, sacrifice).
  static constexpr int kKnockOutDamage = 16777216;

  // host: the game around the battle; input: the members' command choice;
  // screen: null for a headless battle. None is owned.
  CDungeonBattle(Count_Ptr<CDungeonEnemy> enemyTemplate, IBattleHost* host, IBattleCommandInput* input,
                 IBattleScreen* screen = nullptr);
  virtual ~CDungeonBattle();
  CDungeonBattle(const CDungeonBattle&) = delete;
  CDungeonBattle& operator=(const CDungeonBattle&) = delete;

  // One frame: 0 goes on, 1 victory, 2 wiped out, 3 escaped, 4 ended
  // without a result of its own.
  int update();

  // --- message queue and playback ------------------------------------------
  void pushMessage(const std::string& text, int mode, int waitMs, int effect, int durationMs);
  void clearMessages();
  void pushPhase(int next, bool withEndTest);
  // One frame of playback; true when every entry has been played.
  bool draw();
  void pushStatusUpdate(bool isHp, int battler, int value);
  void pushHpUpdate(int battler) { pushStatusUpdate(true, battler, battleHp[battler]); }
  void pushCpUpdate(int battler) { pushStatusUpdate(false, battler, battleCp[battler]); }
  // "h"/"c" + battler digit + number, "s" + battler digit + ailment digit +
  // number; texts that do not name a battler of this battle, an ailment 0
  // to 5 or a number are ignored.
  void applyStatusUpdate(const std::string& text);

  bool isSideDown(bool party) const;
  void drawEnemy();

  // --- turn order and actions ------------------------------------------------
  int getNextBattler();
  int chooseEnemyCommand();
  bool beginTurn();
  bool endTurn();
  void executeAction(int actor, bool clearFirst);
  int pickRandomTarget(int actor);
  bool allTargetsDown(int actor, std::vector<int> targets);
  bool changeCp(int battler, int delta);

  // --- command input rules ---------------------------------------------------
  int inputCommand(int battler);
  int stepBackPhase(int member);

  // --- network play (BattleNetwork.cpp) ----------------------------------------
  // Host, every frame: the clients' "cm:" lines into the members' commands
  // (only a command the member may use and pay for, while the turn's
  // commands are being collected); in phase 2 the members of players who
  // have gone are taken over.
  void collectMemberCommands();
  // Client, phase 200: plays the host's messages and follows its phase
  // decisions ("bs:", "be:", "o0:").
  void followHost();
  // Client, every frame: a lost server ends the battle with two messages.
  void checkServerLost();
  // Host: member m's command c from a client is one it may choose now.
  bool acceptsClientCommand(int member, int command) const;
  // A status text ("h"/"c"/"s" + battler digit...) as the peers read it:
  // between the machines a member is named by its slot (slot + 1, the enemy
  // 0), since one machine's party may lack a slot that another's holds.
  std::string statusTextForPeers(const std::string& text) const;
  // The client's side of it: the digit back to the member that plays the
  // slot here; false when no member here plays it.
  bool statusTextFromHost(std::string& text) const;

  // --- action kinds and damage ----------------------------------------------
  void attack(int actor, const CommandRecord& record, std::vector<int> targets);
  void castMagic(int actor, const CommandRecord& record, std::vector<int> targets);
  void castRecovery(int actor, const CommandRecord& record, std::vector<int> targets);
  void specialAction(int actor, const CommandRecord& record, std::vector<int> targets);
  void applyHit(int actor, const CommandRecord& record, int target, int damage, int slot);
  int calcBaseDamage(const CommandRecord& record, int actor, int target);
  void addExtraDamage(const CommandRecord& record, int& damage);
  int adjustDamage(int target, int damage, int element, bool noGuard);
  bool isCritical(int battler);
  bool isLuckEvade(int battler);
  int getEvadeReaction(int battler);
  int hitEffect(int actor, int target, const CommandRecord& record, int element, int category);
  void showDamage(int target, int damage, int effect);
  void showHit(const CommandRecord& record, int actor, int target, int damage, int element, int category);
  void drainHp(int actor, const CommandRecord& record, int damage);
  void weaponAddOn(int actor, int target, bool mainHand);
  void followUps(int actor, const CommandRecord& record, const std::vector<int>& targets);

  // --- ailments, abilities, HP ---------------------------------------------
  void buildEnemyAbilities();
  void buildMemberAbilities();
  bool rollAbility(int battler, int key);
  int countAbility(int battler, int key) const;
  void applyAilments(int target, const CommandRecord& record);
  int inflictAilment(int target, int ailment);
  bool recoverAilment(int battler, int ailment);
  bool changeHp(int battler, int delta);
  void applyDamage(int battler, int amount, bool rescue);
  void checkKnockOut(int battler);
  void applyTurnEffects();

  // --- rewards and learning -------------------------------------------------
  void giveRewards();
  bool assignLearnedCommands();
  void openSealMenu();
  void applySealChoice();
  static int getClassCommandAtLevel(const CDungeonClass* cls, int level);
  static bool canLearnCommand(const CDungeonCharacter& character, int command);

  // --- fields (the rules' state; public for the screen, input and tests) ----
  std::vector<std::pair<int32_t, int32_t>> turnOrder;  // {battler, key}
  int32_t menuChoice = -1;
  int32_t memberTarget[kBattlers] = {};
  std::string messageHeader;
  std::vector<BattleMessage> messages;
  int32_t shownIndex = -1;  // entry being shown, -1 none
  bool effectStart = true;
  int32_t hitElement = 0;
  std::vector<int32_t> learnedCommands[4];
  int32_t firstStrike = 0;  // -1 the party strikes first; after victory pendingCommand
  int32_t sealMember = 0;
  int32_t enemyX = 5, enemyY = 5;
  int32_t enemyActionIndex = -1;
  std::vector<int32_t> phaseQueue;
  int32_t command[kBattlers] = {};
  int32_t phase = 99;
  int32_t phaseTimer = 0;
  int32_t inputRestart = -1;
  int32_t currentActor = -1;
  int32_t memberCount = 0;
  int32_t turnFlags[kBattlers] = {};
  CDungeonCharacter* battlers[kBattlers] = {};
  Count_Ptr<CDungeonEnemy> enemy;
  int32_t battleStats[kBattlers][6] = {};
  int32_t ailments[kBattlers][6] = {};
  int32_t battleHp[kBattlers] = {};
  int32_t battleCp[kBattlers] = {};
  int32_t criticalCount[kBattlers] = {};
  int32_t oneShotFlags[kBattlers] = {};
  std::vector<BattleAbility> abilities[kBattlers];

  // The command placed after victory shares its field with the first strike.
  int32_t& pendingCommand() { return firstStrike; }
  IBattleHost* host() const { return m_host; }
  bool networkHost() const { return m_host->battleNetwork().mode() == 1; }
  bool networkClient() const { return m_host->battleNetwork().mode() == 2; }
  bool inNetworkPlay() const { return m_host->battleNetwork().mode() != 0; }
  // Display name of battler b ("" outside 0 to n).
  std::string nameOf(int battler) const;

 private:
  int fadeStep();
  bool messageStep();
  int updatePhase();
  void inputPhase(int member);
  bool valid(int battler) const { return battler >= 0 && battler <= memberCount; }
  bool targetable(int battler) const { return (turnFlags[battler] & 2) == 0; }
  int waitOf(const BattleMessage& m) const;
  void freshWindow() { pushMessage("", 3, 0, 0, 0); }
  void noHeader() { pushMessage("", 5, 0, 0, 0); }
  int weaponCategory(int battler, int slot) const;
  int weaponSpecial(int battler, int slot) const;
  int luckOf(int battler) const;
  bool isAddOn(int id) const;
  std::vector<int> actionTargets(int actor, const CommandRecord& record);

  IBattleHost* m_host;
  IBattleCommandInput* m_input;
  IBattleScreen* m_screen;
  int m_lineCount = 0;
};
