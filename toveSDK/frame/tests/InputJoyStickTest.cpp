#include "toveSDK/frame/JoyStick.h"

#include <gtest/gtest.h>

#include "platform/input/testing/EventInjection.h"
#include "platform/input/Joystick.h"
#include "toveSDK/frame/ErrorLog.h"
#include "testing/FreshProcess.h"

namespace {

// Axis positions as the multimedia functions report them (0..65535) and the
// direction keys they set; the thresholds are 21845 and 43690.
struct AxisCase {
  unsigned x, y;
  bool up, down, left, right;
};
constexpr AxisCase kAxisCases[] = {
    {32768, 32768, false, false, false, false},  // at rest
    {0, 32768, false, false, true, false},       // fully left: key 2 only
    {65535, 32768, false, false, false, true},
    {32768, 0, true, false, false, false},
    {32768, 65535, false, true, false, false},
    {21844, 43691, false, true, true, false},    // just beyond both thresholds
    {21845, 43690, false, false, false, false},  // on them: not pushed
    {43691, 21844, true, false, false, true},
    {0, 0, true, false, true, false},
};

TEST(InputJoyStick, DirectionsFollowTheThirdsOfTheRange) {
  IN_FRESH_PROCESS({
    const int dev = AttachVirtualJoystick(2, 4);
    ASSERT_EQ(dev, 0);
    CJoyStick joy;
    joy.SetButtonMax(3);
    for (const AxisCase& c : kAxisCases) {
      ASSERT_TRUE(SetVirtualJoystickAxis(dev, 0, static_cast<int>(c.x) - 32768));
      ASSERT_TRUE(SetVirtualJoystickAxis(dev, 1, static_cast<int>(c.y) - 32768));
      ASSERT_EQ(joy.GetKeyState(), 0);
      EXPECT_EQ(joy.IsKeyPress(0), c.up) << c.x << "," << c.y;
      EXPECT_EQ(joy.IsKeyPress(1), c.down) << c.x << "," << c.y;
      EXPECT_EQ(joy.IsKeyPress(2), c.left) << c.x << "," << c.y;
      EXPECT_EQ(joy.IsKeyPress(3), c.right) << c.x << "," << c.y;
    }
    DetachVirtualJoystick(dev);
  });
}

TEST(InputJoyStick, ButtonsAreKeysFromFourAndPushedOnce) {
  IN_FRESH_PROCESS({
    const int dev = AttachVirtualJoystick(2, 4);
    ASSERT_EQ(dev, 0);
    CJoyStick joy;
    EXPECT_FALSE(joy.IsKeyPress(4));
    EXPECT_EQ(joy.GetKeyData(), nullptr);  // nothing made before the first poll
    EXPECT_EQ(joy.SetButtonMax(3), 0);     // only stored for now
    ASSERT_TRUE(SetVirtualJoystickButton(dev, 1, true));
    ASSERT_TRUE(SetVirtualJoystickButton(dev, 3, true));  // beyond the three buttons
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_FALSE(joy.IsKeyPress(4));
    EXPECT_TRUE(joy.IsKeyPush(5));
    EXPECT_EQ(joy.GetKeyData()[5], 1);
    EXPECT_FALSE(joy.IsKeyPress(7));  // key 7 is never written with 3 buttons
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPress(5));
    EXPECT_FALSE(joy.IsKeyPush(5));
    EXPECT_FALSE(joy.IsKeyPress(-1));
    EXPECT_FALSE(joy.IsKeyPress(256));

    // More than four buttons read all 32 bits; a count beyond 32 is clamped.
    joy.SetButtonMax(1000);
    EXPECT_EQ(joy.GetButtonMax(), 32);
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPress(7));
    for (int k = 36; k < 256; ++k) ASSERT_EQ(joy.GetKeyData()[k], 0) << k;
    DetachVirtualJoystick(dev);
  });
}

