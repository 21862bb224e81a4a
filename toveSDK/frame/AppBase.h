// The application object, its registry and the message pump.
//
// The game builds one application object in its entry function and calls
// Run; the whole game then runs inside MainThread on the primary thread.
// Closing the window clears the execute flag, so every loop that repeats
// "while (app->PumpMessages())" falls out by itself and the program unwinds.
#pragma once

#include <atomic>

#include "platform/core/wintypes.h"
#include "toveSDK/frame/CriticalSection.h"
#include "toveSDK/frame/Thread.h"
#include "toveSDK/frame/Window.h"

class CFastDraw;
class CDIBDraw;
class COtherDraw;

// Keeps the start-up arguments of the entry function: the instance handle (the
// others are not used), then refreshes the current folder that file paths are
// resolved against. Called before anything else of the frame.
void SetStartupArgs(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand);
// The kept instance handle.
HINSTANCE GetHInstance();
// The window of the calling thread's application, or null.
HWND GetHWnd();

class CAppBase : public CWinHook, public CThread {
 public:
  CAppBase() = default;
  // Destroys the window, then waits for the (ended) thread state.
  ~CAppBase() override;

  // The application's hook in its own window: WM_CLOSE asks OnPreClose
  // (unless Close was used) and stops the application; WM_DESTROY of the
  // main application posts the quit message.
  LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  // The first application runs its thread body on the calling thread; a
  // further one gets a thread of its own. 0, or 1 when that thread could not
  // be made.
  virtual int Run();
  // Ends the application without asking OnPreClose.
  virtual void Close();
  // The main routine; must return once PumpMessages returns false. The
  // default pumps messages and waits up to 20 ms between rounds.
  virtual int MainThread();
  // Before the window exists; non-zero aborts.
  virtual int OnPreCreate();
  // Fills the window's creation record; non-zero aborts. The default: caption
  // "zovuvi", class "TOVEAPPLICATION", 640x480, caption + system menu +
  // minimise box.
  virtual int SetWindowOption(CWindowOption& option);
  // After the window was created; non-zero aborts.
  virtual int OnInit();
  // After the main routine returned; the result is ignored.
  virtual int OnExit();
  // On WM_CLOSE (not through Close); non-zero refuses the close.
  virtual int OnPreClose();

  // Dispatches every waiting message without waiting, then tells whether the
  // application should go on.
  bool PumpMessages();

  CWindow* GetMyWindow() { return &m_window; }
  HWND GetHWnd() const { return m_window.GetHWnd(); }
  // True exactly while MainThread runs.
  bool IsRunning() const { return m_running; }
  bool IsCloseRequested() const { return m_closeRequested; }
  // The first application whose Run was called and that still exists (null
  // before, and again once it is destroyed).
  static CAppBase* GetMainApp();

 protected:
  void ThreadProc() override;

 private:
  CWindow m_window;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_closeRequested{false};
};

// The base class of the game's main object.
class CAppFrame {
 public:
  virtual ~CAppFrame() = default;
  // The frame's main routine (the game itself).
  virtual void MainThread() = 0;
};

// Process-wide registry: which application (and display manager) belongs to
// which thread.
class CAppManager {
 public:
  CAppManager() = delete;

  // Registers the application on the calling thread. An application already
  // registered with a thread is logged and left as it is.
  static void Add(CAppBase* app);
  // Removes every entry of the application.
  static void Remove(CAppBase* app);
  // The application of the calling thread, or null.
  static CAppBase* GetApp();
  // Binds, unbinds and reads the display manager of the calling thread.
  static void SetFastDraw(CFastDraw* draw);
  static void ClearFastDraw(CFastDraw* draw);
  static CFastDraw* GetFastDraw();
  // 3 while a CFastDraw is bound to the calling thread, else 0.
  static int GetDrawType();
  // Display managers this system never creates: always null.
  static CDIBDraw* GetDIBDraw() { return nullptr; }
  static COtherDraw* GetOtherDraw() { return nullptr; }
  // Asks every registered application to stop and waits until all others
  // have removed themselves and the threads of their own have ended (the
  // calling thread's own application is asked too, but it leaves later).
  static void StopAllThreads();
  // Number of entries (for tests and diagnostics).
  static int GetEntryCount();
};
