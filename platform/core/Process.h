// The running program: its module path and instance handle, and the
// activation of a copy that is already running.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

// The instance handle of the program (a fixed non-null token: Linux programs
// have no module handles, but the code passes one around).
HINSTANCE GetModuleHandle(const char* moduleName);

// Full path of the running program (from /proc/self/exe), cut to size - 1
// bytes and zero-terminated. Result: number of bytes written without the zero.
DWORD GetModuleFileName(HINSTANCE instance, char* buffer, DWORD size);

// Running-instance activation over a Unix-domain socket in the abstract
// namespace whose name is derived from key (no file to clean up).
// The first copy listens; a second copy asks it to raise its window.
//
// Starts listening for requests under key; false when the socket could not be
// set up (another copy listens already, or sockets are unavailable).
bool StartActivationListener(const char* key);
// Stops listening (joins the listener thread).
void StopActivationListener();
// Connects to the copy listening under key and asks it to come to the front.
// True when the request was delivered.
bool RequestActivation(const char* key);
// Number of activation requests received since the last call (reset to 0).
// The message pump of the window thread reads it and raises its windows.
int TakeActivationRequests();

// What the listener reads from a connection, checked as it arrives: the
// one request line, byte for byte; anything else or anything more is
// refused. Feed takes the bytes of each read.
class ActivationRequestReader {
 public:
  enum Verdict { kMore, kAccept, kReject };
  Verdict Feed(const char* data, std::size_t size);
  // Bytes still to read before a verdict (0 once there is one).
  std::size_t Wanted() const;

 private:
  std::size_t got_ = 0;
  Verdict verdict_ = kMore;
};

// Termination by signal (SIGTERM, SIGINT, SIGHUP), acted on promptly in
// every state of the program. The handler only notes the request; then
//  - the message pump (PumpNativeEvents) asks every top-level window to
//    close, as its close box does, so the program ends in order;
//  - long loops ask TerminationRequested and give up their work;
//  - a watchdog thread ends the program by the signal itself when nothing
//    took the request up within kTerminationGraceMs (a loop stuck where it
//    never pumps), or when the orderly end that took it up has not finished
//    kOrderlyEndMs later.
// Installed once, early in main; without it, TerminationRequested stays
// false and the signals keep their default actions.
inline constexpr int kTerminationGraceMs = 700;
inline constexpr int kOrderlyEndMs = 2000;
void InstallTerminationHandler();
// What the program must keep even when the watchdog ends it (the files an
// orderly end writes): run just before, on a thread of its own, while the
// program's other threads may be stuck where they are (so it must wait on
// them no longer than its own bound). A flush that has begun is let finish:
// a loaded disk may take a second or more to flush a small file, and a
// program ended between writing a file's new content and renaming it into
// place loses that content. Only a flush still running kTerminationFlushMs
// after it began (a write stuck on a hung file system) is given up, and the
// program ends all the same. A few seconds: whoever follows a termination
// signal with SIGKILL waits far longer (systemd 90 s, docker stop 10 s,
// which the grace, the orderly end and this bound together stay below).
// One function; null clears it.
inline constexpr int kTerminationFlushMs = 5000;
void SetTerminationFlush(void (*flush)());
bool TerminationRequested();
// The request was taken up: the program is closing in order.
void AcknowledgeTermination();
