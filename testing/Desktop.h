// A desktop for tests under a virtual X server (testing/xvfb-session): a real window
// manager started on the test's display, keys put in through the X server
// (xdotool, XTEST), and what the X server says of the windows read by the
// X tools themselves (xprop, xdotool, xclip), not by the toolkit under test.
// The window managers draw frames of the kit's own, several pixels wide on
// every side (KitFrame), so that a window placed without its frame shows.
//
//   tove_testing::WindowManager wm("metacity");
//   ASSERT_TRUE(wm.Ready()) << wm.Failure();
//   WaitUntil([&] { return ActiveWindow() == dialog; });
//
// Windows are measured by xwininfo and their _NET_FRAME_EXTENTS (the
// window manager's frame).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TempGameFolder.h"
#include "testing/WaitUntil.h"

namespace tove_testing {

// What a shell command prints on its standard output (its errors go to the
// test's own), without the last line break.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

inline bool CommandWorks(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Whether the X tools the desktop tests use are installed.
inline bool DesktopToolsAvailable() {
  for (const char* tool : {"xprop", "xdotool", "xclip", "xset"})
    if (!CommandWorks(std::string("command -v ") + tool)) return false;
  return true;
}

// The X server's keyboard auto-repeat as `xset q` tells it ("on" or
// "off"; empty when it cannot be asked).
inline std::string AutoRepeat() {
  const std::string q = CommandOutput("xset q 2>/dev/null");
  const std::string mark = "auto repeat:";
  const std::size_t at = q.find(mark);
  if (at == std::string::npos) return {};
  std::stringstream rest(q.substr(at + mark.size()));
  std::string state;
  rest >> state;
  return state;
}

// The delay before a held key repeats, in milliseconds (0 when it cannot be
// asked).
inline int AutoRepeatDelayMs() {
  const std::string q = CommandOutput("xset q 2>/dev/null");
  const std::string mark = "auto repeat delay:";
  const std::size_t at = q.find(mark);
  return at == std::string::npos ? 0 : std::atoi(q.c_str() + at + mark.size());
}

// A key a test holds down stays one press: the X server's auto-repeat off
// (it would go on pressing it, as for a person who keeps it held), checked
// with `xset q`. The setting lasts while the server does not reset (the
// tests' servers never do, and the window manager of the kit holds a
// connection of its own); WindowManager turns it off.
inline bool AutoRepeatOff() { return CommandWorks("xset r off") && AutoRepeat() == "off"; }

inline std::string WindowArg(unsigned long window) {
  return window == 0 ? std::string("-root") : "-id " + std::to_string(window);
}

// xprop's reading of one property of a window (0: the root window): the
// text after "= " or after "# " ("window id # 0x..."); empty when the
// window has no such property.
inline std::string XProperty(unsigned long window, const std::string& property) {
  // In UTF-8, whatever the test's locale (xprop writes texts in it).
  const std::string line =
      CommandOutput("LC_ALL=C.UTF-8 xprop " + WindowArg(window) + " " + property + " 2>/dev/null");
  for (const char* mark : {" = ", " # "}) {
    const std::size_t at = line.find(mark);
    if (at != std::string::npos) return line.substr(at + 3);
  }
  return {};
}

// A property's comma-separated values ("0x3, 0x4" or atom names).
inline std::vector<std::string> XPropertyList(unsigned long window, const std::string& property) {
  std::vector<std::string> items;
  std::stringstream in(XProperty(window, property));
  std::string item;
  while (std::getline(in, item, ',')) {
    const std::size_t b = item.find_first_not_of(' ');
    if (b != std::string::npos) items.push_back(item.substr(b));
  }
  return items;
}

// A window property (WM_TRANSIENT_FOR, _NET_ACTIVE_WINDOW...) as an id; 0
// when unset.
inline unsigned long XWindowProperty(unsigned long window, const std::string& property) {
  const std::string v = XProperty(window, property);
  return v.empty() ? 0 : std::strtoul(v.c_str(), nullptr, 0);
}

inline unsigned long ActiveWindow() { return XWindowProperty(0, "_NET_ACTIVE_WINDOW"); }

// The windows the window manager manages (_NET_CLIENT_LIST) whose
// _NET_WM_NAME is `utf8Name`.
inline std::vector<unsigned long> WindowsNamed(const std::string& utf8Name) {
  std::vector<unsigned long> ids;
  for (const std::string& id : XPropertyList(0, "_NET_CLIENT_LIST")) {
    const unsigned long w = std::strtoul(id.c_str(), nullptr, 0);
    if (w != 0 && XProperty(w, "_NET_WM_NAME") == "\"" + utf8Name + "\"") ids.push_back(w);
  }
  return ids;
}

// Whether the window manager manages the window (_NET_CLIENT_LIST holds
// it): false once it has let an unmapped or destroyed window go.
inline bool Managed(unsigned long window) {
  for (const std::string& id : XPropertyList(0, "_NET_CLIENT_LIST"))
    if (std::strtoul(id.c_str(), nullptr, 0) == window) return true;
  return false;
}

inline bool HasValue(const std::vector<std::string>& values, const std::string& value) {
  for (const std::string& v : values)
    if (v == value) return true;
  return false;
}

// The window named `utf8Name` once the window manager has taken it (it has
// said what the window may do); 0 when that does not come. `pump` runs the
// program's own windows while it waits (a toolkit in the test's thread).
template <class Pump>
unsigned long ManagedWindow(const std::string& utf8Name, Pump&& pump) {
  unsigned long window = 0;
  const bool managed = WaitUntil([&] {
    pump();
    const std::vector<unsigned long> found = WindowsNamed(utf8Name);
    window = found.empty() ? 0 : found.front();
    return window != 0 && !XProperty(window, "_NET_WM_ALLOWED_ACTIONS").empty();
  }, kEventLimit, std::chrono::milliseconds(20));
  return managed ? window : 0;
}

// The same window once it is also the active window, asked to when the
// window manager did not make it so by itself; 0 when that does not come.
template <class Pump>
unsigned long ActivatedWindow(const std::string& utf8Name, Pump&& pump) {
  const unsigned long window = ManagedWindow(utf8Name, pump);
  if (window == 0) return 0;
  // Asked without xdotool's --sync, which would wait for ever on a window
  // manager that does not comply: the wait below sees whether it did.
  if (ActiveWindow() != window) CommandWorks("xdotool windowactivate " + std::to_string(window));
  const bool active = WaitUntil([&] {
    pump();
    return ActiveWindow() == window;
  }, kEventLimit, std::chrono::milliseconds(20));
  return active ? window : 0;
}

// A window's rectangle on the screen, as the X server has it.
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string Text() const {
    return "(" + std::to_string(left) + ", " + std::to_string(top) + ") - (" + std::to_string(right) + ", " +
           std::to_string(bottom) + ")";
  }
};

// One number of xwininfo's report ("Absolute upper-left X", "Width"...).
inline int WindowInfoField(const std::string& info, const std::string& field) {
  const std::size_t at = info.find("  " + field + ":");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + field.size() + 3);
}

