// The window manager of the desktop tests, started and ended on the test's
// X server with a connection of the kit's own (Xlib), so that what the kit
// waits for is what the server itself says.
#include "testing/Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <utility>

#include "testing/TempGameFolder.h"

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

// How the kit starts a window manager: its arguments (the program first)
// and what its environment gets besides the test's.
struct WindowManagerStart {
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};

// The window manager with a theme of the kit's own, written below `folder`,
// whose frames have the edges of KitFrame. Openbox takes its theme by path
// from a configuration of its own (the system's rc.xml with that theme);
// metacity 3 draws the GTK theme's frames unless its settings name a
// metacity theme, so it gets settings of its own (the keyfile back end
// under a private XDG_CONFIG_HOME) and finds the theme first among
// XDG_DATA_DIRS. Mutter draws its own frames; it is told to be the X
// window manager and compositing manager (not a Wayland compositor) and
// finds no session bus (it would start one that outlives it), its settings
// in memory. Any other program starts as it is. Empty arguments when the
// theme could not be written.
WindowManagerStart WideFrameStart(const std::string& program, const TempGameFolder& folder) {
  WindowManagerStart start{{program}, {}};
  const FrameEdges edges = KitFrame(program);
  auto px = [](int n) { return std::to_string(n); };
  try {
    if (program == "openbox") {
      // A border of 2 about it all and the client's padding inside it make
      // the edges (no handle below); one padding for both sides.
      folder.Write("theme/openbox-3/themerc",
                   "border.width: 2\npadding.width: 3\npadding.height: 4\nwindow.handle.width: 0\n"
                   "window.client.padding.width: " + px(edges.left - 2) + "\nwindow.client.padding.height: " +
                       px(edges.bottom - 2) + "\n"
                   "window.*.border.color: #303030\nwindow.*.client.color: #c0c0c0\n"
                   "window.active.title.bg: flat solid\nwindow.active.title.bg.color: #4060a0\n"
                   "window.inactive.title.bg: flat solid\nwindow.inactive.title.bg.color: #808080\n"
                   "window.*.label.bg: parentrelative\nwindow.*.label.text.color: #ffffff\n"
                   "window.*.button.*.bg: parentrelative\nwindow.*.button.*.image.color: #ffffff\n");
      std::ifstream system("/etc/xdg/openbox/rc.xml", std::ios::binary);
      std::string rc((std::istreambuf_iterator<char>(system)), std::istreambuf_iterator<char>());
      const std::size_t theme = rc.find("<theme>");
      const std::size_t name = rc.find("<name>", theme), end = rc.find("</name>", name);
      const std::string path = folder / "theme";
      if (theme != std::string::npos && name != std::string::npos && end != std::string::npos) {
        rc.replace(name + 6, end - name - 6, path);
      } else {
        rc = "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n<theme><name>" + path +
             "</name></theme>\n</openbox_config>\n";
      }
      folder.Write("rc.xml", rc);
      start.arguments = {program, "--config-file", folder / "rc.xml"};
    } else if (program == "mutter") {
      start.arguments = {program, "--x11", "--replace", "--sm-disable"};
      start.environment = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "no-session-bus")},
                           {"GSETTINGS_BACKEND", "memory"}};
    } else if (program == "metacity") {
      // One style for every kind of window, its buttons drawn as nothing.
      std::string buttons;
      for (const char* function : {"close", "maximize", "minimize", "menu"})
        for (const char* state : {"normal", "pressed", "prelight"})
          buttons += std::string("<button function=\"") + function + "\" state=\"" + state + "\" draw_ops=\"none\"/>\n";
      std::string frames;
      for (const char* focus : {"yes", "no"}) {
        frames += std::string("<frame focus=\"") + focus + "\" state=\"normal\" resize=\"both\" style=\"wide\"/>\n";
        for (const char* state : {"maximized", "shaded", "maximized_and_shaded"})
          frames += std::string("<frame focus=\"") + focus + "\" state=\"" + state + "\" style=\"wide\"/>\n";
      }
      std::string windows;
      for (const char* type : {"normal", "dialog", "modal_dialog", "menu", "utility", "border"})
        windows += std::string("<window type=\"") + type + "\" style_set=\"wide\"/>\n";
      const std::string theme =
          "<?xml version=\"1.0\"?>\n<metacity_theme>\n<info><name>ToveKit</name><author>tests</author>"
          "<copyright>none</copyright><date>2026</date><description>wide frames</description></info>\n"
          "<frame_geometry name=\"wide\">\n"
          "<distance name=\"left_width\" value=\"" + px(edges.left) + "\"/>\n<distance name=\"right_width\" value=\"" +
          px(edges.right) + "\"/>\n<distance name=\"bottom_height\" value=\"" + px(edges.bottom) + "\"/>\n"
          "<distance name=\"left_titlebar_edge\" value=\"2\"/>\n"
          "<distance name=\"right_titlebar_edge\" value=\"2\"/>\n<distance name=\"title_vertical_pad\" value=\"8\"/>\n"
          "<distance name=\"button_width\" value=\"16\"/>\n<distance name=\"button_height\" value=\"16\"/>\n"
          "<border name=\"title_border\" left=\"2\" right=\"2\" top=\"3\" bottom=\"3\"/>\n"
          "<border name=\"button_border\" left=\"1\" right=\"1\" top=\"1\" bottom=\"1\"/>\n</frame_geometry>\n"
          "<draw_ops name=\"fill\"><rectangle color=\"#606060\" x=\"0\" y=\"0\" width=\"width\" height=\"height\" "
          "filled=\"true\"/></draw_ops>\n"
          "<draw_ops name=\"none\"><rectangle color=\"#606060\" x=\"0\" y=\"0\" width=\"0\" height=\"0\" "
          "filled=\"false\"/></draw_ops>\n"
          "<frame_style name=\"wide\" geometry=\"wide\">\n<piece position=\"entire_background\" draw_ops=\"fill\"/>\n" +
          buttons + "</frame_style>\n<frame_style_set name=\"wide\">\n" + frames + "</frame_style_set>\n" + windows +
          "</metacity_theme>\n";
      folder.Write("data/themes/ToveKit/metacity-1/metacity-theme-1.xml", theme);
      folder.Write("config/glib-2.0/settings/keyfile",
                   "[org/gnome/metacity]\ncompositor='xrender'\n\n"
                   "[org/gnome/metacity/theme]\ntype='metacity'\nname='ToveKit'\n");
      const char* data = std::getenv("XDG_DATA_DIRS");
      start.environment = {{"GSETTINGS_BACKEND", "keyfile"},
                           {"XDG_CONFIG_HOME", folder / "config"},
                           {"XDG_DATA_DIRS", folder / "data" + ":" +
                                                 (data != nullptr && *data != '\0' ? data : "/usr/local/share:/usr/share")}};
    }
  } catch (const std::exception&) {
    return {};
  }
  return start;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A connection of its own for one reading, closed at its end.
