#include "toveSDK/frame/AppBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Sync.h"
#include "toveSDK/frame/ErrorLog.h"
#include "testing/FreshProcess.h"
#include "testing/WaitUntil.h"
#include "testing/Watchdog.h"

namespace {

// An application that writes down the steps of its life.
class CLoggingApp : public CAppBase {
 public:
  std::vector<std::string> log;
  int abortAt = 0;  // 1 OnPreCreate, 2 SetWindowOption, 3 OnInit
  int refuseClose = 0;
  int preCloseCalls = 0;

  int OnPreCreate() override {
    log.push_back("precreate");
    return abortAt == 1;
  }
  int SetWindowOption(CWindowOption& o) override {
    log.push_back("option");
    CAppBase::SetWindowOption(o);
    o.caption = "テスト";
    o.width = 320;
    o.height = 240;
    return abortAt == 2;
  }
  int OnInit() override {
    log.push_back("init");
    return abortAt == 3;
  }
  int OnExit() override {
    log.push_back("exit");
    return 0;
  }
  int OnPreClose() override {
    ++preCloseCalls;
    return refuseClose;
  }
};

// A hook that records the messages reaching it.
struct CSpyHook : CWinHook {
  std::vector<UINT> seen;
  LRESULT WndProc(HWND, UINT message, WPARAM, LPARAM) override {
    seen.push_back(message);
    return 0;
  }
};

bool QuitWaits() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) return true;
  }
  return false;
}

}  // namespace

TEST(AppBase, ClosingTheWindowEndsNestedLoopsInUnwindingOrder) {
  IN_FRESH_PROCESS({
    struct CNested : CLoggingApp {
      int frames = 0;
      CSpyHook spy;
      HWND hwnd = nullptr;
      int MainThread() override {
        hwnd = GetHWnd();
        EXPECT_EQ(CAppManager::GetApp(), this);
        EXPECT_EQ(::GetHWnd(), hwnd);
        AddWinHook(&spy);  // a device joins behind the window and the application
        log.push_back("outer");
        while (PumpMessages()) {
          log.push_back("inner");
          while (PumpMessages()) {
            if (++frames == 3) PostMessage(hwnd, WM_CLOSE, 0, 0);
          }
          log.push_back("inner end");
        }
        log.push_back("outer end");
        PostMessage(hwnd, WM_USER, 0, 0);
        PumpMessages();  // the chain still works; the flag stays cleared
        EXPECT_FALSE(PumpMessages());
        RemoveWinHook(&spy);
        return 0;
      }
    } app;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.log, (std::vector<std::string>{"precreate", "option", "init", "outer", "inner", "inner end",
                                                 "outer end", "exit"}));
    EXPECT_EQ(app.frames, 3);
    // The application consumed WM_CLOSE: the hook behind it never saw it.
    EXPECT_EQ(std::count(app.spy.seen.begin(), app.spy.seen.end(), WM_CLOSE), 0);
    EXPECT_EQ(std::count(app.spy.seen.begin(), app.spy.seen.end(), WM_USER), 1);
    EXPECT_EQ(app.preCloseCalls, 1);
    // Shut-down: window hidden (not destroyed), unregistered, quit posted.
    EXPECT_TRUE(IsWindow(app.hwnd));
    EXPECT_FALSE(IsWindowVisible(app.hwnd));
    EXPECT_EQ(CAppManager::GetEntryCount(), 0);
    EXPECT_EQ(CAppManager::GetApp(), nullptr);
    EXPECT_EQ(app.GetMyWindow()->GetHookList()->Count(), 1);  // only the window itself
    EXPECT_FALSE(app.IsThreadExecute());
    EXPECT_FALSE(app.IsRunning());
    EXPECT_TRUE(QuitWaits());
  });
}

TEST(AppBase, RefusedCloseKeepsRunningAndCloseStillEnds) {
  IN_FRESH_PROCESS({
    struct CStubborn : CLoggingApp {
      int frames = 0;
      int MainThread() override {
        while (PumpMessages()) {
          ++frames;
          if (frames == 2) PostMessage(GetHWnd(), WM_CLOSE, 0, 0);
          if (frames == 10) Close();
          if (frames > 100) break;
        }
        return 0;
      }
    } app;
    app.refuseClose = 1;
    app.Run();
    EXPECT_EQ(app.frames, 10);
    EXPECT_EQ(app.preCloseCalls, 1);  // Close does not ask
    EXPECT_TRUE(app.IsCloseRequested());
  });
}

