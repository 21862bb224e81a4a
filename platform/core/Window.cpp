/*
 * Puts a Win32-style window and message interface on top of SDL. PumpNativeEvents, on the one
 * thread that started video, hands each SDL event to the listeners and then to Translate, which
 * posts messages to the queue of the window's thread. GetMessage and PeekMessage take them from
 * there, and DispatchMessage calls the window procedure. SendMessage calls the procedure directly
 * on the window's own thread; from another thread it queues the call and waits for the answer. The
 * table of live windows and the queues have separate locks, and a handle is looked up in the table
 * before it is followed.
 */
#include "platform/core/Window.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Keys.h"
#include "platform/core/NativeWindow.h"
#include "platform/core/Process.h"
#include "platform/core/Sync.h"

// The object an HWND points to. Once it is in the table, reach it through WithWindow or under the
// table lock, because another thread may destroy it at any moment.
struct TovWindow {
  // The thread whose queue gets this window's messages. It becomes 0 when that thread ends; sends
  // are then direct calls and posts fail.
  DWORD thread = 0;
  WNDPROC proc = nullptr;
  // Kept without WS_VISIBLE. That bit lives in visible, and GetWindowLongPtr and SetWindowLongPtr
  // add it back when they report the style.
  DWORD style = 0;
  DWORD exStyle = 0;
  std::intptr_t user = 0;
  std::string caption;  // Shift-JIS
  int x = 0, y = 0, width = 0, height = 0;
  // What ShowWindow was last asked for, which can differ from the screen: a window of width or
  // height 0 counts as visible while its SDL window stays hidden.
  bool visible = false;
  bool fullScreen = false;
  HWND parent = nullptr;
  // Null for a child window, which exists only in the table. RaiseAll and CloseAllTopWindows tell
  // top-level windows by this pointer.
  SDL_Window* sdl = nullptr;
  Uint32 sdlId = 0;
};

namespace {

// --- text at the Linux boundary ----------------------------------------------

std::string Convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  // An unknown encoding pair gives an empty string, not an error.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // Four output bytes for each input byte, plus 8, leaves room to spare: one Shift-JIS byte
  // becomes at most three in UTF-8. Three input bytes get 20.
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    // iconv moves src and dst and lowers both counts even when it fails, so after an error src
    // stands at the offending byte and the loop can go on from there. A character cut off at the
    // end of the input fails too and is handled like an invalid one.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) break;
    // A byte that does not convert is shown as '?' and skipped.
    ++src;
    --srcLeft;
    if (dstLeft > 0) {
      *dst++ = '?';
      --dstLeft;
    }
  }
  iconv_close(cd);
  // dstLeft is the unused tail. With 20 bytes reserved and 11 left over, the result is cut to 9.
  out.resize(out.size() - dstLeft);
  return out;
}

// CP932 is the Windows form of Shift-JIS. Captions stay in that encoding inside the table and are
// converted only on their way to SDL.
std::string ToUtf8(const std::string& sjis) { return Convert("UTF-8", "CP932", sjis); }
std::string FromUtf8(const std::string& utf8) { return Convert("CP932", "UTF-8", utf8); }

// --- windows and classes -------------------------------------------------------

struct CWindowTable {
  // PeekMessage checks windows while it holds a queue's mutex, so the order is queue first, then
  // this lock. Taking a queue's mutex with this lock held could deadlock.
  std::recursive_mutex lock;
  // Names are compared byte for byte, upper and lower case apart. Entries are added but never
  // removed.
  std::map<std::string, WNDPROC> classes;
  // The test of whether a handle is live. A stale pointer is looked up here by value and is not
  // followed when it is missing.
  std::set<HWND> windows;
  // Holds top-level windows only, since children have no SDL id.
  std::map<Uint32, HWND> bySdlId;
};

LRESULT SystemClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Entered in the class table at its first use, so CreateWindowEx finds these names without
// registration and RegisterClassEx refuses to define them again.
constexpr const char* kSystemClasses[] = {"BUTTON", "COMBOBOX", "EDIT", "LISTBOX", "MDICLIENT", "SCROLLBAR", "STATIC"};

CWindowTable& Table() {
  static CWindowTable* table = [] {
    auto* t = new CWindowTable;  // never destroyed: windows may outlive static destruction order
    for (const char* name : kSystemClasses) t->classes[name] = &SystemClassProc;
    return t;
  }();
  return *table;
}

// Runs f on the window under the table lock; false when it does not exist.
template <class F>
bool WithWindow(HWND hwnd, F&& f) {
  auto& t = Table();
  std::lock_guard<std::recursive_mutex> lk(t.lock);
  if (hwnd == nullptr || t.windows.count(hwnd) == 0) return false;
  // f runs with the table locked. Callers copy out what they need and call SDL or the window
  // procedure after the lock is released.
  f(*hwnd);
  return true;
}

// --- message queues --------------------------------------------------------------

struct CSentMessage {
  MSG msg{};
  LRESULT result = 0;
  // Set under m together with result, so a waiter that sees it true also sees the finished result.
  bool done = false;
  bool undelivered = false;  // its thread ended first: the sender calls directly
  std::mutex m;
  std::condition_variable cv;
  void Finish(LRESULT r) {
    std::lock_guard<std::mutex> lk(m);
    result = r;
    done = true;
    cv.notify_all();
  }
  // Sets done as well, because that is what the sender waits for; only after waking does it look
  // at undelivered and make the call itself.
  void GiveBack() {
    std::lock_guard<std::mutex> lk(m);
    undelivered = true;
    done = true;
    cv.notify_all();
  }
};

// One thread's inbox. Other threads add to it under m, and the owning thread takes messages out.
struct CMessageQueue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<MSG> posted;
  // Shared with the sender, which may stop waiting when the window goes away while the receiver is
  // still running the call.
  std::deque<std::shared_ptr<CSentMessage>> sent;
  // A flag, not an entry in posted, so PeekMessage can hold WM_QUIT back until no posted message
  // matches.
  bool quit = false;
  int quitCode = 0;
  bool dead = false;  // its thread has ended
  unsigned long changes = 0;  // counts every arrival, for GetMessage's wait
};

