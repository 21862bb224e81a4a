// Threads, events and named mutexes of our Windows stand-in.
//
// Handles are small kernel-like objects owned by whoever created them and
// closed with CloseHandle. Waiting uses real time (condition variables), not
// the replaceable clock of Clock.h: a wait is woken by another thread.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Closes any handle made here (event, thread, mutex). Null is ignored.
BOOL CloseHandle(HANDLE h);

// Events. An auto-reset event wakes one waiter and resets itself.
HANDLE CreateEvent(bool manualReset, bool initialState);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Waits for an event (or the end of a thread). WAIT_OBJECT_0 when signalled,
// WAIT_TIMEOUT after ms milliseconds (INFINITE waits for ever), WAIT_FAILED for
// a handle that cannot be waited on.
DWORD WaitForSingleObject(HANDLE h, DWORD ms);

// Threads. The id is a small number unique in the process (never 0), given to
// a thread the first time it asks for it or when it is created here.
using LPTHREAD_START_ROUTINE = DWORD (*)(void* arg);
// Starts proc(arg) on a new thread at once. The handle may be waited on (it is
// signalled when the thread has ended) and must be closed; closing it does not
// stop the thread. Null when the system refused to make a thread.
HANDLE CreateThread(LPTHREAD_START_ROUTINE proc, void* arg, DWORD* threadId);
// Another handle of the thread of a thread handle, to be waited on and closed
// on its own (it stays good when the first one is closed). Null for a handle
// that is not a thread's.
HANDLE DuplicateHandle(HANDLE thread);
DWORD GetCurrentThreadId();

// Named mutexes, shared between processes through a lock file held with
// flock(2) in the user's runtime folder ($XDG_RUNTIME_DIR, or a private
// folder of the user in /tmp when it is not set). The name may hold any
// bytes; it is turned into a file name that cannot leave that folder.
// Creates (and takes) the mutex of that name. *alreadyExisted tells whether
// another holder (another process, or another handle of this process) has it;
// then the handle refers to the mutex without owning it. Null on failure.
HANDLE CreateNamedMutex(const char* name, bool* alreadyExisted);
// Gives up ownership and removes the lock file (closing an owning handle
// does the same).
BOOL ReleaseMutex(HANDLE mutex);
// The lock file that stands for the mutex of that name while it is held;
// empty when the user has no private folder for lock files.
std::string NamedMutexFile(const char* name);
// Sets the folder the private folder of the lock files (tove-locks-<uid>)
// is made in when $XDG_RUNTIME_DIR is not set, an absolute path; /tmp until
// then. For tests, which keep what they make in a temporary folder of their
// own; a program leaves it, so that every copy of it meets the same lock
// files. Gives the folder that was set before.
std::string SetLockFallbackParent(const std::string& folder);
// Removes the lock files of the mutexes this process owns, for a process
// about to end by a signal, where no handle is closed (std::quick_exit does
// the same).
void RemoveOwnedMutexFiles();
