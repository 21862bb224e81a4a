#include "game/flow/DungeonSelect.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/DungeonHost.h"
#include "game/flow/DungeonInput.h"
#include "platform/input/testing/EventInjection.h"
#include "toveSDK/draw/FastDraw.h"
#include "testing/FreshProcess.h"
#include "testing/InputApp.h"

namespace {

// The main object as the menus see it: a real display and input, a frame
// time of 16 ms, and logs of the sound effects and help lines asked for.
class MenuHost : public IDungeonHost {
 public:
  explicit MenuHost(CInputApp& app) : m_app(app) {
    draw.SetDisplay(false, 320, 240, 0);
    input = std::make_unique<CDungeonInput>(this);
    app.Focus(true);
  }
  ~MenuHost() override { input.reset(); }
  int getDisplayMode() const override { return 0; }
  int getFrameMs() const override { return frameMs; }
  CFastPlane* getBackPlane() override { return draw.GetSecondary(); }
  CDungeonInput* getInput() override { return input.get(); }
  void playSoundEffect(int n) override { sounds.push_back(n); }
  void setHelpLine(const char* text) override { help = text != nullptr ? text : ""; }

  // One frame: the events so far are pumped, the input polls, the screen
  // is cleared to `background` and every window steps.
  void frame() {
    m_app.Frame();
    input->poll();
    getBackPlane()->SetFillColor(background);
    getBackPlane()->Clear();
    CDungeonSelect::updateAll(this);
  }
  // A key pushed in one frame and let go in the next.
  void tap(int dik) {
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), dik, true));
    frame();
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), dik, false));
    frame();
  }

  CFastDraw draw;
  std::unique_ptr<CDungeonInput> input;
  int frameMs = 16;
  COLORREF background = 0;
  std::vector<int> sounds;
  std::string help;

 private:
  CInputApp& m_app;
};

constexpr int kDown = 208, kUp = 200, kLeft = 203, kRight = 205, kDecide = 44, kCancel = 45;

// Opens a window of `pages` pages with three items each (values 100 p + i)
// and lets its opening and input delay pass.
std::unique_ptr<CDungeonSelect> OpenMenu(MenuHost& host, int pages, bool cancellable = true) {
  auto menu = std::make_unique<CDungeonSelect>(3, &host);
  for (int p = 0; p < pages; ++p) {
    for (int i = 0; i < 3; ++i) {
      menu->addItem(p, "項目" + std::to_string(p) + std::to_string(i), "説明" + std::to_string(i), 100 * p + i, true);
    }
  }
  menu->open(20, 30, cancellable, -1);
  for (int f = 0; f < 6; ++f) host.frame();
  return menu;
}

TEST(DungeonSelect, KeysStepTheCursorAndDecideGivesTheValue) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    auto menu = OpenMenu(host, 1);
    EXPECT_EQ(menu->getItemCount(0), 3);  // one page: no header item
    EXPECT_EQ(menu->markWidth, 0);
    EXPECT_EQ(menu->cursor, 0);
    EXPECT_EQ(host.help, "説明0");
    host.tap(kDown);
    EXPECT_EQ(menu->cursor, 1);
    EXPECT_EQ(host.help, "説明1");
    host.tap(kUp);
    host.tap(kUp);  // wraps to the last item
    EXPECT_EQ(menu->cursor, 2);
    host.sounds.clear();
    host.tap(kLeft);  // one page: nothing to turn to
    host.tap(kRight);
    EXPECT_EQ(menu->page, 0);
    EXPECT_EQ(menu->state, CDungeonSelect::Choosing);
    EXPECT_TRUE(host.sounds.empty());

    ASSERT_TRUE(PushKeyEvent(GetHWnd(), kDecide, true));
    host.frame();
    EXPECT_EQ(menu->state, CDungeonSelect::Decided);
    EXPECT_EQ(menu->result, 2);
    EXPECT_EQ(host.sounds, std::vector<int>{1});
    EXPECT_EQ(host.help, "");
    EXPECT_FALSE(menu->isFinished());
    host.frame();  // with an open time of 3 ms the closing takes one frame
    EXPECT_TRUE(menu->isFinished());
    EXPECT_FALSE(menu->active);
  }));
}

