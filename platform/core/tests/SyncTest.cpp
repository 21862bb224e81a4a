#include "platform/core/Sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/ProcessExit.h"
#include "testing/TempGameFolder.h"

// While a FreedBlocksKept lives, every block given back to the C heap is
// zeroed and kept from reuse (the program's operator delete,
// toveSDK/frame/Allocator.h, gives it every block but the pool's smallest):
// a read of freed memory reads zeros on every run, where the heap would
// leave the old bytes, its own links or somebody's new bytes there. The
// sanitizers bring a free of their own and report such a read themselves;
// under them this replacement is left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVE_KEEP_FREED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOVE_KEEP_FREED 0
#endif
#endif
#ifndef TOVE_KEEP_FREED
#define TOVE_KEEP_FREED 1
#endif

namespace {
std::atomic<bool> g_keepFreed{false};
constexpr int kKeptMax = 4096;  // blocks beyond these are zeroed and never given back
std::atomic<void*> g_kept[kKeptMax];
std::atomic<int> g_keptCount{0};
}  // namespace

#if TOVE_KEEP_FREED
extern "C" void __libc_free(void* p);  // glibc's own free, which this one stands in front of

extern "C" void free(void* p) noexcept {
  if (p == nullptr) return;
  if (!g_keepFreed.load(std::memory_order_acquire)) return __libc_free(p);
  std::memset(p, 0, malloc_usable_size(p));
  const int at = g_keptCount.fetch_add(1);
  if (at < kKeptMax) g_kept[at].store(p, std::memory_order_release);
}
#endif

namespace {
class FreedBlocksKept {
 public:
  FreedBlocksKept() {
    g_keptCount = 0;
    g_keepFreed = true;
  }
  ~FreedBlocksKept() {
    g_keepFreed = false;
    for (std::atomic<void*>& p : g_kept) {
      if (void* block = p.exchange(nullptr)) free(block);
    }
  }
  FreedBlocksKept(const FreedBlocksKept&) = delete;
  FreedBlocksKept& operator=(const FreedBlocksKept&) = delete;
};
}  // namespace

