// The message window: typing times in character and line mode, the page
// that overflows, the wait mark and the decide button, each drawn picture
// compared with the text and mark rendered here by the SDK's font.
#include "game/dungeon/play/MessageStates.h"

#include <gtest/gtest.h>

#include "game/dungeon/play/tests/FieldTestKit.h"

namespace {

using tove_field_test::Field;
using tove_field_test::RunField;

CDungeonStateMessageWithKeyIn* PushMessage(Field& f, const std::string& text, int interval, bool lineMode) {
  Count_Ptr<CDungeonStateBase> state = NewKeyInMessage(text, interval, lineMode);
  auto* keyIn = static_cast<CDungeonStateMessageWithKeyIn*>(state.get());
  f.game.pushState(state);
  return keyIn;
}

// The expected back plane: black, with the Shift-JIS text rendered by the
// message font at (8, 193) and, when mark, the full-width wait mark in the
// window's bottom-right corner.
std::vector<COLORREF> Expected(CFastPlane* like, const std::string& page, bool mark) {
  int w = 0, h = 0;
  like->GetSize(w, h);
  CFastPlane picture;
  picture.CreateSurface(w, h, false);
  picture.SetFillColor(0);
  picture.Clear();
  CExtendedFont font;
  SetMessageFont(font);
  CFastPlane text;
  if (!page.empty()) {
    font.SetText(page);
    font.DrawToPlane(&text);
    text.SetColorKeyRGB(0, 0, 0);
    picture.CopyKeyed(&text, 8, 193);
  }
  if (mark) {
    CFastPlane m;
    font.SetText("▽");
    font.DrawToPlane(&m);
    m.SetColorKeyRGB(0, 0, 0);
    int mw = 0, mh = 0;
    m.GetSize(mw, mh);
    picture.CopyKeyed(&m, 8 + 175 - mw, 193 + 42 - mh);
  }
  return tove_field_test::Pixels(picture, 0, 0, w, h);
}

std::vector<COLORREF> Shown(Field& f) { return tove_field_test::Pixels(*f.game.getBackPlane(), 0, 0, 320, 240); }

TEST(MessageStates, CharacterModeTypesOnePerIntervalAndFinishesOneIntervalAfterTheLast) {
  RunField([](Field& f, CDungeonMain&) {
    auto* m = PushMessage(f, "あいう", 100, false);
    // Frames of 50 ms: the first character at once, one more every 100 ms,
    // finished at 300 ms, one interval after the third.
    struct Step {
      int shown;
      bool finished;
    };
    const Step steps[] = {{1, false}, {2, false}, {2, false}, {3, false}, {3, false}, {3, true}};
    for (const Step& s : steps) {
      // Decide is held all the time: it counts only once the text is out.
      f.keyDown(tove_field_test::kDikDecide);
      f.frame(50);
      f.keyUp(tove_field_test::kDikDecide);
      f.frame(0);
      // A finished message has popped and is gone: only the stack is asked.
      if (s.finished) {
        EXPECT_EQ(f.top(), nullptr);
        break;
      }
      EXPECT_EQ(m->message.shown, s.shown) << m->message.elapsed;
      EXPECT_EQ(f.top(), m) << m->message.elapsed;
    }
  });
}

TEST(MessageStates, LineModeShowsALineThenWaitsOneIntervalAfterEachBreak) {
  RunField([](Field& f, CDungeonMain&) {
    auto* m = PushMessage(f, "一行目\\n二行目\n三行目", 750, true);
    f.frame(10);
    EXPECT_EQ(m->message.shown, 4);  // "一行目" and its line break
    EXPECT_TRUE(m->message.pausing);
    EXPECT_EQ(Shown(f), Expected(f.game.getBackPlane(), "一行目", false));
    f.frames(46, 16);  // 736 ms of waiting
    EXPECT_EQ(m->message.shown, 4);
    f.frame(14);  // 750: the second line
    EXPECT_EQ(m->message.shown, 8);
    EXPECT_EQ(Shown(f), Expected(f.game.getBackPlane(), "一行目\n二行目", false));
    f.frame(749);
    EXPECT_EQ(m->message.shown, 8);
    f.frame(1);
    EXPECT_EQ(m->message.shown, 11);
    // No wait after the last line: finished on the next frame, and the first
    // press afterwards pops it.
    f.frame(1);
    f.tap(tove_field_test::kDikDecide);
    EXPECT_EQ(f.top(), nullptr);
  });
}

TEST(MessageStates, APageHigherThanTheWindowIsShownThenTheNextStartsAtItsLastCharacter) {
  RunField([](Field& f, CDungeonMain&) {
    // Three lines fit in 42 pixels, four do not.
    CExtendedFont font;
    SetMessageFont(font);
    int w = 0, h3 = 0, h4 = 0;
    font.SetText("A\nB\nC");
    font.GetSize(w, h3);
    font.SetText("A\nB\nC\nD");
    font.GetSize(w, h4);
    ASSERT_LE(h3, 42);
    ASSERT_GT(h4, 42);

    auto* m = PushMessage(f, "A\nB\nC\nDE", 100, false);
    f.frame(0);
    for (int i = 1; i < 7; ++i) f.frame(100);  // "A\nB\nC\nD" is out
    EXPECT_EQ(m->message.shown, 7);
    EXPECT_EQ(m->message.pageStart, 6);
    EXPECT_EQ(Shown(f), Expected(f.game.getBackPlane(), "A\nB\nC\nD", false));
    f.frame(50);  // nothing due: the four lines stay as drawn
    EXPECT_EQ(Shown(f), Expected(f.game.getBackPlane(), "A\nB\nC\nD", false));
    f.frame(50);
    EXPECT_EQ(m->message.shown, 8);
    EXPECT_EQ(Shown(f), Expected(f.game.getBackPlane(), "DE", false));
  });
}

TEST(MessageStates, TheWaitMarkPulsesOnceASecondInTheWindowsCorner) {
  RunField([](Field& f, CDungeonMain&) {
    auto* m = PushMessage(f, "あ", 100, false);
    f.frame(250);  // typed
    f.frame(250);  // finished at 500 ms: the mark at its narrowest (none)
    EXPECT_EQ(Shown(f), Expected(f.game.getBackPlane(), "あ", false));
    f.frame(250);  // 750 ms: half width, centred on the mark's column
    int mw = 0, mh = 0;
    m->markPlane.GetSize(mw, mh);
    ASSERT_GT(mw, 1);
    const std::vector<COLORREF> half = tove_field_test::Pixels(*f.game.getBackPlane(), 8 + 175 - mw, 235 - mh, mw, mh);
    int inkLeft = mw, inkRight = -1;
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x)
        if (half[static_cast<size_t>(y) * mw + x] != 0) inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
    EXPECT_GE(inkLeft, (mw - mw / 2) / 2);
    EXPECT_LT(inkRight, (mw - mw / 2) / 2 + mw / 2);
    EXPECT_GT(inkRight, inkLeft);
    f.frame(250);  // 1000 ms: full width
    EXPECT_EQ(m->elapsed, 0);
    EXPECT_EQ(Shown(f), Expected(f.game.getBackPlane(), "あ", true));
    f.tap(tove_field_test::kDikDecide);
    EXPECT_EQ(f.top(), nullptr);
  });
}

TEST(MessageStates, TextsBreakAtBackslashNAndAnEmptyTextTypesABlank) {
  struct Case {
    const char* text;
    std::u16string wide;
  };
  const Case cases[] = {{"上\\n下", u"上\n下"}, {"上\n下", u"上\n下"}, {"a\\\\nb", u"a\\\nb"}, {"", u""}};
  for (const Case& c : cases) {
    CDungeonStateMessage m;
    m.setText(c.text);
    EXPECT_EQ(m.text, c.wide) << c.text;
  }
  RunField([](Field& f, CDungeonMain&) {
    auto* m = PushMessage(f, "", 100, false);
    f.frame(50);
    EXPECT_EQ(m->message.text, u" ");
    EXPECT_EQ(m->message.shown, 1);
    f.frame(49);
    f.keyDown(tove_field_test::kDikDecide);
    f.frame(0);
    f.keyUp(tove_field_test::kDikDecide);
    f.frame(0);
    EXPECT_EQ(f.top(), m);  // finished only at 100 ms
    f.frame(1);
    f.tap(tove_field_test::kDikDecide);
    EXPECT_EQ(f.top(), nullptr);
  });
}

}  // namespace
