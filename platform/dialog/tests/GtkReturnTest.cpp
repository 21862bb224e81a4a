// Return, keypad Enter, Space and Escape on a GTK form at a desktop, as on
// the system's dialogs the forms imitate: under the test's own X server
// with a real window manager (metacity, Openbox), the focus is moved by
// Tab and the key pressed as X key events (xdotool) to the active window;
// which button was pressed is what the form's click handlers heard, and
// what the widgets show is read back from GTK.
//
// Return, keypad Enter and ISO_Enter (the Enter key of ISO keyboards'
// layouts) press the push button that has the focus; from any other
// control (an edit box, a check box, a radio button) they press the
// default button, and nothing where the form has none. Space presses
// the focused button, ticks a focused box and types a blank into an edit
// box. Escape presses the cancel button wherever the focus is.
//
// Message boxes likewise: the focus starts on the first button, Tab moves
// it to the next one, and Return (keypad Enter, Space) presses the one
// that has it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dialog/Form.h"
#include "platform/dialog/testing/GtkDriver.h"
#include "platform/dialog/tests/FormAtDesktop.h"
#include "platform/shell/Cp932.h"
#include "testing/Desktop.h"

namespace {

using namespace tove_testing;
using tove_dialog_test::kBoxCaption;
using tove_dialog_test::kCaption;
using tove_dialog_test::MessageBoxAtDesktop;
using tove_dialog_test::Pumping;
using tove_dialog_test::UnderWindowManager;

// The controls in the order Tab walks them from the edit box (the radio
// group is entered at its checked button, and left by the next Tab), and
// round to the edit box again.
const char* const kTabOrder[] = {"edtName", "cbTick", "rbOne", "btnOk", "btnCancel", "btnOther"};
const char* const kPressable[] = {"cbTick", "rbOne", "rbTwo", "btnOk", "btnCancel", "btnOther"};

struct Row {
  const char* focus;    // the control the focus is moved to (by Tab)
  const char* key;      // as xdotool names it
  const char* pressed;  // the one control whose click handler runs (nullptr: none)
  bool withDefault = true;  // the form has a default button (btnOk)
};
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.focus << " " << r.key << (r.withDefault ? "" : " (no default button)");
}

ControlSpec Spec(const char* name, ControlKind kind, const char* text, int row) {
  ControlSpec s;
  s.name = name;
  s.kind = kind;
  s.text = text;
  s.x = 8;
  s.y = 8 + 30 * row;
  s.w = 200;
  s.h = 24;
  return s;
}

std::string WindowManagerName(const std::string& program) { return program == "openbox" ? "Openbox" : "Metacity"; }

class GtkReturn : public UnderWindowManager<Row> {
 protected:

  // The form: an edit box, a check box, a radio group, the default OK,
  // the cancel button and another push button, each row under the last
  // (so Tab walks them down). The focus starts in the edit box.
  void ShowForm(bool withDefault) {
    form = CreateGtkForm(216, 8 + 30 * 7);
    ASSERT_TRUE(form) << "GTK could not open the display";
    form->SetCaption(kCaption);
    ControlSpec one = Spec("rbOne", ControlKind::RadioButton, "一(&1)", 2);
    one.groupStart = true;
    for (const ControlSpec& s : {
             Spec("edtName", ControlKind::Edit, "", 0),
             Spec("cbTick", ControlKind::CheckBox, "印(&C)", 1),
             one,
             Spec("rbTwo", ControlKind::RadioButton, "二(&2)", 3),
             Spec("btnOk", ControlKind::Button, "OK", 4),
             Spec("btnCancel", ControlKind::Button, "キャンセル", 5),
             Spec("btnOther", ControlKind::Button, "他(&O)", 6),
         })
      form->AddControl(s);
    form->SetChecked("rbOne", true);
    for (const char* name : kPressable) form->OnClick(name, [this, name] { ++clicks[name]; });
    if (withDefault) form->SetDefaultButton("btnOk");
    form->SetCancelButton("btnCancel");
    form->Show();
    form->SetFocus("edtName");
    ASSERT_NE(ActivatedWindow(tove_shell::SjisToUtf8(kCaption), [&] { form->PumpMessages(); }), 0u)
        << "the form is not the active window";
    ASSERT_TRUE(Pumping(*form, [&] { return tove_dialog_test::FocusedControl(kCaption) == "edtName"; }))
        << "the focus is on " << tove_dialog_test::FocusedControl(kCaption);
  }

  std::map<std::string, int> clicks;
};

