// The window manager of the desktop tests, started and ended on the test's
// X server with a connection of the kit's own (Xlib), so that what the kit
// waits for is what the server itself says.
#include "testing/Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace tove_testing {
namespace {

Display* X(void* display) { return static_cast<Display*>(display); }

Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

// The window that holds the screen's WM_S0 selection: the window manager
// that has taken the screen (None: no window manager).
Window ScreenOwner(Display* d) {
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(d));
  return XGetSelectionOwner(d, Intern(d, selection.c_str()));
}

// Whether the window has the property at all (of any type).
bool HasProperty(Display* d, Window w, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && type != 0;
}

// The windows of the root window's _NET_CLIENT_LIST.
std::vector<Window> ClientList(Display* d) {
  std::vector<Window> list;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), Intern(d, "_NET_CLIENT_LIST"), 0, 4096, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const unsigned long* ids = reinterpret_cast<const unsigned long*>(data);  // format 32 comes as longs
    list.assign(ids, ids + count);
  }
  if (data != nullptr) XFree(data);
  return list;
}

// A client message to the root window as window managers are sent requests
// (_NET_ACTIVE_WINDOW...): one of a kind no window manager knows, which it
// reads and drops. It wakes a window manager that holds unhandled events it
// has already read.
void Nudge(Display* d, Window about) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = about;
  e.xclient.message_type = Intern(d, "_TOVE_TEST_KIT_NUDGE");
  e.xclient.format = 32;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

WindowManager::WindowManager(const std::string& program) : program_(program) {
  if (std::getenv("DISPLAY") == nullptr) {
    failure_ = "no display";
    return;
  }
  if (!CommandWorks("command -v " + program)) {
    failure_ = program + " is not installed";
    return;
  }
  // Opened before the window manager starts and held to the end: the server
  // always has a client while the window manager connects (a server that
  // resets when its last client leaves would close it at its start).
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    failure_ = "the display cannot be opened";
    return;
  }
  if (ScreenOwner(X(display_)) != 0) {
    failure_ = "another window manager holds the screen";
    return;
  }
  if (!Start() || !Probe()) return;
  if (!AutoRepeatOff()) {
    // The kit holds the server from here to the end of the test, so the
    // keyboard's settings last.
    Fail("the keyboard's auto-repeat stays " + AutoRepeat());
    return;
  }
  ready_ = true;
}

WindowManager::~WindowManager() {
  if (pid_ > 0 && !Ended()) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // The process has ended; the server lets it go once it has read the end
  // of its connection, and only then can the next window manager take the
  // screen.
  if (display_ != nullptr) {
    WaitUntil([&] { return ScreenOwner(X(display_)) == 0; }, kEventLimit, std::chrono::milliseconds(5));
    XCloseDisplay(X(display_));
  }
  if (!log_.empty()) ::unlink(log_.c_str());
}

bool WindowManager::Ended() {
  if (pid_ <= 0) return true;
  if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
  pid_ = 0;
  return true;
}

void WindowManager::Fail(const std::string& why) {
  failure_ = why;
  const std::string said = log_.empty() ? std::string() : FileText(log_);
  if (!said.empty()) failure_ += "; " + program_ + " said: " + said;
}

// Starts the program and waits until it has taken the screen and named
// itself.
bool WindowManager::Start() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tove-wm-XXXXXX";
  const int logFd = ::mkstemp(pattern.data());
  if (logFd < 0) {
    failure_ = "no file for " + program_ + "'s messages";
    return false;
  }
  log_ = pattern;
  pid_ = ::fork();
  if (pid_ == 0) {
    // Its messages go to the log; nothing of the test's reaches it.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(logFd, 2) < 0) ::_exit(126);
    ::execlp(program_.c_str(), program_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(logFd);
  if (pid_ < 0) {
    pid_ = 0;
    failure_ = program_ + " could not be started";
    return false;
  }
  const bool named = WaitUntil([&] {
    if (Ended()) return true;
    if (ScreenOwner(X(display_)) == 0) return false;
    const unsigned long check = XWindowProperty(0, "_NET_SUPPORTING_WM_CHECK");
    if (check == 0 || XWindowProperty(check, "_NET_SUPPORTING_WM_CHECK") != check) return false;
    name_ = XProperty(check, "_NET_WM_NAME");
    return !name_.empty();
  }, kEventLimit, std::chrono::milliseconds(20));
  if (Ended()) {
    Fail(program_ + " ended at its start");
    return false;
  }
  if (!named) {
    Fail(program_ + " did not name itself on the root window");
    return false;
  }
  return true;
}

// Maps a probe window and waits until the window manager has managed it
// (WM_STATE on it, listed as a client), then destroys it again and waits
// until the window manager has let it go.
bool WindowManager::Probe() {
  Display* d = X(display_);
  XSetWindowAttributes attributes{};
  const Window probe = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 16, 16, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, 0, &attributes);
  XStoreName(d, probe, "tove-test-kit-probe");
  XMapWindow(d, probe);
  XSync(d, False);
  const Atom wmState = Intern(d, "WM_STATE");
  const auto listed = [&] {
    for (Window w : ClientList(d))
      if (w == probe) return true;
    return false;
  };
  const bool managed = WaitUntil([&] {
    if (Ended()) return true;
    if (HasProperty(d, probe, wmState) && listed()) return true;
    Nudge(d, probe);
    return false;
  }, kEventLimit, std::chrono::milliseconds(20));
  XDestroyWindow(d, probe);
  XSync(d, False);
  if (Ended()) {
    Fail(program_ + " ended at its start");
    return false;
  }
  if (!managed) {
    Fail(program_ + " did not manage a window mapped after its start");
    return false;
  }
  if (!WaitUntil([&] { return Ended() || !listed(); }, kEventLimit, std::chrono::milliseconds(5)) || Ended()) {
    Fail(program_ + " kept a destroyed window in its client list");
    return false;
  }
  return true;
}

}  // namespace tove_testing
