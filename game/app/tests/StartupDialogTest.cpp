// The start-up dialog on the scripted form: what it shows of the settings
// it is given, and what each way of leaving it gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/StartupDialog.h"
#include "platform/dialog/Form.h"

namespace {

std::vector<std::string> CheckedIds(const CScriptedForm& form) {
  std::vector<std::string> ids;
  for (int id = 1001; id <= 1011; ++id)
    if (form.Checked(std::to_string(id))) ids.push_back(std::to_string(id));
  return ids;
}

TEST(StartupDialog, ShowsTheSettingsItIsGiven) {
  struct Case {
    int speed, display, sound;
    bool mouse;
    std::vector<std::string> checked;
  };
  // Every start offers what it is given; a stored MP3 (0) or an unknown
  // sound mode shows MIDI, unknown speeds and sizes their first choice.
  const Case cases[] = {
      {0, 0, 0, false, {"1001", "1005", "1007", "1009"}},
      {1, 1, 2, true, {"1002", "1006", "1008", "1010"}},
      {2, 2, 1, false, {"1003", "1005", "1007", "1011"}},
      {7, 5, 3, true, {"1001", "1005", "1008", "1009"}},
  };
  for (const Case& c : cases) {
    CScriptedForm form;
    StartupSettings settings;
    settings.speed = c.speed;
    settings.displayMode = c.display;
    settings.soundMode = c.sound;
    settings.mouseInput = c.mouse;
    int result = -1;
    BuildStartupDialog(form, settings, result);
    EXPECT_EQ(CheckedIds(form), c.checked) << c.speed << c.display << c.sound << c.mouse;
    EXPECT_FALSE(form.Enabled("1004"));  // MP3 shown, never chosen here
    EXPECT_TRUE(form.Enabled("1005"));
    EXPECT_EQ(form.Caption(), "クイルマーシュ");
    EXPECT_EQ(form.DefaultButton(), "1");
    EXPECT_EQ(form.CloseBoxButton(), "2");
  }
}

TEST(StartupDialog, EachWayOfLeavingGivesItsResultAndSettings) {
  struct Case {
    const char* script;
    int result;
    int speed, display, sound;
    bool mouse;
  };
  // Given: speed 2, full screen, sound 0 (stored MP3), mouse.
  const Case cases[] = {
      {"click:1", 0, 2, 2, 1, true},  // the stored MP3 becomes MIDI
      {"enter", 0, 2, 2, 1, true},    // Enter presses the default button
      {"click:1009 focus:2 enter", 1, 2, 2, 0, true},  // Enter on Cancel presses Cancel
      {"focus:1010 enter", 0, 2, 2, 1, true},          // on a radio button, the default
      {"click:1009 click:1001 click:1006 click:1007 click:1", 0, 0, 0, 2, false},
      {"click:1010 click:1002 click:1004 check:1005=1 click:1", 0, 1, 1, 1, true},  // 1004 is disabled
      {"check:1011=1 click:1003 click:1008 click:1", 0, 2, 2, 1, true},
      {"click:1009 click:2", 1, 2, 2, 0, true},  // Cancel keeps what was given
      {"click:1010 close", 1, 2, 2, 0, true},    // so does the close box
      {"", 1, 2, 2, 0, true},                    // a form closed without a choice
  };
  for (const Case& c : cases) {
    CScriptedForm form(c.script);
    StartupSettings settings;
    settings.speed = 2;
    settings.displayMode = 2;
    settings.soundMode = 0;
    settings.mouseInput = true;
    EXPECT_EQ(StartupDialogProc(form, settings, RECT{0, 0, 1024, 768}), c.result) << c.script;
    EXPECT_EQ(settings.speed, c.speed) << c.script;
    EXPECT_EQ(settings.displayMode, c.display) << c.script;
    EXPECT_EQ(settings.soundMode, c.sound) << c.script;
    EXPECT_EQ(settings.mouseInput, c.mouse) << c.script;
    EXPECT_TRUE(form.Closed() || c.script[0] == '\0') << c.script;
    // Centred on the desktop it was given.
    int left = 0, top = 0, right = 0, bottom = 0;
    EXPECT_TRUE(form.Centring(left, top, right, bottom)) << c.script;
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{0, 0, 1024, 768})) << c.script;
  }
}

// One radio button per choice in each of the four groups, and the table's
// groups are the form's groups.
TEST(StartupDialog, TheFourGroupsAreIndependent) {
  CScriptedForm form;
  StartupSettings settings;
  int result = -1;
  BuildStartupDialog(form, settings, result);
  EXPECT_EQ(form.RadioGroup("1010"), (std::vector<std::string>{"1009", "1010", "1011"}));
  EXPECT_EQ(form.RadioGroup("1003"), (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_EQ(form.RadioGroup("1005"), (std::vector<std::string>{"1004", "1005", "1006"}));
  EXPECT_EQ(form.RadioGroup("1008"), (std::vector<std::string>{"1007", "1008"}));
}

}  // namespace
