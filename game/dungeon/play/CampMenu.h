// The camp menu of the dungeon and the states that carry its actions out:
// using and throwing away items, cures and the other field commands (hiding
// the party, the sacrifice, the return to the town), and the character
// sheet over the party. Each action state takes the menu's place on the
// state stack, so the party is back to walking once it has run.
#pragma once

#include <vector>

#include "game/flow/StateStack.h"
#include "game/rules/CommandRecord.h"

class CDungeonCharacter;
class CDungeonItem;
class CDungeonSelect;

// Command ids the field treats apart.
constexpr int kCommandInvisibility = 319;  // インビジビリティ
constexpr int kCommandTeleport = 322;      // テレポーテーション
constexpr int kCommandReincarnation = 414; // リンカネーション
constexpr int kCommandSacrifice = 415;     // サクリファイス
constexpr int kTeleportCp = 36;
// A command list value this high or higher is shown but not usable here.
constexpr int kNotUsableHere = 65536;
// Item list values of items that cannot be used: the index + 1000.
constexpr int kNotUsableItem = 1000;
// The program-wide place of the dungeon menus.
constexpr int kMenuX = 5, kMenuY = 5;

// An item the camp menu offers to use: a consumable with one of the four
// recovery specials. (A consumable without one would be used up for
// nothing.)
bool IsUsableInField(const CDungeonItem& item);

class CDungeonStateShowMenu2 : public CDungeonStateBase {
 public:
  // Takes the main menu (owned from now on). NewCampMenu builds it.
  explicit CDungeonStateShowMenu2(CDungeonSelect* mainMenu);
  ~CDungeonStateShowMenu2() override;
  // The camp menu as the walking state opens it: "アイテム" 0, "コマンド" 1,
  // "ステータス" 2, "キャンセル" -1.
  static Count_Ptr<CDungeonStateBase> NewCampMenu();

  int enter() override;
  int update() override;

  void openMemberList();
  void updateCommandMenu();
  void fillFieldCommandList(CDungeonCharacter* character);
  // -1 when another state took the menu's place; 0 when the command does
  // nothing in the field.
  int useFieldCommand(int id);

  std::vector<CDungeonSelect*> windows;  // owned; front = the main menu
  int chosenCharacter = -1;

 private:
  void updateItems();
  void updateStatus();
  // The member window's step: opens it, and once a member is decided gives
  // that character's index; -1 while waiting or after a cancel (which
  // removes the window and lets the main menu choose again).
  int chooseMember();
  void removeTop();
  CDungeonSelect* mainMenu() const { return windows.front(); }
  // x just right of the window's page 0.
  static int rightOf(const CDungeonSelect* window);
};

class CDungeonStateUseItem : public CDungeonStateBase {
 public:
  explicit CDungeonStateUseItem(int index) : index(index) {}
  ~CDungeonStateUseItem() override;
  int enter() override;
  int update() override;

  int index;
  CDungeonSelect* targetWindow = nullptr;  // owned
};

class CDungeonStateUseCureMagic : public CDungeonStateBase {
 public:
  CDungeonStateUseCureMagic(int user, const CommandRecord& command);
  ~CDungeonStateUseCureMagic() override;
  int enter() override;
  int update() override;

  int user;
  CommandRecord command;
  std::vector<int> targets;
  CDungeonSelect* select = nullptr;  // owned; only when a member is chosen
};

class CDungeonStateReturnCity : public CDungeonStateBase {
 public:
  explicit CDungeonStateReturnCity(int user) : user(user) {}
  ~CDungeonStateReturnCity() override;
  int enter() override;
  int update() override;

  int user;
  CDungeonSelect* select = nullptr;  // owned
};
