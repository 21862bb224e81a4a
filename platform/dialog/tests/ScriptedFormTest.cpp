#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/Form.h"
#include "platform/shell/Cp932.h"
#include "testing/TempGameFolder.h"
#include "testing/Utf8.h"

namespace {
CScriptedForm MakeForm(const std::string& script) {
  CScriptedForm f(script);
  ControlSpec panel;
  panel.name = "pnl";
  panel.kind = ControlKind::Panel;
  f.AddControl(panel);
  for (const char* n : {"btn", "edt", "cb"}) {
    ControlSpec s;
    s.name = n;
    s.parent = "pnl";
    s.kind = n[0] == 'b' ? ControlKind::Button : n[0] == 'e' ? ControlKind::Edit : ControlKind::CheckBox;
    f.AddControl(s);
  }
  return f;
}
}  // namespace

TEST(ScriptedForm, PlaysClicksTextsChecksAndAnswers) {
  CScriptedForm f = MakeForm("set:edt=/opt/My\\sGame check:cb=1 click:btn answer:no click:btn answer:all click:btn");
  std::vector<int> answers;
  int changes = 0;
  f.OnChange("edt", [&] { ++changes; });
  f.OnClick("btn", [&] {
    answers.push_back(f.MessageBox("q", "c", MsgKind::Information, mbYes | mbNo | mbAll));
    if (answers.size() == 3) f.Close();
  });
  f.Run();
  EXPECT_EQ(f.Text("edt"), "/opt/My Game");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(f.Checked("cb"));
  // The third message found no answer step and got Yes.
  EXPECT_EQ(answers, (std::vector<int>{mrNo, mrAll, mrYes}));
  EXPECT_TRUE(f.Closed());
}

TEST(ScriptedForm, HiddenOrDisabledControlsIgnoreClicks) {
  CScriptedForm f = MakeForm("");
  int clicks = 0;
  f.OnClick("btn", [&] { ++clicks; });
  f.Click("btn");
  f.SetEnabled("btn", false);
  f.Click("btn");
  f.SetEnabled("btn", true);
  f.SetVisible("pnl", false);  // the parent hides it
  f.Click("btn");
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(f.Showing("btn"));
  f.SetVisible("pnl", true);
  f.Click("cb");
  EXPECT_TRUE(f.Checked("cb"));
}

TEST(ScriptedForm, BrowseStepsAndProgress) {
  CScriptedForm f = MakeForm("click:btn browse:/srv/x click:btn browse:-");
  std::vector<std::string> got;
  f.OnClick("btn", [&] {
    std::string chosen = "none";
    FolderBrowseRequest r;
    f.BrowseFolder(r, chosen);
    got.push_back(chosen);
  });
  f.Run();
  EXPECT_EQ(got, (std::vector<std::string>{"/srv/x", "none"}));
  ControlSpec p;
  p.name = "bar";
  p.kind = ControlKind::ProgressBar;
  f.AddControl(p);
  f.SetProgress("bar", 10, 12);
  EXPECT_EQ(f.ProgressPosition("bar"), 10);
}

