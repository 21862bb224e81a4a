#include "game/flow/DungeonInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/DungeonHost.h"
#include "platform/input/testing/EventInjection.h"
#include "testing/FreshProcess.h"
#include "testing/InputApp.h"

namespace {

// The main object as the input sees it: a display mode and the sound
// effects it was asked for.
class FakeHost : public IDungeonHost {
 public:
  int getDisplayMode() const override { return displayMode; }
  int getFrameMs() const override { return 16; }
  CFastPlane* getBackPlane() override { return nullptr; }
  CDungeonInput* getInput() override { return nullptr; }
  void playSoundEffect(int n) override { sounds.push_back(n); }
  void setHelpLine(const char*) override {}

  int displayMode = 0;
  std::vector<int> sounds;
};

// One game frame of input: the events are pumped, then the input polls.
void Frame(CInputApp& app, CDungeonInput& input) {
  app.Frame();
  input.poll();
}

void Key(CInputApp& app, CDungeonInput& input, int dik, bool down) {
  ASSERT_TRUE(PushKeyEvent(GetHWnd(), dik, down));
  Frame(app, input);
}

// Every keyboard key the game reads, and the button it makes.
struct KeyCase {
  int dik;
  int button;
  const char* name;
};
const KeyCase kKeyCases[] = {
    {1, kKeyEsc, "Escape"},          {200, kKeyUp, "cursor up"},         {72, kKeyUp, "numeric pad 8"},
    {208, kKeyDown, "cursor down"},  {80, kKeyDown, "numeric pad 2"},    {203, kKeyLeft, "cursor left"},
    {75, kKeyLeft, "numeric pad 4"}, {205, kKeyRight, "cursor right"},   {77, kKeyRight, "numeric pad 6"},
    {156, kKeyDecide, "pad Enter"},  {57, kKeyDecide, "Space"},          {44, kKeyDecide, "Z"},
    {82, kKeyCancel, "pad 0"},       {45, kKeyCancel, "X"},              {15, kKeyTab, "Tab"},
    {83, kKeyShift, "pad point"},    {54, kKeyShift, "right Shift"},     {42, kKeyShift, "left Shift"},
};
const int kButtons[] = {kKeyEsc, kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyDecide, kKeyCancel, kKeyTab, kKeyShift};

TEST(DungeonInput, EveryGameKeyMakesItsButtonOnlyAndIsPushedOnce) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    FakeHost host;
    CDungeonInput input(&host);
    CDungeonKey& key = *input.getKey();
    app.Focus(true);  // the keyboard reads while the window is active
    // Before the first poll nothing reads as pressed.
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), 57, true));
    app.Frame();
    EXPECT_FALSE(key.isPressed(kKeyDecide));
    Key(app, input, 57, false);

    for (const KeyCase& c : kKeyCases) {
      SCOPED_TRACE(c.name);
      Key(app, input, c.dik, true);
      for (int b : kButtons) {
        EXPECT_EQ(key.isPressed(b), b == c.button) << b;
        EXPECT_EQ(key.isPushed(b), b == c.button) << b;
      }
      // Held over the next frames: pressed every frame, pushed no more.
      for (int f = 0; f < 3; ++f) {
        Frame(app, input);
        EXPECT_TRUE(key.isPressed(c.button));
        EXPECT_FALSE(key.isPushed(c.button));
      }
      Key(app, input, c.dik, false);
      EXPECT_FALSE(key.isPressed(c.button));
    }

    // The main Enter key is no decide key; unknown buttons never read.
    Key(app, input, 28, true);
    for (int b : kButtons) EXPECT_FALSE(key.isPressed(b)) << b;
    EXPECT_FALSE(key.isPressed(7));
    EXPECT_FALSE(key.isPressed(12));
    Key(app, input, 28, false);
  }));
}