TEST(InputJoyStick, AbsentJoystickFailsOnceWithTheTextsThenStaysNotReady) {
  IN_FRESH_PROCESS({
    CJoyStick joy;
    EXPECT_EQ(joy.GetKeyState(), -1);
    EXPECT_EQ(Err.GetLastMessage(), "CJoyStick::GetKeyState IJoyStickの初期化に失敗");
    Err.OutString("");
    const int dev = AttachVirtualJoystick(2, 2);  // plugged in later
    ASSERT_GE(dev, 0);
    EXPECT_EQ(joy.GetKeyState(), 1);
    EXPECT_EQ(joy.GetKeyState(), 1);
    EXPECT_EQ(Err.GetLastMessage(), "");
    // Selecting again makes a new implementation that finds it.
    joy.SelectJoyStick(0);
    EXPECT_EQ(joy.GetKeyState(), 0);
    // Pulled out: the poll fails and the buffer just made current keeps
    // what it held.
    DetachVirtualJoystick(dev);
    EXPECT_EQ(joy.GetKeyState(), 2);
  });
}

TEST(InputJoyStick, NumberNineteenIsNoJoystick) {
  IN_FRESH_PROCESS({
    CJoyStick joy;
    joy.SelectJoyStick(19);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(joy.GetKeyState(), -1);
      EXPECT_EQ(Err.GetLastMessage(), "CJoyStick::GetKeyState IJoyStickの初期化に失敗");
    }
    EXPECT_FALSE(joy.IsKeyPress(0));
  });
}

TEST(InputJoyStick, NumberTwoWithOnlyTheSecondJoystickReadsJoystickIdTwo) {
  IN_FRESH_PROCESS({
    ASSERT_EQ(AttachVirtualJoystick(2, 2), 0);
    ASSERT_EQ(AttachVirtualJoystick(2, 2), 1);
    JOYCAPSA caps;
    ASSERT_EQ(joyGetDevCapsA(JOYSTICKID2, &caps, sizeof caps), JOYERR_NOERROR);
    // The first pad goes: the second keeps its port (SDL now calls it
    // device 0).
    ASSERT_TRUE(DetachVirtualJoystick(0));
    EXPECT_EQ(joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps), JOYERR_PARMS);
    ASSERT_TRUE(SetVirtualJoystickButton(0, 1, true));
    CJoyStick joy;  // number 2
    ASSERT_EQ(joy.GetKeyState(), 0);
    auto* impl = dynamic_cast<CWIN32JoyStick*>(joy.GetImplementation());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->GetJoyStickId(), 1);
    EXPECT_TRUE(joy.IsKeyPress(5));
    // A new pad takes the free first port, and number 2 reads it once
    // selected again.
    ASSERT_EQ(AttachVirtualJoystick(2, 2), 1);
    EXPECT_EQ(joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps), JOYERR_NOERROR);
    joy.SelectJoyStick(2);
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_EQ(dynamic_cast<CWIN32JoyStick*>(joy.GetImplementation())->GetJoyStickId(), 0);
    EXPECT_FALSE(joy.IsKeyPress(5));
  });
}

TEST(InputJoyStick, NumbersPickTheirJoystickIds) {
  IN_FRESH_PROCESS({
    // Numbers 0 and 1 each take their own joystick.
    const int a = AttachVirtualJoystick(2, 2);
    const int b = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    CWIN32JoyStick second(1, 2);
    EXPECT_TRUE(second.IsInitialized());
    EXPECT_EQ(second.GetJoyStickId(), 1);
    ASSERT_TRUE(SetVirtualJoystickButton(b, 0, true));
    ASSERT_EQ(second.GetKeyState(), 0);
    EXPECT_TRUE(second.IsKeyPress(4));
    CWIN32JoyStick first(2, 2);
    EXPECT_EQ(first.GetJoyStickId(), 0);
    ASSERT_EQ(first.GetKeyState(), 0);
    EXPECT_FALSE(first.IsKeyPress(4));
    CWIN32JoyStick bad(7, 2);
    EXPECT_FALSE(bad.IsInitialized());
    EXPECT_EQ(bad.GetJoyStickNumber(), 19);
  });
}

}  // namespace