// A window's client area as xwininfo gives it (0: the root window, the
// desktop); false when xwininfo does not know the window.
inline bool ClientRect(unsigned long window, ScreenRect& r) {
  const std::string info = CommandOutput("xwininfo " + WindowArg(window) + " 2>/dev/null");
  const int x = WindowInfoField(info, "Absolute upper-left X"), y = WindowInfoField(info, "Absolute upper-left Y");
  const int w = WindowInfoField(info, "Width"), h = WindowInfoField(info, "Height");
  if (w <= 0 || h <= 0) return false;
  r = ScreenRect{x, y, x + w, y + h};
  return true;
}

// Its rectangle with the window manager's frame about it: the client area
// widened by the frame's edges (_NET_FRAME_EXTENTS: left, right, top,
// bottom); false until the window manager has framed it. The root window
// has no frame.
inline bool FrameRect(unsigned long window, ScreenRect& r) {
  if (!ClientRect(window, r)) return false;
  if (window == 0) return true;
  const std::vector<std::string> frame = XPropertyList(window, "_NET_FRAME_EXTENTS");
  if (frame.size() != 4) return false;
  r.left -= std::atoi(frame[0].c_str());
  r.right += std::atoi(frame[1].c_str());
  r.top -= std::atoi(frame[2].c_str());
  r.bottom += std::atoi(frame[3].c_str());
  return true;
}