struct CQueueTable {
  std::mutex lock;
  std::map<DWORD, std::shared_ptr<CMessageQueue>> queues;
};

CQueueTable& Queues() {
  // Never deleted, so it is still there for threads and thread_local destructors that run during
  // exit.
  static CQueueTable* table = new CQueueTable;
  return *table;
}

// With create false a missing queue gives null, which callers take to mean that the thread has
// ended or never had a queue. Only MyQueue passes true, for its own thread. The shared pointer
// keeps the queue usable after it leaves the table.
std::shared_ptr<CMessageQueue> QueueOf(DWORD thread, bool create) {
  auto& t = Queues();
  std::lock_guard<std::mutex> lk(t.lock);
  auto it = t.queues.find(thread);
  if (it != t.queues.end()) return it->second;
  if (!create) return nullptr;
  auto q = std::make_shared<CMessageQueue>();
  t.queues[thread] = q;
  return q;
}

// Removes the queue of an ending thread and gives the sends still waiting on
// it back to their senders, so that no sender waits for a thread that is gone.
struct CQueueOwner {
  DWORD thread = 0;
  ~CQueueOwner() {
    // Still 0 when this thread never asked for a queue, so there is nothing to remove.
    if (thread == 0) return;
    // Windows outlive the thread that made them here (their owners destroy
    // them later from another thread): they lose their thread first, so that
    // whoever finds the queue gone also finds the window without a thread,
    // and calls to them become direct calls on the caller's thread.
    {
      auto& t = Table();
      std::lock_guard<std::recursive_mutex> lk(t.lock);
      for (HWND w : t.windows) {
        if (w->thread == thread) w->thread = 0;
      }
    }
    std::shared_ptr<CMessageQueue> q;
    {
      auto& t = Queues();
      std::lock_guard<std::mutex> lk(t.lock);
      auto it = t.queues.find(thread);
      if (it == t.queues.end()) return;
      q = it->second;
      t.queues.erase(it);
    }
    std::deque<std::shared_ptr<CSentMessage>> pending;
    {
      std::lock_guard<std::mutex> lk(q->m);
      // Erasing the queue from the table stops new lookups, but a sender may already hold the
      // pointer. Under m, either its message is already in sent and is swapped out here, or it
      // comes later and finds dead set.
      q->dead = true;
      pending.swap(q->sent);
    }
    // Not handled here: this thread's own state is being torn down.
    for (auto& s : pending) s->GiveBack();
  }
};
// Its destructor runs when the thread ends. MyQueue sets the id, which also brings the object into
// being for that thread.
thread_local CQueueOwner t_queueOwner;

std::shared_ptr<CMessageQueue> MyQueue() {
  const DWORD me = GetCurrentThreadId();
  // Must come with the making of the queue: without the id the destructor would leave the queue in
  // the table, and senders would wait on a thread that is gone.
  t_queueOwner.thread = me;
  return QueueOf(me, true);
}

// False for a missing or dead queue, so the posting functions can report failure. The counter goes
// up under the same lock as the push, which GetMessage relies on.
bool Post(const std::shared_ptr<CMessageQueue>& q, const MSG& msg) {
  if (!q) return false;
  std::lock_guard<std::mutex> lk(q->m);
  if (q->dead) return false;
  q->posted.push_back(msg);
  ++q->changes;
  q->cv.notify_all();
  return true;
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  // The time the message was made here, not the time stamp SDL put on the event.
  m.time = GetTickCount();
  return m;
}

// Gives null for a window that is gone. The procedure is called after the table lock is released,
// so it may use or destroy its own window.
WNDPROC ProcOf(HWND hwnd) {
  WNDPROC proc = nullptr;
  WithWindow(hwnd, [&](TovWindow& w) { proc = w.proc; });
  return proc;
}

// Handles the messages other threads sent to this thread's windows.
void ProcessSent(const std::shared_ptr<CMessageQueue>& q) {
  // Takes one message at a time and lets go of the queue before calling the procedure, since that
  // may post, send or look at this same queue.
  for (;;) {
    std::shared_ptr<CSentMessage> s;
    {
      std::lock_guard<std::mutex> lk(q->m);
      if (q->sent.empty()) return;
      s = q->sent.front();
      q->sent.pop_front();
    }
    WNDPROC proc = ProcOf(s->msg.hwnd);
    // Finish is called even when the window is gone, with 0 as the answer, so the sender wakes up.
    s->Finish(proc ? proc(s->msg.hwnd, s->msg.message, s->msg.wParam, s->msg.lParam) : 0);
  }
}

// --- SDL side ------------------------------------------------------------------------

std::atomic<DWORD> g_eventThread{0};
// The cursor shows while the count is 0 or more. From 0, two calls to hide give -2, and it takes
// two calls to show before the cursor is back.
std::atomic<int> g_cursorCount{0};
std::atomic<int> g_ime{-1};  // unknown until first switched
// Also the target for keys and text when SDL's window id belongs to no window of the table.
HWND g_focus = nullptr;

struct CListeners {
  std::mutex lock;
  // Goes up only, so the id of a removed listener is not given out again and cannot remove a later
  // one.
  int nextId = 1;
  std::vector<std::pair<int, std::shared_ptr<NativeEventListener>>> list;
};
CListeners& Listeners() {
  static CListeners* l = new CListeners;
  return *l;
}

// Key state as the translation saw it: bit 0x80 down, bit 0x01 toggled.
std::atomic<BYTE> g_keys[256];
// Buttons held, as SDL mask bits. A button event changes one bit; a motion event replaces them
// all.
Uint32 g_mouseButtons = 0;