// Two groups of radio buttons with a push button between them, as dialogs
// lay them out: checking or clicking one unchecks only its own group.
TEST(ScriptedForm, RadioButtonsKeepOneCheckedPerGroup) {
  CScriptedForm f("check:b2=1 click:a1 check:a3=1 enter close");
  auto add = [&](const char* name, ControlKind kind, bool groupStart) {
    ControlSpec s;
    s.name = name;
    s.kind = kind;
    s.groupStart = groupStart;
    f.AddControl(s);
  };
  add("box", ControlKind::GroupBox, false);
  add("a1", ControlKind::RadioButton, true);
  add("a2", ControlKind::RadioButton, false);
  add("ok", ControlKind::Button, false);
  add("a3", ControlKind::RadioButton, false);  // still the first group
  add("b1", ControlKind::RadioButton, true);
  add("b2", ControlKind::RadioButton, false);
  add("no", ControlKind::Button, false);
  EXPECT_EQ(f.RadioGroup("a3"), (std::vector<std::string>{"a1", "a2", "a3"}));
  EXPECT_EQ(f.RadioGroup("b1"), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_TRUE(f.RadioGroup("ok").empty());

  f.SetChecked("a2", true);
  f.SetChecked("b1", true);
  std::vector<std::string> pressed;
  f.OnClick("ok", [&] { pressed.push_back("ok"); });
  f.OnClick("no", [&] {
    pressed.push_back("no");
    f.Close();
  });
  f.SetDefaultButton("ok");
  f.SetCloseBoxButton("no");
  f.Run();
  // "click:a1" then "check:a3=1": the last one wins in the first group;
  // "check:b2=1" moved the second group without touching the first.
  struct Case {
    const char* name;
    bool checked;
  };
  for (const Case& c : {Case{"a1", false}, Case{"a2", false}, Case{"a3", true}, Case{"b1", false}, Case{"b2", true}})
    EXPECT_EQ(f.Checked(c.name), c.checked) << c.name;
  // "enter" pressed the default button, "close" the close box's button.
  EXPECT_EQ(pressed, (std::vector<std::string>{"ok", "no"}));
  EXPECT_TRUE(f.Closed());
  // Unchecking a radio button directly leaves the others alone.
  f.SetChecked("a3", false);
  EXPECT_FALSE(f.Checked("a1"));
  EXPECT_FALSE(f.Checked("a3"));
}

// "enter" is Return where the focus is: the push button that has it
// presses itself; on any other control (or none) the default button is
// pressed, and without one nothing. A hidden or disabled button that
// still has the focus gives way to the default button.
TEST(ScriptedForm, EnterPressesTheFocusedPushButtonElseTheDefault) {
  struct Case {
    const char* script;
    const char* pressed;  // nullptr: none
    bool withDefault = true;
  };
  const Case cases[] = {
      {"enter", "ok"},
      {"focus:edit enter", "ok"},
      {"focus:box enter", "ok"},
      {"focus:radio enter", "ok"},
      {"focus:combo enter", "ok"},
      {"focus:ok enter", "ok"},
      {"focus:cancel enter", "cancel"},
      {"focus:other enter", "other"},
      {"focus:off enter", "ok"},
      {"focus:hidden enter", "ok"},
      {"focus:nothing enter", "ok"},  // no such control: the focus stays
      {"focus:other focus:nothing enter", "other"},
      {"enter", nullptr, false},
      {"focus:edit enter", nullptr, false},
      {"focus:other enter", "other", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    CScriptedForm f(c.script);
    auto add = [&](const char* name, ControlKind kind, bool visible = true, bool enabled = true) {
      ControlSpec s;
      s.name = name;
      s.kind = kind;
      s.visible = visible;
      s.enabled = enabled;
      f.AddControl(s);
    };
    add("edit", ControlKind::Edit);
    add("box", ControlKind::CheckBox);
    add("radio", ControlKind::RadioButton);
    add("combo", ControlKind::ComboBox);
    add("ok", ControlKind::Button);
    add("cancel", ControlKind::Button);
    add("other", ControlKind::Button);
    add("off", ControlKind::Button, true, false);
    add("hidden", ControlKind::Button, false);
    std::vector<std::string> pressed;
    for (const char* name : {"edit", "box", "radio", "combo", "ok", "cancel", "other", "off", "hidden"})
      f.OnClick(name, [&pressed, name] { pressed.push_back(name); });
    if (c.withDefault) f.SetDefaultButton("ok");
    f.SetCancelButton("cancel");
    f.Run();
    EXPECT_EQ(pressed, c.pressed != nullptr ? std::vector<std::string>{c.pressed} : std::vector<std::string>{});
    EXPECT_FALSE(f.Checked("box"));
  }
}

// The control that has the focus lets it go once it is disabled or hidden
// (itself or its panel), and gets it no more when it comes back: nothing
// takes the focus over. A change to another control leaves it alone.
TEST(ScriptedForm, AFocusedControlDisabledOrHiddenLosesTheFocus) {
  struct Case {
    const char* change;
    std::function<void(CScriptedForm&)> apply;
    const char* focus;  // after the change
  };
  const Case cases[] = {
      {"disabled", [](CScriptedForm& f) { f.SetEnabled("btn", false); }, ""},
      {"disabled and enabled again",
       [](CScriptedForm& f) {
         f.SetEnabled("btn", false);
         f.SetEnabled("btn", true);
       },
       ""},
      {"hidden", [](CScriptedForm& f) { f.SetVisible("btn", false); }, ""},
      {"its panel hidden and shown again",
       [](CScriptedForm& f) {
         f.SetVisible("pnl", false);
         f.SetVisible("pnl", true);
       },
       ""},
      {"another one disabled", [](CScriptedForm& f) { f.SetEnabled("edt", false); }, "btn"},
      {"another one hidden", [](CScriptedForm& f) { f.SetVisible("cb", false); }, "btn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    CScriptedForm f = MakeForm("focus:btn");
    f.Run();
    ASSERT_EQ(f.FocusedControl(), "btn");
    c.apply(f);
    EXPECT_EQ(f.FocusedControl(), c.focus);
  }
}

TEST(ScriptedForm, InputMethodStatePerEditAndThePosition) {
  CScriptedForm f("ime:name=1 click:ok ime:name=0 ime:other=1");
  ControlSpec edit;
  edit.name = "name";
  edit.kind = ControlKind::Edit;
  f.AddControl(edit);
  ControlSpec ok;
  ok.name = "ok";
  ok.kind = ControlKind::Button;
  f.AddControl(ok);
  EXPECT_FALSE(f.InputMethodOpen("name"));  // closed until opened
  bool openAtOk = false;
  f.OnClick("ok", [&] { openAtOk = f.InputMethodOpen("name"); });
  int x = 0, y = 0;
  EXPECT_FALSE(f.Position(x, y));
  f.SetPosition(120, -4);
  f.Run();
  EXPECT_TRUE(openAtOk);                    // the user opened it before OK
  EXPECT_FALSE(f.InputMethodOpen("name"));  // and closed it afterwards
  EXPECT_TRUE(f.InputMethodOpen("other"));  // each edit box has its own
  EXPECT_TRUE(f.Position(x, y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, -4);
}

// Successive forms of one process each take their own script: the first
// the main one, then the parts of the child script in order; after the
// last part no script is left (a window would be asked for).
TEST(ScriptedForm, SuccessiveFormsTakeTheChainedScriptsInOrder) {
  setenv("TOVE_DIALOG_SCRIPT", "set:edt=first", 1);
  setenv("TOVE_DIALOG_CHILD_SCRIPT", "set:edt=second||set:edt=third||set:edt=fourth", 1);
  std::vector<std::string> typed;
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<IForm> form = CreateForm(100, 100);
    ASSERT_NE(dynamic_cast<CScriptedForm*>(form.get()), nullptr) << "form " << i;
    ControlSpec edit;
    edit.name = "edt";
    edit.kind = ControlKind::Edit;
    form->AddControl(edit);
    form->Run();
    typed.push_back(form->Text("edt"));
  }
  EXPECT_EQ(typed, (std::vector<std::string>{"first", "second", "third", "fourth"}));
  EXPECT_EQ(std::getenv("TOVE_DIALOG_SCRIPT"), nullptr);
  EXPECT_EQ(std::getenv("TOVE_DIALOG_CHILD_SCRIPT"), nullptr);
}

// The folder browser opens where the proposal is, or as near as exists,
// and OK on that unchanged start keeps the proposal.
TEST(FolderBrowse, OpensAtTheProposalOrItsNearestExistingParent) {
  tove_testing::TempGameFolder tmp("tove-browse");
  const std::string base = tmp.Path();
  std::filesystem::create_directories(base + "/opt/Game");
  struct Case {
    std::string initial, root, start;
  };
  const Case cases[] = {
      {base + "/opt/Game", "", base + "/opt/Game"},          // exists: itself
      {base + "/opt/Game/", "", base + "/opt/Game"},         // its separator dropped
      {base + "/opt/New/Deep", "", base + "/opt"},           // to be made: nearest parent
      {base + "/opt\\New", "", base + "/opt"},              // setup-file separators
      {"", base + "/opt", base + "/opt"},                    // no proposal: the root
      {"", base + "/none", ""},                              // nothing that exists
      {"relative/none", "", ""},                             // nothing of it exists
      {"/nowhere-" + std::to_string(::getpid()), "", "/"},  // the top folder always does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial);
    FolderBrowseRequest r;
    r.initial = c.initial;
    r.root = c.root;
    EXPECT_EQ(FolderBrowseStart(r), c.start);
  }

  FolderBrowseRequest r;
  r.initial = base + "/opt/New";
  const std::string start = FolderBrowseStart(r);
  EXPECT_EQ(FolderBrowseResult(r, start, start), base + "/opt/New");        // OK at once: the proposal
  EXPECT_EQ(FolderBrowseResult(r, start, start + "/"), base + "/opt/New");  // however written
  EXPECT_EQ(FolderBrowseResult(r, start, base + "/opt/Game"), base + "/opt/Game");  // a choice is a choice
  r.initial = base + "/opt/Game";  // an existing proposal is the start itself
  EXPECT_EQ(FolderBrowseResult(r, FolderBrowseStart(r), base + "/opt"), base + "/opt");
  r.initial.clear();
  EXPECT_EQ(FolderBrowseResult(r, "", base + "/opt"), base + "/opt");
}

// The program's handler runs as each form goes modal, before anything of
// it happens: the form itself, a message box and a folder browser (opened
// from the form's own click). Setting a handler hands back the one before.
TEST(ScriptedForm, ModalOpeningHandlerRunsBeforeEachModalStep) {
  CScriptedForm f = MakeForm("set:edt=typed click:btn");
  std::vector<std::string> seen;
  const std::function<void()> none = SetModalOpeningHandler([&] { seen.push_back(f.Text("edt")); });
  EXPECT_FALSE(none);
  f.OnClick("btn", [&] {
    f.MessageBox("q", "c", MsgKind::Information, mbOK);
    std::string chosen;
    f.BrowseFolder(FolderBrowseRequest{}, chosen);
    f.Close();
  });
  f.Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"", "typed", "typed"}));
  const std::function<void()> ours = SetModalOpeningHandler(nullptr);
  EXPECT_TRUE(ours);
  CScriptedForm g = MakeForm("");
  g.Run();
  EXPECT_EQ(seen.size(), 3u);
}

