// What a GTK form and its message box draw reaches the screen under
// metacity's compositor, also when the cursor on the screen changes before
// the compositor has been told of their drawing. On a server that draws
// the cursor itself (Xvfb) such a change loses the drawing's damage: the
// compositor goes on showing the windows' old pictures until they draw
// again, so the form repaints every window of the program that shows when
// the cursor changes (GtkForm.cpp). Here both windows, the form under the
// box with a part of it showing, are drawn over and the cursor of the
// window under the pointer changed in one go (FillThenChangeCursor); then
// the screen must come to show both windows as they are: what each window
// holds, as the X server keeps it for the compositor, against the
// screen's picture of it. And when the box closes, the form is painted in
// its focused look again, once more a frame later, and then no more.
#include <gtest/gtest.h>

#include <cstdint>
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
using tove_dialog_test::kCaption;
using tove_dialog_test::MessageBoxAtDesktop;

constexpr std::chrono::seconds kScreenLimit{10};

// Where the pointer rests while the cursor changes, in the window's
// coordinates: on the box's text, or on the form beside the box.
struct Pointer {
  const char* name;
  bool onBox;
  int x, y;
};
void PrintTo(const Pointer& p, std::ostream* os) { *os << p.name; }

class GtkScreen : public MessageBoxAtDesktop<Pointer> {};

TEST_P(GtkScreen, FormAndBoxReachTheScreenWhenTheCursorChanges) {
  ASSERT_TRUE(CompositingManagerRunning()) << "metacity runs without its compositor";
  const Pointer& pointer = std::get<1>(GetParam());
  // Wider than the box and lower: the box stands out of it above and
  // below, and the form shows on either side of the box. (The compositor
  // shows what lies over a window's damage too: a box standing wholly on
  // the form would reach the screen with the form's repaint alone.)
  form = CreateGtkForm(480, 40);
  ASSERT_TRUE(form) << "GTK could not open the display";

  std::string trouble;
  const auto pump = [&] { form->PumpMessages(); };
  ShownApart formShown, boxShown;
  const int result = RunBox(mbOK, [&](unsigned long box) {
    const unsigned long page = WindowsNamed(tove_shell::SjisToUtf8(kCaption)).front();
    ScreenRect client, over;
    if (!ClientRect(page, client) || !FrameRect(box, over)) {
      trouble = "the windows' places cannot be read";
      return;
    }
    // The box's frame and shadow lie over the form.
    const int kShadow = tove_testing::DialogShadow(std::get<0>(GetParam()));
    const std::vector<ScreenRect> under{ScreenRect{over.left - client.left - kShadow, over.top - client.top - kShadow,
                                                   over.right - client.left + kShadow,
                                                   over.bottom - client.top + kShadow}};
    const unsigned long rest = pointer.onBox ? box : page;
    if (!CommandWorks("xdotool mousemove --window " + std::to_string(rest) + " " + std::to_string(pointer.x) + " " +
                      std::to_string(pointer.y))) {
      trouble = "xdotool could not move the pointer";
      return;
    }
    // The crossing events of the move handled: nothing of the program's
    // own is left to draw.
    tove_dialog_test::Settle();
    if (WaitShown(box, kScreenLimit, pump).pixels != 0 || WaitShown(page, kScreenLimit, pump, under).pixels != 0) {
      trouble = "the windows did not reach the screen before the change";
      return;
    }
    if (!FillThenChangeCursor({page, box}, 0x00FF00)) {
      trouble = "the windows could not be drawn over, or the pointer is on none";
      return;
    }
    boxShown = WaitShown(box, kScreenLimit, pump);
    formShown = WaitShown(page, kScreenLimit, pump, under);
    if (!PressKey("Return")) trouble = "xdotool could not press Return";
  }, trouble);
  ASSERT_TRUE(trouble.empty()) << trouble;
  EXPECT_EQ(result, mrOK);
  EXPECT_EQ(boxShown.pixels, 0) << boxShown.pixels << " of the box's " << boxShown.of
                                << " pixels are not on the screen";
  EXPECT_EQ(formShown.pixels, 0) << formShown.pixels << " of the form's " << formShown.of
                                 << " pixels are not on the screen";
}

