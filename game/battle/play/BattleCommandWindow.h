// CBattleCommandWindow: how a party member chooses a command in the game.
// The battle's selection window (right-aligned under the view's right edge)
// lists the five basic actions on page 0, the member's learned commands on
// page 1 and one page for each combined skill; commands the member cannot
// pay for are grey but the cursor still rests on them to show their help.
// A command aimed at one member opens a target window left of it; cancelling
// that returns to the command window with its page and cursor, cancelling
// the command window steps back to the previous member. After a level-up
// with eight commands the same window asks which command to seal.
#pragma once

#include <string>

#include "game/battle/BattleHost.h"
#include "game/flow/DungeonSelect.h"
#include "toveSDK/frame/Holders.h"

class CDungeonBattle;
class IDungeonHost;

// Top edge of the command and target windows.
extern int CommandMenuTop;
// Pixel width of the widest command name, measured at the first command
// window of the run; 0 until then.
extern int CommandMenuWidth;

class CBattleCommandWindow : public IBattleCommandInput {
 public:
  // host: the main object the menus draw and read input through (the
  // registered one when null).
  explicit CBattleCommandWindow(IDungeonHost* host = nullptr);
  ~CBattleCommandWindow() override;

  // --- IBattleCommandInput ---------------------------------------------
  // The command window of member m, filled afresh.
  void open(CDungeonBattle& battle, int member) override;
  // The decided command id (memberTarget set for one-member commands), -3
  // back to the previous member, -1 still choosing.
  int poll(CDungeonBattle& battle, int member) override;
  void openSeal(CDungeonBattle& battle, int member, int newCommand) override;
  int pollSeal(CDungeonBattle& battle, int member) override;

  // --- the window's steps --------------------------------------------------
  void openCommandMenu(CDungeonBattle& battle, int m);
  // One command by full name; names the table does not know and passive
  // skills are left out.
  void addCommandItem(CDungeonBattle& battle, int m, int page, const std::string& name);
  // The first page 0 to 9 without items; -1 when all ten have some.
  int firstFreeMenuPage() const;
  void layoutMenu(bool cancellable);
  void setMenuLeft(int width) { menuLeft = 183 - width; }
  // true when a final choice is in menuChoice.
  bool pollCommandMenu(CDungeonBattle& battle, int m);
  void openTargetMenu(CDungeonBattle& battle, bool includeFallen);

  CDungeonSelect menu;
  owner_ptr<CDungeonSelect> subWindow;  // the target window while open
  int menuLeft = 0;
  int menuChoice = -1;

 private:
  IDungeonHost* m_host;
};
