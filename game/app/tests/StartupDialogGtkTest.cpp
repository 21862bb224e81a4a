// The start-up dialog as a real GTK window (run under testing/xvfb-session): its radio
// groups, its buttons and its result go through GTK's own widgets and
// signals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/app/StartupDialog.h"
#include "platform/dialog/Form.h"

// Checks that state survives both ways: the settings passed in decide which buttons start checked,
// and clicks on the widgets come back through the same settings and result once button 1 closes
// the form.
TEST(StartupDialogGtk, ChoicesMadeOnTheWidgetsComeBack) {
  std::unique_ptr<IForm> form = CreateGtkForm(DialogUnitsToPixelsX(tove_startup_dialog::kWidthDu, tove_startup_dialog::kLayoutFont),
                                              DialogUnitsToPixelsY(tove_startup_dialog::kHeightDu, tove_startup_dialog::kLayoutFont));
  if (!form) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  // KeepAbove is read through CFormState, so a failed cast has to stop the test before the pointer
  // is used.
  auto* state = dynamic_cast<CFormState*>(form.get());
  ASSERT_NE(state, nullptr);
  StartupSettings settings;
  settings.soundMode = 2;
  // -1 is neither ending (0 for button 1, 1 for button 2), so a result that was never written
  // shows.
  int result = -1;
  BuildStartupDialog(*form, settings, result);
  form->Show();
  EXPECT_TRUE(form->Checked("1006"));
  EXPECT_TRUE(form->Checked("1009"));
  EXPECT_TRUE(state->KeepAbove());

  // The clicks toggle GTK's radio buttons; the groups' kept state follows
  // their signals.
  for (const char* id : {"1010", "1003", "1005", "1008", "1004"}) form->Click(id);
  form->PumpMessages();
  struct Want {
    const char* id;
    bool checked;
  };
  for (const Want& w : {Want{"1009", false}, Want{"1010", true}, Want{"1001", false}, Want{"1003", true},
                        Want{"1004", false}, Want{"1005", true}, Want{"1006", false}, Want{"1007", false},
                        Want{"1008", true}})
    EXPECT_EQ(form->Checked(w.id), w.checked) << w.id;

  form->Click("1");
  form->PumpMessages();
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(settings.speed, 1);
  EXPECT_EQ(settings.displayMode, 2);
  // Started at 2 with 1006 checked; the click on 1005 makes it 1.
  EXPECT_EQ(settings.soundMode, 1);
  EXPECT_TRUE(settings.mouseInput);
}

TEST(StartupDialogGtk, CancelEndsWithOne) {
  std::unique_ptr<IForm> form = CreateGtkForm(386, 295);
  if (!form) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  StartupSettings settings;
  int result = -1;
  BuildStartupDialog(*form, settings, result);
  form->Show();
  // A choice made before cancelling: speed must still be 0 afterwards.
  form->Click("1011");
  form->Click("2");
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(settings.speed, 0);
}