TEST(DungeonSelect, DecideAndCancelWaitFiveInputFrames) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    auto menu = std::make_unique<CDungeonSelect>(3, &host);
    menu->addItem(0, "はい", "", 1, true);
    menu->open(0, 0, true, -7);
    host.frame();  // opening (clock 16 >= 3: drawn in full, input taken)
    // Decide pushed every second frame: refused while the delay lasts.
    int decidedAt = 0;
    for (int f = 1; f <= 10 && decidedAt == 0; ++f) {
      ASSERT_TRUE(PushKeyEvent(GetHWnd(), kDecide, f % 2 == 1));
      host.frame();
      if (menu->state == CDungeonSelect::Decided) decidedAt = f;
    }
    // Input frames 1..5 of the window are the opening frame and frames 1..4.
    EXPECT_EQ(decidedAt, 5);
    EXPECT_EQ(menu->result, 1);
  }));
}

TEST(DungeonSelect, CancelAndDecideInOneFrameEndWithTheItem) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    auto menu = OpenMenu(host, 1);
    host.sounds.clear();
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), kCancel, true));
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), kDecide, true));
    host.frame();
    EXPECT_EQ(menu->result, 0);
    EXPECT_EQ(host.sounds, (std::vector<int>{2, 1}));
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), kCancel, false));
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), kDecide, false));
    host.frame();

    // Cancel alone gives the cancel value; a window that is not
    // cancellable ignores it.
    auto second = OpenMenu(host, 1);
    host.tap(kCancel);
    EXPECT_EQ(second->result, -1);
    EXPECT_EQ(second->state, CDungeonSelect::Decided);
    auto third = OpenMenu(host, 1, false);
    host.tap(kCancel);
    EXPECT_EQ(third->state, CDungeonSelect::Choosing);
  }));
}

TEST(DungeonSelect, ThreePagesTurnWithWrapAroundAndCarryAHeader) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    auto menu = OpenMenu(host, 3);
    EXPECT_EQ(menu->getItemCount(0), 4);  // the header in front
    EXPECT_EQ(menu->labels[1][0].find("(2/3)") != std::string::npos, true);
    EXPECT_EQ(menu->flags[0][0], CDungeonSelect::kNotChoosable);
    EXPECT_GT(menu->markWidth, 0);
    EXPECT_EQ(menu->cursor, 1);  // the first choosable item
    struct Turn {
      int dik;
      int page;
    };
    const Turn turns[] = {{kLeft, 2}, {kLeft, 1}, {kRight, 2}, {kRight, 0}, {kRight, 1}};
    for (const Turn& t : turns) {
      host.sounds.clear();
      ASSERT_TRUE(PushKeyEvent(GetHWnd(), t.dik, true));
      host.frame();
      EXPECT_EQ(menu->state, t.dik == kLeft ? CDungeonSelect::TurningBack : CDungeonSelect::TurningForward);
      EXPECT_EQ(host.sounds, std::vector<int>{0});
      ASSERT_TRUE(PushKeyEvent(GetHWnd(), t.dik, false));
      host.frame();  // the closing ends, the page turns
      EXPECT_EQ(menu->page, t.page);
      EXPECT_EQ(menu->state, CDungeonSelect::Choosing);
      host.frame();
    }
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), kDecide, true));
    host.frame();
    EXPECT_EQ(menu->result, 100);  // page 1, first item
  }));
}

