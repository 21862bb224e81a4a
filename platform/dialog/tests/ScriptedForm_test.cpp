/*
 * Plays short scripts against a form of one panel with three controls on it and checks the texts,
 * check marks, answers and clicks that come out. Handlers are set before Run, because the script's
 * steps call them while it runs; with an empty script the test drives the form by direct calls.
 */
#include <gtest/gtest.h>

#include "platform/dialog/Form.h"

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
    // The first letter picks the kind: "btn" a button, "edt" an edit, and "cb" falls through to a
    // check box.
    s.kind = n[0] == 'b' ? ControlKind::Button : n[0] == 'e' ? ControlKind::Edit : ControlKind::CheckBox;
    f.AddControl(s);
  }
  return f;
}
}  // namespace

TEST(ScriptedForm, PlaysClicksTextsChecksAndAnswers) {
  // Spaces part the steps, so the text's own space is written \s. Each answer follows the click
  // whose message box it answers.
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
    // Preset to show that "browse:-" leaves it untouched.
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
