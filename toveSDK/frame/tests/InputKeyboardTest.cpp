/*
 * Drives CDirectInput with scripted key, focus and input-loss events and checks what its polls
 * report. Each case runs in a fresh process, all but the last inside an input app whose window
 * receives the events. Order matters: events go in first, then GetKeyState takes a new reading,
 * returning 0 on success and 1 on failure, and IsKeyPress and IsKeyPush answer from the readings
 * held. A push is a key that is down now but was not in the reading before, so after a failed poll
 * a key still held counts as pushed again.
 */
#include "toveSDK/frame/Keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/input/testing/EventInjection.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/ErrorLog.h"
#include "testing/FreshProcess.h"
#include "testing/InputApp.h"
#include "platform/input/testing/InputTesting.h"

namespace {

TEST(InputKeyboard, ScriptedFramesReportPushOnceAndPressWhileHeld) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CDirectInput kb;
    ASSERT_TRUE(kb.HasDevice());
    EXPECT_FALSE(kb.IsAcquired());  // the window has no focus yet
    EXPECT_EQ(kb.GetKeyState(), 1);
    app.Focus(true);  // WM_ACTIVATEAPP acquires
    EXPECT_TRUE(kb.IsAcquired());
    // The failed poll above must leave no key down, and gaining the focus alone adds none before
    // the next poll.
    for (int k = 0; k < 256; ++k) ASSERT_FALSE(kb.IsKeyPress(k));

    app.Key(DIK_Z, true);
    app.Key(DIK_NUMPADENTER, true);
    ASSERT_EQ(kb.GetKeyState(), 0);
    EXPECT_TRUE(kb.IsKeyPush(DIK_Z));
    EXPECT_TRUE(kb.IsKeyPress(DIK_Z));
    // The numpad Enter has its own key code, so it must not show up as DIK_RETURN as well.
    EXPECT_TRUE(kb.IsKeyPush(DIK_NUMPADENTER));
    EXPECT_FALSE(kb.IsKeyPress(DIK_RETURN));
    EXPECT_EQ(kb.GetKeyData()[DIK_Z], 0x80);

    ASSERT_EQ(kb.GetKeyState(), 0);  // held: pressed, no longer pushed
    EXPECT_TRUE(kb.IsKeyPress(DIK_Z));
    EXPECT_FALSE(kb.IsKeyPush(DIK_Z));

    app.Key(DIK_Z, false);
    app.Key(DIK_LSHIFT, true);
    app.Key(DIK_RSHIFT, true);
    ASSERT_EQ(kb.GetKeyState(), 0);
    EXPECT_FALSE(kb.IsKeyPress(DIK_Z));
    EXPECT_TRUE(kb.IsKeyPush(DIK_LSHIFT));
    EXPECT_TRUE(kb.IsKeyPush(DIK_RSHIFT));
    EXPECT_TRUE(kb.IsKeyPress(DIK_NUMPADENTER));
    // Codes outside 0 to 255 answer false; -1 and 256 are the nearest ones on either side.
    EXPECT_FALSE(kb.IsKeyPress(-1));
    EXPECT_FALSE(kb.IsKeyPush(256));

    // Only bit 7 counts for the keyboard.
    kb.GetKeyData()[DIK_X] = 0x01;
    EXPECT_FALSE(kb.IsKeyPress(DIK_X));
  }));
}

TEST(InputKeyboard, FocusLossFailsThePollAndRegainReacquires) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CDirectInput kb;
    app.Focus(true);
    app.Key(DIK_SPACE, true);
    ASSERT_EQ(kb.GetKeyState(), 0);
    EXPECT_TRUE(kb.IsKeyPush(DIK_SPACE));

    app.Focus(false);
    EXPECT_EQ(kb.GetKeyState(), 1);  // lost, and no focus to win back
    EXPECT_FALSE(kb.IsAcquired());
    // The failed poll wipes the state: Space held 0x80 after the poll before, and now every byte
    // is 0.
    for (int k = 0; k < 256; ++k) ASSERT_EQ(kb.GetKeyData()[k], 0);
    EXPECT_EQ(kb.GetKeyState(), 1);

    // Regaining the focus brings WM_ACTIVATEAPP, which acquires again.
    app.Focus(true);
    EXPECT_TRUE(kb.IsAcquired());
    // Space is sent down again because losing the focus let it go.
    app.Key(DIK_SPACE, true);
    ASSERT_EQ(kb.GetKeyState(), 0);
    // Held again after the failed frames: pushed once more.
    EXPECT_TRUE(kb.IsKeyPush(DIK_SPACE));
  }));
}

TEST(InputKeyboard, FocusLostAndRegainedBetweenPollsReadsAgain) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CDirectInput kb;
    app.Focus(true);
    app.Key(DIK_ESCAPE, true);
    ASSERT_EQ(kb.GetKeyState(), 0);
    // Both focus changes are queued before a single Frame, so no poll falls between them and the
    // keyboard has to recover without having reported a failure.
    ASSERT_TRUE(PushFocusEvent(app.GetHWnd(), false));
    ASSERT_TRUE(PushFocusEvent(app.GetHWnd(), true));
    app.Frame();
    ASSERT_TRUE(PushKeyEvent(app.GetHWnd(), DIK_X, true));
    app.Frame();
    EXPECT_EQ(kb.GetKeyState(), 0);
    EXPECT_FALSE(kb.IsKeyPress(DIK_ESCAPE));  // let go while away
    EXPECT_TRUE(kb.IsKeyPush(DIK_X));
  }));
}

