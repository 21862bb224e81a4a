#include "platform/core/Window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/NativeWindow.h"
#include "platform/core/Process.h"
#include "platform/core/Sync.h"
#include "testing/ProcessExit.h"
#include "testing/WaitUntil.h"

namespace {

// Every message the test window's procedure saw, in order.
std::vector<MSG> g_seen;
std::atomic<DWORD> g_procThread{0};

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  g_procThread = GetCurrentThreadId();
  g_seen.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
  if (message == WM_USER + 1) {
    // Re-entrant send: the procedure sends to its own window.
    return 10 + SendMessage(hwnd, WM_USER + 2, wParam, 0);
  }
  if (message == WM_USER + 2) return static_cast<LRESULT>(wParam) * 2;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Registers a window class of `name` with `proc`; true when it is there.
bool RegisterClassWith(const char* name, WNDPROC proc) {
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  return RegisterClassEx(&wc) != 0;
}

const char* RegisterTestClass() {
  static bool done = RegisterClassWith("TOVETESTWINDOW", &RecordingProc);
  EXPECT_TRUE(done);
  return "TOVETESTWINDOW";
}

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    hwnd_ = CreateWindowEx(0, RegisterTestClass(), "テスト", WS_CAPTION | WS_SYSMENU, 10, 20, 320, 240, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr) << SDL_GetError();
    Drain();
    g_seen.clear();
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Drain();
  }
  // Dispatches whatever waits (including the window manager's own events).
  void Drain() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) continue;
      DispatchMessage(&m);
    }
  }
  std::vector<UINT> SeenMessages(UINT first, UINT last) const {
    std::vector<UINT> out;
    for (const MSG& m : g_seen) {
      if (m.message >= first && m.message <= last) out.push_back(m.message);
    }
    return out;
  }
  HWND hwnd_ = nullptr;
};

}  // namespace

