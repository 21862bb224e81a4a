/*
 * Both readers cut words off a copy of the value, so the caller's text stays whole, and a failed
 * parse counts as 0.
 */
#include "game/rules/DefineValues.h"

std::array<int, 6> ReadSixNumbers(CTextDefineFileConvert& reader, const std::string& text) {
  std::array<int, 6> values{};
  std::string rest = text;
  for (int& value : values) {
    std::string part;
    CTextDefineFileConvert::SplitFirst(part, rest);
    if (!reader.ParseNumber(part, value, false)) value = 0;
  }
  return values;
}

uint32_t ReadWordMask(CTextDefineFileConvert& reader, const std::string& text) {
  uint32_t mask = 0;
  std::string rest = text;
  while (!rest.empty()) {
    std::string word;
    CTextDefineFileConvert::SplitFirst(word, rest);
    int v = 0;
    if (!reader.ParseNumber(word, v, false)) v = 0;
    // ORed, not added, so a repeated word counts once: 1, 4, 4 give 5.
    mask |= static_cast<uint32_t>(v);
  }
  return mask;
}