TEST(InputKeyboard, AKeyboardMadeAfterTheFocusCameIsAcquiredAtOnce) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    app.Focus(true);
    app.Key(DIK_DELETE, true);  // held before the keyboard exists
    CDirectInput kb;
    EXPECT_TRUE(kb.IsAcquired());
    ASSERT_EQ(kb.GetKeyState(), 0);
    EXPECT_TRUE(kb.IsKeyPush(DIK_DELETE));
  }));
}

TEST(InputKeyboard, LostInputIsAcquiredAgainButNotForEver) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CDirectInput kb;
    app.Focus(true);
    app.Key(DIK_TAB, true);
    // Lost once: acquired again within the poll and read.
    ForceInputLostForTest(1);
    ASSERT_EQ(kb.GetKeyState(), 0);
    EXPECT_TRUE(kb.IsKeyPush(DIK_TAB));
    // Lost on every read: the poll gives up after a few rounds.
    ForceInputLostForTest(1000);
    // With 1000 losses pending, retrying until success would stall the frame, so the poll has to
    // return 1 and show Tab as up.
    EXPECT_EQ(kb.GetKeyState(), 1);
    EXPECT_FALSE(kb.IsKeyPress(DIK_TAB));
    ForceInputLostForTest(0);
    // The next poll acquires by itself and reads again.
    ASSERT_EQ(kb.GetKeyState(), 0);
    // Tab was never released, but the failed poll cleared it, so this reading sees it go from up
    // to down.
    EXPECT_TRUE(kb.IsKeyPush(DIK_TAB));
  }));
}

TEST(InputKeyboard, KeyboardMessagesEndTheHookChainAtTheKeyboard) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CMessageLog before;
    AddWinHook(&before);
    app.Focus(true);
    CDirectInput kb;
    CMessageLog after;
    // Hooks run in the order they were added, so one log sits ahead of the keyboard and the other
    // behind it. A message seen only by the first was stopped in between.
    AddWinHook(&after);
    app.Key(DIK_Z, true);
    app.Key(DIK_Z, false);
    app.Focus(false);
    app.Focus(true);
    for (UINT m : {WM_KEYDOWN, WM_KEYUP}) {
      EXPECT_TRUE(before.Saw(m)) << m;
      EXPECT_FALSE(after.Saw(m)) << m;
    }
    for (UINT m = WM_KEYFIRST; m <= 0x0108; ++m) {
      EXPECT_EQ(kb.WndProc(app.GetHWnd(), m, 0, 0), 1) << m;
    }
    // A result of 1 ends the chain and 0 passes the message on. These are the neighbours just
    // outside the swallowed range 0x0100 to 0x0108.
    EXPECT_EQ(kb.WndProc(app.GetHWnd(), 0x0109, 0, 0), 0);
    EXPECT_EQ(kb.WndProc(app.GetHWnd(), 0x00FF, 0, 0), 0);
    // WM_ACTIVATEAPP goes on down the chain.
    EXPECT_TRUE(after.Saw(WM_ACTIVATEAPP));
    // The hooks were added by address, so they come out while both local logs still exist.
    RemoveWinHook(&after);
    RemoveWinHook(&before);
  }));
}

TEST(InputKeyboard, KeyboardsShareOneDirectInputObject) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp&) {
    // The user count and the shared object are globals, so starting from zero relies on the fresh
    // process.
    EXPECT_EQ(g_nDirectInputUsers, 0);
    EXPECT_EQ(g_pDirectInput.get(), nullptr);
    auto* a = new CDirectInput();
    ICDirectInput* shared = g_pDirectInput.get();
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared->GetDirectInput3(), nullptr);
    EXPECT_NE(shared->GetDirectInput5(), nullptr);
    auto* b = new CDirectInput();
    EXPECT_EQ(g_pDirectInput.get(), shared);
    EXPECT_EQ(g_nDirectInputUsers, 2);
    // The keyboard that created the shared object goes first; the count drops from 2 to 1 and the
    // object must stay for the other one.
    delete a;
    EXPECT_EQ(g_pDirectInput.get(), shared);
    delete b;
    EXPECT_EQ(g_nDirectInputUsers, 0);
    EXPECT_EQ(g_pDirectInput.get(), nullptr);
    // After the count has fallen to 0, a new keyboard must build the shared object again.
    CDirectInput c;
    EXPECT_NE(g_pDirectInput.get(), nullptr);
    EXPECT_EQ(g_nDirectInputUsers, 1);
  }));
}

TEST(InputKeyboard, WithoutAnApplicationWindowThereIsNoDevice) {
  // No input app is started here, so the constructor finds no window to attach to. The object must
  // still be usable, with each poll returning 1.
  IN_FRESH_PROCESS({
    CDirectInput kb;
    EXPECT_FALSE(kb.HasDevice());
    EXPECT_EQ(Err.GetLastMessage(), "DirectInputの初期化SetCooperativeLevelに失敗");
    EXPECT_EQ(kb.GetKeyState(), 1);
    EXPECT_EQ(kb.GetKeyState(), 1);
    kb.GetKeyData()[DIK_Z] = 0x80;  // the current buffer stays the same one
    EXPECT_TRUE(kb.IsKeyPress(DIK_Z));
  });
}

}  // namespace