// How the box is closed.
struct Closing {
  const char* name;
  std::vector<const char*> keys;
  int result;
};
void PrintTo(const Closing& c, std::ostream* os) { *os << c.name; }

class GtkFocusLook : public MessageBoxAtDesktop<Closing> {};

// The frames, for a failure's message.
std::string FrameList(const std::vector<std::int64_t>& frames) {
  std::string list;
  for (std::int64_t f : frames) list += (list.empty() ? "" : ", ") + std::to_string(f);
  return "{" + list + "}";
}

// How many frames after the one that paints the focused look are looked
// at: the repaint in the first of them, nothing in the rest.
constexpr int kFramesLookedAt = 8;

// When the box closes, the form takes the focus back and is painted whole
// in its focused look; it is painted whole once more in the next frame,
// for a compositor that lost the first paint (mutter's did now and then),
// and then no more: the frames after it, which the test keeps coming,
// paint nothing. Frames are counted, not time: a frame that paints waits
// until the compositor has shown the one before, which a compositor
// starved of the processor takes half a second and more to do. The
// pointer rests off the windows: no cursor change repaints them. (Under
// Openbox, which runs no compositor, a window keeps one look.)
TEST_P(GtkFocusLook, TheFormIsPaintedWholeAgainAfterItsFocusedLook) {
  const Closing& closing = std::get<1>(GetParam());
  ASSERT_TRUE(CommandWorks("xdotool mousemove 1 1"));
  std::string trouble;
  const int result = RunBox(mbYes | mbNo, [&](unsigned long) {
    // The box is the active window; the form learns it from the X events
    // still on their way.
    if (!tove_dialog_test::Pumping(*form, [&] { return tove_dialog_test::WindowInBackground(kCaption); }))
      trouble = "the form is not in the background under the box";
    if (!tove_dialog_test::WatchWholePaints(kCaption)) trouble = "the form cannot be watched";
    // Pressed whatever came before: the box closes, and the test ends.
    for (const char* key : closing.keys)
      if (!PressKey(key)) trouble = std::string("xdotool could not press ") + key;
  }, trouble);
  ASSERT_TRUE(trouble.empty()) << trouble;
  EXPECT_EQ(result, closing.result);
  ASSERT_TRUE(tove_dialog_test::Pumping(*form, [&] { return !tove_dialog_test::WindowInBackground(kCaption); }))
      << "the form never took its focused look back";
  ASSERT_TRUE(tove_dialog_test::KeepFramesComing(kCaption, true));
  std::vector<std::int64_t> painted;
  const bool lookedAt = tove_dialog_test::Pumping(*form, [&] {
    painted = tove_dialog_test::FocusedWholePaintFrames(kCaption);
    return !painted.empty() && tove_dialog_test::CurrentFrame(kCaption) >= painted.front() + kFramesLookedAt;
  });
  tove_dialog_test::KeepFramesComing(kCaption, false);
  ASSERT_TRUE(lookedAt) << (painted.empty() ? "the form was never painted whole in its focused look"
                                            : "the frames after the focused look did not come")
                        << " under " << wm->Name();
  const std::vector<std::int64_t> expected{painted.front(), painted.front() + 1};
  EXPECT_EQ(painted, expected) << "the form was painted whole in its focused look in " << painted.size()
                               << " frame(s) " << FrameList(painted) << " of frames " << painted.front() << " to "
                               << painted.front() + kFramesLookedAt << " after the box closed under " << wm->Name();
}

INSTANTIATE_TEST_SUITE_P(
    BoxCloses, GtkFocusLook,
    ::testing::Combine(::testing::Values(std::string("metacity"), std::string("mutter")),
                       ::testing::Values(Closing{"Yes", {"Return"}, mrYes}, Closing{"No", {"Tab", "Return"}, mrNo})),
    [](const ::testing::TestParamInfo<std::tuple<std::string, Closing>>& info) {
      return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
    });

INSTANTIATE_TEST_SUITE_P(CursorChanges, GtkScreen,
                         ::testing::Combine(::testing::Values(std::string("metacity")),
                                            ::testing::Values(Pointer{"OnTheBox", true, 80, 30},
                                                              Pointer{"OnTheForm", false, 20, 20})),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, Pointer>>& info) {
                           return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
