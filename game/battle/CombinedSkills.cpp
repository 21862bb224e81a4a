/*
 * Holds the combined skills with the command names each one opens, and a linear search that
 * returns pointers into this constant table, so there is nothing to free.
 */
#include "game/battle/CombinedSkills.h"

const CombinedSkill kCombinedSkills[6] = {
    {323, {"トリックワイヤー", "ブレードワイヤー", "ポイズンニードル", "ポイズンレイピア"}},
    {701, {"火遁", "水遁", "神炎", "氷竜"}},
    {930, {"ファイアストーム", "ファイアテンペスト", "ファイアクライシス", "エクスプロージョン"}},
    {931, {"サンダーストーム", "サンダーテンペスト", "サンダークライシス", "ライトニングボルト"}},
    {932, {"アイスストーム", "アイステンペスト", "アイスクライシス", "ダイアモンドダスト"}},
    {1010, {"ライトストーム", "ライトテンペスト", "ライトクライシス", "フェアリーボルト"}},
};

const CombinedSkill* FindCombinedSkill(int id) {
  for (const CombinedSkill& skill : kCombinedSkills)
    if (skill.id == id) return &skill;
  return nullptr;
}