class Connection {
 public:
  Connection() : display_(XOpenDisplay(nullptr)) {}
  ~Connection() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_;
};

// The rectangle's pixels from the drawable, in its coordinates.
bool ReadPicture(Display* d, Drawable from, int x, int y, int width, int height, XPicture& picture) {
  if (width <= 0 || height <= 0) return false;
  // A window that went away meanwhile is an error the reading answers.
  XErrorHandler previous = XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  XImage* image = XGetImage(d, from, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                            ZPixmap);
  XSync(d, False);
  XSetErrorHandler(previous);
  if (image == nullptr) return false;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      picture.pixels[static_cast<std::size_t>(row) * width + column] =
          static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu;
  XDestroyImage(image);
  return true;
}

}  // namespace

bool WindowPicture(unsigned long window, XPicture& picture) {
  Connection c;
  if (c.get() == nullptr) return false;
  XWindowAttributes a{};
  XErrorHandler previous = XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  const Status known = XGetWindowAttributes(c.get(), window, &a);
  XSetErrorHandler(previous);
  return known != 0 && a.map_state == IsViewable && ReadPicture(c.get(), window, 0, 0, a.width, a.height, picture);
}

bool ScreenPicture(const ScreenRect& area, XPicture& picture) {
  Connection c;
  if (c.get() == nullptr) return false;
  Display* d = c.get();
  const int screenWidth = DisplayWidth(d, DefaultScreen(d)), screenHeight = DisplayHeight(d, DefaultScreen(d));
  if (area.left < 0 || area.top < 0 || area.right > screenWidth || area.bottom > screenHeight) return false;
  return ReadPicture(d, DefaultRootWindow(d), area.left, area.top, area.right - area.left, area.bottom - area.top,
                     picture);
}

int PixelsApart(const XPicture& a, const XPicture& b, const std::vector<ScreenRect>& leftOut) {
  if (a.width != b.width || a.height != b.height) return -1;
  int apart = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * a.width + x;
      if (a.pixels[at] == b.pixels[at]) continue;
      bool out = false;
      for (const ScreenRect& r : leftOut) out = out || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
      if (!out) ++apart;
    }
  return apart;
}

bool CompositingManagerRunning() {
  Connection c;
  if (c.get() == nullptr) return false;
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(c.get()));
  return XGetSelectionOwner(c.get(), Intern(c.get(), selection.c_str())) != 0;
}