TEST(WindowClass, DuplicateAndSystemNamesAreRefused) {
  WNDCLASSEX wc{};
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = "EDIT";
  EXPECT_EQ(RegisterClassEx(&wc), 0);
  EXPECT_TRUE(IsSystemClassName("EDIT"));
  EXPECT_FALSE(IsSystemClassName("Edit"));
  EXPECT_FALSE(IsSystemClassName("EDITS"));
  wc.lpszClassName = nullptr;
  EXPECT_EQ(RegisterClassEx(&wc), 0);
  EXPECT_EQ(CreateWindowEx(0, "NO SUCH CLASS", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowFixture, CreationKeepsGeometryCaptionAndSdlWindow) {
  SDL_Window* sdl = NativeWindowOf(hwnd_);
  ASSERT_NE(sdl, nullptr);
  EXPECT_EQ(WindowOfNativeId(SDL_GetWindowID(sdl)), hwnd_);
  RECT rc;
  ASSERT_TRUE(GetClientRect(hwnd_, &rc));
  EXPECT_EQ(rc.right, 320);
  EXPECT_EQ(rc.bottom, 240);
  char caption[32];
  GetWindowText(hwnd_, caption, sizeof caption);
  EXPECT_STREQ(caption, "テスト");  // Shift-JIS inside
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), reinterpret_cast<const char*>(u8"テスト"));  // UTF-8 outside
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_FALSE(ShowWindow(hwnd_, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(hwnd_));
  EXPECT_EQ(GetWindowLongPtr(hwnd_, GWL_STYLE) & WS_VISIBLE, static_cast<std::intptr_t>(WS_VISIBLE));
  EXPECT_TRUE(ShowWindow(hwnd_, SW_HIDE));
  EXPECT_TRUE(SetWindowPos(hwnd_, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER));
  GetClientRect(hwnd_, &rc);
  EXPECT_EQ(rc.right, 640);
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST_F(WindowFixture, PostedMessagesArriveInOrderAndPeekNeverWaits) {
  PostMessage(hwnd_, WM_USER + 5, 1, 0);
  PostMessage(hwnd_, WM_USER + 6, 2, 0);
  PostMessage(nullptr, WM_USER + 7, 3, 0);  // thread message
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 6, WM_USER + 6, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 7);
  EXPECT_EQ(m.hwnd, nullptr);
  Drain();
  EXPECT_EQ(SeenMessages(WM_USER, WM_USER + 100), (std::vector<UINT>{WM_USER + 5, WM_USER + 6}));
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowFixture, SendIsDirectAndReentrant) {
  EXPECT_EQ(SendMessage(hwnd_, WM_USER + 1, 21, 0), 52);
  EXPECT_EQ(SeenMessages(WM_USER, WM_USER + 100), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(WindowFixture, SendFromAnotherThreadRunsOnTheWindowThread) {
  std::atomic<LRESULT> result{0};
  std::atomic<bool> finished{false};
  std::thread other([&] {
    result = SendMessage(hwnd_, WM_USER + 2, 4, 0);
    finished = true;
  });
  // The send waits until this thread looks at its queue (however late the
  // other thread gets to sending on a busy machine).
  EXPECT_TRUE(tove_testing::WaitUntil([&] {
    MSG m;
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    return finished.load();
  }));
  other.join();
  EXPECT_EQ(result.load(), 8);
  EXPECT_EQ(g_procThread.load(), GetCurrentThreadId());
}

TEST_F(WindowFixture, QuitComesAfterOtherMessagesAndOnlyOnce) {
  PostQuitMessage(3);
  PostMessage(hwnd_, WM_USER + 9, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 9);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  PostQuitMessage(0);
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
}

TEST_F(WindowFixture, DestroyedWindowGetsDestroyMessagesAndLosesItsQueue) {
  PostMessage(hwnd_, WM_USER + 3, 0, 0);
  ASSERT_TRUE(DestroyWindow(hwnd_));
  EXPECT_EQ(SeenMessages(WM_DESTROY, WM_DESTROY).size(), 1u);
  EXPECT_EQ(SeenMessages(WM_NCDESTROY, WM_NCDESTROY).size(), 1u);
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_FALSE(PostMessage(hwnd_, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(hwnd_, WM_USER + 2, 1, 0), 0);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
}

TEST_F(WindowFixture, DefaultCloseDestroysTheWindow) {
  PostMessage(hwnd_, WM_CLOSE, 0, 0);
  Drain();
  EXPECT_FALSE(IsWindow(hwnd_));
}

TEST_F(WindowFixture, SdlEventsBecomeMessages) {
  const Uint32 id = SDL_GetWindowID(NativeWindowOf(hwnd_));
  std::vector<SDL_Event> events;
  auto add = [&](SDL_Event e) { events.push_back(e); };
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  add(e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.windowID = id;
  e.key.keysym.scancode = SDL_SCANCODE_LEFT;
  add(e);
  e.type = SDL_KEYUP;
  add(e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 12;
  e.button.y = -3;
  add(e);
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  add(e);
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  add(e);

  for (SDL_Event& ev : events) SDL_PushEvent(&ev);
  // Keep the window: the close is consumed by a procedure that only records.
  SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<std::intptr_t>(+[](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
                     g_seen.push_back(MSG{h, msg, w, l, 0, {}});
                     return 0;
                   }));
  Drain();

  std::vector<MSG> interesting;
  for (const MSG& m : g_seen) {
    if (m.message == WM_ACTIVATEAPP || m.message == WM_KEYDOWN || m.message == WM_KEYUP ||
        m.message == WM_LBUTTONDOWN || m.message == WM_CLOSE) {
      interesting.push_back(m);
    }
  }
  ASSERT_EQ(interesting.size(), 6u);
  EXPECT_EQ(interesting[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(interesting[0].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(interesting[1].message, WM_KEYDOWN);
  EXPECT_EQ(interesting[1].wParam, VK_LEFT);
  // Scan code 0x4B, extended, first press.
  EXPECT_EQ((static_cast<DWORD>(interesting[1].lParam) >> 16) & 0x1FF, 0x14Bu);
  EXPECT_EQ(static_cast<DWORD>(interesting[1].lParam) >> 30, 0u);
  EXPECT_EQ(interesting[2].message, WM_KEYUP);
  EXPECT_EQ(static_cast<DWORD>(interesting[2].lParam) >> 30, 3u);
  EXPECT_EQ(interesting[3].message, WM_LBUTTONDOWN);
  EXPECT_EQ(interesting[3].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(GET_X_LPARAM(interesting[3].lParam), 12);
  EXPECT_EQ(GET_Y_LPARAM(interesting[3].lParam), -3);
  EXPECT_EQ(interesting[4].message, WM_CLOSE);
  EXPECT_EQ(interesting[5].message, WM_ACTIVATEAPP);
  EXPECT_EQ(interesting[5].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_TRUE(IsWindow(hwnd_));
  // The button goes up again: the mouse state is the process's, and later
  // cases in this program start with no button held.
  e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&e);
  Drain();
}

TEST_F(WindowFixture, KeyStateFollowsTheKeys) {
  const Uint32 id = SDL_GetWindowID(NativeWindowOf(hwnd_));
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = id;
  e.key.keysym.scancode = SDL_SCANCODE_Z;
  SDL_PushEvent(&e);
  Drain();
  EXPECT_NE(GetAsyncKeyState('Z') & 0x8000, 0);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  Drain();
  EXPECT_EQ(GetAsyncKeyState('Z') & 0x8000, 0);
}

TEST_F(WindowFixture, TextInputArrivesAsShiftJisCharacters) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(NativeWindowOf(hwnd_));
  std::strcpy(e.text.text, reinterpret_cast<const char*>(u8"aソ"));
  SDL_PushEvent(&e);
  Drain();
  std::vector<WPARAM> chars;
  for (const MSG& m : g_seen) {
    if (m.message == WM_CHAR) chars.push_back(m.wParam);
  }
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0x83, 0x5C}));
}

// The caption is kept as the program's Shift-JIS bytes and reaches the
// window system as UTF-8, including the characters whose CP932 mapping
// differs from plain Shift-JIS (the wave dash, the circled numbers).
TEST_F(WindowFixture, CaptionIsShiftJisInsideAndUtf8ForTheWindowSystem) {
  struct Caption {
    const char* text;        // as the program holds it (CP932)
    const char8_t* shown;    // what SDL must be given
  } captions[] = {
      {"ダンジョン", u8"ダンジョン"},
      {"ｶﾀｶﾅ half-width", u8"ｶﾀｶﾅ half-width"},
      {"地下１階～①", u8"地下１階～①"},
      {"Tove 1.0", u8"Tove 1.0"},
      {"", u8""},
  };
  SDL_Window* sdl = NativeWindowOf(hwnd_);
  ASSERT_NE(sdl, nullptr);
  for (const Caption& c : captions) {
    EXPECT_TRUE(SetWindowText(hwnd_, c.text)) << c.text;
    char back[64];
    EXPECT_EQ(GetWindowText(hwnd_, back, sizeof back), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(back, c.text);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), reinterpret_cast<const char*>(c.shown));
  }
  EXPECT_TRUE(SetWindowText(hwnd_, "ダンジョン"));
  EXPECT_TRUE(SetWindowText(hwnd_, nullptr));  // no text: an empty caption
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "");
  DestroyWindow(hwnd_);
  EXPECT_FALSE(SetWindowText(hwnd_, "gone"));  // no such window
}

// A wheel turn becomes WM_MOUSEWHEEL: the turn in the high word of wParam
// as a signed multiple of 120 (positive away from the user, whichever way
// the system's scrolling is set), the held buttons and keys in the low word,
// the pointer's screen position in lParam. Turns over other windows are not
// ours.
TEST_F(WindowFixture, WheelTurnsBecomeWheelMessages) {
  const Uint32 id = SDL_GetWindowID(NativeWindowOf(hwnd_));
  struct Turn {
    int y;
    bool flipped;
    bool leftHeld;
    int delta;
    WPARAM keys;
  } turns[] = {
      {1, false, false, 120, 0},
      {-2, false, false, -240, 0},
      {1, true, false, -120, 0},
      {-3, true, true, 360, MK_LBUTTON},
  };
  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  for (const Turn& t : turns) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    if (t.leftHeld) push(e);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.y = t.y;
    wheel.wheel.direction = t.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    push(wheel);
    e.type = SDL_MOUSEBUTTONUP;
    if (t.leftHeld) push(e);
    g_seen.clear();
    Drain();
    std::vector<MSG> wheels;
    for (const MSG& m : g_seen) {
      if (m.message == WM_MOUSEWHEEL) wheels.push_back(m);
    }
    ASSERT_EQ(wheels.size(), 1u) << "turn " << t.y;
    EXPECT_EQ(static_cast<short>(HIWORD(wheels[0].wParam)), t.delta) << "turn " << t.y;
    EXPECT_EQ(LOWORD(wheels[0].wParam), t.keys) << "turn " << t.y;
    EXPECT_EQ(wheels[0].hwnd, hwnd_);
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), static_cast<short>(gx));
    EXPECT_EQ(GET_Y_LPARAM(wheels[0].lParam), static_cast<short>(gy));
  }
  SDL_Event other{};
  other.type = SDL_MOUSEWHEEL;
  other.wheel.windowID = id + 1000;
  other.wheel.y = 1;
  SDL_PushEvent(&other);
  g_seen.clear();
  Drain();
  EXPECT_TRUE(SeenMessages(WM_MOUSEWHEEL, WM_MOUSEWHEEL).empty());
}