TEST_P(GtkReturn, PressesTheFocusedButtonElseTheDefault) {
  const Row& r = std::get<1>(GetParam());
  ASSERT_EQ(wm->Name(), "\"" + WindowManagerName(std::get<0>(GetParam())) + "\"");
  // Before the form: GTK has the keyboard's map by the time it shows.
  ASSERT_TRUE(KeyOnKeyboard(r.key)) << "no key of the keyboard can be " << r.key;
  ASSERT_NO_FATAL_FAILURE(ShowForm(r.withDefault));

  // Tab by Tab to the control, each move seen before the next key.
  const int count = sizeof kTabOrder / sizeof kTabOrder[0];
  int at = 0;
  while (std::string(kTabOrder[at]) != r.focus) {
    ASSERT_LT(at + 1, count) << r.focus << " is not in the Tab order";
    ASSERT_TRUE(PressKey("Tab"));
    ++at;
    ASSERT_TRUE(Pumping(*form, [&] { return tove_dialog_test::FocusedControl(kCaption) == kTabOrder[at]; }))
        << "Tab " << at << " should reach " << kTabOrder[at] << "; the focus is on "
        << tove_dialog_test::FocusedControl(kCaption);
    EXPECT_EQ(form->FocusedControl(), kTabOrder[at]) << "the form does not tell the focus Tab moved";
  }
  for (const char* name : kPressable) ASSERT_EQ(clicks[name], 0) << name << " was pressed by Tab";

  ASSERT_TRUE(PressKey(r.key));
  if (r.pressed != nullptr) {
    ASSERT_TRUE(Pumping(*form, [&] { return clicks[r.pressed] > 0; })) << r.pressed << " was not pressed";
  }
  // One Tab more, seen to move the focus on: every key before it has been
  // handled.
  const char* next = kTabOrder[(at + 1) % count];
  ASSERT_TRUE(PressKey("Tab"));
  ASSERT_TRUE(Pumping(*form, [&] { return tove_dialog_test::FocusedControl(kCaption) == next; }))
      << "the focus stays on " << tove_dialog_test::FocusedControl(kCaption) << " after the key and a Tab";
  EXPECT_EQ(form->FocusedControl(), next) << "the form does not tell the focus Tab moved";
  tove_dialog_test::Settle();

  for (const char* name : kPressable) {
    EXPECT_EQ(clicks[name], r.pressed != nullptr && std::string(r.pressed) == name ? 1 : 0) << name;
  }
  // Only Space on the box ticks it; only Space in the edit box types.
  const bool ticked = r.pressed != nullptr && std::string(r.pressed) == "cbTick";
  EXPECT_EQ(form->Checked("cbTick"), ticked);
  EXPECT_EQ(tove_dialog_test::ShownTicked(kCaption, "cbTick"), ticked);
  EXPECT_TRUE(form->Checked("rbOne"));
  EXPECT_FALSE(form->Checked("rbTwo"));
  const bool blank = std::string(r.focus) == "edtName" && std::string(r.key) == "space";
  EXPECT_EQ(tove_dialog_test::ShownText(kCaption, "edtName"), blank ? " " : "");
  EXPECT_TRUE(tove_dialog_test::WindowShown(kCaption));
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  // With the default button: from a control that is no push button,
  // Return and the Enter keys press it; a push button presses itself.
  for (const char* key : {"Return", "KP_Enter", "ISO_Enter"}) {
    for (const char* focus : {"edtName", "cbTick", "rbOne", "btnOk"}) rows.push_back(Row{focus, key, "btnOk"});
    for (const char* focus : {"btnCancel", "btnOther"}) rows.push_back(Row{focus, key, focus});
  }
  // Space: the focused button or box; in the edit box a blank, and on the
  // checked radio button nothing.
  rows.push_back(Row{"edtName", "space", nullptr});
  rows.push_back(Row{"cbTick", "space", "cbTick"});
  rows.push_back(Row{"rbOne", "space", nullptr});
  for (const char* focus : {"btnOk", "btnCancel", "btnOther"}) rows.push_back(Row{focus, "space", focus});
  // Escape: the cancel button, wherever the focus is.
  for (const char* focus : kTabOrder) rows.push_back(Row{focus, "Escape", "btnCancel"});
  // Without a default button (the installer's wizard): Return presses a
  // focused push button and nothing else; it ticks no box and checks no
  // radio button.
  for (const char* key : {"Return", "KP_Enter", "ISO_Enter"}) {
    for (const char* focus : {"edtName", "cbTick", "rbOne"}) rows.push_back(Row{focus, key, nullptr, false});
    for (const char* focus : {"btnOk", "btnCancel", "btnOther"}) rows.push_back(Row{focus, key, focus, false});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GtkReturn,
    ::testing::Combine(::testing::Values(std::string("metacity"), std::string("openbox")), ::testing::ValuesIn(Rows())),
    [](const ::testing::TestParamInfo<std::tuple<std::string, Row>>& info) {
      const Row& r = std::get<1>(info.param);
      std::string key = r.key;
      if (key == "KP_Enter") key = "KpEnter";
      if (key == "ISO_Enter") key = "IsoEnter";
      if (key == "space") key = "Space";
      return std::get<0>(info.param) + "_" + r.focus + "_" + key + (r.withDefault ? "" : "_NoDefault");
    });

// --- message boxes ------------------------------------------------------------------------

struct BoxKeys {
  const char* name;                // the test's name
  unsigned buttons;                // MsgButtons
  std::vector<const char*> keys;   // as xdotool names them, in order
  int result;                      // MsgResult
};
void PrintTo(const BoxKeys& b, std::ostream* os) { *os << b.name; }

class GtkMessageBoxKeys : public MessageBoxAtDesktop<BoxKeys> {};

// Once the box is the active window, its keys go in, each in turn.
TEST_P(GtkMessageBoxKeys, TheKeysPressTheButtonTheFocusIsOn) {
  const BoxKeys& b = std::get<1>(GetParam());
  std::string trouble;
  const int result = RunBox(b.buttons, [&](unsigned long) {
    for (const char* key : b.keys)
      if (!PressKey(key)) trouble = std::string("xdotool could not press ") + key;
  }, trouble);
  EXPECT_TRUE(trouble.empty()) << trouble;
  EXPECT_EQ(result, b.result);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GtkMessageBoxKeys,
    ::testing::Combine(
        ::testing::Values(std::string("metacity"), std::string("openbox")),
        ::testing::Values(
            // The focus starts on the first button: Yes.
            BoxKeys{"YesNoReturn", mbYes | mbNo, {"Return"}, mrYes},
            BoxKeys{"YesNoKpEnter", mbYes | mbNo, {"KP_Enter"}, mrYes},
            BoxKeys{"YesNoSpace", mbYes | mbNo, {"space"}, mrYes},
            // Tab to No: the key presses No.
            BoxKeys{"YesNoTabReturn", mbYes | mbNo, {"Tab", "Return"}, mrNo},
            BoxKeys{"YesNoTabKpEnter", mbYes | mbNo, {"Tab", "KP_Enter"}, mrNo},
            BoxKeys{"YesNoTabSpace", mbYes | mbNo, {"Tab", "space"}, mrNo},
            // Shift+Tab back to Yes.
            BoxKeys{"YesNoTabBackReturn", mbYes | mbNo, {"Tab", "shift+Tab", "Return"}, mrYes},
            // Three buttons: Tab, Tab to すべて.
            BoxKeys{"YesNoAllTabTabReturn", mbYes | mbNo | mbAll, {"Tab", "Tab", "Return"}, mrAll},
            BoxKeys{"YesNoAllTabReturn", mbYes | mbNo | mbAll, {"Tab", "Return"}, mrNo},
            // OK alone.
            BoxKeys{"OkReturn", mbOK, {"Return"}, mrOK},
            BoxKeys{"OkSpace", mbOK, {"space"}, mrOK})),
    [](const ::testing::TestParamInfo<std::tuple<std::string, BoxKeys>>& info) {
      return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
    });

// --- the message box's frame ------------------------------------------------------------

class GtkMessageBoxFrame : public MessageBoxAtDesktop<unsigned> {};

// A message box is framed as the forms' dialogs are: the window manager
// lets it be moved (and closed), never minimised, maximised or made full
// screen; it belongs to its form. Openbox gives a plain dialog all three.
TEST_P(GtkMessageBoxFrame, HasNeitherMinimiseNorMaximiseNorFullScreen) {
  std::string trouble;
  std::vector<std::string> allowed;
  unsigned long owner = 0;
  const int result = RunBox(std::get<1>(GetParam()), [&](unsigned long box) {
    allowed = XPropertyList(box, "_NET_WM_ALLOWED_ACTIONS");
    owner = XWindowProperty(box, "WM_TRANSIENT_FOR");
    if (!PressKey("Return")) trouble = "xdotool could not press Return";
  }, trouble);
  ASSERT_TRUE(trouble.empty()) << trouble;
  EXPECT_NE(result, mrCancel);
  for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                             "_NET_WM_ACTION_FULLSCREEN"})
    EXPECT_FALSE(HasValue(allowed, action)) << action << " under " << wm->Name();
  EXPECT_TRUE(HasValue(allowed, "_NET_WM_ACTION_MOVE")) << wm->Name();
  const std::vector<unsigned long> forms = WindowsNamed(tove_shell::SjisToUtf8(kCaption));
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(owner, forms.front()) << "the box does not belong to its form";
}

INSTANTIATE_TEST_SUITE_P(
    UnderWindowManagers, GtkMessageBoxFrame,
    ::testing::Combine(::testing::Values(std::string("metacity"), std::string("openbox")),
                       ::testing::Values(unsigned{mbOK}, unsigned{mbYes | mbNo}, unsigned{mbYes | mbNo | mbAll})),
    [](const ::testing::TestParamInfo<std::tuple<std::string, unsigned>>& info) {
      const unsigned b = std::get<1>(info.param);
      return std::get<0>(info.param) + (b == mbOK ? "_Ok" : b == (mbYes | mbNo) ? "_YesNo" : "_YesNoAll");
    });

}  // namespace
