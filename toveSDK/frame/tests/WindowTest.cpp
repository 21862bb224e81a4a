/*
 * Checks the hook chain on its own, without a window, and then the windows CWindow creates. In the
 * chain tests every recording hook and the stand-alone previous procedure append to one log, so a
 * single vector comparison shows who saw a message and in what order. The CWindow tests wrap their
 * bodies in IN_FRESH_PROCESS because class registration and the full-screen flag outlive a single
 * CWindow.
 */
#include "toveSDK/frame/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "toveSDK/frame/ErrorLog.h"
#include "testing/FreshProcess.h"

namespace {

// A hook that records what it sees and answers with a fixed result; an
// optional action runs inside the call.
struct CRecordingHook : CWinHook {
  explicit CRecordingHook(std::vector<int>* log, int id, LRESULT result = 0) : log(log), id(id), result(result) {}
  LRESULT WndProc(HWND, UINT message, WPARAM, LPARAM) override {
    // Hook and message share one number: hook 2 seeing 0x400 logs 2000 + 1024 = 3024. Messages can
    // exceed 999, so compare whole sums rather than dividing the id back out.
    log->push_back(id * 1000 + static_cast<int>(message));
    // Runs after the log entry is made, so an action can count its own call in the log. An empty
    // std::function tests false and is skipped.
    if (action) action();
    return result;
  }
  std::vector<int>* log;
  int id;
  // Zero passes the message on; a nonzero value ends the walk and becomes what Dispatch returns.
  LRESULT result;
  std::function<void()> action;
};

// A window procedure is a plain function pointer with no room for a context, so its log has to be
// reached through a global.
std::vector<int>* g_defaultLog = nullptr;
LRESULT PreviousProc(HWND, UINT message, WPARAM, LPARAM) {
  // 77 is returned by no hook here, so seeing it from Send proves that the previous procedure
  // answered.
  if (g_defaultLog) g_defaultLog->push_back(9000 + static_cast<int>(message));
  return 77;
}

class HookChain : public ::testing::Test {
 protected:
  void SetUp() override { g_defaultLog = &log; }
  // The log is a member of the fixture, so the global must be cleared before the fixture is
  // destroyed.
  void TearDown() override { g_defaultLog = nullptr; }
  LRESULT Send(UINT message) { return list.Dispatch(nullptr, message, 0, 0, &PreviousProc); }
  std::vector<int> log;
  CWinHookList list;
};

}  // namespace

TEST_F(HookChain, HooksRunInOrderAndUnconsumedMessagesReachThePreviousProcedure) {
  CRecordingHook a(&log, 1), b(&log, 2);
  list.Add(&a);
  list.Add(&b);
  EXPECT_EQ(Send(0x400), 77);
  EXPECT_EQ(log, (std::vector<int>{1000 + 0x400, 2000 + 0x400, 9000 + 0x400}));
}

TEST_F(HookChain, ConsumingHookHidesTheMessageFromLaterHooks) {
  CRecordingHook a(&log, 1), eater(&log, 2, 5), c(&log, 3);
  list.Add(&a);
  list.Add(&eater);
  list.Add(&c);
  EXPECT_EQ(Send(WM_CLOSE), 5);
  // No 9000 entry either: consuming a message keeps it from the previous procedure as well as from
  // hook c.
  EXPECT_EQ(log, (std::vector<int>{1000 + WM_CLOSE, 2000 + WM_CLOSE}));
}

TEST_F(HookChain, SameHookTwiceSeesTwiceAndOneRemoveTakesBoth) {
  CRecordingHook a(&log, 1), b(&log, 2);
  list.Add(&a);
  list.Add(&b);
  list.Add(&a);
  Send(0x401);
  EXPECT_EQ(log, (std::vector<int>{1000 + 0x401, 2000 + 0x401, 1000 + 0x401, 9000 + 0x401}));
  list.Remove(&a);
  EXPECT_EQ(list.Count(), 1);
  log.clear();
  Send(0x402);
  EXPECT_EQ(log, (std::vector<int>{2000 + 0x402, 9000 + 0x402}));
}