TEST_F(WindowFixture, ListenersSeeEventsAndMayRemoveThemselves) {
  int seen = 0;
  int id = 0;
  id = AddNativeEventListener([&](const SDL_Event& ev) {
    if (ev.type == SDL_USEREVENT) {
      ++seen;
      RemoveNativeEventListener(id);
    }
  });
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
  SDL_PushEvent(&e);
  Drain();
  EXPECT_EQ(seen, 1);
}

TEST_F(WindowFixture, ActivationRequestShowsTheWindow) {
  const std::string key = "tove-window-activation-" + std::to_string(getpid());
  ASSERT_TRUE(StartActivationListener(key.c_str()));
  ASSERT_FALSE(IsWindowVisible(hwnd_));
  ASSERT_TRUE(RequestActivation(key.c_str()));
  Drain();
  EXPECT_TRUE(IsWindowVisible(hwnd_));
  StopActivationListener();
}

TEST_F(WindowFixture, FullScreenAndBack) {
  ShowWindow(hwnd_, SW_SHOW);
  EXPECT_TRUE(SetWindowFullScreen(hwnd_, true));
  EXPECT_TRUE(IsWindowFullScreen(hwnd_));
  EXPECT_TRUE(SetWindowFullScreen(hwnd_, false));
  EXPECT_FALSE(IsWindowFullScreen(hwnd_));
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
}

