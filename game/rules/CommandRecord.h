// The command table: every skill, spell and fixed battle action of the game.
//
// The table is built in code the first time anything looks a command up and
// never changes afterwards. Full names (with any "@@" suffix) travel in
// character text blocks, ids in network battle lines, so both are part of
// stored and exchanged data.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Fixed ids the battle and the menus test by number.
constexpr int32_t kCommandIdGuard = 2147483647;   // "防御"
constexpr int32_t kCommandIdEvade = 2147483646;   // "回避"
constexpr int32_t kCommandIdFlee = 2147483645;    // "逃げる"
constexpr int32_t kCommandIdAllOut = 2147483644;  // "全力攻撃"
constexpr int32_t kCommandIdFocus = 2147483643;   // "集中"
constexpr int32_t kCommandIdNormalAttack = 0;     // "通常攻撃"
// Made by the enemy reader for custom actions; never in the table.
constexpr int32_t kCommandIdCustomEnemyAction = 2147483642;
// A weapon whose item special s is 1 to 7 adds command kWeaponAddOnBase + s.
constexpr int32_t kWeaponAddOnBase = 1099;

// Action kinds (CommandRecord::kind).
enum CommandKind : int32_t {
  kCommandKindNone = 0,        // passive, outside battle, guard/evade/flee
  kCommandKindPhysical = 1,
  kCommandKindDarkMagic = 2,   // driven by the user's dark stat
  kCommandKindLightMagic = 3,  // driven by the user's light stat
  kCommandKindRecovery = 4,
  kCommandKindSpecial = 5,
  kCommandKindSupport = 6,     // applied at the start of the turn
};

// Effect kinds (low half of an effect slot).
enum CommandEffectKind : int32_t {
  kEffectNone = 0,
  kEffectAmount = 1,
  kEffectCritical = 2,
  kEffectAilment = 3,
  kEffectExtraAction = 4,
  kEffectDrain = 5,
  kEffectDamagePercent = 6,
  kEffectCure = 7,
};

// Ailment bits of effect kinds 3 and 7.
enum AilmentBit : int32_t {
  kAilmentPoison = 1,        // 毒
  kAilmentStrongPoison = 2,  // 猛毒
  kAilmentDeadlyPoison = 4,  // 致死毒
  kAilmentParalysis = 8,     // 麻痺
  kAilmentSleep = 16,        // 睡眠
  kAilmentConfusion = 32,    // 混乱
  kAilmentFaint = 64,        // 気絶
};

// One command. A plain value: every lookup hands out a copy.
struct CommandRecord {
  int32_t id;
  int32_t cpCost;
  int32_t kind;        // CommandKind
  int32_t targetMode;  // 0 enemy, 2 one member, 3 all members, 4 the user (enemies: 1, 5 to 8)
  int32_t element;     // 0 none, 1 紅, 2 蒼, 3 碧, 4 光, 5 闇
  std::string description;
  std::string displayName;  // full name cut at its first "@@"
  uint32_t effects[3];      // kind in the low 16 bits, value in the high 16 bits
  uint32_t animation;       // low half: effect when the enemy uses it; high half: when a member does

  CommandRecord() { clear(); }

  // Every number 0, both texts empty, every effect slot empty.
  void clear();
  // Low 16 bits of slot 0 to 2; 0 for any other slot number.
  int getEffectKind(int slot) const;
  // High 16 bits of slot 0 to 2 (0 to 65535); 0 for any other slot number.
  int getEffectValue(int slot) const;
  // Slot 0 to 2 becomes (value << 16) | (kind & 0xFFFF); only the low 16 bits
  // of the value survive. Other slots change nothing. Returns the slot passed in.
  int setEffect(int slot, int kind, int value);
  // The high half of animation becomes n; the low half stays.
  void setMemberAnimation(int n);
  int getEnemyAnimation() const { return static_cast<int>(animation & 0xFFFF); }
  int getMemberAnimation() const { return static_cast<int>(animation >> 16); }
};

// Full name -> record, in unsigned byte order of the names.
extern std::map<std::string, CommandRecord> CommandsByName;
// Id -> full name, ascending.
extern std::map<int32_t, std::string> CommandNamesById;

// Both registries get the record under the full name and its id, replacing
// earlier entries of the same name or id.
void AddCommand(const std::string& fullName, const CommandRecord& record);
// Overwrites the template's id, cost, kind and target mode, sets its display
// name from the full name and adds it. Element, description, effects and
// animation come from the template.
void DefineCommand(const std::string& fullName, CommandRecord tmpl, int id, int cpCost, int kind,
                   int targetMode);
// Defines every row of the game's command vocabulary (163 rows).
void BuildCommandTable();

// A copy of the record under exactly that full name (building the table on
// first use); a cleared record with id -1 for a name that is not registered.
CommandRecord GetCommand(const std::string& fullName);
// The id of GetCommand(fullName): -1 for a name that is not registered.
int GetCommandId(const std::string& fullName);
// The full name of the id (building the table on first use), cut at "@@"
// unless keepSuffix; "" for an id that is not registered.
std::string GetCommandName(int id, bool keepSuffix);
// GetCommand of the id's full name; id -1 for an id that is not registered.
CommandRecord GetCommandById(int id);
// Appends the name of every registered id, ascending, cut at "@@" unless
// keepSuffix. Does not build the table.
void GetAllCommandNames(std::vector<std::string>& out, bool keepSuffix);
