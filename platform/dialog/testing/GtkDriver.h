// Drives a shown GTK form as a user at the X server would: key presses and
// pointer clicks go to its window as X events (through GDK), and what the
// widgets themselves show is read back from GTK, not from the form's kept
// state. For tests run under a virtual X server (xvfb-run -a).
#pragma once

#include <string>

namespace tove_dialog_test {

// The form's window is found by its caption (Shift-JIS, as the form was
// given it) among GTK's visible top-level windows; controls by their names.

// Focuses the control and types the text (ASCII) key by key.
bool TypeInto(const std::string& caption, const std::string& control, const std::string& ascii);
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
bool ShownTicked(const std::string& caption, const std::string& control);
bool ShownSensitive(const std::string& caption, const std::string& control);
// Whether a visible window with that caption exists; its position on the
// screen.
bool WindowShown(const std::string& caption);
bool WindowPosition(const std::string& caption, int& x, int& y);

// Lets GTK handle everything pending (the X events sent above included).
void Settle();

}  // namespace tove_dialog_test