TEST(DungeonSelect, MouseZonesCoverTheRowsAndThePageMarks) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    host.input->setMouseMode(true);
    auto menu = OpenMenu(host, 2);
    int width = 0, height = 0;
    menu->getPageSize(0, width, height);
    const int h0 = menu->heights[0][0], h1 = menu->heights[0][1], h2 = menu->heights[0][2];
    ASSERT_GT(h1, 0);
    // The middle of the second item row (index 2: the header is 0).
    ASSERT_TRUE(PushMouseMotion(GetHWnd(), 20 + width / 2, 30 + h0 + h1 + h2 / 2, 0));
    host.frame();
    EXPECT_EQ(menu->cursor, 2);
    // Outside the window: no cursor, no help.
    ASSERT_TRUE(PushMouseMotion(GetHWnd(), 5, 5, 0));
    host.frame();
    EXPECT_EQ(menu->cursor, -1);
    // The next-page mark, at the header's right end; a click turns.
    ASSERT_TRUE(PushMouseMotion(GetHWnd(), 20 + width - menu->markWidth / 2, 30 + menu->markHeight / 2, 0));
    host.frame();
    EXPECT_EQ(menu->cursor, CDungeonSelect::kNextMark);
    ASSERT_TRUE(PushMouseMotion(GetHWnd(), 20 + width - menu->markWidth - menu->markWidth / 2, 30 + 1, 0));
    host.frame();
    EXPECT_EQ(menu->cursor, CDungeonSelect::kPreviousMark);
    ASSERT_TRUE(PushMouseButton(GetHWnd(), 0, true, 20 + width - menu->markWidth - menu->markWidth / 2, 31));
    host.frame();
    EXPECT_EQ(menu->state, CDungeonSelect::TurningBack);
    ASSERT_TRUE(PushMouseButton(GetHWnd(), 0, false, 20 + width - menu->markWidth - menu->markWidth / 2, 31));
    host.frame();
    EXPECT_EQ(menu->page, 1);
  }));
}

TEST(DungeonSelect, UnchoosableItemsAreSkippedAndGreyFocusableOnesRefused) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    auto menu = std::make_unique<CDungeonSelect>(3, &host);
    menu->addItem(0, "A", "a", 10, true);
    menu->addItem(0, "B", "b", 11, false);  // grey, cannot be chosen
    menu->insertItem(0, "C", "c", 12, true, false);  // grey but choosable
    menu->open(0, 0, false, -1);
    for (int f = 0; f < 6; ++f) host.frame();
    host.tap(kDown);
    EXPECT_EQ(menu->cursor, 2);  // B skipped
    host.tap(kDecide);
    EXPECT_EQ(menu->result, 12);  // grey and choosable decides

    auto focus = std::make_unique<CDungeonSelect>(3, &host);
    focus->greyFocusable = true;
    focus->addItem(0, "A", "a", 10, true);
    focus->addItem(0, "B", "b", 11, false);
    focus->open(0, 0, false, -1);
    for (int f = 0; f < 6; ++f) host.frame();
    host.tap(kDown);
    EXPECT_EQ(focus->cursor, 1);
    EXPECT_EQ(host.help, "b");
    host.tap(kDecide);
    EXPECT_EQ(focus->state, CDungeonSelect::Choosing);

    // A page of unchoosable items only: no cursor, no help, no decision.
    auto none = std::make_unique<CDungeonSelect>(3, &host);
    none->addItem(0, "X", "x", 1, false);
    none->open(0, 0, false, -1);
    host.help.clear();
    for (int f = 0; f < 6; ++f) host.frame();
    host.tap(kDecide);
    EXPECT_EQ(none->cursor, -1);
    EXPECT_EQ(none->state, CDungeonSelect::Choosing);
    EXPECT_EQ(host.help, "");
  }));
}

