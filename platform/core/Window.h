// Windows and per-thread message queues of our Windows stand-in, on SDL2.
//
// A window belongs to the thread that created it; its messages go to that
// thread's queue and its window procedure runs on that thread. Top-level
// windows are SDL windows; the thread that created the first one is the event
// thread: its PeekMessage/GetMessage drain SDL's events and turn them into
// messages (close, focus, keys, mouse, size) for the windows they concern.
//
// Window frames are drawn by the window manager outside the SDL window, so a
// window's outer rectangle is its client rectangle here (AdjustWindowRect
// leaves rectangles unchanged) and window sizes are client sizes.
#pragma once

#include "platform/core/wintypes.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HMENU = void*;
using ATOM = WORD;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// The parts of a window class that mean something here.
struct WNDCLASSEX {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  HINSTANCE hInstance;
  const char* lpszMenuName;
  const char* lpszClassName;
};

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Window data indexes.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

// SetWindowPos.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// Messages this layer uses internally or sends itself.
constexpr UINT WM_MOUSEWHEEL_DELTA = 120;

// Registers a window class. 0 when the name is taken (a system class name
// included), or the record lacks a name or a procedure.
ATOM RegisterClassEx(const WNDCLASSEX* wc);
// True for the names of the built-in system classes ("BUTTON", "COMBOBOX",
// "EDIT", "LISTBOX", "MDICLIENT", "SCROLLBAR", "STATIC"; whole and
// case-sensitive). Their procedure passes everything to DefWindowProc.
bool IsSystemClassName(const char* name);

// Creates a window of a registered class. A top-level window (no WS_CHILD) is
// an SDL window; a child window exists only as a handle. WM_CREATE is sent to
// the procedure (a result of -1 destroys the window again). Null on failure.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* caption, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY and WM_NCDESTROY, then frees the window. Messages still
// queued for it are dropped.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

BOOL ShowWindow(HWND hwnd, int command);  // result: was it visible before
BOOL IsWindowVisible(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// Screen size in pixels of the primary display (640x480 when there is none).
int GetSystemMetrics(int index);

std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value);
std::intptr_t GetWindowLongPtr(HWND hwnd, int index);
// Caption in Shift-JIS (shown in UTF-8 by the window manager).
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int size);
// Windows have no menu bars here.
inline HMENU GetMenu(HWND) { return nullptr; }

HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL SetForegroundWindow(HWND hwnd);

// Full screen (the desktop's size, no frame) or back to the window's own size.
BOOL SetWindowFullScreen(HWND hwnd, bool fullScreen);
bool IsWindowFullScreen(HWND hwnd);

// The system cursor's display counter: shown while it is 0 or more. Returns
// the new count.
int ShowCursor(BOOL show);
// The IME (SDL text input) on or off. Result: the state before.
BOOL WINNLSEnableIME(HWND hwnd, BOOL enable);
bool IsIMEEnabled();

// --- messages ---------------------------------------------------------------

// Queues a message for the window's thread (hwnd null: for the calling
// thread itself). False for a window that does not exist.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure and returns its result. On the window's own
// thread the call is direct (a procedure may send again, re-entrantly); from
// another thread the call waits until the window's thread takes it in its
// next PeekMessage or GetMessage. A window whose thread has ended (before or
// while the call waits) is called directly on the caller's thread. 0 for a
// window that does not exist.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Looks at the calling thread's queue without waiting. hwnd null: any window
// and thread messages; a window: only its messages. first/last 0/0: any
// message. Messages sent from other threads are handled first, then SDL's
// events are drained (event thread only), then the oldest matching message
// is returned; WM_QUIT comes when nothing else matches. PM_REMOVE takes it.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Waits for a message. Result 0 for WM_QUIT, -1 for a bad window, else 1.
int GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
// Nothing to translate: characters arrive as WM_CHAR from text input.
BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window. Thread messages go nowhere.
LRESULT DispatchMessage(const MSG* msg);
// Asks the calling thread's loop to end: GetMessage/PeekMessage will report
// WM_QUIT with wParam exitCode once no other message waits.
void PostQuitMessage(int exitCode);
// Default handling: WM_CLOSE destroys the window, the rest gives 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Key state as the message translation last saw it (bit 15: down; bit 0 of
// GetKeyState: toggled). vk is a VK_ code.
short GetAsyncKeyState(int vk);
short GetKeyState(int vk);