// A procedure that answers WM_USER with twice its wParam and notes the
// thread it ran on.
std::atomic<DWORD> g_doublerThread{0};
LRESULT DoublingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_USER) return 0;
  g_doublerThread = GetCurrentThreadId();
  return static_cast<LRESULT>(wParam) * 2;
}

// A thread makes a window and ends without ever looking at its queue, while
// another thread sends to that window as fast as it can. Every send must be
// handled by the procedure (queued ones once the thread has gone, later ones
// directly), and none may wait for ever on the queue of a thread that has
// ended. Many rounds, since the end of a thread is a short moment to meet.
TEST(WindowThreadEnd, SendsAroundTheEndOfTheWindowsThreadAreAllHandled) {
  static const bool registered = RegisterClassWith("TOVEDOUBLER", &DoublingProc);
  ASSERT_TRUE(registered);
  struct Outcome {
    int rounds = 0;
    int wrongAnswers = 0;
    int windowsMade = 0;
  };
  auto sender = std::async(std::launch::async, [] {
    Outcome out;
    const DWORD me = GetCurrentThreadId();
    WPARAM n = 0;
    for (; out.rounds < 300; ++out.rounds) {
      std::atomic<HWND> made{nullptr};
      std::atomic<bool> tried{false};
      std::thread maker([&] {
        // A child window: a handle only, no native window, so no display work.
        made = CreateWindowEx(0, "TOVEDOUBLER", "", WS_CHILD, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        tried = true;
      });
      while (!tried) std::this_thread::yield();
      const HWND hwnd = made;
      if (hwnd == nullptr) {
        maker.join();
        continue;
      }
      ++out.windowsMade;
      // Send until a call runs here directly: the maker's end has been seen.
      do {
        ++n;
        if (SendMessage(hwnd, WM_USER, n, 0) != static_cast<LRESULT>(n * 2)) ++out.wrongAnswers;
      } while (g_doublerThread != me);
      maker.join();
      DestroyWindow(hwnd);
      g_doublerThread = 0;
    }
    return out;
  });
  // A lost wake-up leaves the sender waiting for ever: fail instead of
  // hanging (generous: the rounds take well under a second when all is well).
  if (sender.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    std::fprintf(stderr, "a message sent to a window whose thread ended never returned\n");
    std::fflush(nullptr);
    tove_testing::ExitProcessNow(1);
  }
  const Outcome out = sender.get();
  EXPECT_EQ(out.rounds, 300);
  EXPECT_EQ(out.windowsMade, 300);
  EXPECT_EQ(out.wrongAnswers, 0);
}

TEST(Cursor, CounterShowsAtZeroOrMore) {
  const int base = ShowCursor(TRUE) - 1;
  EXPECT_EQ(ShowCursor(FALSE), base);
  EXPECT_EQ(ShowCursor(FALSE), base - 1);
  EXPECT_EQ(ShowCursor(TRUE), base);
}

TEST(Ime, SwitchReportsThePreviousState) {
  WINNLSEnableIME(nullptr, TRUE);
  EXPECT_TRUE(IsIMEEnabled());
  EXPECT_TRUE(WINNLSEnableIME(nullptr, FALSE));
  EXPECT_FALSE(IsIMEEnabled());
  EXPECT_FALSE(WINNLSEnableIME(nullptr, TRUE));
}

// Without a display the first window ends the program with a message, unless
// a driver is asked for by name; a display that cannot be reached is no
// display either. Each case runs in a fresh copy of this program (SDL is
// started only once per process).
struct NoDisplayCase {
  const char* display;         // DISPLAY, or null for unset
  const char* waylandDisplay;  // WAYLAND_DISPLAY, or null
};
// Cases are named by what they hold (CTest names the tests after them).
void PrintTo(const NoDisplayCase& c, std::ostream* os) {
  *os << "DISPLAY " << (c.display != nullptr ? c.display : "unset") << ", WAYLAND_DISPLAY "
      << (c.waylandDisplay != nullptr ? c.waylandDisplay : "unset");
}

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, FirstWindowEndsTheProgramWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const NoDisplayCase c = GetParam();
  EXPECT_EXIT(
      {
        // The program ends through quick_exit: the coverage counters first.
        std::at_quick_exit([] { tove_testing::FlushCoverage(); });
        unsetenv("SDL_VIDEODRIVER");
        if (c.display != nullptr) {
          setenv("DISPLAY", c.display, 1);
        } else {
          unsetenv("DISPLAY");
        }
        if (c.waylandDisplay != nullptr) {
          setenv("WAYLAND_DISPLAY", c.waylandDisplay, 1);
        } else {
          unsetenv("WAYLAND_DISPLAY");
        }
        CreateWindowEx(0, RegisterTestClass(), "x", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        std::fprintf(stderr, "a window was made without a display\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "no display to open a window on: .*\nStart it in a graphical session");
}

INSTANTIATE_TEST_SUITE_P(Window, NoDisplay,
                         ::testing::Values(NoDisplayCase{nullptr, nullptr},
                                           NoDisplayCase{":7391", nullptr},  // no server there
                                           NoDisplayCase{nullptr, "tove-no-such-wayland"}));