// A label is drawn white, a grey item's label 0x808080 (never in the
// colour of the item's flag, nor in the picture's colour key).
TEST(DungeonSelect, GreyItemsAreDrawnInGreyAndOthersInWhite) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    auto menu = std::make_unique<CDungeonSelect>(3, &host);
    menu->addItem(0, "白い項目", "a", 10, true);
    menu->addItem(0, "灰色の項目", "b", 11, false);
    menu->open(0, 0, false, -1);
    for (int f = 0; f < 6; ++f) host.frame();
    CFastPlane& labels = menu->labelPlanes[0];
    ASSERT_EQ(menu->heights[0].size(), 2u);
    int width = 0, height = 0;
    labels.GetSize(width, height);
    const COLORREF expected[2] = {RGB(255, 255, 255), RGB(128, 128, 128)};
    int top = 0;
    for (int item = 0; item < 2; ++item) {
      int drawn = 0, other = 0;
      for (int y = top; y < top + menu->heights[0][static_cast<std::size_t>(item)]; ++y) {
        for (int x = 0; x < width; ++x) {
          // Five bits a channel: what a 16-bit display keeps of each colour.
          const COLORREF c = labels.GetPixel(x, y) & 0xF8F8F8;
          if (c == 0) continue;  // the colour key
          (c == (expected[item] & 0xF8F8F8) ? drawn : other) += 1;
        }
      }
      EXPECT_GT(drawn, 20) << "item " << item;
      EXPECT_EQ(other, 0) << "item " << item;
      top += menu->heights[0][static_cast<std::size_t>(item)];
    }
  }));
}

TEST(DungeonSelect, OnlyTheNewestWindowTakesInput) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    auto older = OpenMenu(host, 1);
    auto newer = OpenMenu(host, 1);
    ASSERT_EQ(CDungeonSelect::liveList().size(), 2u);
    host.tap(kDown);
    EXPECT_EQ(newer->cursor, 1);
    EXPECT_EQ(older->cursor, 0);
    host.tap(kDecide);
    EXPECT_EQ(newer->state, CDungeonSelect::Decided);
    EXPECT_EQ(older->state, CDungeonSelect::Choosing);
    newer.reset();
    EXPECT_EQ(CDungeonSelect::liveList().size(), 1u);
    host.tap(kDown);
    EXPECT_EQ(older->cursor, 1);
  }));
}

TEST(DungeonSelect, KeepOpenHoldsTheDecisionUntilReopenedWithPageAndBackground) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    host.background = RGB(255, 255, 255);
    auto menu = std::make_unique<CDungeonSelect>(3, &host);
    menu->keepOpen = true;
    for (int p = 0; p < 2; ++p) menu->addItem(p, "項目", "", p, true);
    menu->open(10, 10, false, -1);
    host.frame();
    // The background is half tint, half what lay under the window then
    // (within two steps of a 16-bit display's 5-bit channels).
    const COLORREF captured = menu->windowPlanes[0].GetPixel(0, 0);
    EXPECT_NEAR(GetRValue(captured), (63 + 255) / 2, 16);
    EXPECT_NEAR(GetGValue(captured), (1 + 255) / 2, 16);
    EXPECT_NEAR(GetBValue(captured), (190 + 255) / 2, 16);
    const COLORREF tintOnly = RGB(63, 1, 190);
    EXPECT_GT(GetGValue(captured), GetGValue(tintOnly) + 100);  // the screen shows through
    host.background = 0;
    for (int f = 0; f < 6; ++f) host.frame();
    host.tap(kRight);
    host.frame();
    ASSERT_EQ(menu->page, 1);
    host.tap(kDecide);
    EXPECT_EQ(menu->state, CDungeonSelect::Decided);
    EXPECT_EQ(menu->clockStep, 0);
    for (int f = 0; f < 5; ++f) host.frame();
    EXPECT_FALSE(menu->isFinished());
    EXPECT_TRUE(menu->active);
    EXPECT_TRUE(menu->reopen());
    host.frame();
    EXPECT_EQ(menu->page, 1);
    EXPECT_EQ(menu->windowPlanes[0].GetPixel(0, 0), captured);  // not captured again
  }));
}

