/*
 * Checks how key state carries from one poll to the next, using scripted keys in place of a
 * device. Each test sets the keys to report, polls, then compares press (down in this poll) with
 * push (down now but up in the poll before).
 */
#include "toveSDK/frame/KeyBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A device whose polls hand out scripted key bytes.
class CScriptedKeys : public CKeyBase {
 public:
  int GetKeyState() override {
    // The flip comes before the clearing, which would otherwise wipe the last poll's keys that a
    // push is judged against.
    m_nKeyCurrent = 1 - m_nKeyCurrent;
    std::memset(Current(), 0, 256);
    for (int k : next) Current()[k] = value;
    return 0;
  }
  // Stays set after a poll, so keys remain held until a test changes it; entries must be 0 to 255.
  std::vector<int> next;
  BYTE value = 1;
};

TEST(InputKeyBase, FreshBuffersReadNothing) {
  CScriptedKeys keys;
  for (int k = 0; k < 256; ++k) {
    EXPECT_FALSE(keys.IsKeyPress(k));
    EXPECT_FALSE(keys.IsKeyPush(k));
  }
  EXPECT_EQ(keys.GetKeyData()[0], 0);
}

// Frames of one key: down, held, up, down again.
TEST(InputKeyBase, PushedOnTheFirstFrameAndPressedWhileHeld) {
  struct Frame {
    bool down;
    bool press;
    bool push;
  };
  const Frame frames[] = {{true, true, true}, {true, true, false}, {true, true, false},
                          {false, false, false}, {true, true, true}};
  CScriptedKeys keys;
  int n = 0;
  for (const Frame& f : frames) {
    keys.next = f.down ? std::vector<int>{44} : std::vector<int>{};
    ASSERT_EQ(keys.GetKeyState(), 0);
    EXPECT_EQ(keys.IsKeyPress(44), f.press) << "frame " << n;
    EXPECT_EQ(keys.IsKeyPush(44), f.push) << "frame " << n;
    EXPECT_FALSE(keys.IsKeyPress(45));
    ++n;
  }
}

TEST(InputKeyBase, AnyNonZeroByteIsDown) {
  CScriptedKeys keys;
  keys.value = 0x01;
  keys.next = {3};
  keys.GetKeyState();
  EXPECT_TRUE(keys.IsKeyPress(3));
  EXPECT_EQ(keys.GetKeyData()[3], 0x01);
}

TEST(InputKeyBase, KeyNumbersOutsideTheBufferAreNeverDown) {
  CScriptedKeys keys;
  // Both end keys are held so that wrapping to a byte would show: 256 would read key 0, and -1 key
  // 255.
  keys.next = {0, 255};
  keys.GetKeyState();
  EXPECT_TRUE(keys.IsKeyPress(0));
  EXPECT_TRUE(keys.IsKeyPress(255));
  for (int k : {-1, 256, 512, -256, 1 << 30}) {
    EXPECT_FALSE(keys.IsKeyPress(k)) << k;
    EXPECT_FALSE(keys.IsKeyPush(k)) << k;
  }
}

}  // namespace