WPARAM MouseKeyFlags() {
  WPARAM mk = 0;
  if (g_mouseButtons & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
  if (g_mouseButtons & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
  if (g_mouseButtons & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) mk |= MK_SHIFT;
  if (mod & KMOD_CTRL) mk |= MK_CONTROL;
  return mk;
}

// Repeats while the key is held do not toggle, because bit 0x80 is already set. From 0x00, press
// gives 0x81, release 0x01, the next press 0x80 and release 0x00.
void SetKey(UINT vk, bool down) {
  BYTE v = g_keys[vk].load();
  if (down && !(v & 0x80)) v ^= 0x01;  // each press toggles
  v = static_cast<BYTE>(down ? (v | 0x80) : (v & ~0x80));
  g_keys[vk] = v;
}

void TranslateKey(const SDL_KeyboardEvent& k) {
  const KeyCodes c = KeyCodesOf(k.keysym.scancode);
  // Keys without a virtual key code are dropped and leave the key state alone.
  if (c.vk == 0) return;
  HWND hwnd = WindowOfNativeId(k.windowID);
  if (hwnd == nullptr) hwnd = g_focus;
  if (hwnd == nullptr) return;
  const bool down = k.type == SDL_KEYDOWN;
  // Read before SetKey overwrites it, because lParam must report the state before this event.
  const bool wasDown = (g_keys[c.vk].load() & 0x80) != 0;
  // Left and right modifiers share one code in the messages; the state keeps
  // both sides too.
  switch (k.keysym.scancode) {
    case SDL_SCANCODE_LSHIFT: SetKey(VK_LSHIFT, down); break;
    case SDL_SCANCODE_RSHIFT: SetKey(VK_RSHIFT, down); break;
    case SDL_SCANCODE_LCTRL: SetKey(VK_LCONTROL, down); break;
    case SDL_SCANCODE_RCTRL: SetKey(VK_RCONTROL, down); break;
    case SDL_SCANCODE_LALT: SetKey(VK_LMENU, down); break;
    case SDL_SCANCODE_RALT: SetKey(VK_RMENU, down); break;
    default: break;
  }
  SetKey(c.vk, down);
  // The release of Alt itself may arrive with the modifier bit already cleared, so the key code is
  // checked too.
  const bool alt = (k.keysym.mod & KMOD_ALT) != 0 || c.vk == VK_MENU;
  const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
  // Alt makes a system key only without Ctrl, since Ctrl and Alt together often stand for AltGr,
  // which types characters. F10 is a system key by itself.
  const bool sys = (alt && !ctrl) || c.vk == VK_F10;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // lParam: repeat count 1, scan code, extended flag, context (Alt), previous
  // state, transition.
  DWORD lp = 1u | (static_cast<DWORD>(c.scan) << 16);
  // For scan code 0x1E, not extended and without Alt, a first press gives 0x001E0001, a repeat
  // 0x401E0001 and the release 0xC01E0001.
  if (c.extended) lp |= 1u << 24;
  if (alt && !ctrl) lp |= 1u << 29;
  // A release always reports the key as previously down; a press does so only when it is a repeat.
  if (down ? (wasDown || k.repeat) : true) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  // Going through a signed 32-bit value keeps bit 31 as the sign where LPARAM is wider, so a
  // release reads as negative.
  PostMessage(hwnd, message, c.vk, static_cast<LPARAM>(static_cast<std::int32_t>(lp)));
}

void RaiseAll() {
  // The handles are copied so that SDL is called without the table lock. A window destroyed in the
  // meantime is refused by ShowWindow and SetForegroundWindow.
  std::vector<HWND> tops;
  {
    auto& t = Table();
    std::lock_guard<std::recursive_mutex> lk(t.lock);
    for (HWND w : t.windows) {
      if (w->sdl != nullptr) tops.push_back(w);
    }
  }
  for (HWND w : tops) {
    ShowWindow(w, SW_SHOWNORMAL);
    SetForegroundWindow(w);
  }
}

// Every top-level window is asked to close, as if its close box was
// clicked; false when there is none.
bool CloseAllTopWindows() {
  std::vector<HWND> tops;
  {
    auto& t = Table();
    std::lock_guard<std::recursive_mutex> lk(t.lock);
    for (HWND w : t.windows) {
      if (w->sdl != nullptr) tops.push_back(w);
    }
  }
  // Only asks: each window's procedure decides what WM_CLOSE does, and DefWindowProc destroys the
  // window.
  for (HWND w : tops) PostMessage(w, WM_CLOSE, 0, 0);
  return !tops.empty();
}

// Posts and never sends, so no window procedure runs in the middle of draining SDL's events.
// Events for a window whose thread has ended are lost, because PostMessage refuses them.
void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // A signal asked the program to end (SDL's own handler).
      CloseAllTopWindows();
      break;
    case SDL_WINDOWEVENT: {
      HWND hwnd = WindowOfNativeId(e.window.windowID);
      if (hwnd == nullptr) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          PostMessage(hwnd, WM_CLOSE, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          g_focus = hwnd;
          PostMessage(hwnd, WM_ACTIVATEAPP, TRUE, 0);
          PostMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
          PostMessage(hwnd, WM_SETFOCUS, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys held while the focus leaves are never seen released.
          for (auto& k : g_keys) k = static_cast<BYTE>(k.load() & 0x01);
          // The reverse of the order used when focus is gained. g_focus is left as it is, so
          // GetFocus still names this window while it is inactive.
          PostMessage(hwnd, WM_KILLFOCUS, 0, 0);
          PostMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
          PostMessage(hwnd, WM_ACTIVATEAPP, FALSE, 0);
          break;
        case SDL_WINDOWEVENT_MOVED:
          // The table is brought up to date before the message is posted, so GetWindowRect already
          // gives the new position when WM_MOVE is handled.
          WithWindow(hwnd, [&](TovWindow& w) {
            w.x = e.window.data1;
            w.y = e.window.data2;
          });
          // Negative positions wrap in the 16-bit halves: x = -5 is stored as 0xFFFB, and the
          // reader must take it back as a signed short.
          PostMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(e.window.data1), static_cast<WORD>(e.window.data2)));
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL reports this event for sizes set by the program as well as by the user, so a
          // resize through SetWindowPos also leads to WM_SIZE.
          WithWindow(hwnd, [&](TovWindow& w) {
            w.width = e.window.data1;
            w.height = e.window.data2;
          });
          PostMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                      MAKELPARAM(static_cast<WORD>(e.window.data1), static_cast<WORD>(e.window.data2)));
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          // The stored width and height keep their values from before the window was minimized.
          PostMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          PostMessage(hwnd, WM_PAINT, 0, 0);
          break;
        default:
          break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(e.key);
      break;
    case SDL_TEXTINPUT: {
      // The hiragana letter U+3042 arrives as UTF-8 E3 81 82 and leaves as two messages, 0x82 and
      // then 0xA0.
      HWND hwnd = WindowOfNativeId(e.text.windowID);
      if (hwnd == nullptr) hwnd = g_focus;
      if (hwnd == nullptr) break;
      // Each Shift-JIS byte is one WM_CHAR, lead byte first.
      for (unsigned char b : FromUtf8(e.text.text)) PostMessage(hwnd, WM_CHAR, b, 1);
      break;
    }
    case SDL_MOUSEMOTION: {
      HWND hwnd = WindowOfNativeId(e.motion.windowID);
      if (hwnd == nullptr) break;
      // SDL sends the full set of held buttons with each motion, which also corrects a press or
      // release that was missed.
      g_mouseButtons = e.motion.state;
      PostMessage(hwnd, WM_MOUSEMOVE, MouseKeyFlags(),
                  MAKELPARAM(static_cast<WORD>(e.motion.x), static_cast<WORD>(e.motion.y)));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      HWND hwnd = WindowOfNativeId(e.button.windowID);
      if (hwnd == nullptr) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      UINT message;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        // Other buttons leave before any state is changed.
        default: return;
      }
      const Uint32 mask = SDL_BUTTON(e.button.button);
      // Updated before MouseKeyFlags is called, so a press message counts its own button as held
      // and a release message does not.
      g_mouseButtons = down ? (g_mouseButtons | mask) : (g_mouseButtons & ~mask);
      const UINT vk = e.button.button == SDL_BUTTON_LEFT ? VK_LBUTTON
                      : e.button.button == SDL_BUTTON_RIGHT ? VK_RBUTTON
                                                             : VK_MBUTTON;
      SetKey(vk, down);
      PostMessage(hwnd, message, MouseKeyFlags(),
                  MAKELPARAM(static_cast<WORD>(e.button.x), static_cast<WORD>(e.button.y)));
      break;
    }
    case SDL_MOUSEWHEEL: {
      HWND hwnd = WindowOfNativeId(e.wheel.windowID);
      if (hwnd == nullptr) break;
      int y = e.wheel.y;
      // A flipped wheel reports the opposite sign, which is undone here so that the message has
      // one meaning.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      int gx = 0, gy = 0;
      // The wheel message carries screen coordinates, unlike the other mouse messages, which are
      // relative to the window.
      SDL_GetGlobalMouseState(&gx, &gy);
      // Held keys fill the low word. The distance goes in the high word as a signed 16-bit number,
      // so the reader must take it back through short to get a negative scroll right.
      const WPARAM wp = (MouseKeyFlags() & 0xFFFF) |
                        (static_cast<WPARAM>(static_cast<WORD>(static_cast<short>(y * WM_MOUSEWHEEL_DELTA))) << 16);
      PostMessage(hwnd, WM_MOUSEWHEEL, wp, MAKELPARAM(static_cast<WORD>(gx), static_cast<WORD>(gy)));
      break;
    }
    default:
      break;
  }
}

