// Drives a shown GTK form as a user at the X server would: key presses and
// pointer clicks go to its window as X events (through GDK), and what the
// widgets themselves show is read back from GTK, not from the form's kept
// state. For tests run under a virtual X server (testing/xvfb-session).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tove_dialog_test {

// The form's window is found by its caption (Shift-JIS, as the form was
// given it) among GTK's visible top-level windows; controls by their names.

// Focuses the control and types the text (ASCII) key by key (an entry
// focused so selects its text: the keys replace it).
bool TypeInto(const std::string& caption, const std::string& control, const std::string& ascii);
// The same after End: the keys go after the entry's text.
bool TypeAtEnd(const std::string& caption, const std::string& control, const std::string& ascii);
// Puts the text (UTF-8, any characters: "café", "ゲーム") at the end of an
// entry as an input method's commit or a paste does: through the entry's
// own insert, with the signals typed text gives.
bool InsertInto(const std::string& caption, const std::string& control, const std::string& utf8);
// Focuses the control and presses Backspace until it is empty (at most
// `times`).
bool Erase(const std::string& caption, const std::string& control, int times = 64);
// Presses and releases the first pointer button at the control's centre.
bool ClickOn(const std::string& caption, const std::string& control);
// Presses Return or Escape in the window (its focused control gets it).
bool PressReturn(const std::string& caption);
bool PressEscape(const std::string& caption);

// What the widget shows: an entry's text (Shift-JIS), a check box's tick,
// whether it takes input.
std::string ShownText(const std::string& caption, const std::string& control);
// An entry's text as GTK holds it (UTF-8): a path as the user sees it.
std::string ShownUtf8Text(const std::string& caption, const std::string& control);
bool ShownTicked(const std::string& caption, const std::string& control);
bool ShownSensitive(const std::string& caption, const std::string& control);
// The text that a label, a button, a check box, a radio button or a group
// box's caption shows (Shift-JIS), as GTK lays it out to draw it, and the
// key it marks (its lower-case letter or digit; 0 when it marks none).
// "<none>" and 0 for a control that shows no such text.
std::string ShownLabel(const std::string& caption, const std::string& control);
char ShownAccessKey(const std::string& caption, const std::string& control);
// The control that holds the window's focus (itself or a widget inside it);
// empty when none does.
std::string FocusedControl(const std::string& caption);
// Whether a visible window with that caption exists; its position on the
// screen.
bool WindowShown(const std::string& caption);
bool WindowPosition(const std::string& caption, int& x, int& y);

// Whether the window shows in its look for a window in the background
// (GTK's backdrop: not the active window).
bool WindowInBackground(const std::string& caption);
// From WatchWholePaints on, the frames (GDK's frame counters) in which the
// window has been painted whole in its focused look (not in the
// background), in order.
bool WatchWholePaints(const std::string& caption);
std::vector<std::int64_t> FocusedWholePaintFrames(const std::string& caption);
// The frame the window's frame clock has come to (its frame counter); -1
// when there is no such window.
std::int64_t CurrentFrame(const std::string& caption);
// While on, the window's frame clock goes on to a new frame at every
// refresh, as for an animation, though nothing is to be drawn (a frame
// that draws still waits for the compositor to have shown the one
// before): frames that nothing asked for come, and show what they paint.
bool KeepFramesComing(const std::string& caption, bool on);

// What the window asks of the window manager, read back from the X
// server's properties of its window: whether its type is a dialog, and the
// Motif hints' function and decoration bits (-1 when it sets none).
struct WindowFrameHints {
  bool dialog = false;
  long functions = -1, decorations = -1;
};
bool WindowFrame(const std::string& caption, WindowFrameHints& hints);
// The window manager's close: the delete event its close box sends.
bool SendCloseBox(const std::string& caption);
// While it lives, answers the next message box that GTK shows (from inside
// the box's own modal loop) with `result` (an MsgResult), keeping its text;
// with `everyBox`, each box shown meanwhile (a box that a test does not
// expect would otherwise hold the program until the test's time is up).
class MessageBoxAnswer {
 public:
  explicit MessageBoxAnswer(int result, bool everyBox = false);
  ~MessageBoxAnswer();
  MessageBoxAnswer(const MessageBoxAnswer&) = delete;
  MessageBoxAnswer& operator=(const MessageBoxAnswer&) = delete;
  bool Answered() const { return !texts_.empty(); }
  // The first box's text (UTF-8); empty when none was answered.
  const std::string& Text() const { return texts_.empty() ? none_ : texts_.front(); }
  // Every box's text, in the order answered.
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  static int Poll(void* self);
  int result_;
  bool every_;
  unsigned source_ = 0;
  std::vector<std::string> texts_;
  std::string none_;
};
// The pixels the control shows on the screen (0x00RRGGBB, top row first),
// read back from the X server; empty when it is not shown. Control "" is
// the window's whole client area.
std::vector<std::uint32_t> ShownPixels(const std::string& caption, const std::string& control, int& width,
                                       int& height);

// A control that shows on the window: its name, the panel it is in ("" the
// form), its allocated rectangle in the window's coordinates, and whether
// it is a container (a group box or a panel: the controls inside it lie
// over it).
struct ShownControl {
  std::string name, parent;
  int x, y, w, h;
  bool container;
};
// Every control of the window that shows (itself and its parents visible,
// mapped), in the order they are drawn (a later one over an earlier one),
// and the window's client size.
std::vector<ShownControl> ShownControls(const std::string& caption, int& clientWidth, int& clientHeight);

// Lets GTK handle everything pending (the X events sent above included).
void Settle();

}  // namespace tove_dialog_test
