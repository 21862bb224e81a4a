// The text-input dialog as a real GTK window (run under testing/xvfb-session): typing
// goes through GTK's entry, and the input method state is the entry's own
// input-method module.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/flow/TextInputDialog.h"
#include "platform/dialog/Form.h"

TEST(TextInputDialogGtk, TextAndInputMethodGoThroughTheEntry) {
  std::unique_ptr<IForm> form = CreateGtkForm(DialogUnitsToPixelsX(178), DialogUnitsToPixelsY(28));
  if (!form) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  TextInputState().prompt = "名前を入力";
  TextInputState().text = "アリス";
  TextInputState().imeOpen = 1;
  int result = 5;
  InitTextInputDialog(*form, RECT{0, 0, 640, 480}, result);
  form->Show();
  form->PumpMessages();
  EXPECT_EQ(form->Caption(), "名前を入力");
  EXPECT_EQ(form->Text("1000"), "アリス");
  EXPECT_TRUE(form->InputMethodOpen("1000"));  // opened again as it was left
  form->SetInputMethodOpen("1000", false);
  EXPECT_FALSE(form->InputMethodOpen("1000"));
  form->SetInputMethodOpen("1000", true);
  form->SetText("1000", "山田太郎");
  form->PumpMessages();
  form->Click("1");
  form->PumpMessages();
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(TextInputState().text, "山田太郎");
  EXPECT_EQ(TextInputState().imeOpen, 1);
  EXPECT_FALSE(form->InputMethodOpen("1000"));  // closed as the dialog went
}

TEST(TextInputDialogGtk, CancelKeepsTheTextAndSavesTheInputMethod) {
  std::unique_ptr<IForm> form = CreateGtkForm(267, 42);
  if (!form) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  TextInputState().text = "元";
  TextInputState().imeOpen = 0;
  int result = 5;
  InitTextInputDialog(*form, RECT{0, 0, 320, 240}, result);
  form->Show();
  EXPECT_FALSE(form->InputMethodOpen("1000"));
  form->SetText("1000", "変更");
  form->Click("2");
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(result, -1);
  EXPECT_EQ(TextInputState().text, "元");
  EXPECT_EQ(TextInputState().imeOpen, 0);
}
