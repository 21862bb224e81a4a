// Sizes and names of the battle pictures shared by their makers.
#pragma once

#include <string>
#include <vector>

namespace tove_data::battle {

// Every spell picture of "data/effect/" is this square size.
constexpr int kEffectPictureSize = 48;

// The 39 spell pictures in the battle's numbering (file "data/effect/ef-" +
// name + ".bmp").
const std::vector<std::string>& EffectNames();

}  // namespace tove_data::battle
