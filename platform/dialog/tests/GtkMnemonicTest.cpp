// Access keys of a GTK form at a desktop: under the test's own X server
// with a real window manager (metacity), Alt and the marked letter go in as
// X key events (xdotool) to the active window, and the effect is read back
// from GTK. A label's (or a group box's) key moves the focus to the next
// control after it that takes the focus; a button's presses it; a check
// box's toggles it and runs its click handler; a radio button's checks it;
// a key that several controls share moves the focus among them.
// Hidden and disabled controls take no key, and only the active window
// reacts. The text each kind of control shows is read back from GTK's
// layout of it: the marks gone, "&&" one ampersand.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/Form.h"
#include "platform/dialog/testing/GtkDriver.h"
#include "platform/shell/Cp932.h"
#include "testing/Desktop.h"

namespace {

using namespace tove_testing;

const char kCaption[] = "鍵の試験";
const char kOtherCaption[] = "別の窓";

struct Key {
  const char* key;     // as xdotool names it
  const char* focus;   // the control it moves the focus to (nullptr: none)
  const char* effect;  // the one button or box it presses, toggles or checks (nullptr: none)
};
void PrintTo(const Key& k, std::ostream* os) { *os << k.key; }

ControlSpec Spec(const char* name, ControlKind kind, const char* text, int at, bool visible = true,
                 bool enabled = true) {
  ControlSpec s;
  s.name = name;
  s.kind = kind;
  s.text = text;
  s.x = 8 + 190 * (at % 2);
  s.y = 8 + 30 * (at / 2);
  s.w = 180;
  s.h = 24;
  s.visible = visible;
  s.enabled = enabled;
  return s;
}

// The controls whose presses the tests count.
const char* const kCounted[] = {"cbTick",   "btnPress",     "btnHidden", "btnOff",
                                "btnRetry", "cbRunProgram", "cbReboot"};

bool StartsWith(const char* s, const char* prefix) { return s != nullptr && std::string(s).rfind(prefix, 0) == 0; }

class GtkMnemonic : public ::testing::TestWithParam<Key> {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
    if (!DesktopToolsAvailable()) GTEST_SKIP() << "xprop, xdotool, xclip or xset is not installed";
    wm = std::make_unique<WindowManager>("metacity");
    ASSERT_TRUE(wm->Ready()) << wm->Failure();

    // Another form of the program, with a key of its own and one that the
    // form under test has too; it is shown first and stays behind.
    other = CreateGtkForm(400, 40);
    ASSERT_TRUE(other) << "GTK could not open the display";
    other->SetCaption(kOtherCaption);
    other->AddControl(Spec("btnPress", ControlKind::Button, "押す(&P)", 0));
    other->AddControl(Spec("btnOther", ControlKind::Button, "他(&Q)", 1));
    other->Show();

    form = CreateGtkForm(400, 370);
    ASSERT_TRUE(form) << "GTK could not open the display";
    form->SetCaption(kCaption);
    int at = 0;
    for (const ControlSpec& s : {
             Spec("lblName", ControlKind::Label, "名前(&A)", at++),
             Spec("lblHint", ControlKind::Label, "ヒント", at++),
             Spec("edtName", ControlKind::Edit, "", at++),
             Spec("lblHidden", ControlKind::Label, "隠れた欄の前(&B)", at++),
             Spec("edtHidden", ControlKind::Edit, "", at++, false),
             Spec("edtOff", ControlKind::Edit, "", at++, true, false),
             Spec("edtAfter", ControlKind::Edit, "", at++),
             Spec("lblOff", ControlKind::Label, "使えない(&D)", at++, true, false),
             Spec("edtD", ControlKind::Edit, "", at++),
             Spec("cbTick", ControlKind::CheckBox, "印(&C)", at++),
             Spec("btnPress", ControlKind::Button, "押す(&P)", at++),
             Spec("btnHidden", ControlKind::Button, "隠れた(&H)", at++, false),
             Spec("btnOff", ControlKind::Button, "使えない(&E)", at++, true, false),
             Spec("btnQuit", ControlKind::Button, "やめる", at++),
             Spec("grpPick", ControlKind::GroupBox, "選ぶ(&G)", at++),
             Spec("rbOne", ControlKind::RadioButton, "一(&1)", at++),
             Spec("rbTwo", ControlKind::RadioButton, "二(&2)", at++),
             Spec("edtHome", ControlKind::Edit, "", at++),
             Spec("lblAmp", ControlKind::Label, "A&&M", at++),
             Spec("edtAmp", ControlKind::Edit, "", at++),
             // One key for three controls, as the installer's 戻る and its
             // last page's two boxes have it.
             Spec("btnRetry", ControlKind::Button, "戻る(&R)", at++),
             Spec("cbRunProgram", ControlKind::CheckBox, "プログラムを実行する(&R)", at++),
             Spec("cbReboot", ControlKind::CheckBox, "再起動する(&R)", at++),
             Spec("lblLast", ControlKind::Label, "最後(&Z)", at++),
         })
      form->AddControl(s);
    form->SetChecked("rbTwo", true);
    form->SetChecked("cbReboot", true);
    // Escape's button, which asks its question (answered by the test).
    form->SetCancelButton("btnQuit");
    form->OnClick("btnQuit", [this] {
      done.push_back("btnQuit");
      form->MessageBox("やめますか", kCaption, MsgKind::Confirmation, mbOK);
    });
    for (const char* name : kCounted)
      form->OnClick(name, [this, name] {
        ++clicks[name];
        done.push_back(name);
      });
    for (const char* name : {"btnPress", "btnOther"}) other->OnClick(name, [this, name] { ++otherClicks[name]; });
    form->Show();
    form->SetFocus("edtHome");