// Thread ids are never 0, so 0 can stand for not started. The value is set once and not cleared
// again.
bool VideoUp() { return g_eventThread.load() != 0; }

// A handle of -1 lets through only messages without a window; null lets through all of them. The
// range includes both ends, and 0 with 0 means no range.
bool MatchesFilter(const MSG& m, HWND hwnd, UINT first, UINT last) {
  if (hwnd == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd != nullptr) return false;
  } else if (hwnd != nullptr && m.hwnd != hwnd) {
    return false;
  }
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// A program with a window needs a display. With none SDL falls back on a
// driver that draws nowhere, and the program would run on unseen with no way
// to end it; only a driver named in SDL_VIDEODRIVER (tests and headless runs
// ask for "offscreen") may be one of those.
bool DisplayDriverAccepted() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked != nullptr && asked[0] != '\0') return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// Ends the program at its first window, as a GTK program does at its start:
// there is nothing it could show. quick_exit, since this may run on the
// application's own thread while the main thread waits for it (the lock
// files of named mutexes still go, see Sync.cpp).
[[noreturn]] void NoDisplay(const char* why) {
  std::fprintf(stderr,
               "%s: no display to open a window on: %s.\n"
               "Start it in a graphical session (X11 or Wayland); SDL_VIDEODRIVER=offscreen runs it without a "
               "display.\n",
               program_invocation_short_name, why);
  std::quick_exit(1);
}

}  // namespace

// --- native side ---------------------------------------------------------------------

namespace {

// Covers the check and the start together, so of two threads opening their first windows at once
// only one starts video and becomes the event thread.
std::mutex g_videoStartLock;

// Starts SDL's video on the calling thread, which becomes the event thread;
// false with the reason, and nothing started, when there is no display.
// Under g_videoStartLock.
bool StartNativeVideo(std::string& why) {
  if (VideoUp()) return true;
  // Closing the last window is a WM_CLOSE like any other, not a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return false;
  }
  if (!DisplayDriverAccepted()) {
    // Undoes the start, so that a later attempt begins from nothing.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    why = "neither DISPLAY nor WAYLAND_DISPLAY names a display that can be reached";
    return false;
  }
  // Set only after all checks have passed. From here on VideoUp is true and only this thread
  // drains SDL's events.
  g_eventThread = GetCurrentThreadId();
  g_ime = SDL_IsTextInputActive() ? 1 : 0;
  // ShowCursor calls made before video was up only moved the counter; their result is applied now.
  SDL_ShowCursor(g_cursorCount.load() >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return true;
}

}  // namespace