TEST(DungeonInput, PadDirectionsAndThreeButtons) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    const int dev = AttachVirtualJoystick(2, 4);
    ASSERT_GE(dev, 0);
    FakeHost host;
    CDungeonInput input(&host);
    CDungeonKey& key = *input.getKey();
    struct PadCase {
      int axis, value;  // -1: a button
      int button;       // pad button index
      int expected;
    };
    const PadCase cases[] = {
        {1, -32768, -1, kKeyUp},  {1, 32767, -1, kKeyDown},    {0, -32768, -1, kKeyLeft},
        {0, 32767, -1, kKeyRight}, {-1, 0, 0, kKeyDecide},     {-1, 0, 1, kKeyCancel},
        {-1, 0, 2, kKeyShift},     {-1, 0, 3, -1},  // a fourth button is not read
    };
    for (const PadCase& c : cases) {
      if (c.axis >= 0) {
        ASSERT_TRUE(SetVirtualJoystickAxis(dev, c.axis, c.value));
      } else {
        ASSERT_TRUE(SetVirtualJoystickButton(dev, c.button, true));
      }
      Frame(app, input);
      for (int b : kButtons) EXPECT_EQ(key.isPressed(b), b == c.expected) << c.expected << " " << b;
      if (c.expected >= 0) {
        EXPECT_TRUE(key.isPushed(c.expected));
      }
      if (c.axis >= 0) {
        ASSERT_TRUE(SetVirtualJoystickAxis(dev, c.axis, 0));
      } else {
        ASSERT_TRUE(SetVirtualJoystickButton(dev, c.button, false));
      }
      Frame(app, input);
    }
    DetachVirtualJoystick(dev);
  }));
}

TEST(DungeonInput, MouseButtonsHoldInBothModesButPushOnlyInMouseMode) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    FakeHost host;
    CDungeonInput input(&host);
    for (int f = 0; f < 3; ++f) Frame(app, input);  // past the mouse's first frames
    int x = 0, y = 0;
    input.getMousePos(x, y, true);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);

    ASSERT_TRUE(PushMouseButton(GetHWnd(), 0, true, 10, 10));
    Frame(app, input);
    EXPECT_TRUE(input.isButtonPressed(true));   // held decide, keyboard mode
    EXPECT_FALSE(input.isButtonPressed(false));
    EXPECT_FALSE(input.isMouseButtonPushed(true));
    EXPECT_FALSE(input.isButtonPushed(true));
    ASSERT_TRUE(PushMouseButton(GetHWnd(), 0, false, 10, 10));
    Frame(app, input);

    input.setMouseMode(true);
    EXPECT_TRUE(input.getCursorLayer().IsShown());
    ASSERT_TRUE(PushMouseButton(GetHWnd(), 1, true, 10, 10));
    Frame(app, input);
    EXPECT_TRUE(input.isButtonPressed(false));
    EXPECT_TRUE(input.isButtonPushed(false));
    EXPECT_FALSE(input.isButtonPushed(true));
    Frame(app, input);
    EXPECT_FALSE(input.isButtonPushed(false));  // one push per press
    ASSERT_TRUE(PushMouseButton(GetHWnd(), 1, false, 10, 10));
    Frame(app, input);
    input.setMouseMode(false);
    EXPECT_FALSE(input.getCursorLayer().IsShown());
  }));
}

// A click quicker than a frame (both of its events arrive before the same
// poll) is still the decide or cancel push of that frame, once.
TEST(DungeonInput, AClickShorterThanAFrameIsOnePush) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    FakeHost host;
    CDungeonInput input(&host);
    input.setMouseMode(true);
    for (int f = 0; f < 3; ++f) Frame(app, input);  // past the mouse's first frames
    for (bool decide : {true, false}) {
      SCOPED_TRACE(decide ? "left" : "right");
      const int button = decide ? 0 : 1;
      ASSERT_TRUE(PushMouseButton(GetHWnd(), button, true, 10, 10));
      ASSERT_TRUE(PushMouseButton(GetHWnd(), button, false, 10, 10));
      Frame(app, input);
      EXPECT_TRUE(input.isButtonPushed(decide));
      EXPECT_FALSE(input.isButtonPushed(!decide));
      Frame(app, input);
      EXPECT_FALSE(input.isButtonPushed(decide));
      EXPECT_FALSE(input.isButtonPressed(decide));
    }
  }));
}

