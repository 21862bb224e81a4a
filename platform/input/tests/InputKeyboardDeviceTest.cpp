/*
 * Drives KeyboardDevice through real SDL events and checks the DirectInput results it reports. The
 * fixture opens a window, pushes focus and key events addressed to it, and pumps the message queue
 * so that each event has been handled before the test reads the device. The cases cover acquiring
 * with and without the focus, the key state bytes, and what a focus loss does to an acquired
 * device.
 */
#include <gtest/gtest.h>

#include "platform/core/NativeWindow.h"
#include "platform/core/Window.h"
#include "platform/input/Keyboard.h"

namespace {

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// One window on the test thread (the event thread) and a way to feed it SDL
// events and pump them the way the game's message loop does.
class InputKeyboardDevice : public ::testing::Test {
 protected:
  // Runs once for the suite, since the window class needs registering a single time while each
  // test makes its own window.
  static void SetUpTestSuite() {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "INPUTKEYTEST";
    RegisterClassEx(&wc);
  }
  void SetUp() override {
    hwnd = CreateWindowEx(0, "INPUTKEYTEST", "keys", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(OpenKeyboardInput());
    Focus(false);  // every case starts without the focus and with no keys down
  }
  void TearDown() override { DestroyWindow(hwnd); }

  Uint32 Id() const { return SDL_GetWindowID(NativeWindowOf(hwnd)); }
  void Push(const SDL_Event& e) {
    // SDL_PushEvent takes a non-const pointer, hence the copy. It returns 1 when the event was
    // queued and 0 when a filter dropped it, so a dropped event fails the test.
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1);
  }
  void Key(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = Id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    Push(e);
    Pump();
  }
  void Focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = Id();
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    Pump();
  }
  // The last argument of PeekMessage, 1, is PM_REMOVE: each message leaves the queue, so the loop
  // ends once it is drained.
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, 1)) DispatchMessage(&m);
  }

  HWND hwnd = nullptr;
};

TEST_F(InputKeyboardDevice, AcquiredOnlyWithTheFocus) {
  KeyboardDevice dev(hwnd);
  EXPECT_EQ(dev.Acquire(), DIERR_OTHERAPPHASPRIO);
  BYTE keys[256];
  // A refused Acquire leaves the device unacquired, so reading it is an error too.
  EXPECT_EQ(dev.GetDeviceState(256, keys), DIERR_NOTACQUIRED);
  Focus(true);
  EXPECT_TRUE(WindowHasKeyboardFocus(hwnd));
  EXPECT_EQ(dev.Acquire(), DI_OK);
  EXPECT_EQ(dev.GetDeviceState(256, keys), DI_OK);
  // The device is acquired here, so these two errors come from the arguments alone: the size must
  // be 256 and the buffer must not be null.
  EXPECT_EQ(dev.GetDeviceState(255, keys), DIERR_INVALIDPARAM);
  EXPECT_EQ(dev.GetDeviceState(256, nullptr), DIERR_INVALIDPARAM);
}

TEST_F(InputKeyboardDevice, KeyEventsSetAndClearBitSeven) {
  Focus(true);
  KeyboardDevice dev(hwnd);
  ASSERT_EQ(dev.Acquire(), DI_OK);
  Key(SDL_SCANCODE_UP, true);
  Key(SDL_SCANCODE_KP_ENTER, true);
  BYTE keys[256];
  ASSERT_EQ(dev.GetDeviceState(256, keys), DI_OK);
  EXPECT_EQ(keys[DIK_UP], 0x80);
  EXPECT_EQ(keys[DIK_NUMPADENTER], 0x80);
  EXPECT_EQ(keys[DIK_NUMPAD8], 0x00);  // the numeric pad's twin stays up
  EXPECT_EQ(keys[DIK_RETURN], 0x00);
  // Releasing one key must leave the other held, so the state is kept per key.
  Key(SDL_SCANCODE_UP, false);
  ASSERT_EQ(dev.GetDeviceState(256, keys), DI_OK);
  EXPECT_EQ(keys[DIK_UP], 0x00);
  EXPECT_EQ(keys[DIK_NUMPADENTER], 0x80);
}

TEST_F(InputKeyboardDevice, FocusLossLosesTheInputOnceAndReleasesEveryKey) {
  Focus(true);
  KeyboardDevice dev(hwnd);
  ASSERT_EQ(dev.Acquire(), DI_OK);
  Key(SDL_SCANCODE_Z, true);
  // No key-up is sent for Z; the focus loss itself has to release it.
  Focus(false);
  BYTE keys[256];
  // The first read after the loss reports it and drops the acquisition, so the second read finds a
  // device that is simply not acquired.
  EXPECT_EQ(dev.GetDeviceState(256, keys), DIERR_INPUTLOST);
  EXPECT_FALSE(dev.IsAcquired());
  EXPECT_EQ(dev.GetDeviceState(256, keys), DIERR_NOTACQUIRED);
  EXPECT_EQ(dev.Acquire(), DIERR_OTHERAPPHASPRIO);
  Focus(true);
  ASSERT_EQ(dev.Acquire(), DI_OK);
  ASSERT_EQ(dev.GetDeviceState(256, keys), DI_OK);
  EXPECT_EQ(keys[DIK_Z], 0x00);  // its release happened while away
}

}  // namespace