// Does not return on failure: NoDisplay ends the process. Use TryNativeVideo where the program can
// go on without a display.
bool EnsureNativeVideo() {
  std::lock_guard<std::mutex> lk(g_videoStartLock);
  std::string why;
  if (!StartNativeVideo(why)) NoDisplay(why.c_str());
  return true;
}

// Drops the reason and changes nothing on failure, so it may be tried again.
bool TryNativeVideo() {
  std::lock_guard<std::mutex> lk(g_videoStartLock);
  std::string why;
  return StartNativeVideo(why);
}

bool IsNativeEventThread() { return VideoUp() && g_eventThread.load() == GetCurrentThreadId(); }

// Null both for a window that does not exist and for a child window; callers that must tell them
// apart also ask IsWindow.
SDL_Window* NativeWindowOf(HWND hwnd) {
  SDL_Window* s = nullptr;
  WithWindow(hwnd, [&](TovWindow& w) { s = w.sdl; });
  return s;
}

// Null for an SDL window that is not in the table or has been destroyed, so events still waiting
// for it can be dropped.
HWND WindowOfNativeId(Uint32 windowId) {
  auto& t = Table();
  std::lock_guard<std::recursive_mutex> lk(t.lock);
  auto it = t.bySdlId.find(windowId);
  return it == t.bySdlId.end() ? nullptr : it->second;
}

// Listeners run on the event thread in the order they were added, before the event becomes a
// message. Keep the id to remove the listener.
int AddNativeEventListener(NativeEventListener listener) {
  auto& l = Listeners();
  std::lock_guard<std::mutex> lk(l.lock);
  const int id = l.nextId++;
  l.list.emplace_back(id, std::make_shared<NativeEventListener>(std::move(listener)));
  return id;
}

// An unknown id does nothing. A listener may remove itself while it runs, because the snapshot in
// PumpNativeEvents keeps its function alive.
void RemoveNativeEventListener(int id) {
  auto& l = Listeners();
  std::lock_guard<std::mutex> lk(l.lock);
  l.list.erase(std::remove_if(l.list.begin(), l.list.end(), [id](const auto& p) { return p.first == id; }),
               l.list.end());
}

void PumpNativeEvents() {
  if (!IsNativeEventThread()) return;
  // Several requests since the last pump raise the windows only once.
  if (TakeActivationRequests() > 0) RaiseAll();
  // A termination signal (InstallTerminationHandler) closes the windows
  // once, as soon as there are any.
  static bool closingForSignal = false;
  // With no window open CloseAllTopWindows gives false, the request stays unacknowledged, and the
  // next pump tries again.
  if (!closingForSignal && TerminationRequested() && CloseAllTopWindows()) {
    closingForSignal = true;
    AcknowledgeTermination();
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The list is copied so that listeners are called without the lock and may add or remove
    // listeners themselves. One added now gets its first event in the next round.
    std::vector<std::pair<int, std::shared_ptr<NativeEventListener>>> snapshot;
    {
      auto& l = Listeners();
      std::lock_guard<std::mutex> lk(l.lock);
      snapshot = l.list;
    }
    for (auto& [id, fn] : snapshot) {
      // A listener removed by an earlier one in this round is skipped.
      bool live;
      {
        auto& l = Listeners();
        std::lock_guard<std::mutex> lk(l.lock);
        live = std::any_of(l.list.begin(), l.list.end(), [id = id](const auto& p) { return p.first == id; });
      }
      if (live) (*fn)(e);
    }
    // Listeners cannot swallow an event; it is translated whatever they did with it.
    Translate(e);
  }
}

// --- classes and windows -------------------------------------------------------------