bool FillThenChangeCursor(const std::vector<unsigned long>& windows, std::uint32_t rgb) {
  Connection c;
  if (c.get() == nullptr) return false;
  Display* d = c.get();
  // The innermost window under the pointer: its cursor is the screen's.
  Window under = DefaultRootWindow(d), root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  while (XQueryPointer(d, under, &root, &child, &rootX, &rootY, &x, &y, &mask) && child != 0) under = child;
  if (under == DefaultRootWindow(d)) return false;
  // Another shape each time: the same one again would be no change.
  static unsigned shape = 0;
  const Cursor cursor = XCreateFontCursor(d, (shape++ % 2) == 0 ? XC_watch : XC_cross);
  // The sizes are asked first: a reply asked for between the requests
  // below would split their batch.
  std::vector<XWindowAttributes> sizes(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (!XGetWindowAttributes(d, windows[i], &sizes[i])) return false;
  XGCValues values{};
  values.foreground = rgb;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const GC gc = XCreateGC(d, windows[i], GCForeground, &values);
    XFillRectangle(d, windows[i], gc, 0, 0, static_cast<unsigned>(sizes[i].width),
                   static_cast<unsigned>(sizes[i].height));
    XFreeGC(d, gc);
  }
  XDefineCursor(d, under, cursor);
  XFreeCursor(d, cursor);
  XSync(d, False);
  return true;
}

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
  // Openbox's handler only notes a signal, and the note is read before the
  // program waits for its next event: a signal that lands between the two
  // is not seen until some event comes, and none may. So the signal is sent
  // again until the program has ended, and after 5 s it is killed.
  const auto killAt = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Ended()) {
    ::kill(pid_, std::chrono::steady_clock::now() < killAt ? SIGTERM : SIGKILL);
    WaitUntil([&] { return Ended(); }, std::chrono::milliseconds(100), std::chrono::milliseconds(2));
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
  const pid_t waited = ::waitpid(pid_, nullptr, WNOHANG);
  // Still running (or the wait was interrupted); a number that is no child
  // of ours any more has ended too.
  if (waited == 0 || (waited < 0 && errno == EINTR)) return false;
  pid_ = 0;
  return true;
}

void WindowManager::Fail(const std::string& why) {
  failure_ = why;
  const std::string said = log_.empty() ? std::string() : FileText(log_);
  if (!said.empty()) failure_ += "; " + program_ + " said: " + said;
}

bool WindowManager::Failed(const std::string& what) {
  Fail(program_ + (Ended() ? " ended at its start" : " " + what));
  return false;
}

// Waits until done() holds while the window manager runs; false when it
// ends first or done() does not come.
template <class Done>
bool WindowManager::WhileRunning(Done&& done, std::chrono::milliseconds step) {
  return WaitUntil([&] { return Ended() || done(); }, kEventLimit, step) && !Ended();
}

// Starts the program and waits until it has taken the screen and named
// itself.
bool WindowManager::Start() {
  std::string pattern = TemporaryPath("tove-wm-XXXXXX");
  const int logFd = ::mkstemp(pattern.data());
  if (logFd < 0) {
    failure_ = "no file for " + program_ + "'s messages";
    return false;
  }
  log_ = pattern;
  // Everything the child needs is made here: between fork and exec it only
  // moves descriptors (another thread of the test may hold a lock that an
  // allocation in the child would wait on for ever).
  const WindowManagerStart start = WideFrameStart(program_, theme_);
  if (start.arguments.empty()) {
    ::close(logFd);
    failure_ = "the theme for " + program_ + " could not be written";
    return false;
  }
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : start.environment) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  for (const auto& [name, value] : start.environment) environment.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (const std::string& a : start.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_ = ::fork();
  if (pid_ == 0) {
    // Its messages go to the log; nothing of the test's reaches it.
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(logFd, 2) < 0) ::_exit(126);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (null >= 0) ::close(null);
  ::close(logFd);
  if (pid_ < 0) {
    pid_ = 0;
    failure_ = program_ + " could not be started";
    return false;
  }
  return WhileRunning([&] {
    if (ScreenOwner(X(display_)) == 0) return false;
    const unsigned long check = XWindowProperty(0, "_NET_SUPPORTING_WM_CHECK");
    if (check == 0 || XWindowProperty(check, "_NET_SUPPORTING_WM_CHECK") != check) return false;
    name_ = XProperty(check, "_NET_WM_NAME");
    return !name_.empty();
  }, std::chrono::milliseconds(20)) || Failed("did not name itself on the root window");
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
  const bool managed = WhileRunning([&] {
    if (HasProperty(d, probe, wmState) && listed()) return true;
    Nudge(d, probe);
    return false;
  }, std::chrono::milliseconds(20));
  XDestroyWindow(d, probe);
  XSync(d, False);
  if (!managed) return Failed("did not manage a window mapped after its start");
  return WhileRunning([&] { return !listed(); }, std::chrono::milliseconds(5)) ||
         Failed("kept a destroyed window in its client list");
}

}  // namespace tove_testing