// What keeps a dialog's rectangle (frame included) from being centred on
// `area` as Windows centres a dialog's window rectangle, to the pixel
// either way: left = L + ((R - L) - width) / 2, likewise down. Empty when
// it is centred.
inline std::string CentringError(unsigned long dialog, const ScreenRect& area) {
  ScreenRect d;
  if (!FrameRect(dialog, d)) return "the dialog is not framed";
  const int x = area.left + ((area.right - area.left) - (d.right - d.left)) / 2;
  const int y = area.top + ((area.bottom - area.top) - (d.bottom - d.top)) / 2;
  if (std::abs(d.left - x) <= 1 && std::abs(d.top - y) <= 1) return {};
  return "the dialog's frame " + d.Text() + " on " + area.Text() + " belongs at (" + std::to_string(x) + ", " +
         std::to_string(y) + ")";
}

// Whether the window is mapped and viewable (not minimised), by xwininfo.
inline bool Viewable(unsigned long window) {
  return CommandOutput("xwininfo " + WindowArg(window) + " 2>/dev/null").find("Map State: IsViewable") !=
         std::string::npos;
}

// Puts the key (as xdotool names it: "ISO_Enter") on the X server's
// keyboard when no key has it: a keycode no key uses gets it (xmodmap).
// xdotool sends such a key on a keycode it binds for the press alone and
// unbinds at once, and a client that reads the keyboard's map after that
// sees some other key, or none. Clients learn of the new map as they
// handle their events.
inline bool KeyOnKeyboard(const std::string& key) {
  return CommandWorks("xmodmap -pke | grep -qw '" + key + "'") ||
         CommandWorks("xmodmap -e 'keycode any = " + key + "'");
}

// Keys through the X server to whichever window has the input focus, as a
// person's keyboard sends them (names as xdotool knows them: "Return",
// "Down", "z", "ctrl+a").
inline bool PressKey(const std::string& key) { return CommandWorks("xdotool key --clearmodifiers " + key); }
inline bool KeyDown(const std::string& key) { return CommandWorks("xdotool keydown " + key); }
inline bool KeyUp(const std::string& key) { return CommandWorks("xdotool keyup " + key); }
inline bool TypeText(const std::string& ascii) { return CommandWorks("xdotool type --delay 20 '" + ascii + "'"); }
// The PRIMARY selection's text, as another program would paste it.
inline std::string PrimarySelection() { return CommandOutput("timeout 10 xclip -o -selection primary 2>/dev/null"); }

// A picture read from the X server: 0x00RRGGBB pixels, top row first.
struct XPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
// What a window holds in its client area: what its program drew, as the
// X server keeps it (under a compositing manager the window's own pixmap,
// which the compositor copies to the screen); false when it cannot be
// read.
bool WindowPicture(unsigned long window, XPicture& picture);
// What the screen shows in the rectangle: the root window's picture, which
// is what the compositing manager has put there (a cursor the server draws
// itself is taken away first); false when it cannot be read.
bool ScreenPicture(const ScreenRect& area, XPicture& picture);
// The number of pixels in which two pictures of one size differ, outside
// the rectangles `leftOut` (in the pictures' coordinates); -1 when their
// sizes differ.
int PixelsApart(const XPicture& a, const XPicture& b, const std::vector<ScreenRect>& leftOut = {});
// Whether a compositing manager runs on the screen: something holds the
// screen's _NET_WM_CM_S selection.
bool CompositingManagerRunning();
// Fills the windows' client areas with one colour (0x00RRGGBB) and gives
// the window under the pointer another cursor, in one batch of requests on
// a connection of the kit's own, which the X server takes in one go. On a
// server that draws the cursor itself (Xvfb) a change of the cursor taken
// in the same go as drawing loses that drawing's damage: a compositing
// manager goes on showing the windows' old pictures until they draw
// again. False when the server cannot be reached or the pointer is on no
// window.
bool FillThenChangeCursor(const std::vector<unsigned long>& windows, std::uint32_t rgb);

// How far the screen is from showing in the window's client area what the
// window holds, outside the rectangles `leftOut` (in the window's
// coordinates: what lies over it): the pixels apart once they come to 0 or
// `limit` has passed (-1 when the pictures cannot be read), and the
// window's size in pixels. A screen that is right comes a frame or two
// after the window changed; one that missed the change stays wrong.
// `pump` runs the program's own windows while it waits.
struct ShownApart {
  int pixels = -1, of = 0;
};
template <class Pump>
ShownApart WaitShown(unsigned long window, std::chrono::milliseconds limit, Pump&& pump,
                     const std::vector<ScreenRect>& leftOut = {}) {
  ShownApart result;
  WaitUntil([&] {
    pump();
    XPicture own, screen;
    ScreenRect area;
    if (!ClientRect(window, area) || !WindowPicture(window, own) || !ScreenPicture(area, screen)) return false;
    result.of = own.width * own.height;
    result.pixels = PixelsApart(own, screen, leftOut);
    return result.pixels == 0;
  }, limit, std::chrono::milliseconds(10));
  return result;
}

