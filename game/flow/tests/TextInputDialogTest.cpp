#include "game/flow/TextInputDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "platform/dialog/Form.h"
#include "testing/FreshProcess.h"
#include "testing/InputApp.h"

namespace {

const RECT kWindow{100, 50, 740, 530};  // a 640x480 game window

// The game's text input over a scripted form (its steps are what the
// player does).
// Scripts are UTF-8 (what a person would type into one); texts compare in
// Shift-JIS.
bool Input(const char8_t* script, std::string& result, const std::string& initial) {
  return InputText("名前を入力", result, initial, nullptr, kWindow,
                   std::make_unique<CScriptedForm>(reinterpret_cast<const char*>(script)));
}

TEST(TextInputDialog, OkTakesTheTypedTextAndCancelKeepsTheInitialOne) {
  struct Case {
    const char8_t* script;
    bool ok;
    const char* result;
  };
  const Case cases[] = {
      {u8"set:1000=アリス click:1", true, "アリス"},
      {u8"set:1000=アリス enter", true, "アリス"},        // Enter presses OK
      {u8"set:1000=アリス focus:2 enter", false, "初期値"},  // Enter on Cancel presses Cancel
      {u8"set:1000=アリス focus:1 enter", true, "アリス"},   // and on OK, OK
      {u8"set:1000=アリス click:2", false, "初期値"},     // Cancel
      {u8"set:1000=アリス close", false, "初期値"},       // the close box cancels
      {u8"click:1", true, "初期値"},                      // OK on the text as it was
      {u8"set:1000= click:1", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<const char*>(c.script));
    std::string result = "前の値";
    EXPECT_EQ(Input(c.script, result, "初期値"), c.ok);
    EXPECT_EQ(result, c.result);
  }
}

TEST(TextInputDialog, OpensCentredOnTheWindowWithThePromptAndTheControls) {
  CScriptedForm form;
  TextInputState().prompt = "名前を入力";
  TextInputState().text = "ボブ";
  int result = 5;
  InitTextInputDialog(form, kWindow, result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(form.Caption(), "名前を入力");
  EXPECT_EQ(form.Text("1000"), "ボブ");
  EXPECT_EQ(form.FocusedControl(), "1000");
  EXPECT_EQ(form.DefaultButton(), "1");
  EXPECT_EQ(form.CloseBoxButton(), "2");
  EXPECT_TRUE(form.KeepAbove());
  EXPECT_EQ(form.Text("1"), "OK");
  EXPECT_EQ(form.Text("2"), "ｷｬﾝｾﾙ");
  // Centred on the game window's rectangle; 178 x 28 dialog units are
  // 267 x 42 pixels of client area.
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(form.Centring(left, top, right, bottom));
  EXPECT_EQ((std::vector<int>{left, top, right, bottom}),
            (std::vector<int>{kWindow.left, kWindow.top, kWindow.right, kWindow.bottom}));
  const CFormState::Control* edit = form.Find("1000");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->spec.w, 264);
  EXPECT_EQ(edit->spec.h, 21);
  // A window smaller than the dialog puts it partly left of and above it.
  EXPECT_EQ(CentredStart(0, 101, 267), -83);  // truncated toward zero
  EXPECT_EQ(CentredStart(0, 21, 42), -10);
}

TEST(TextInputDialog, InputMethodStateSurvivesToTheNextInput) {
  TextInputState().imeOpen = 0;
  std::string result;
  // Opened by the player, then OK: the next input opens it again.
  Input(u8"ime:1000=1 set:1000=山田 click:1", result, "");
  EXPECT_EQ(TextInputState().imeOpen, 1);
  EXPECT_EQ(result, "山田");
  // Cancel without touching it: still open for the input after.
  Input(u8"click:2", result, "");
  EXPECT_EQ(TextInputState().imeOpen, 1);
  // The close box too saves it.
  Input(u8"close", result, "");
  EXPECT_EQ(TextInputState().imeOpen, 1);
  Input(u8"ime:1000=0 click:1", result, "");
  EXPECT_EQ(TextInputState().imeOpen, 0);
  Input(u8"click:1", result, "");
  EXPECT_EQ(TextInputState().imeOpen, 0);
}

TEST(TextInputDialog, LongTextIsCutAt1022BytesWithoutSplittingACharacter) {
  CScriptedForm form("click:1");
  TextInputState().text = "";
  int result = -1;
  InitTextInputDialog(form, kWindow, result);
  // 'a' then 600 double-byte characters: 1201 bytes; the 1022-byte cut
  // would fall inside a character, so one byte less is kept.
  std::string text = "a";
  for (int i = 0; i < 600; ++i) text += "あ";
  form.SetText("1000", text);
  form.Run();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(TextInputState().text.size(), 1021u);
  EXPECT_EQ(TextInputState().text, text.substr(0, 1021));
}

// Text pasted with line breaks is taken up to the first: a name written
// into a character's block must not bring lines of its own.
TEST(TextInputDialog, PastedLineBreaksEndTheText) {
  const std::string cases[][2] = {
      {"アリス\nLevel=99", "アリス"},
      {"アリス\r\nLevel=99", "アリス"},
      {"ボブ\rX", "ボブ"},
      {"\nName=X", ""},
      {"ソ表", "ソ表"},  // trail bytes 0x5C stay
  };
  for (const auto& c : cases) {
    CScriptedForm form;
    TextInputState().text = "前";
    int result = -1;
    InitTextInputDialog(form, kWindow, result);
    form.SetText("1000", c[0]);
    form.Click("1");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TextInputState().text, c[1]) << c[0];
  }
}

}  // namespace

namespace {

// A scripted form that looks at the game's cursors while it is shown.
class WatchingForm : public CScriptedForm {
 public:
  WatchingForm(const char8_t* script, std::function<void()> watch)
      : CScriptedForm(reinterpret_cast<const char*>(script)), m_watch(std::move(watch)) {}
  void Run() override {
    m_watch();
    CScriptedForm::Run();
  }

 private:
  std::function<void()> m_watch;
};

TEST(TextInputDialog, SystemCursorShowsWhileOpenAndBothCursorsComeBack) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CDungeonInput input(nullptr);
    CWindow* window = app.GetMyWindow();
    for (bool mouse : {true, false}) {
      SCOPED_TRACE(mouse);
      input.setMouseMode(mouse);
      window->ShowCursor(!mouse);
      bool layerWhileOpen = true, systemWhileOpen = false;
      auto form = std::make_unique<WatchingForm>(u8"click:1", [&] {
        layerWhileOpen = input.getCursorLayer().IsShown();
        systemWhileOpen = window->IsCursorShown();
      });
      std::string result;
      EXPECT_TRUE(InputText("名前", result, "x", &input, kWindow, std::move(form)));
      EXPECT_FALSE(layerWhileOpen);
      EXPECT_TRUE(systemWhileOpen);
      EXPECT_EQ(input.getCursorLayer().IsShown(), mouse);
      EXPECT_EQ(window->IsCursorShown(), !mouse);
    }
  }));
}

}  // namespace
