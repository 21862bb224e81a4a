// Values the definition readers share: a row of six numbers ("ステータス",
// "ボーナス", an item's "pow") and a list of words that each stand for bits
// (an enemy's "body", a class's equipment slots).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "toveSDK/frame/TextDefine.h"

// The first six comma-separated numbers (or registered words) of a value.
// Missing or unreadable entries are 0; the reader reports unreadable ones.
std::array<int, 6> ReadSixNumbers(CTextDefineFileConvert& reader, const std::string& text);

// Every comma-separated word of a value read as a number (or registered
// word) and ORed together; unreadable words count as 0 after the reader has
// reported them.
uint32_t ReadWordMask(CTextDefineFileConvert& reader, const std::string& text);