// The edges of the frames the kit's window managers draw about every
// window (the themes the kit writes for them, Desktop.cpp), in pixels: wide enough that a
// window centred without its frame stands several pixels off (the
// window managers' own themes draw sides of 0 or 1 pixel). The title bar
// at the top is the caption's font and more, always taller than the
// bottom edge.
struct FrameEdges {
  int left = 0, right = 0, bottom = 0;
};
inline FrameEdges KitFrame(const std::string& program) {
  if (program == "metacity") return FrameEdges{5, 7, 6};
  if (program == "openbox") return FrameEdges{7, 7, 6};
  return FrameEdges{};
}

// How far past its frame the shadow that a window manager's compositor
// draws about a dialog can reach, in pixels: metacity's, and mutter's, which
// is wider and falls lower (Openbox draws none; the margin costs nothing).
inline int DialogShadow(const std::string& program) { return program == "mutter" ? 64 : 24; }

// What keeps a framed window's _NET_FRAME_EXTENTS from being the kit's
// frame under that window manager; empty when they are.
inline std::string KitFrameError(unsigned long window, const std::string& program) {
  const std::vector<std::string> e = XPropertyList(window, "_NET_FRAME_EXTENTS");
  if (e.size() != 4) return "the window is not framed";
  const FrameEdges k = KitFrame(program);
  const int left = std::atoi(e[0].c_str()), right = std::atoi(e[1].c_str()), top = std::atoi(e[2].c_str()),
            bottom = std::atoi(e[3].c_str());
  if (left == k.left && right == k.right && bottom == k.bottom && top > bottom) return {};
  return program + " frames the window with " + e[0] + ", " + e[1] + ", " + e[2] + ", " + e[3] +
         " (left, right, top, bottom), not " + std::to_string(k.left) + ", " + std::to_string(k.right) +
         ", a title bar, " + std::to_string(k.bottom);
}

// A real window manager on $DISPLAY, from its start to the end of the
// object. Metacity composites, with the compositor its users get
// ('xrender', GNOME Flashback's), as it does by default. It is ready once it has taken the screen (the WM_S0 selection),
// named itself on the root window (_NET_SUPPORTING_WM_CHECK, on the root and
// on its own check window, with _NET_WM_NAME there) and managed a probe
// window the kit maps after that: from then on it handles every window that
// is mapped. (A window manager can still be reading its start-up round
// trips when it names itself; Openbox then leaves a request it read in
// them, a dialog's map, unhandled until some later event reaches it. The
// kit wakes it with client messages until its probe is managed, and maps
// nothing of the test's before.) It then also turns the keyboard's
// auto-repeat off for the test (see AutoRepeatOff), and is not ready when
// that does not hold.
//
// The kit holds a connection to the X server of its own while the object
// lives, and on its end waits until the server has let the window manager
// go (its selection free), so that the next one can take the screen.
// What the window manager writes to its standard error is kept and shown
// with a failure.
class WindowManager {
 public:
  explicit WindowManager(const std::string& program);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Failure() const { return failure_; }
  // Its _NET_WM_NAME, quoted as xprop shows it ("\"Metacity\"").
  const std::string& Name() const { return name_; }

 private:
  bool Ended();
  bool Start();
  bool Probe();
  void Fail(const std::string& why);
  // Fails with `what` the window manager did not do, or with its end when
  // it has ended; false.
  bool Failed(const std::string& what);
  template <class Done>
  bool WhileRunning(Done&& done, std::chrono::milliseconds step);

  std::string program_;
  // Its theme and settings (WideFrameStart), kept until it has ended.
  TempGameFolder theme_{"tove-wm"};
  pid_t pid_ = 0;
  void* display_ = nullptr;  // the kit's own connection (Xlib's Display)
  std::string log_;          // the file its standard error goes to
  bool ready_ = false;
  std::string failure_;
  std::string name_;
};

}  // namespace tove_testing
