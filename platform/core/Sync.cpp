#include "platform/core/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace {

struct CHandleObject {
  virtual ~CHandleObject() = default;
  // Waits until signalled; true when signalled, false after the time-out.
  virtual bool Wait(DWORD ms) = 0;
};

struct CEventObject final : CHandleObject {
  std::mutex m;
  std::condition_variable cv;
  bool signalled;
  bool manual;
  CEventObject(bool manualReset, bool initial) : signalled(initial), manual(manualReset) {}

  void Set() {
    std::lock_guard<std::mutex> lk(m);
    signalled = true;
    if (manual) {
      cv.notify_all();
    } else {
      cv.notify_one();
    }
  }
  void Reset() {
    std::lock_guard<std::mutex> lk(m);
    signalled = false;
  }
  bool Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lk(m);
    auto ready = [this] { return signalled; };
    if (ms == INFINITE) {
      cv.wait(lk, ready);
    } else if (!cv.wait_for(lk, std::chrono::milliseconds(ms), ready)) {
      return false;
    }
    if (!manual) signalled = false;
    return true;
  }
};

// The thread's record outlives whichever of thread and handle ends last.
struct CThreadState {
  CEventObject done{true, false};
  std::atomic<int> refs{2};
  void Drop() {
    if (refs.fetch_sub(1) == 1) delete this;
  }
};

struct CThreadObject final : CHandleObject {
  CThreadState* state;
  explicit CThreadObject(CThreadState* s) : state(s) {}
  ~CThreadObject() override { state->Drop(); }
  bool Wait(DWORD ms) override { return state->done.Wait(ms); }
};

struct CMutexObject final : CHandleObject {
  int fd = -1;
  bool owned = false;
  ~CMutexObject() override {
    if (fd >= 0) close(fd);  // closing the descriptor drops the flock
  }
  bool Wait(DWORD) override { return false; }
};

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

std::string LockFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::string dir;
  if (run != nullptr && run[0] == '/' && access(run, W_OK) == 0) {
    dir = run;
  } else {
    dir = "/tmp";
  }
  dir += "/tove-locks-" + std::to_string(static_cast<unsigned long>(getuid()));
  mkdir(dir.c_str(), 0700);
  return dir;
}

// Any byte that is not a plain letter, digit, '.', '-' or '_' is written as
// %XX, so a name never contains '/' and never climbs out of the lock folder.
std::string LockFileName(const char* name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    const unsigned char c = *p;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || (c == '.' && !out.empty());
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // File names are limited to 255 bytes; a long name keeps its tail and a hash.
  if (out.size() > 200) {
    unsigned long long h = 1469598103934665603ull;
    for (char c : out) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", h);
    out = std::string(buf) + out.substr(out.size() - 150);
  }
  return out + ".lock";
}

}  // namespace

BOOL CloseHandle(HANDLE h) {
  if (h == nullptr) return FALSE;
  delete static_cast<CHandleObject*>(h);
  return TRUE;
}

HANDLE CreateEvent(bool manualReset, bool initialState) {
  return static_cast<CHandleObject*>(new (std::nothrow) CEventObject(manualReset, initialState));
}

BOOL SetEvent(HANDLE event) {
  auto* e = dynamic_cast<CEventObject*>(static_cast<CHandleObject*>(event));
  if (e == nullptr) return FALSE;
  e->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto* e = dynamic_cast<CEventObject*>(static_cast<CHandleObject*>(event));
  if (e == nullptr) return FALSE;
  e->Reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  if (h == nullptr) return WAIT_FAILED;
  auto* o = static_cast<CHandleObject*>(h);
  if (dynamic_cast<CMutexObject*>(o) != nullptr) return WAIT_FAILED;
  return o->Wait(ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

HANDLE CreateThread(LPTHREAD_START_ROUTINE proc, void* arg, DWORD* threadId) {
  auto* state = new (std::nothrow) CThreadState;
  if (state == nullptr) return nullptr;
  auto* handle = new (std::nothrow) CThreadObject(state);
  if (handle == nullptr) {
    delete state;
    return nullptr;
  }
  // The id is fixed before the thread runs so that the creator can store it
  // and the thread sees the same value from its first instruction.
  const DWORD id = g_nextThreadId.fetch_add(1);
  try {
    std::thread([proc, arg, state, id] {
      t_threadId = id;
      proc(arg);
      state->done.Set();
      state->Drop();
    }).detach();
  } catch (...) {
    state->refs = 1;  // only the handle holds it now
    delete handle;
    return nullptr;
  }
  if (threadId != nullptr) *threadId = id;
  return static_cast<CHandleObject*>(handle);
}

std::string NamedMutexFile(const char* name) { return LockFolder() + "/" + LockFileName(name ? name : ""); }

HANDLE CreateNamedMutex(const char* name, bool* alreadyExisted) {
  if (alreadyExisted != nullptr) *alreadyExisted = false;
  if (name == nullptr) return nullptr;
  const std::string path = NamedMutexFile(name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  auto* m = new (std::nothrow) CMutexObject;
  if (m == nullptr) {
    close(fd);
    return nullptr;
  }
  m->fd = fd;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    m->owned = true;
  } else if (errno == EWOULDBLOCK && alreadyExisted != nullptr) {
    // Only "somebody holds it" counts as existing; any other failure lets the
    // caller go on as the first holder.
    *alreadyExisted = true;
  }
  return static_cast<CHandleObject*>(m);
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto* m = dynamic_cast<CMutexObject*>(static_cast<CHandleObject*>(mutex));
  if (m == nullptr || !m->owned) return FALSE;
  flock(m->fd, LOCK_UN);
  m->owned = false;
  return TRUE;
}