TEST_F(HookChain, HookAddedDuringTheWalkSeesTheSameMessage) {
  CRecordingHook a(&log, 1), late(&log, 2);
  a.action = [&] {
    // The hook has just logged itself, so the size is 1 only on its first call, and late is added
    // once.
    if (log.size() == 1) list.Add(&late);
  };
  list.Add(&a);
  Send(0x403);
  EXPECT_EQ(log, (std::vector<int>{1000 + 0x403, 2000 + 0x403, 9000 + 0x403}));
}

TEST_F(HookChain, RemovingHooksDuringTheWalkIsSafe) {
  CRecordingHook a(&log, 1), b(&log, 2), c(&log, 3);
  // a removes itself and the hook behind it while the message passes.
  a.action = [&] {
    list.Remove(&a);
    list.Remove(&b);
  };
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  Send(0x404);
  // Hook c must still be reached although two entries ahead of it vanished during the walk.
  EXPECT_EQ(log, (std::vector<int>{1000 + 0x404, 3000 + 0x404, 9000 + 0x404}));
  EXPECT_EQ(list.Count(), 1);
  log.clear();
  Send(0x405);
  EXPECT_EQ(log, (std::vector<int>{3000 + 0x405, 9000 + 0x405}));
}

TEST_F(HookChain, ReentrantDispatchWalksTheChainInsideTheFirstWalk) {
  CRecordingHook a(&log, 1), b(&log, 2);
  int depth = 0;
  a.action = [&] {
    // Only the outer call sees depth 0; the nested one sees 1 and stops the recursion. The nested
    // walk finishes, previous procedure included, before the outer one resumes past the removed b.
    // Dispatch must therefore let its own thread in again.
    if (depth++ == 0) {
      list.Remove(&b);  // removed inside the nested walk's parent
      Send(0x407);
    }
  };
  list.Add(&a);
  list.Add(&b);
  Send(0x406);
  EXPECT_EQ(log, (std::vector<int>{1000 + 0x406, 1000 + 0x407, 9000 + 0x407, 9000 + 0x406}));
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(HookChain, AddFromAnotherThreadWaitsForTheMessageToPass) {
  CRecordingHook slow(&log, 1), other(&log, 2);
  std::atomic<bool> inside{false}, release{false}, added{false};
  slow.action = [&] {
    // Tells the main thread that the walk is under way, so the adder starts only while the hook is
    // holding it.
    inside = true;
    while (!release) std::this_thread::yield();
  };
  list.Add(&slow);
  std::thread walker([&] { Send(0x408); });
  while (!inside) std::this_thread::yield();
  std::thread adder([&] {
    list.Add(&other);
    added = true;
  });
  // Gives the adder time to reach Add; otherwise added could be false merely because its thread
  // had not started.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // EXPECT rather than ASSERT: returning here would destroy joinable threads, which terminates the
  // program.
  EXPECT_FALSE(added);  // still waiting for the walk
  // Must precede the joins, or the walker would spin in its hook forever.
  release = true;
  walker.join();
  adder.join();
  EXPECT_TRUE(added);
  // The walk ended before the new hook joined.
  EXPECT_EQ(log, (std::vector<int>{1000 + 0x408, 9000 + 0x408}));
}

// --- the window ------------------------------------------------------------------

namespace {
CWindowOption Option(int w, int h) {
  CWindowOption o;
  o.caption = "窓";
  o.classname = "TOVEAPPLICATION";
  o.width = w;
  o.height = h;
  // The ChangeScreen test expects this same value back after full screen, so change both together.
  o.style = 0xCA0000;
  return o;
}
}  // namespace

TEST(Window, CreatedWindowIsCentredShownAndFirstInItsChain) {
  IN_FRESH_PROCESS({
    CWindow win;
    ASSERT_EQ(win.Create(Option(320, 240)), 0);
    HWND h = win.GetHWnd();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindowVisible(h));
    RECT rc;
    GetWindowRect(h, &rc);
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - 320) >> 1);
    EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - 240) >> 1);
    EXPECT_EQ(win.GetHookList()->Count(), 1);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), reinterpret_cast<std::intptr_t>(&win));
    // WM_DESTROY through the chain only hides the window.
    SendMessage(h, WM_DESTROY, 0, 0);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindow(h));
  });
}