bool IsSystemClassName(const char* name) {
  if (name == nullptr) return false;
  for (const char* s : kSystemClasses) {
    if (std::strcmp(s, name) == 0) return true;
  }
  return false;
}

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpszClassName[0] == 0 || wc->lpfnWndProc == nullptr) {
    return 0;
  }
  auto& t = Table();
  std::lock_guard<std::recursive_mutex> lk(t.lock);
  // A second registration fails and the first procedure stays in force.
  if (t.classes.count(wc->lpszClassName) != 0) return 0;
  t.classes[wc->lpszClassName] = wc->lpfnWndProc;
  // The number of classes serves as the atom. It stays unique because classes are never removed:
  // with the seven system classes present, the first class of the program gets 8.
  return static_cast<ATOM>(t.classes.size());
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* caption, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU, HINSTANCE, void*) {
  WNDPROC proc = nullptr;
  {
    auto& t = Table();
    std::lock_guard<std::recursive_mutex> lk(t.lock);
    auto it = className ? t.classes.find(className) : t.classes.end();
    if (it == t.classes.end()) return nullptr;
    proc = it->second;
  }
  auto* w = new (std::nothrow) TovWindow;
  if (w == nullptr) return nullptr;
  MyQueue();  // the thread's queue, and its clean-up at the thread's end
  w->thread = GetCurrentThreadId();
  w->proc = proc;
  // The window is shown at the very end, once WM_CREATE has accepted it, so the bit is not stored
  // here.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->caption = caption ? caption : "";
  w->width = std::max(width, 0);
  w->height = std::max(height, 0);
  w->parent = parent;
  const bool child = (style & WS_CHILD) != 0;
  // Only top-level windows get an SDL window and need video. A child is a table entry with a
  // procedure and a queue.
  if (!child) {
    if (!EnsureNativeVideo()) {
      delete w;
      return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // WS_CAPTION is made of more than one bit, so all of them must be set; a plain non-zero test
    // would also accept a style with just a border.
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    // CW_USEDEFAULT in x decides for both coordinates, and y is then ignored.
    const int sx = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    const int sy = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    // SDL windows cannot be empty; a 0-sized window stays hidden until sized.
    w->sdl = SDL_CreateWindow(ToUtf8(w->caption).c_str(), sx, sy, std::max(width, 1), std::max(height, 1), flags);
    if (w->sdl == nullptr) {
      delete w;
      return nullptr;
    }
    w->sdlId = SDL_GetWindowID(w->sdl);
    // Asks SDL for the position, since an undefined one was chosen on SDL's side.
    SDL_GetWindowPosition(w->sdl, &w->x, &w->y);
  } else {
    w->x = x == CW_USEDEFAULT ? 0 : x;
    w->y = x == CW_USEDEFAULT ? 0 : y;
  }
  {
    auto& t = Table();
    std::lock_guard<std::recursive_mutex> lk(t.lock);
    // Must come before WM_CREATE: SendMessage only reaches windows in the table, and would
    // otherwise return 0 without calling the procedure.
    t.windows.insert(w);
    if (w->sdl != nullptr) t.bySdlId[w->sdlId] = w;
  }
  // A procedure that answers -1 refuses the window. It still gets WM_DESTROY and WM_NCDESTROY
  // through DestroyWindow.
  if (SendMessage(w, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
  return w;
}

BOOL DestroyWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  // Sent while the window is still in the table, so the procedure can use the handle to let go of
  // what it holds.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  SDL_Window* sdl = nullptr;
  {
    auto& t = Table();
    std::lock_guard<std::recursive_mutex> lk(t.lock);
    if (t.windows.erase(hwnd) == 0) return FALSE;  // destroyed inside its own WM_DESTROY
    if (hwnd->sdl != nullptr) t.bySdlId.erase(hwnd->sdlId);
    sdl = hwnd->sdl;
    // Cleared under the lock, before the object is freed, so that keys are not sent on to a dead
    // handle.
    if (g_focus == hwnd) g_focus = nullptr;
  }
  if (sdl != nullptr) SDL_DestroyWindow(sdl);
  // Last of all: the handle has left the table, so no new lookup can reach the object.
  delete hwnd;
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  return WithWindow(hwnd, [](TovWindow&) {}) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  DWORD thread = 0;
  WithWindow(hwnd, [&](TovWindow& w) { thread = w.thread; });
  // Filled in even when the window does not exist; only the returned thread id tells, and it is
  // also 0 for a window whose thread has ended.
  if (processId != nullptr) *processId = static_cast<DWORD>(getpid());
  return thread;
}

// Returns whether the window was visible before, not whether the call worked, so FALSE is also the
// normal answer when a hidden window is shown.
BOOL ShowWindow(HWND hwnd, int command) {
  bool was = false;
  SDL_Window* sdl = nullptr;
  bool empty = false;
  if (!WithWindow(hwnd, [&](TovWindow& w) {
        was = w.visible;
        sdl = w.sdl;
        empty = w.width == 0 || w.height == 0;
        // Anything but hiding counts as visible, minimizing included.
        w.visible = command != SW_HIDE;
      })) {
    return FALSE;
  }
  if (sdl != nullptr) {
    switch (command) {
      case SW_HIDE: SDL_HideWindow(sdl); break;
      case SW_MINIMIZE: SDL_MinimizeWindow(sdl); break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        if (!empty) SDL_ShowWindow(sdl);
        // Brings back a minimized window, which showing alone would not do. RaiseAll uses this
        // command for that reason.
        SDL_RestoreWindow(sdl);
        break;
      default:
        if (!empty) SDL_ShowWindow(sdl);
        break;
    }
  }
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  bool v = false;
  WithWindow(hwnd, [&](TovWindow& w) { v = w.visible; });
  return v ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  SDL_Window* sdl = nullptr;
  bool fullScreen = false;
  if (!WithWindow(hwnd, [&](TovWindow& w) {
        sdl = w.sdl;
        fullScreen = w.fullScreen;
        // The table takes the new values even in full screen; only the SDL window is then left
        // alone, so that it goes on covering the desktop.
        if (!(flags & SWP_NOMOVE)) {
          w.x = x;
          w.y = y;
        }
        if (!(flags & SWP_NOSIZE)) {
          w.width = std::max(cx, 0);
          w.height = std::max(cy, 0);
        }
      })) {
    return FALSE;
  }
  if (sdl != nullptr && !fullScreen) {
    // SDL gets at least 1 by 1 while the table keeps the true 0, which is how ShowWindow knows
    // that the window is empty.
    if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(sdl, std::max(cx, 1), std::max(cy, 1));
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(sdl, x, y);
  }
  if (sdl != nullptr && !(flags & SWP_NOZORDER)) {
    // Only these two values of insertAfter have an effect; other windows given as a place in the
    // order are ignored.
    if (insertAfter == HWND_TOPMOST) SDL_SetWindowAlwaysOnTop(sdl, SDL_TRUE);
    if (insertAfter == HWND_NOTOPMOST) SDL_SetWindowAlwaysOnTop(sdl, SDL_FALSE);
  }
  // Comes after the new size is stored, so that ShowWindow judges by it whether the window is
  // empty.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (rect == nullptr) return FALSE;
  return WithWindow(hwnd, [&](TovWindow& w) { *rect = RECT{0, 0, w.width, w.height}; }) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (rect == nullptr) return FALSE;
  // Position and size as stored, without any frame. A 640 by 480 window at (100, 50) gives {100,
  // 50, 740, 530}, and GetClientRect gives {0, 0, 640, 480}.
  return WithWindow(hwnd, [&](TovWindow& w) { *rect = RECT{w.x, w.y, w.x + w.width, w.y + w.height}; }) ? TRUE
                                                                                                        : FALSE;
}

// Leaves the rectangle as it is, because the stored sizes do not count a frame: window size and
// client size are the same here.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect != nullptr ? TRUE : FALSE; }

int GetSystemMetrics(int index) {
  SDL_DisplayMode mode{};
  // Starts video whatever the index, so without a display this call ends the program. The fallback
  // of 640 by 480 is for a display whose mode SDL cannot tell.
  const bool known = EnsureNativeVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
  switch (index) {
    case SM_CXSCREEN: return known ? mode.w : 640;
    case SM_CYSCREEN: return known ? mode.h : 480;
    default: return 0;
  }
}

std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value) {
  std::intptr_t old = 0;
  SDL_Window* sdl = nullptr;
  if (!WithWindow(hwnd, [&](TovWindow& w) {
        sdl = w.sdl;
        switch (index) {
          case GWL_STYLE:
            old = static_cast<std::intptr_t>(w.style | (w.visible ? WS_VISIBLE : 0));
            // WS_VISIBLE in the new value is dropped: changing the style does not show or hide the
            // window.
            w.style = static_cast<DWORD>(value) & ~WS_VISIBLE;
            break;
          case GWL_EXSTYLE:
            old = w.exStyle;
            w.exStyle = static_cast<DWORD>(value);
            break;
          case GWLP_USERDATA:
            old = w.user;
            w.user = value;
            break;
          case GWLP_WNDPROC:
            old = reinterpret_cast<std::intptr_t>(w.proc);
            // A null procedure is ignored and the old one stays, while the return value is the
            // same as for a real change.
            if (value != 0) w.proc = reinterpret_cast<WNDPROC>(value);
            break;
          default:
            break;
        }
      })) {
    return 0;
  }
  // Done after the table lock is released, and only for a window that SDL knows.
  if (index == GWL_STYLE && sdl != nullptr) {
    // A caption means a frame from the window manager; a popup has none.
    SDL_SetWindowBordered(sdl, (static_cast<DWORD>(value) & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
  }
  return old;
}

std::intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  std::intptr_t v = 0;
  WithWindow(hwnd, [&](TovWindow& w) {
    switch (index) {
      case GWL_STYLE: v = static_cast<std::intptr_t>(w.style | (w.visible ? WS_VISIBLE : 0)); break;
      case GWL_EXSTYLE: v = w.exStyle; break;
      case GWLP_USERDATA: v = w.user; break;
      case GWLP_WNDPROC: v = reinterpret_cast<std::intptr_t>(w.proc); break;
      default: break;
    }
  });
  return v;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  SDL_Window* sdl = nullptr;
  const std::string s = text ? text : "";
  if (!WithWindow(hwnd, [&](TovWindow& w) {
        w.caption = s;
        sdl = w.sdl;
      })) {
    return FALSE;
  }
  if (sdl != nullptr) SDL_SetWindowTitle(sdl, ToUtf8(s).c_str());
  return TRUE;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  int n = 0;
  // Set first, so that an unknown window leaves an empty string in the buffer.
  buffer[0] = 0;
  WithWindow(hwnd, [&](TovWindow& w) {
    // One byte is kept for the terminator: a 10-byte caption in a buffer of 8 gives 7 bytes and a
    // return value of 7. The cut counts bytes, not characters.
    n = std::min(static_cast<int>(w.caption.size()), size - 1);
    std::memcpy(buffer, w.caption.data(), static_cast<size_t>(n));
    buffer[n] = 0;
  });
  return n;
}

HWND SetFocus(HWND hwnd) {
  HWND old = g_focus;
  SDL_Window* sdl = NativeWindowOf(hwnd);
  // A child has no SDL window but may still take the focus, so only a handle that is not a window
  // at all is refused, with the focus unchanged.
  if (sdl == nullptr && !IsWindow(hwnd)) return nullptr;
  g_focus = hwnd;
  // No WM_SETFOCUS is sent from here; it follows when SDL reports the change of focus.
  if (sdl != nullptr && IsWindowVisible(hwnd)) SDL_SetWindowInputFocus(sdl);
  return old;
}

HWND GetFocus() { return g_focus; }

BOOL SetForegroundWindow(HWND hwnd) {
  SDL_Window* sdl = NativeWindowOf(hwnd);
  if (sdl == nullptr) return FALSE;
  SDL_RaiseWindow(sdl);
  return TRUE;
}

BOOL SetWindowFullScreen(HWND hwnd, bool fullScreen) {
  SDL_Window* sdl = nullptr;
  bool changed = false;
  if (!WithWindow(hwnd, [&](TovWindow& w) {
        sdl = w.sdl;
        changed = w.fullScreen != fullScreen;
        w.fullScreen = fullScreen;
      })) {
    return FALSE;
  }
  if (sdl == nullptr) return FALSE;
  // Asking for the state the window is already in succeeds without touching SDL.
  if (changed && SDL_SetWindowFullscreen(sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    // SDL refused, so the flag goes back; SetWindowPos would otherwise stop moving a window that
    // is not in full screen.
    WithWindow(hwnd, [&](TovWindow& w) { w.fullScreen = !fullScreen; });
    return FALSE;
  }
  return TRUE;
}

bool IsWindowFullScreen(HWND hwnd) {
  bool fs = false;
  WithWindow(hwnd, [&](TovWindow& w) { fs = w.fullScreen; });
  return fs;
}

int ShowCursor(BOOL show) {
  const int n = show ? ++g_cursorCount : --g_cursorCount;
  // Before video is up only the counter moves, and StartNativeVideo applies it later.
  if (VideoUp()) SDL_ShowCursor(n >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return n;
}

// The window is ignored, as there is one setting for the whole program. Returns TRUE only when it
// was known to be on; the unknown state counts as off.
BOOL WINNLSEnableIME(HWND, BOOL enable) {
  const int before = g_ime.exchange(enable ? 1 : 0);
  if (VideoUp()) {
    if (enable) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }
  return before == 1 ? TRUE : FALSE;
}

bool IsIMEEnabled() { return g_ime.load() == 1; }

// --- messages ------------------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a window the message goes to the calling thread's own queue, which is made if needed.
  if (hwnd == nullptr) return Post(MyQueue(), MakeMsg(nullptr, message, wParam, lParam)) ? TRUE : FALSE;
  DWORD thread = 0;
  if (!WithWindow(hwnd, [&](TovWindow& w) { thread = w.thread; }) || thread == 0) return FALSE;
  // Never a new queue for the window's thread: one that is not there has ended.
  return Post(QueueOf(thread, false), MakeMsg(hwnd, message, wParam, lParam)) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  // The calling thread may make its queue here. Another thread must already have one, so posting
  // to a thread that has not touched its messages yet fails.
  if (threadId == GetCurrentThreadId()) return Post(MyQueue(), MakeMsg(nullptr, message, wParam, lParam));
  return Post(QueueOf(threadId, false), MakeMsg(nullptr, message, wParam, lParam)) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD thread = 0;
  WNDPROC proc = nullptr;
  if (!WithWindow(hwnd, [&](TovWindow& w) {
        thread = w.thread;
        proc = w.proc;
      })) {
    return 0;
  }
  const DWORD me = GetCurrentThreadId();
  // A direct call does not pass through the queue, so it runs ahead of messages posted earlier.
  if (thread == me || thread == 0) return proc ? proc(hwnd, message, wParam, lParam) : 0;

  // The window's thread may end at any moment: with its queue gone (never
  // made anew here, nobody would read it) or the send given back, the window
  // has no thread any more and the call is direct.
  const auto direct = [&] {
    WNDPROC now = ProcOf(hwnd);
    return now ? now(hwnd, message, wParam, lParam) : 0;
  };
  auto target = QueueOf(thread, false);
  if (!target) return direct();
  auto s = std::make_shared<CSentMessage>();
  s->msg = MakeMsg(hwnd, message, wParam, lParam);
  {
    std::lock_guard<std::mutex> lk(target->m);
    if (target->dead) return direct();
    target->sent.push_back(s);
    ++target->changes;
    target->cv.notify_all();
  }
  // Gives the sender a queue of its own, so that other threads can send to it while it waits.
  auto mine = MyQueue();
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(s->m);
      // The wait is cut into 20 ms turns because a message sent to this thread wakes its own
      // queue, not this condition.
      if (s->cv.wait_for(lk, std::chrono::milliseconds(20), [&] { return s->done; })) {
        if (!s->undelivered) return s->result;
        lk.unlock();
        return direct();
      }
    }
    // While waiting, answer what others send to us (two threads sending to
    // each other must not stall), and give up on a window that went away.
    ProcessSent(mine);
    if (!IsWindow(hwnd)) {
      // The answer may have come between the wait and the check, so it is looked at once more
      // before giving up with 0.
      std::unique_lock<std::mutex> lk(s->m);
      return s->done ? s->result : 0;
    }
  }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  auto q = MyQueue();
  // Sent messages are answered first, whatever the filter says, since their senders are blocked.
  // SDL's events come next, so that what they post can be found in the search below.
  ProcessSent(q);
  PumpNativeEvents();
  std::lock_guard<std::mutex> lk(q->m);
  for (auto it = q->posted.begin(); it != q->posted.end();) {
    if (it->hwnd != nullptr && !IsWindow(it->hwnd)) {
      it = q->posted.erase(it);  // its window is gone
      continue;
    }
    if (MatchesFilter(*it, hwnd, first, last)) {
      if (msg != nullptr) *msg = *it;
      // Without PM_REMOVE the message stays at its place and the next call finds it again.
      if (remove & PM_REMOVE) q->posted.erase(it);
      return TRUE;
    }
    ++it;
  }
  // Reached only when no posted message matched, so messages that fit the filter are delivered
  // before WM_QUIT.
  const bool quitInRange = (first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last);
  // A filter on one window does not get WM_QUIT, which belongs to the thread.
  if (q->quit && quitInRange && (hwnd == nullptr || hwnd == reinterpret_cast<HWND>(-1))) {
    if (msg != nullptr) *msg = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0);
    if (remove & PM_REMOVE) q->quit = false;
    return TRUE;
  }
  return FALSE;
}

int GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) return -1;
  MSG m{};
  auto q = MyQueue();
  for (;;) {
    unsigned long seen;
    {
      std::lock_guard<std::mutex> lk(q->m);
      // Noted before looking. A message that arrives between the failed PeekMessage and the wait
      // changes the counter, so the wait ends at once and the arrival is not slept through.
      seen = q->changes;
    }
    if (PeekMessage(&m, hwnd, first, last, PM_REMOVE)) break;
    std::unique_lock<std::mutex> lk(q->m);
    // The event thread wakes every few ms to drain SDL's events.
    const auto wait = IsNativeEventThread() ? std::chrono::milliseconds(5) : std::chrono::milliseconds(50);
    q->cv.wait_for(lk, wait, [&] { return q->changes != seen; });
  }
  if (msg != nullptr) *msg = m;
  // 0 ends the usual message loop, while the -1 returned above for a bad window is non-zero, so a
  // loop that tests only for zero would go on.
  return m.message == WM_QUIT ? 0 : 1;
}

// Nothing to do here: Translate posts WM_CHAR from SDL's text input, and making characters from
// key messages as well would double them.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  WNDPROC proc = ProcOf(msg->hwnd);
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

void PostQuitMessage(int exitCode) {
  auto q = MyQueue();
  std::lock_guard<std::mutex> lk(q->m);
  // Calling it again before the message is taken leaves one WM_QUIT, with the latest code.
  q->quit = true;
  q->quitCode = exitCode;
  ++q->changes;
  q->cv.notify_all();
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  // The only message with a default action. The 0 for the rest also lets WM_CREATE succeed.
  if (message == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

short GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  // Shows the state as of the last SDL event translated, so it stands still while the event thread
  // is not pumping.
  return (g_keys[vk].load() & 0x80) ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  const BYTE v = g_keys[vk].load();
  // A stored 0x81 gives 0x8001, which is negative as a short, so a test for less than zero means
  // down; 0x01 gives 1, toggled but not held.
  return static_cast<short>(((v & 0x80) ? 0x8000 : 0) | (v & 0x01));
}