// While a form waits (its loop holding the thread as a user's dialog
// does) the program's tick runs every kModalTickMs, and not without a wait;
// setting one hands back the one before. Both modal handlers stand apart.
TEST(ScriptedForm, ModalTickHandlerRunsWhileTheFormWaits) {
  int ticks = 0, openings = 0;
  const std::function<void()> noTick = SetModalTickHandler([&] { ++ticks; });
  const std::function<void()> noOpening = SetModalOpeningHandler([&] { ++openings; });
  EXPECT_FALSE(noTick);
  CScriptedForm quick = MakeForm("set:edt=x");
  quick.Run();
  EXPECT_EQ(ticks, 0);
  CScriptedForm waiting = MakeForm("wait:" + std::to_string(4 * kModalTickMs));
  waiting.Run();
  // One a slice of kModalTickMs; fewer where the machine oversleeps.
  EXPECT_GE(ticks, 1);
  EXPECT_LE(ticks, 4);
  EXPECT_EQ(openings, 2);
  EXPECT_TRUE(SetModalTickHandler(nullptr));
  SetModalOpeningHandler(noOpening);
}

// A folder typed into a path edit, or picked in the browser, keeps every
// byte of its name; a text edit (a player's name) keeps its texts for
// people, where a character Shift-JIS lacks becomes '?'.
TEST(ScriptedForm, PathEditsAndPicksKeepNamesOutsideShiftJis) {
  const std::string typed = tove_testing::U8(u8"/home/José/café2/ゲーム"), picked = std::string("/srv/caf\xE9");
  CScriptedForm f = MakeForm("set:path=" + typed + " set:edt=" + tove_testing::U8(u8"José") + " click:btn browse:" +
                             picked);
  ControlSpec path;
  path.name = "path";
  path.parent = "pnl";
  path.kind = ControlKind::Edit;
  path.path = true;
  f.AddControl(path);
  std::string chosen;
  f.OnClick("btn", [&] {
    FolderBrowseRequest r;
    f.BrowseFolder(r, chosen);
  });
  f.Run();
  EXPECT_EQ(tove_shell::PathToNative(f.Text("path")), typed);
  EXPECT_EQ(tove_shell::SjisToUtf8(f.Text("path")), typed);  // shown as typed
  EXPECT_EQ(f.Text("edt"), "Jos?");
  EXPECT_EQ(tove_shell::PathToNative(chosen), picked);
}
