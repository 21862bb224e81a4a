/*
 * Checks DirectInputKeyOf, which turns an SDL scancode into a DirectInput key number and gives 0
 * when there is none. A fixed list of pairs pins the numbers, and a few bad scancodes must give 0.
 * A walk over the whole scancode range then inverts the mapping to find numbers claimed by more
 * than one key.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/input/KeyTable.h"

namespace {

struct KeyCase {
  SDL_Scancode sc;
  int dik;
};

// Every key the game reads, and the twins it must tell apart.
constexpr KeyCase kGameKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},   {SDL_SCANCODE_UP, 0xC8},     {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_LEFT, 0xCB},     {SDL_SCANCODE_RIGHT, 0xCD},  {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_2, 0x50},     {SDL_SCANCODE_KP_4, 0x4B},   {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_RETURN, 0x1C},   {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_Z, 0x2C},        {SDL_SCANCODE_X, 0x2D},      {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},   {SDL_SCANCODE_TAB, 0x0F},    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_RSHIFT, 0x36},   {SDL_SCANCODE_LCTRL, 0x1D},  {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_A, 0x1E},        {SDL_SCANCODE_Q, 0x10},      {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_1, 0x02},        {SDL_SCANCODE_0, 0x0B},      {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F12, 0x58},      {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_HOME, 0xC7},     {SDL_SCANCODE_KP_7, 0x47},   {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
};

TEST(InputKeyTable, GameKeysHaveTheirDirectInputNumbers) {
  // Many twins differ by 0x80 alone: Return is 0x1C and keypad Enter 0x9C, Up is 0xC8 and keypad 8
  // is 0x48. Losing the high bit would merge them.
  for (const KeyCase& c : kGameKeys) {
    EXPECT_EQ(DirectInputKeyOf(c.sc), c.dik) << SDL_GetScancodeName(c.sc);
  }
}

TEST(InputKeyTable, UnknownAndOutOfRangeScancodesHaveNoNumber) {
  EXPECT_EQ(DirectInputKeyOf(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(DirectInputKeyOf(static_cast<SDL_Scancode>(-1)), 0);
  // SDL_NUM_SCANCODES is the first value past the valid range, so an off-by-one bound shows here.
  EXPECT_EQ(DirectInputKeyOf(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
  EXPECT_EQ(DirectInputKeyOf(static_cast<SDL_Scancode>(100000)), 0);
}

// Two SDL keys may only share a number when they are the same physical key
// on different layouts.
TEST(InputKeyTable, NumbersAreOneKeyEach) {
  std::map<int, std::vector<SDL_Scancode>> byNumber;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const int dik = DirectInputKeyOf(static_cast<SDL_Scancode>(sc));
    if (dik != 0) byNumber[dik].push_back(static_cast<SDL_Scancode>(sc));
  }
  // Without this floor an empty table would pass the sharing check below.
  EXPECT_GE(byNumber.size(), 110u);
  for (const auto& [dik, scs] : byNumber) {
    if (scs.size() == 1) continue;
    // Scancodes were collected in ascending order, so each pair must be listed that way; a third
    // key on either number fails too.
    const bool allowed = (dik == 0x2B && scs == std::vector<SDL_Scancode>{SDL_SCANCODE_BACKSLASH,
                                                                          SDL_SCANCODE_NONUSHASH}) ||
                         (dik == 0x70 && scs == std::vector<SDL_Scancode>{SDL_SCANCODE_INTERNATIONAL2,
                                                                          SDL_SCANCODE_LANG3});
    EXPECT_TRUE(allowed) << "number " << dik << " shared by " << scs.size() << " keys";
  }
  // Every letter, digit and function key has its number.
  for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_F12; ++sc) {
    EXPECT_NE(DirectInputKeyOf(static_cast<SDL_Scancode>(sc)), 0) << sc;
  }
}

}  // namespace