TEST(Event, AutoResetWakesOneWaitAndResets) {
  HANDLE e = CreateEvent(false, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // reset by the wait
  CloseHandle(e);
}

TEST(Event, ManualResetStaysSignalled) {
  HANDLE e = CreateEvent(true, true);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Event, SetFromAnotherThreadWakesWaiter) {
  HANDLE e = CreateEvent(false, false);
  std::thread t([e] { SetEvent(e); });
  EXPECT_EQ(WaitForSingleObject(e, 10000), WAIT_OBJECT_0);
  t.join();
  CloseHandle(e);
}

TEST(Thread, HandleIsSignalledWhenThreadEnds) {
  static std::atomic<DWORD> seenId{0};
  DWORD id = 0;
  HANDLE h = CreateThread(
      [](void*) -> DWORD {
        seenId = GetCurrentThreadId();
        return 0;
      },
      nullptr, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(seenId.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_NE(id, 0u);
  CloseHandle(h);
}

TEST(Thread, DuplicateHandleWaitsForTheSameThreadAfterTheFirstIsClosed) {
  HANDLE release = CreateEvent(true, false);
  HANDLE h = CreateThread(
      [](void* e) -> DWORD {
        WaitForSingleObject(static_cast<HANDLE>(e), INFINITE);
        return 0;
      },
      release, nullptr);
  ASSERT_NE(h, nullptr);
  HANDLE copy = DuplicateHandle(h);
  ASSERT_NE(copy, nullptr);
  CloseHandle(h);
  EXPECT_EQ(WaitForSingleObject(copy, 20), WAIT_TIMEOUT);  // still held
  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(copy, 10000), WAIT_OBJECT_0);
  CloseHandle(copy);
  // Only a thread's handle has a copy.
  EXPECT_EQ(DuplicateHandle(release), nullptr);
  EXPECT_EQ(DuplicateHandle(nullptr), nullptr);
  CloseHandle(release);
}

// The copy holds the thread's record of its own: after the thread has ended
// and the first handle is closed, in either order, the copy still reads the
// thread as ended. Were the record freed with the last of the two, the
// copy would read freed memory, zeros here (FreedBlocksKept).
TEST(Thread, DuplicateHandleKeepsTheRecordAfterTheThreadAndTheFirstHandleAreGone) {
  // Set as the thread's last act, past its own hold of the record: a
  // thread-local object is destroyed once the thread's function is done.
  struct EndSignal {
    HANDLE event = nullptr;
    ~EndSignal() { SetEvent(event); }
  };
  for (bool closeFirst : {true, false}) {
    SCOPED_TRACE(closeFirst ? "the first handle closed before the thread ends"
                            : "the thread ended before the first handle is closed");
    FreedBlocksKept kept;
    HANDLE release = CreateEvent(true, false);
    HANDLE ended = CreateEvent(true, false);
    HANDLE events[] = {release, ended};
    HANDLE h = CreateThread(
        [](void* e) -> DWORD {
          thread_local EndSignal end;
          end.event = static_cast<HANDLE*>(e)[1];
          WaitForSingleObject(static_cast<HANDLE*>(e)[0], INFINITE);
          return 0;
        },
        events, nullptr);
    ASSERT_NE(h, nullptr);
    HANDLE copy = DuplicateHandle(h);
    ASSERT_NE(copy, nullptr);
    if (closeFirst) CloseHandle(h);
    SetEvent(release);
    ASSERT_EQ(WaitForSingleObject(ended, 10000), WAIT_OBJECT_0);
    if (!closeFirst) CloseHandle(h);
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    CloseHandle(copy);
    CloseHandle(ended);
    CloseHandle(release);
  }
}

TEST(NamedMutex, HeldNameIsSeenAndReleasedNameIsFree) {
  const std::string name = "C:+odd/name\\..+" + std::to_string(getpid());
  bool existed = true;
  HANDLE a = CreateNamedMutex(name.c_str(), &existed);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(existed);
  HANDLE b = CreateNamedMutex(name.c_str(), &existed);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(existed);
  EXPECT_FALSE(ReleaseMutex(b));  // not ours
  CloseHandle(b);
  EXPECT_TRUE(ReleaseMutex(a));
  HANDLE c = CreateNamedMutex(name.c_str(), &existed);
  EXPECT_FALSE(existed);
  const std::string file = NamedMutexFile(name.c_str());
  EXPECT_EQ(access(file.c_str(), F_OK), 0);  // c holds it
  CloseHandle(c);                             // closing an owner releases it
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  CloseHandle(a);
}

TEST(NamedMutex, OtherProcessSeesTheHolder) {
  const std::string name = "tove-fork-test-" + std::to_string(getpid());
  bool existed = true;
  HANDLE a = CreateNamedMutex(name.c_str(), &existed);
  ASSERT_FALSE(existed);
  const pid_t child = fork();
  if (child == 0) {
    bool seen = false;
    HANDLE b = CreateNamedMutex(name.c_str(), &seen);
    tove_testing::ExitProcessNow(b != nullptr && seen ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CloseHandle(a);
  EXPECT_NE(access(NamedMutexFile(name.c_str()).c_str(), F_OK), 0);
}

TEST(NamedMutex, NameCannotLeaveTheLockFolder) {
  const std::string file = NamedMutexFile("../../etc/passwd");
  const std::string folder = file.substr(0, file.rfind('/'));
  EXPECT_EQ(file.find("/../"), std::string::npos);
  EXPECT_EQ(file.substr(folder.size() + 1).find('/'), std::string::npos);
}

namespace {
// Points $XDG_RUNTIME_DIR at a fresh folder (or unsets it) for one test,
// both in the run's temporary folder. Unset, the user's private folder of
// lock files is made in a fresh folder there instead of /tmp, where a
// program keeps it and where the run's leftover check does not look. The
// runtime folder goes with the test; the fallback's folders only when they
// are empty, so that a lock file the code failed to remove stays for the
// leftover check.
class RuntimeFolder {
 public:
  explicit RuntimeFolder(bool set) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) saved_ = old, hadOld_ = true;
    if (set) {
      std::string tmpl = tove_testing::TemporaryPath("tove-runtime-test.XXXXXX");
      path_ = mkdtemp(tmpl.data());
      setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
      std::string tmpl = tove_testing::TemporaryPath("tove-lock-parent.XXXXXX");
      parent_ = mkdtemp(tmpl.data());
      savedParent_ = SetLockFallbackParent(parent_);
    }
  }
  ~RuntimeFolder() {
    if (hadOld_) {
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    if (!path_.empty()) std::filesystem::remove_all(path_);
    if (!parent_.empty()) {
      SetLockFallbackParent(savedParent_);
      rmdir(Fallback().c_str());
      rmdir(parent_.c_str());
    }
  }
  // Where the lock files go without a runtime folder.
  std::string Fallback() const { return parent_ + "/tove-locks-" + std::to_string(getuid()); }
  const std::string& path() const { return path_; }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    return out;
  }

 private:
  std::string path_, saved_;
  bool hadOld_ = false;
  std::string parent_, savedParent_;
};
}  // namespace

TEST(NamedMutex, LockFileLivesInTheRuntimeFolderAndGoesWithTheLock) {
  RuntimeFolder run(true);
  const std::string file = NamedMutexFile("game+Dungeon");
  EXPECT_EQ(file.substr(0, run.path().size() + 1), run.path() + "/");
  bool existed = true;
  HANDLE a = CreateNamedMutex("game+Dungeon", &existed);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(existed);
  ASSERT_EQ(run.Files().size(), 1u);
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  HANDLE b = CreateNamedMutex("game+Dungeon", &existed);  // a looker, not an owner
  EXPECT_TRUE(existed);
  CloseHandle(b);
  EXPECT_EQ(run.Files().size(), 1u);  // a looker leaving takes nothing away
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_TRUE(run.Files().empty());
  CloseHandle(a);
  EXPECT_TRUE(run.Files().empty());
}

TEST(NamedMutex, WithoutRuntimeFolderUsesAPrivateFolderOfTheUser) {
  RuntimeFolder run(false);
  const std::string file = NamedMutexFile("private");
  ASSERT_FALSE(file.empty());
  const std::string folder = file.substr(0, file.rfind('/'));
  EXPECT_EQ(folder, run.Fallback());
  HANDLE a = CreateNamedMutex(("private-" + std::to_string(getpid())).c_str(), nullptr);
  ASSERT_NE(a, nullptr);
  struct stat st{};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  CloseHandle(a);
  EXPECT_NE(access(NamedMutexFile(("private-" + std::to_string(getpid())).c_str()).c_str(), F_OK), 0);
}

// Every copy of a program has to meet the same lock files whatever its
// environment, so the programs' fallback stays in /tmp (only tests move it).
TEST(NamedMutex, ProgramsKeepTheFallbackInTmp) {
  const std::string programs = SetLockFallbackParent("/nonexistent");
  SetLockFallbackParent(programs);
  EXPECT_EQ(programs, "/tmp");
}

// Whatever stands at the fallback's name beforehand is used only when it is
// a folder of this user that nobody else may enter; anything else leaves the
// program without a mutex (and says which folder it refused) rather than
// with lock files others can see, replace or take away.
namespace fallback {
using Prepare = bool (*)(const std::string& fallback, const std::string& beside);
struct Case {
  const char* what;
  bool accepted;
  Prepare prepare;  // puts it at the fallback's name
};

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  RuntimeFolder run(false);
  const std::string beside = run.Fallback() + "-target";
  ASSERT_TRUE(c.prepare(run.Fallback(), beside)) << std::strerror(errno);
  const std::string name = "fallback-" + std::to_string(getpid());
  const std::string file = NamedMutexFile(name.c_str());
  testing::internal::CaptureStderr();
  HANDLE m = CreateNamedMutex(name.c_str(), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  if (c.accepted) {
    EXPECT_EQ(file, run.Fallback() + "/tove-" + name + ".lock");
    EXPECT_NE(m, nullptr) << said;
  } else {
    EXPECT_EQ(file, "");
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(said.find("XDG_RUNTIME_DIR is not set and " + run.Fallback() + " is not this user's alone"),
              std::string::npos)
        << said;
    if (std::filesystem::is_directory(beside)) {
      EXPECT_TRUE(std::filesystem::is_empty(beside)) << "a lock file went through the link";
    }
  }
  CloseHandle(m);
  std::error_code ec;
  std::filesystem::remove(run.Fallback(), ec);  // the refused ones; an accepted folder is empty again
  std::filesystem::remove(beside, ec);
}
}  // namespace fallback

TEST(NamedMutex, FallbackIsUsedOnlyWhenItIsTheUsersAlone) {
  using fallback::Case;
  const Case cases[] = {
      {"a private folder of the user, already there", true,
       [](const std::string& f, const std::string&) { return mkdir(f.c_str(), 0700) == 0; }},
      {"a folder its group may enter", false,
       [](const std::string& f, const std::string&) {
         return mkdir(f.c_str(), 0700) == 0 && chmod(f.c_str(), 0750) == 0;
       }},
      {"a folder anybody may enter", false,
       [](const std::string& f, const std::string&) {
         return mkdir(f.c_str(), 0700) == 0 && chmod(f.c_str(), 0755) == 0;
       }},
      {"a link to a private folder of the user", false,
       [](const std::string& f, const std::string& beside) {
         return mkdir(beside.c_str(), 0700) == 0 && symlink(beside.c_str(), f.c_str()) == 0;
       }},
      {"a file of the user", false,
       [](const std::string& f, const std::string&) {
         const int fd = open(f.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
         return fd >= 0 && close(fd) == 0;
       }},
  };
  for (const Case& c : cases) fallback::Check(c);
}

// Only root can give a folder away: for another user this case cannot be
// made, and says so.
TEST(NamedMutex, FallbackOfAnotherUserIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  fallback::Check({"a private folder of another user", false, [](const std::string& f, const std::string&) {
                     return mkdir(f.c_str(), 0700) == 0 && chown(f.c_str(), 65534, 65534) == 0;
                   }});
}

// Processes taking and releasing one name as fast as they can: the file goes
// at every release, and still no two of them ever own the mutex at once.
TEST(NamedMutex, RemovingTheFileNeverLetsTwoOwnersIn) {
  RuntimeFolder run(true);
  auto* shared = static_cast<std::atomic<int>*>(
      mmap(nullptr, 3 * sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(shared, MAP_FAILED);
  std::atomic<int>& holders = shared[0];
  std::atomic<int>& clashes = shared[1];
  std::atomic<int>& owned = shared[2];
  holders = 0;
  clashes = 0;
  owned = 0;
  constexpr int kProcesses = 4;
  // Until the name has been taken this often in all: a holder that a busy
  // machine puts to sleep makes the others' tries fail meanwhile, so a
  // fixed number of tries can take it only a few times. The tries are
  // bounded all the same, for a mutex that is never taken.
  constexpr int kTakes = 400;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    if (child == 0) {
      for (int i = 0; i < 1000000 && owned.load() < kTakes; ++i) {
        bool existed = false;
        HANDLE m = CreateNamedMutex("contended", &existed);
        if (m != nullptr && !existed) {
          if (holders.fetch_add(1) != 0) clashes.fetch_add(1);
          owned.fetch_add(1);
          usleep(20);  // a holder keeps it a moment, long enough to be met
          holders.fetch_sub(1);
          ReleaseMutex(m);
        }
        CloseHandle(m);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t c : children) {
    int status = 0;
    ASSERT_EQ(waitpid(c, &status, 0), c);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_GE(owned.load(), kTakes);  // the name was taken and released again and again
  EXPECT_TRUE(run.Files().empty());
  munmap(shared, 3 * sizeof(std::atomic<int>));
}
