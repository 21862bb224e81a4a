// A party character: names, face picture, HP and CP, experience and level,
// six stats with their bonus points, eight command slots, six equipment slots
// and a class; and the character text block through which save files and
// network play carry it.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "game/rules/DungeonClass.h"
#include "game/rules/DungeonItem.h"
#include "net/FaceSize.h"
#include "toveSDK/frame/Holders.h"

class CFastPlane;

// Stat indexes.
enum CharacterStat : int {
  kStatAttack = 0,   // 攻撃
  kStatDefence = 1,  // 防御
  kStatAgility = 2,  // 敏捷
  kStatLight = 3,    // 光術
  kStatDark = 4,     // 闇術
  kStatLuck = 5,     // 運
};

// Equipment slots.
enum EquipSlot : int {
  kEquipMainHand = 0,    // 主力
  kEquipOffHand = 1,     // 補助
  kEquipBody = 2,        // 体
  kEquipClothes = 3,     // 服
  kEquipAccessory1 = 4,  // 装飾１
  kEquipAccessory2 = 5,  // 装飾２
};

// Growth targets beyond the six stats (getGrowthTarget).
constexpr int kGrowthTargetHpMax = 6;
constexpr int kGrowthTargetCpMax = 7;

// Where a face picture of kFaceSize x kFaceSize comes from a w x h picture:
// the size it is drawn at (stretched when different from w x h) and where.
struct FacePlacement {
  int x;
  int y;
  int width;
  int height;
};
// The face's side is the one network play carries faces in.
using tove_protocol::kFaceSize;
FacePlacement PlaceFacePicture(int w, int h);

class CDungeonCharacter {
 public:
  // Zero before the constructor's clear(), which reads the maxima and the
  // command slots while it clamps HP and CP.
  bool changed = true;    // the status panel must redraw this character
  std::string charaName;  // full name, "CharaName="
  std::string name;       // nickname, "Name="
  std::string charaPic;   // face picture path as typed, "CharaPic="
  int32_t hp = 0;
  int32_t hpMaxBase = 0;  // without skill bonuses
  int32_t cp = 0;
  int32_t cpMaxBase = 0;  // without skill bonuses
  int32_t exp = 0;
  int32_t level = 1;      // 1 or more
  int32_t status[6] = {};   // stored stats, without skill bonuses or equipment
  int32_t bonus[6] = {};    // bonus points given at creation
  int32_t commands[8] = {};  // command ids; 0 or less is an empty slot
  CDungeonItem equip[6];  // registration number 0 is an empty slot
  Count_Ptr<CDungeonClass> characterClass;  // never empty after construction
  Count_Ptr<CFastPlane> face;  // 40 x 40, only when constructed with a face

  // With makeFace a face picture of its own is made (party characters);
  // enemies pass false.
  explicit CDungeonCharacter(bool makeFace);
  // A copy shares the class object and the face picture with the source.
  CDungeonCharacter(const CDungeonCharacter& other);
  CDungeonCharacter& operator=(const CDungeonCharacter& other);
  virtual ~CDungeonCharacter();

  virtual void setName(const std::string& text);
  virtual void setCharaName(const std::string& text);
  virtual std::string getName() const;
  virtual std::string getCharaName() const;

  // Names emptied, black face, HP/CP/EXP 0, level 1, stats, bonuses,
  // equipment and commands cleared, a fresh empty class.
  void clear();

  std::string getCharaPic() const { return charaPic; }
  // Stores the path and redraws the face from that picture (black when it
  // cannot be loaded).
  void setCharaPic(const std::string& path);

  int getHp() const { return hp; }
  int getCp() const { return cp; }
  int getHpMaxBase() const { return hpMaxBase; }
  int getCpMaxBase() const { return cpMaxBase; }
  int getHpMax(bool withSkills) const;
  int getCpMax(bool withSkills) const;
  // Clamped to 0 .. max with skills; returns that max.
  int setHp(int v);
  int setCp(int v);
  void setHpMaxBase(int v);
  void setCpMaxBase(int v);
  // Returns min(hp, max) + n lowered to max (may be negative; hp stops at 0).
  int addHp(int n);
  int addCp(int n);
  // Returns the new max with skills.
  int addHpMaxBase(int n);
  int addCpMaxBase(int n);

  int getExp() const { return exp; }
  void setExp(int v);
  int addExp(int n);
  int getLevel() const { return level; }
  void setLevel(int v);
  // level x 100.
  int getNextLevelExp() const;
  void levelUp();
  void initStatus();

  int getStatus(int i, bool withSkills) const;
  void setStatus(int i, int v);
  int getBonus(int i) const;
  void setBonus(int i, int v);
  int getClassGrowth(int i) const;
  int getGrowthBase(int i) const;
  int getGrowthTarget(int k) const;

  int getCommand(int i) const;
  void setCommand(int i, int id);
  bool hasCommand(int id) const;

  CDungeonItem getEquip(int j) const;
  void setEquip(int j, const CDungeonItem& item);

  void setClass(const Count_Ptr<CDungeonClass>& cls);
  Count_Ptr<CDungeonClass> getClass() const;

  // The character text block: key=value lines ended by LF, closed by an
  // empty line.
  void write(std::ostream& out) const;
  // Reads one block up to its empty line (or the end of the stream).
  void read(std::istream& in);
  // As read, for a block that came from another player: the "CharaPic="
  // path is stored but never opened on this machine (the sender's face
  // arrives as pixels of its own).
  void readFromPeer(std::istream& in);

 private:
  void readBlock(std::istream& in, bool loadFace);
  void redrawFace(bool load);
};
