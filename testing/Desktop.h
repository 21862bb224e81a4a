// A desktop for tests under a virtual X server (xvfb-run): a real window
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

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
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
// with `xset q`. The setting lasts only while some client holds the server:
// a server started without -noreset (as xvfb-run starts it) resets its
// keyboard when its last client leaves, so it is turned off once a client
// that stays (the window manager) is connected; WindowManager does so.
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
  if (ActiveWindow() != window) CommandWorks("xdotool windowactivate --sync " + std::to_string(window));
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

// Keys through the X server to whichever window has the input focus, as a
// person's keyboard sends them (names as xdotool knows them: "Return",
// "Down", "z", "ctrl+a").
inline bool PressKey(const std::string& key) { return CommandWorks("xdotool key --clearmodifiers " + key); }
inline bool KeyDown(const std::string& key) { return CommandWorks("xdotool keydown " + key); }
inline bool KeyUp(const std::string& key) { return CommandWorks("xdotool keyup " + key); }
inline bool TypeText(const std::string& ascii) { return CommandWorks("xdotool type --delay 20 '" + ascii + "'"); }
// The PRIMARY selection's text, as another program would paste it.
inline std::string PrimarySelection() { return CommandOutput("timeout 10 xclip -o -selection primary 2>/dev/null"); }

// The edges of the frames the kit's window managers draw about every
// window (the themes of WindowManagerStart), in pixels: wide enough that a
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
// XDG_DATA_DIRS. Any other program starts as it is. Empty arguments when
// the theme could not be written (the call throws nothing: it runs in the
// forked child).
inline WindowManagerStart WideFrameStart(const std::string& program, const TempGameFolder& folder) {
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
      folder.Write("config/glib-2.0/settings/keyfile", "[org/gnome/metacity/theme]\ntype='metacity'\nname='ToveKit'\n");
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

// A real window manager on $DISPLAY, from its start to the end of the
// object. It is ready once it has named itself on the root window
// (_NET_SUPPORTING_WM_CHECK, on the root and on its own check window, with
// _NET_WM_NAME there): from then on it manages every window that is mapped.
// It then also turns the keyboard's auto-repeat off for the test (see
// AutoRepeatOff), and is not ready when that does not hold.
class WindowManager {
 public:
  explicit WindowManager(const std::string& program) : program_(program) {
    if (std::getenv("DISPLAY") == nullptr) {
      failure_ = "no display";
      return;
    }
    if (!CommandWorks("command -v " + program)) {
      failure_ = program + " is not installed";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // Its chatter stays out of the test's output.
      if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) {
        ::_exit(126);
      }
      const WindowManagerStart start = WideFrameStart(program, theme_);
      if (start.arguments.empty()) ::_exit(125);
      for (const auto& [name, value] : start.environment) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> arguments;
      for (const std::string& a : start.arguments) arguments.push_back(const_cast<char*>(a.c_str()));
      arguments.push_back(nullptr);
      ::execvp(arguments[0], arguments.data());
      ::_exit(127);
    }
    ready_ = WaitUntil([&] {
      if (Ended()) return true;
      const unsigned long check = XWindowProperty(0, "_NET_SUPPORTING_WM_CHECK");
      if (check == 0 || XWindowProperty(check, "_NET_SUPPORTING_WM_CHECK") != check) return false;
      name_ = XProperty(check, "_NET_WM_NAME");
      return !name_.empty();
    }, std::chrono::milliseconds(kEventLimit), std::chrono::milliseconds(50));
    if (Ended()) {
      ready_ = false;
      failure_ = program + " ended at its start";
    } else if (!ready_) {
      failure_ = program + " did not name itself on the root window";
    } else if (!AutoRepeatOff()) {
      // The window manager holds the server from here to the end of the
      // test, so the keyboard's settings last.
      ready_ = false;
      failure_ = "the keyboard's auto-repeat stays " + AutoRepeat();
    }
  }
  ~WindowManager() {
    if (pid_ > 0 && !Ended()) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Failure() const { return failure_; }
  // Its _NET_WM_NAME, quoted as xprop shows it ("\"Metacity\"").
  const std::string& Name() const { return name_; }

 private:
  bool Ended() {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = 0;
    return true;
  }

  std::string program_;
  // Its theme and settings (WideFrameStart), kept until it has ended.
  TempGameFolder theme_{"tove-wm"};
  pid_t pid_ = 0;
  bool ready_ = false;
  std::string failure_;
  std::string name_;
};

}  // namespace tove_testing