TEST(DungeonInput, MouseZonesPickTheFirstZoneUnderTheCursor) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    FakeHost host;
    CDungeonInput input(&host);
    input.setMouseMode(true);
    const int id = input.newZoneGroup();
    EXPECT_EQ(id, 0);
    input.addZone(id, 10, 10, 100, 20, 7, true, true, 2);
    input.addZone(id, 10, 20, 100, 20, 8, true, false, 3);  // overlaps the first one's lower half
    input.addZone(id, 10, 40, 100, 20, 9, false, true, 1);
    struct MouseCase {
      int x, y;        // window pixels
      int display;     // display mode
      int value;
      int cursor;
      bool sound;      // sound effect 0 this frame
    };
    const MouseCase cases[] = {
        {15, 15, 0, 7, 2, true},     // into the first zone
        {15, 25, 0, 7, 2, false},    // the overlap belongs to the first zone: unchanged
        {15, 35, 0, 8, 3, false},    // the second zone has no sound
        {109, 59, 0, 9, 1, true},    // the last pixel of the third zone
        {110, 59, 0, -1, 0, false},  // right edge is outside: -1, cursor 0, silent
        {15, 15, 0, 7, 2, true},
        // 640x480: positions halved for the scaled group.
        {30, 30, 1, 7, 2, false},
        {30, 90, 1, 9, 1, true},
        {5, 5, 2, -1, 0, false},
    };
    for (const MouseCase& c : cases) {
      SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
      host.displayMode = c.display;
      host.sounds.clear();
      ASSERT_TRUE(PushMouseMotion(GetHWnd(), c.x, c.y, 0));
      Frame(app, input);
      input.updateZoneGroup(id);
      EXPECT_EQ(input.getZoneCurrent(id), c.value);
      EXPECT_EQ(input.getCursor(), c.cursor);
      EXPECT_EQ(host.sounds, c.sound ? std::vector<int>{0} : std::vector<int>{});
    }
    EXPECT_EQ(input.newZoneGroup(), 1);
    input.deleteZoneGroup(0);
    EXPECT_EQ(input.newZoneGroup(), 0);  // ids are given again once free
  }));
}

TEST(DungeonInput, UpAndDownStepBetweenKeyStopZonesWithWrapAround) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    FakeHost host;
    CDungeonInput input(&host);
    app.Focus(true);
    const int id = input.newZoneGroup();
    // Values 10..14; 11 is no key stop, 13 has no sound.
    input.addZone(id, 0, 0, 10, 10, 10, true, true, 0);
    input.addZone(id, 0, 10, 10, 10, 11, false, true, 0);
    input.addZone(id, 0, 20, 10, 10, 12, true, true, 0);
    input.addZone(id, 0, 30, 10, 10, 13, true, false, 0);
    input.addZone(id, 0, 40, 10, 10, 14, true, true, 0);
    Frame(app, input);
    input.updateZoneGroup(id);  // 0 is no zone's value: the first zone's
    EXPECT_EQ(input.getZoneCurrent(id), 10);
    EXPECT_TRUE(host.sounds.empty());

    struct StepCase {
      int dik;
      int value;
      bool sound;
    };
    const StepCase steps[] = {
        {208, 12, true},   // down skips 11
        {208, 13, false},  // 13 plays nothing
        {208, 14, true},
        {208, 10, true},   // wraps to the top
        {200, 14, true},   // and up wraps to the bottom
        {72, 13, false},   // numeric pad 8
        {200, 12, true},
        {200, 10, true},   // up skips 11 too
    };
    for (const StepCase& s : steps) {
      host.sounds.clear();
      Key(app, input, s.dik, true);
      input.updateZoneGroup(id);
      EXPECT_EQ(input.getZoneCurrent(id), s.value);
      EXPECT_EQ(host.sounds, s.sound ? std::vector<int>{0} : std::vector<int>{});
      Key(app, input, s.dik, false);
      input.updateZoneGroup(id);  // a frame without keys keeps the value
      EXPECT_EQ(input.getZoneCurrent(id), s.value);
    }
    EXPECT_TRUE(input.findZoneGroup(id)->movedByKeys);

    // Without any key-stop zone the keys come back to where they were.
    const int loose = input.newZoneGroup();
    input.addZone(loose, 0, 0, 10, 10, 4, false, true, 0);
    input.addZone(loose, 0, 10, 10, 10, 5, false, true, 0);
    input.setZoneCurrent(loose, 5);
    host.sounds.clear();
    Key(app, input, 208, true);
    input.updateZoneGroup(loose);
    EXPECT_EQ(input.getZoneCurrent(loose), 5);
    EXPECT_TRUE(host.sounds.empty());
    Key(app, input, 208, false);

    // A group with no zones keeps its values, keys or not.
    const int empty = input.newZoneGroup();
    input.setZoneCurrent(empty, 3);
    Key(app, input, 200, true);
    input.updateZoneGroup(empty);
    EXPECT_EQ(input.getZoneCurrent(empty), 3);
    Key(app, input, 200, false);
    input.updateZoneGroup(empty);
    EXPECT_EQ(input.getZoneCurrent(empty), 3);
    EXPECT_TRUE(host.sounds.empty());
  }));
}

}  // namespace