TEST(AppBase, AbortedStartUpStepsSkipEverythingAfter) {
  IN_FRESH_PROCESS({
    struct Case {
      int abortAt;
      std::vector<std::string> log;
      bool window;
    };
    const Case cases[] = {
        {1, {"precreate"}, false},
        {2, {"precreate", "option"}, false},
        {3, {"precreate", "option", "init"}, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.abortAt);
      struct CNoMain : CLoggingApp {
        bool mainRan = false;
        int MainThread() override {
          mainRan = true;
          return 0;
        }
      } app;
      app.abortAt = c.abortAt;
      EXPECT_EQ(app.Run(), 0);
      EXPECT_EQ(app.log, c.log);
      EXPECT_FALSE(app.mainRan);
      EXPECT_EQ(app.GetHWnd() != nullptr, c.window);
      EXPECT_EQ(CAppManager::GetEntryCount(), 0);
      if (c.window) {
        EXPECT_EQ(app.GetMyWindow()->GetHookList()->Count(), 1);  // no application hook
      }
    }
  });
}

TEST(AppBase, DefaultMainRoutineEndsOnClose) {
  IN_FRESH_PROCESS({
    struct CDefault : CAppBase {
      int OnInit() override {
        PostMessage(GetHWnd(), WM_CLOSE, 0, 0);
        return 0;
      }
    } app;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(CAppBase::GetMainApp(), &app);
    char caption[32];
    GetWindowText(app.GetHWnd(), caption, sizeof caption);
    EXPECT_STREQ(caption, "zovuvi");
    RECT rc;
    GetClientRect(app.GetHWnd(), &rc);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
  });
}

TEST(AppBase, MainApplicationRunsItsWholeBodyAgain) {
  IN_FRESH_PROCESS({
    struct CTwice : CLoggingApp {
      int mains = 0;
      int MainThread() override {
        ++mains;
        Close();
        while (PumpMessages()) {
        }
        return 0;
      }
    } app;
    app.Run();
    app.Run();
    EXPECT_EQ(app.mains, 2);
    EXPECT_EQ(std::count(app.log.begin(), app.log.end(), "init"), 2);
    EXPECT_EQ(app.GetMyWindow()->GetHookList()->Count(), 1);
  });
}

TEST(AppBase, CloseFromAnotherThreadIsTakenByTheNextPump) {
  IN_FRESH_PROCESS({
    struct CWaiting : CLoggingApp {
      std::atomic<bool> started{false};
      int MainThread() override {
        started = true;
        while (PumpMessages()) ThreadSleep(5);
        return 0;
      }
    } app;
    std::thread closer([&] {
      while (!app.started) std::this_thread::yield();
      EXPECT_EQ(GetHWnd(), nullptr);  // not the application's thread
      app.Close();
    });
    app.Run();
    closer.join();
    EXPECT_EQ(app.preCloseCalls, 0);
  });
}

TEST(AppBase, FurtherApplicationRunsOnItsOwnThreadAndStopsWithTheMain) {
  IN_FRESH_PROCESS({
    struct CFurther : CAppBase {
      std::atomic<DWORD> thread{0};
      int MainThread() override {
        thread = GetCurrentThreadId();
        return CAppBase::MainThread();
      }
    };
    struct CMain : CLoggingApp {
      CFurther* further = nullptr;
      int MainThread() override {
        further = new CFurther;
        EXPECT_EQ(further->Run(), 0);
        EXPECT_TRUE(further->IsRunning());
        EXPECT_NE(further->thread.load(), GetCurrentThreadId());
        EXPECT_EQ(CAppManager::GetEntryCount(), 2);
        Close();
        while (PumpMessages()) {
        }
        return 0;
      }
    } app;
    app.Run();
    // The main application's end stopped the further one and waited for it.
    EXPECT_EQ(CAppManager::GetEntryCount(), 0);
    EXPECT_FALSE(app.further->IsThreadExecute());
    delete app.further;
  });
}