    ASSERT_NE(ActivatedWindow(tove_shell::SjisToUtf8(kCaption), [&] { form->PumpMessages(); }), 0u)
        << "the form is not the active window";
    ASSERT_EQ(tove_dialog_test::FocusedControl(kCaption), "edtHome");
  }
  void TearDown() override {
    form.reset();
    other.reset();
    wm.reset();
  }

  // Pumps the forms' windows until the condition holds.
  template <class Done>
  bool Pumping(Done&& done) {
    return WaitUntil([&] {
      form->PumpMessages();  // GTK's one loop: both forms' windows
      return done();
    }, kEventLimit, std::chrono::milliseconds(20));
  }

  std::unique_ptr<WindowManager> wm;
  std::unique_ptr<IForm> form, other;
  std::map<std::string, int> clicks, otherClicks;
  std::vector<std::string> done;  // the handlers, in the order they ran
};

TEST_P(GtkMnemonic, DoesWhatItsControlDoes) {
  const Key& k = GetParam();
  ASSERT_TRUE(PressKey(k.key));
  // A letter typed after the key goes where the focus is: seen there, the
  // key has been handled.
  ASSERT_TRUE(TypeText("x"));
  const char* focus = k.focus != nullptr ? k.focus : k.effect == nullptr ? "edtHome" : nullptr;
  if (StartsWith(focus, "edt")) {
    ASSERT_TRUE(Pumping([&] { return tove_dialog_test::ShownText(kCaption, focus) == "x"; }))
        << "the focus is on " << tove_dialog_test::FocusedControl(kCaption);
  }
  if (focus != nullptr) {
    ASSERT_TRUE(Pumping([&] { return tove_dialog_test::FocusedControl(kCaption) == focus; }))
        << "the focus is on " << tove_dialog_test::FocusedControl(kCaption);
  }
  if (StartsWith(k.effect, "rb")) {
    ASSERT_TRUE(Pumping([&] { return form->Checked(k.effect); })) << k.effect << " was not checked";
  } else if (k.effect != nullptr) {
    ASSERT_TRUE(Pumping([&] { return clicks[k.effect] == 1; })) << k.effect << " was not pressed";
  }
  tove_dialog_test::Settle();
  for (const char* name : kCounted) {
    EXPECT_EQ(clicks[name], k.effect != nullptr && std::string(k.effect) == name ? 1 : 0) << name;
  }
  const bool ticked = k.effect != nullptr && std::string(k.effect) == "cbTick";
  EXPECT_EQ(form->Checked("cbTick"), ticked);
  EXPECT_EQ(tove_dialog_test::ShownTicked(kCaption, "cbTick"), ticked);
  const bool one = k.effect != nullptr && std::string(k.effect) == "rbOne";
  EXPECT_EQ(form->Checked("rbOne"), one);
  EXPECT_EQ(form->Checked("rbTwo"), !one);
  EXPECT_EQ(tove_dialog_test::ShownTicked(kCaption, "rbOne"), one);
  EXPECT_EQ(tove_dialog_test::ShownTicked(kCaption, "rbTwo"), !one);
  EXPECT_EQ(otherClicks["btnPress"], 0) << "the window behind took the key";
  EXPECT_EQ(otherClicks["btnOther"], 0) << "the window behind took the key";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GtkMnemonic,
    ::testing::Values(
        // A label's key: the next control that takes the focus, past labels,
        // hidden and disabled controls, and round from the last to the first.
        Key{"alt+a", "edtName", nullptr}, Key{"alt+b", "edtAfter", nullptr}, Key{"alt+z", "edtName", nullptr},
        // A group box's: its radio group, at the checked button.
        Key{"alt+g", "rbTwo", nullptr},
        // Buttons and boxes.
        Key{"alt+p", nullptr, "btnPress"}, Key{"alt+c", nullptr, "cbTick"}, Key{"alt+1", nullptr, "rbOne"},
        // Nothing: a disabled label, a hidden and a disabled button, "&&"
        // (an ampersand, no key), a key of the window behind.
        Key{"alt+d", nullptr, nullptr}, Key{"alt+h", nullptr, nullptr}, Key{"alt+e", nullptr, nullptr},
        Key{"alt+m", nullptr, nullptr}, Key{"alt+q", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<Key>& info) {
      std::string name = info.param.key;
      return "Alt" + name.substr(name.find('+') + 1);
    });

// A key that marks several controls that show moves the focus from one to
// the next, round to the first again, and presses none of them: neither
// the button nor the boxes, whose ticks stay. The form tells the focus
// GTK has moved.
TEST_F(GtkMnemonic, ASharedKeyMovesTheFocusAmongItsControlsAndPressesNone) {
  // In the order GTK keeps them, the order of adding.
  const char* const cycle[] = {"btnRetry", "cbRunProgram", "cbReboot", "btnRetry"};
  const auto pressed = [&] {
    int n = 0;
    for (const char* name : kCounted) n += clicks[name];
    return n;
  };
  std::string from = "edtHome";
  for (const char* to : cycle) {
    ASSERT_TRUE(PressKey("alt+r"));
    // Until the key has been handled: the focus moved, or a press.
    ASSERT_TRUE(Pumping([&] { return tove_dialog_test::FocusedControl(kCaption) != from || pressed() != 0; }))
        << "alt+r did nothing";
    ASSERT_EQ(pressed(), 0) << "alt+r pressed a control; the focus is on " << tove_dialog_test::FocusedControl(kCaption);
    ASSERT_EQ(tove_dialog_test::FocusedControl(kCaption), to) << "after " << from;
    EXPECT_EQ(form->FocusedControl(), to) << "the form does not tell GTK's focus";
    from = to;
  }
  tove_dialog_test::Settle();
  EXPECT_EQ(pressed(), 0);
  EXPECT_FALSE(form->Checked("cbRunProgram"));
  EXPECT_FALSE(tove_dialog_test::ShownTicked(kCaption, "cbRunProgram"));
  EXPECT_TRUE(form->Checked("cbReboot"));
  EXPECT_TRUE(tove_dialog_test::ShownTicked(kCaption, "cbReboot"));
}

// A button's key presses it at once: a key typed right after it finds it
// pressed, also one that opens a question box (which would take away a
// press still to come).
TEST_F(GtkMnemonic, AButtonsKeyIsDoneBeforeTheKeyTypedAfterIt) {
  for (const char* keys : {"alt+p Escape", "alt+c Escape"}) {
    SCOPED_TRACE(keys);
    done.clear();
    tove_dialog_test::MessageBoxAnswer answer(mrOK);
    ASSERT_TRUE(PressKey(keys));
    ASSERT_TRUE(Pumping([&] { return answer.Answered(); })) << "Escape's question never came";
    tove_dialog_test::Settle();
    const std::vector<std::string> expected{keys[4] == 'p' ? "btnPress" : "cbTick", "btnQuit"};
    EXPECT_EQ(done, expected);
  }
  EXPECT_TRUE(form->Checked("cbTick"));
}

// What a control's text shows, the same on every kind that shows one: "&X"
// is shown as X and marks X; "&&" is shown as one ampersand and marks
// nothing, also where a "&X" follows it; "_" is shown as it is; an "&" at
// the end stays. A two-byte character is one character: the second byte
// of ダ is the byte of '_'. No window manager is needed to read it.
TEST(GtkMnemonicText, ShowsTheTextWithoutItsMarks) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  const struct {
    const char* text;
    const char* shown;
    char key;
  } cases[] = {
      {"A&&M", "A&M", 0}, {"&&", "&", 0},   {"&A&&B", "A&B", 'a'}, {"&&&X", "&X", 'x'},
      {"A_B", "A_B", 0},  {"AB&", "AB&", 0}, {"ダ&&ダ(&D)", "ダ&ダ(D)", 'd'},
  };
  const struct {
    const char* prefix;
    ControlKind kind;
  } kinds[] = {{"lbl", ControlKind::Label},
               {"btn", ControlKind::Button},
               {"cb", ControlKind::CheckBox},
               {"rb", ControlKind::RadioButton},
               {"grp", ControlKind::GroupBox}};
  std::unique_ptr<IForm> form = CreateGtkForm(400, 560);
  ASSERT_TRUE(form) << "GTK could not open the display";
  form->SetCaption(kCaption);
  int at = 0;
  for (const auto& k : kinds) {
    for (size_t i = 0; i < std::size(cases); ++i)
      form->AddControl(Spec((k.prefix + std::to_string(i)).c_str(), k.kind, cases[i].text, at++));
  }
  form->Show();
  form->PumpMessages();
  for (const auto& k : kinds) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const std::string name = k.prefix + std::to_string(i);
      SCOPED_TRACE(name + " " + tove_shell::SjisToUtf8(cases[i].text));
      EXPECT_EQ(tove_shell::SjisToUtf8(tove_dialog_test::ShownLabel(kCaption, name)),
                tove_shell::SjisToUtf8(cases[i].shown));
      EXPECT_EQ(tove_dialog_test::ShownAccessKey(kCaption, name), cases[i].key);
    }
  }
}

}  // namespace
