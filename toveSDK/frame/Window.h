// The program's top-level window and its hook chain.
//
// Every message of the application window passes the window's hook chain:
// the window itself, the application object, then the display manager and
// the devices in the order they were created. A hook that returns non-zero
// consumes the message; later hooks and the default procedure never see it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Window.h"
#include "platform/core/wintypes.h"
#include "toveSDK/frame/CriticalSection.h"

// A window-message hook.
class CWinHook {
 public:
  virtual ~CWinHook() = default;
  // Non-zero ends the chain and is the message's result; 0 passes it on.
  virtual LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// The hook chain of one window. Hooks are not owned; the same hook may stand
// in the chain more than once. The lock is held while the hooks run, so
// adding or removing from another thread waits for the message to pass; the
// lock is re-entrant, so a hook may send to its own window.
class CWinHookList {
 public:
  // Appends (no test for duplicates). A hook appended while a message passes
  // the chain sees that message too.
  void Add(CWinHook* hook);
  // Removes every entry of hook; the others keep their order. Safe from
  // inside a hook while the chain is walked: the walk skips removed entries.
  void Remove(CWinHook* hook);
  // Passes a message along the chain; when no hook consumed it, the result
  // of the previous procedure (when given) or of the default procedure.
  LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous);
  // Number of live entries.
  int Count();
  // Called on the calling thread each time Add or Remove is entered, before
  // the chain's lock is taken (null: nothing), for any window: lets a test
  // see which of its own locks a caller holds when it touches a chain.
  static void SetTouchObserver(void (*observer)());

 private:
  void Compact();

  std::vector<CWinHook*> m_hooks;  // removed entries are null while walked
  int m_walking = 0;               // depth of Dispatch calls now running
  bool m_holes = false;
  CCriticalSection m_lock;
};

// The creation record of a window.
struct CWindowOption {
  std::string caption;    // Shift-JIS
  std::string classname;
  int width = 0;          // client size in pixels
  int height = 0;
  DWORD style = 0;        // window style in windowed mode
};

// The program's one top-level window.
class CWindow : public CWinHook {
 public:
  CWindow() = default;
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;
  // The window's own hook: hides the window on WM_DESTROY and forgets its
  // handle on WM_NCDESTROY; always 0.
  LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Leaves the hook chain and destroys the window.
  ~CWindow() override;

  // Creates the window windowed or full screen (the process-wide flag) from
  // the option record. 0 done, 1 failed (logged).
  int Create(const CWindowOption& option, HWND parent = nullptr);
  // Applies the process-wide full-screen flag and a pending size change.
  void ChangeScreen();
  // Records a new client size for the next ChangeScreen.
  void SetSize(int width, int height);
  // Shows or hides the system cursor (hidden while the software cursor is on).
  void ShowCursor(bool show);
  bool IsCursorShown() const { return m_cursorShown; }
  // While on, the cursor layer draws its own cursor and the system's is hidden.
  void SetSoftwareCursor(bool on);
  bool IsSoftwareCursor() const { return m_softwareCursor; }

  HWND GetHWnd() const { return m_hWnd; }
  CWinHookList* GetHookList() { return &m_hooks; }
  const CWindowOption& GetOption() const { return m_option; }
  bool IsFullScreenMode() const { return m_fullScreen; }

 private:
  static LRESULT ClassWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
  bool m_fullScreen = false;
  CWindowOption m_option;
  CWinHookList m_hooks;
  bool m_cursorShown = true;
  bool m_softwareCursor = false;
  bool m_menuResource = false;  // no menu resources exist here; kept for the frame size rule
  bool m_sizeChanged = false;
  WNDPROC m_prevProc = nullptr;
};

// Appends a hook to the chain of the calling thread's application window.
// Nothing happens on a thread without an application.
void AddWinHook(CWinHook* hook);
// Removes every occurrence of the hook from that chain.
void RemoveWinHook(CWinHook* hook);

// The process-wide full-screen flag, written by the display manager whenever
// it changes the screen mode.
bool IsFullScreen();
void SetFullScreenFlag(bool fullScreen);

// The IME of the calling thread's application window on or off. The state is
// cached process-wide, so a switch made by other means is not seen.
void EnableIME();
void DisableIME();