// A further application's thread still ends its thread state on the object
// after it has left the table. The main application's end must wait for that
// thread itself, since whoever ran the main one may destroy the further one as
// soon as Run returns. Here the further one's end is held until Run has
// returned (or a second has passed): Run must come back only after it.
TEST(AppBase, MainApplicationsEndWaitsForTheFurtherApplicationsThreadItself) {
  IN_FRESH_PROCESS({
    struct CHeldEnd : CAppBase {
      std::atomic<bool> mainDone{false}, holding{false}, release{false}, ended{false};
      int MainThread() override {
        CAppBase::MainThread();
        mainDone = true;
        return 0;
      }
      void OnThreadEnd() override {
        const bool last = mainDone;
        if (last) {
          holding = true;
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        CAppBase::OnThreadEnd();
        if (last) ended = true;
      }
    };
    struct CMain : CAppBase {
      CHeldEnd* further = nullptr;
      int MainThread() override {
        EXPECT_EQ(further->Run(), 0);
        Close();
        while (PumpMessages()) {
        }
        return 0;
      }
    } app;
    auto* further = new CHeldEnd;
    app.further = further;
    std::atomic<bool> returned{false};
    std::thread releaser([&] {
      tove_testing::WaitUntil([&] { return further->holding.load(); });
      tove_testing::WaitUntil([&] { return returned.load(); }, std::chrono::seconds(1));
      further->release = true;
    });
    app.Run();
    const bool endedFirst = further->ended;
    returned = true;
    releaser.join();
    EXPECT_TRUE(further->holding.load());
    EXPECT_TRUE(endedFirst);
    EXPECT_EQ(CAppManager::GetEntryCount(), 0);
    if (endedFirst) delete further;  // else its thread may still be in it
  });
}

// StopAllThreads called by a registered application on its own thread (the
// main one, or a further one on its thread of its own) asks everyone, itself
// too, to stop and waits for the others only: its own entry can leave only
// after the call has returned.
TEST(AppBase, StopAllThreadsOnAnApplicationsOwnThreadWaitsForTheOthers) {
  IN_FRESH_PROCESS({
    tove_testing::Watchdog watchdog(tove_testing::kEventLimit, "StopAllThreads on an application's own thread");
    struct CApp : CAppBase {
      bool stopsAll = false;
      CApp* further = nullptr;  // started by the main application first
      std::atomic<bool> stopped{false};
      int entriesThen = -1;
      bool executeThen = true;
      bool furtherValidThen = true;
      int MainThread() override {
        if (further != nullptr) {
          EXPECT_EQ(further->Run(), 0);
        }
        if (stopsAll) {
          CAppManager::StopAllThreads();
          entriesThen = CAppManager::GetEntryCount();
          executeThen = IsThreadExecute();
          if (further != nullptr) furtherValidThen = further->IsThreadValid();
          stopped = true;
        }
        while (PumpMessages()) ThreadSleep(20);
        return 0;
      }
    };
    for (const bool byMain : {true, false}) {
      SCOPED_TRACE(byMain ? "by the main application" : "by a further application");
      CApp further;
      CApp app;
      app.further = &further;
      (byMain ? app : further).stopsAll = true;
      EXPECT_EQ(app.Run(), 0);
      const CApp& stopper = byMain ? app : further;
      EXPECT_TRUE(stopper.stopped.load());
      EXPECT_EQ(stopper.entriesThen, 1);  // its own
      EXPECT_FALSE(stopper.executeThen);
      if (byMain) {
        EXPECT_FALSE(app.furtherValidThen);
      }
      EXPECT_EQ(CAppManager::GetEntryCount(), 0);
      EXPECT_FALSE(further.IsThreadValid());
    }
  });
}

// One application after another in the same process (as test programs run
// them): once the main one is destroyed, the next one to run is the main
// one and runs its body on the calling thread, wherever it lives.
TEST(AppBase, NextApplicationIsTheMainOneOnceTheMainOneIsGone) {
  IN_FRESH_PROCESS({
    struct CClosing : CAppBase {
      DWORD thread = 0;
      int MainThread() override {
        thread = GetCurrentThreadId();
        Close();
        while (PumpMessages()) {
        }
        return 0;
      }
    };
    auto* first = new CClosing;
    EXPECT_EQ(first->Run(), 0);
    EXPECT_EQ(CAppBase::GetMainApp(), first);
    auto* second = new CClosing;  // made while the first lives: another address
    delete first;
    EXPECT_EQ(CAppBase::GetMainApp(), nullptr);
    EXPECT_EQ(second->Run(), 0);
    EXPECT_EQ(CAppBase::GetMainApp(), second);
    EXPECT_EQ(second->thread, GetCurrentThreadId());
    delete second;
    EXPECT_EQ(CAppBase::GetMainApp(), nullptr);
  });
}

TEST(AppManager, RegistryRules) {
  IN_FRESH_PROCESS({
    struct CIdle : CAppBase {} a, b;
    EXPECT_EQ(CAppManager::GetApp(), nullptr);
    EXPECT_EQ(CAppManager::GetDrawType(), 0);
    // Binding a display manager without an application is logged.
    auto* draw = reinterpret_cast<CFastDraw*>(&b);  // only its address matters here
    CAppManager::SetFastDraw(draw);
    EXPECT_EQ(Err.GetLastMessage(), "CAppManager::Addするのに空きが無い");
    CAppManager::Add(&a);
    EXPECT_EQ(CAppManager::GetApp(), &a);
    Err.OutString("");
    CAppManager::Add(&a);  // already registered with a thread
    EXPECT_EQ(Err.GetLastMessage(), "CAppManager::Addするのに空きが無い");
    EXPECT_EQ(CAppManager::GetEntryCount(), 1);
    CAppManager::SetFastDraw(draw);
    EXPECT_EQ(CAppManager::GetDrawType(), 3);
    EXPECT_EQ(CAppManager::GetFastDraw(), draw);
    CAppManager::ClearFastDraw(reinterpret_cast<CFastDraw*>(&a));  // not the bound one
    EXPECT_EQ(CAppManager::GetDrawType(), 3);
    std::thread([] { EXPECT_EQ(CAppManager::GetDrawType(), 0); }).join();
    CAppManager::ClearFastDraw(draw);
    EXPECT_EQ(CAppManager::GetDrawType(), 0);
    std::thread([&] { CAppManager::Add(&b); }).join();
    EXPECT_EQ(CAppManager::GetEntryCount(), 2);
    CAppManager::Remove(&a);
    EXPECT_EQ(CAppManager::GetApp(), nullptr);
    CAppManager::Remove(&b);
    EXPECT_EQ(CAppManager::GetEntryCount(), 0);
    EXPECT_EQ(GetHWnd(), nullptr);
  });
}

TEST(AppBase, StartupArgumentsKeepTheInstance) {
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(&inst);
  SetStartupArgs(inst, nullptr, nullptr, 0);
  EXPECT_EQ(GetHInstance(), inst);
}

TEST(AppBase, HooksOfTheRunningWindowMayReenterAndLeave) {
  IN_FRESH_PROCESS({
    // A device that, on one message, sends another to its own window (the
    // chain is walked again inside the first walk) and then leaves the chain.
    struct CDevice : CWinHook {
      std::vector<UINT> seen;
      LRESULT WndProc(HWND hwnd, UINT message, WPARAM, LPARAM) override {
        seen.push_back(message);
        if (message == WM_USER) {
          const LRESULT inner = SendMessage(hwnd, WM_USER + 1, 0, 0);
          seen.push_back(static_cast<UINT>(inner));
          RemoveWinHook(this);
          return 1;
        }
        return message == WM_USER + 1 ? 42 : 0;
      }
    };
    struct CApp : CLoggingApp {
      CDevice device;
      CSpyHook after;
      int MainThread() override {
        AddWinHook(&device);
        AddWinHook(&after);
        EXPECT_EQ(SendMessage(GetHWnd(), WM_USER, 0, 0), 1);
        SendMessage(GetHWnd(), WM_USER, 0, 0);  // the device has left
        Close();
        while (PumpMessages()) {
        }
        RemoveWinHook(&after);
        return 0;
      }
    } app;
    app.Run();
    EXPECT_EQ(app.device.seen, (std::vector<UINT>{WM_USER, WM_USER + 1, 42}));
    // The hook behind the device saw only the second WM_USER.
    EXPECT_EQ(std::count(app.after.seen.begin(), app.after.seen.end(), WM_USER), 1);
    EXPECT_EQ(std::count(app.after.seen.begin(), app.after.seen.end(), WM_USER + 1), 0);
  });
}
