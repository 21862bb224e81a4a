#include "platform/core/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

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

// Lock files of the mutexes this process owns, removed at a quick exit too
// (a program without a display ends that way, see Window.cpp).
std::mutex g_ownedLock;
std::vector<std::string>* g_ownedFiles = nullptr;

void RemoveOwnedLockFiles() {
  std::lock_guard<std::mutex> lk(g_ownedLock);
  if (g_ownedFiles == nullptr) return;
  for (const std::string& f : *g_ownedFiles) unlink(f.c_str());
  g_ownedFiles->clear();
}

void NoteOwned(const std::string& path, bool owned) {
  std::lock_guard<std::mutex> lk(g_ownedLock);
  if (g_ownedFiles == nullptr) {
    g_ownedFiles = new std::vector<std::string>;  // lives as long as the process
    std::at_quick_exit([] { RemoveOwnedLockFiles(); });
  }
  auto it = std::find(g_ownedFiles->begin(), g_ownedFiles->end(), path);
  if (owned && it == g_ownedFiles->end()) g_ownedFiles->push_back(path);
  if (!owned && it != g_ownedFiles->end()) g_ownedFiles->erase(it);
}

struct CMutexObject final : CHandleObject {
  int fd = -1;
  bool owned = false;
  std::string path;
  // The owner removes the lock file while it still holds the lock, so the
  // folder keeps no file of a free mutex. Somebody who opened the old file
  // meanwhile and gets its lock sees that the name no longer leads to it and
  // opens anew (CreateNamedMutex), so two holders never meet on two files.
  void Release() {
    if (!owned) return;
    unlink(path.c_str());
    NoteOwned(path, false);
    flock(fd, LOCK_UN);
    owned = false;
  }
  ~CMutexObject() override {
    Release();
    if (fd >= 0) close(fd);
  }
  bool Wait(DWORD) override { return false; }
};

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// The folder the private fallback of the lock files is made in: /tmp for
// the programs; tests move it into their own temporary folder.
std::mutex g_fallbackLock;
std::string& FallbackParent() {
  static std::string* parent = new std::string("/tmp");  // lives as long as the process
  return *parent;
}

// The user's private folder for lock files when there is no runtime folder.
std::string FallbackLockFolder() {
  std::lock_guard<std::mutex> lk(g_fallbackLock);
  return FallbackParent() + "/tove-locks-" + std::to_string(static_cast<unsigned long>(getuid()));
}

// The user's runtime folder ($XDG_RUNTIME_DIR: private to the user, emptied
// at log-out); without one a folder of our own in /tmp (FallbackParent),
// made private (0700) and used only when it is a real folder of this user
// that nobody else can enter. Empty when there is no such folder.
std::string LockFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run != nullptr && run[0] == '/' && access(run, W_OK | X_OK) == 0) return run;
  const std::string dir = FallbackLockFolder();
  mkdir(dir.c_str(), 0700);
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    return std::string();
  }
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

HANDLE DuplicateHandle(HANDLE thread) {
  auto* t = dynamic_cast<CThreadObject*>(static_cast<CHandleObject*>(thread));
  if (t == nullptr) return nullptr;
  auto* copy = new (std::nothrow) CThreadObject(t->state);
  if (copy == nullptr) return nullptr;
  t->state->refs.fetch_add(1);
  return static_cast<CHandleObject*>(copy);
}

void RemoveOwnedMutexFiles() { RemoveOwnedLockFiles(); }

std::string SetLockFallbackParent(const std::string& folder) {
  std::lock_guard<std::mutex> lk(g_fallbackLock);
  std::string previous = FallbackParent();
  FallbackParent() = folder;
  return previous;
}

std::string NamedMutexFile(const char* name) {
  const std::string folder = LockFolder();
  if (folder.empty()) return std::string();
  return folder + "/tove-" + LockFileName(name ? name : "");
}

HANDLE CreateNamedMutex(const char* name, bool* alreadyExisted) {
  if (alreadyExisted != nullptr) *alreadyExisted = false;
  if (name == nullptr) return nullptr;
  const std::string path = NamedMutexFile(name);
  if (path.empty()) {
    std::fprintf(stderr,
                 "no private folder for lock files (XDG_RUNTIME_DIR is not set and %s is not this user's alone)\n",
                 FallbackLockFolder().c_str());
    return nullptr;
  }
  // A few rounds at most: each retry means a holder removed the file between
  // our open and our lock.
  for (int round = 0; round < 100; ++round) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      auto* m = new (std::nothrow) CMutexObject;
      if (m == nullptr) {
        close(fd);
        return nullptr;
      }
      m->fd = fd;
      m->path = path;
      // Only "somebody holds it" counts as existing; any other failure lets
      // the caller go on as the first holder.
      if (held && alreadyExisted != nullptr) *alreadyExisted = true;
      return static_cast<CHandleObject*>(m);
    }
    struct stat mine{}, named{};
    if (fstat(fd, &mine) != 0 || stat(path.c_str(), &named) != 0 || mine.st_dev != named.st_dev ||
        mine.st_ino != named.st_ino) {
      close(fd);  // the file we locked was released and removed: open the new one
      continue;
    }
    auto* m = new (std::nothrow) CMutexObject;
    if (m == nullptr) {
      unlink(path.c_str());
      close(fd);
      return nullptr;
    }
    m->fd = fd;
    m->path = path;
    m->owned = true;
    NoteOwned(path, true);
    return static_cast<CHandleObject*>(m);
  }
  return nullptr;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto* m = dynamic_cast<CMutexObject*>(static_cast<CHandleObject*>(mutex));
  if (m == nullptr || !m->owned) return FALSE;
  m->Release();
  return TRUE;
}