// A zero width is enough; the height stays 240.
TEST(Window, ZeroSizedWindowIsNeitherCentredNorShown) {
  IN_FRESH_PROCESS({
    CWindow win;
    ASSERT_EQ(win.Create(Option(0, 240)), 0);
    EXPECT_FALSE(IsWindowVisible(win.GetHWnd()));
  });
}

// MoveWindow first gives the window a place and size that ChangeScreen would overwrite if it
// acted, so finding left 5 and width 100 afterwards proves it did nothing.
TEST(Window, ChangeScreenActsOnlyOnAChange) {
  IN_FRESH_PROCESS({
    SetFullScreenFlag(false);
    CWindow win;
    ASSERT_EQ(win.Create(Option(320, 240)), 0);
    HWND h = win.GetHWnd();
    MoveWindow(h, 5, 6, 100, 100, TRUE);
    win.SetSize(320, 240);  // the same size twice: nothing pending
    win.SetSize(320, 240);
    win.ChangeScreen();
    RECT rc;
    GetWindowRect(h, &rc);
    EXPECT_EQ(rc.left, 5);
    EXPECT_EQ(rc.right - rc.left, 100);
    win.SetSize(640, 480);  // a new size acts without a mode change
    win.ChangeScreen();
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    SetFullScreenFlag(true);
    win.ChangeScreen();
    EXPECT_TRUE(win.IsFullScreenMode());
    EXPECT_TRUE(IsWindowFullScreen(h));
    EXPECT_FALSE(IsIMEEnabled());
    SetFullScreenFlag(false);
    win.ChangeScreen();
    EXPECT_FALSE(IsWindowFullScreen(h));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)) & ~WS_VISIBLE, 0xCA0000u);
    EXPECT_TRUE(IsIMEEnabled());
  });
}

// The system ShowCursor returns the counter after changing it, so TRUE minus 1 gives the earlier
// value, and the FALSE that follows restores it.
TEST(Window, SoftwareCursorKeepsTheSystemCursorHidden) {
  IN_FRESH_PROCESS({
    SetFullScreenFlag(false);
    CWindow win;
    EXPECT_TRUE(win.IsCursorShown());
    win.SetSoftwareCursor(true);
    EXPECT_FALSE(win.IsCursorShown());
    const int count = ShowCursor(TRUE) - 1;  // read the system counter
    ShowCursor(FALSE);
    win.ShowCursor(true);  // refused while the software cursor is on
    EXPECT_FALSE(win.IsCursorShown());
    EXPECT_EQ(ShowCursor(TRUE) - 1, count);
    ShowCursor(FALSE);
    win.SetSoftwareCursor(false);
    EXPECT_TRUE(win.IsCursorShown());
    // In full screen the system cursor stays hidden when the software one goes.
    SetFullScreenFlag(true);
    win.SetSoftwareCursor(true);
    win.SetSoftwareCursor(false);
    EXPECT_FALSE(win.IsCursorShown());
  });
}

// The EDIT window comes first so that the application class still has to be registered when the
// second Create runs.
TEST(Window, SystemClassIsSubclassedNotRegistered) {
  IN_FRESH_PROCESS({
    CWindow edit;
    CWindowOption o = Option(200, 100);
    o.classname = "EDIT";
    ASSERT_EQ(edit.Create(o), 0);
    HWND h = edit.GetHWnd();
    // Unconsumed messages reach the class's own procedure: its default close
    // destroys the window.
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    // The application class was not registered by it.
    CWindow app;
    EXPECT_EQ(app.Create(Option(200, 100)), 0);
  });
}

// Both calls return 1, so the last error message tells the failing step apart. The second window's
// options are valid, but its class was never registered and no new attempt is made.
TEST(Window, ClassRegistrationIsTriedOnce) {
  IN_FRESH_PROCESS({
    CWindow first;
    CWindowOption bad = Option(100, 100);
    bad.classname = "";  // cannot be registered
    EXPECT_EQ(first.Create(bad), 1);
    EXPECT_EQ(Err.GetLastMessage(), "CWindow::CreateでRegisterClassEx失敗");
    // The class counts as registered: the next window fails at creation.
    CWindow second;
    EXPECT_EQ(second.Create(Option(100, 100)), 1);
    EXPECT_EQ(Err.GetLastMessage(), "CWindow::CreateでCreateWindowに失敗。");
    EXPECT_EQ(second.GetHWnd(), nullptr);
  });
}