TEST(DungeonSelect, WindowWithoutItemsFinishesAtOnce) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    CDungeonSelect menu(3, &host);
    menu.open(0, 0, false, -5);
    EXPECT_TRUE(menu.isFinished());
    EXPECT_EQ(menu.result, -5);
    host.frame();
    EXPECT_FALSE(menu.active);
    // Items dropped for a page outside 0..9 leave it empty as well.
    CDungeonSelect outside(3, &host);
    outside.addItem(10, "x", "", 1, true);
    outside.addItem(-1, "x", "", 1, true);
    outside.open(0, 0, false, -1);
    EXPECT_TRUE(outside.isFinished());
  }));
}

}  // namespace

namespace {

TEST(DungeonSelect, CursorBarPulsesOverTheRowOnceASecond) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    host.frameMs = 50;
    host.background = RGB(64, 64, 64);
    auto menu = std::make_unique<CDungeonSelect>(3, &host);
    menu->centred = false;  // labels at the left: the row's right end is bare
    menu->addItem(0, "一番目の項目です", "", 0, true);
    menu->addItem(0, "二", "", 1, true);
    menu->open(40, 40, false, -1);
    int width = 0, height = 0;
    menu->getPageSize(0, width, height);
    const int rowY = 40 + menu->heights[0][0] / 2;
    const int barX = 40 + width - 2;
    const int offX = 40 + width - 2, offY = 40 + menu->heights[0][0] + menu->heights[0][1] / 2;
    // Per frame of 50 ms the clock runs 50, 100, ...: level (clock - 3) x
    // 256 / 500, folded at 256; from 1003 ms on it is put back to the open
    // time (the overshoot is dropped).
    int clock = 0;
    for (int f = 1; f <= 30; ++f) {
      host.frame();
      clock += 50;
      if (clock >= 3 + 1000) clock = 3;
      int level = (clock - 3) * 256 / 500;
      if (level >= 256) level = 511 - level;
      CFastPlane* back = host.getBackPlane();
      const int lit = GetGValue(back->GetPixel(barX, rowY));
      const int dark = GetGValue(back->GetPixel(offX, offY));  // the row below: no bar
      // 16-bit channels: within two steps.
      EXPECT_NEAR(lit - dark, std::min(level, 255 - dark), 8) << "frame " << f << " level " << level;
    }
  }));
}

}  // namespace

namespace {

TEST(DungeonSelect, AlwaysHeaderPutsTheHeaderOnASinglePageButNothingTurns) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    MenuHost host(app);
    auto menu = std::make_unique<CDungeonSelect>(3, &host);
    menu->alwaysHeader = true;
    menu->addItem(0, "たたかう", "", 7, true);
    menu->addItem(0, "にげる", "", 8, true);
    menu->open(0, 0, false, -1);
    ASSERT_EQ(menu->getItemCount(0), 3);
    EXPECT_NE(menu->labels[0][0].find("|R(1/1) "), std::string::npos);
    EXPECT_EQ(menu->labels[0][0].substr(0, 4), "|s10");
    EXPECT_EQ(menu->labels[0][0].substr(menu->labels[0][0].size() - 4), "|s12");
    EXPECT_GT(menu->markWidth, 0);
    EXPECT_EQ(menu->cursor, 1);
    for (int f = 0; f < 6; ++f) host.frame();
    host.sounds.clear();
    host.tap(kRight);
    host.tap(kLeft);
    EXPECT_EQ(menu->state, CDungeonSelect::Choosing);
    EXPECT_EQ(menu->page, 0);
    EXPECT_TRUE(host.sounds.empty());
    // The marks' zones are there but keys never stop on them.
    host.tap(kDown);
    host.tap(kDown);
    EXPECT_EQ(menu->cursor, 1);
    host.tap(kDecide);
    EXPECT_EQ(menu->result, 7);
  }));
}

}  // namespace
