// A GTK form at a desktop, for the tests of its keys and of what reaches
// the screen: the test's own X server (testing/xvfb-session) with a real
// window manager, started before the form, and a message box over the form
// that owns it, the test acting from the box's own modal loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dialog/Form.h"
#include "platform/dialog/testing/GtkDriver.h"
#include "platform/shell/Cp932.h"
#include "testing/Desktop.h"

namespace tove_dialog_test {

using tove_testing::ActivatedWindow;
using tove_testing::ActiveWindow;
using tove_testing::CommandWorks;
using tove_testing::DesktopToolsAvailable;
using tove_testing::kEventLimit;
using tove_testing::WaitUntil;
using tove_testing::WindowManager;
using tove_testing::WindowsNamed;
using tove_testing::XProperty;

const char kCaption[] = "フォームの試験";

// Pumps GTK (the test's own thread runs it) until the condition holds.
template <class Done>
bool Pumping(IForm& form, Done&& done) {
  return WaitUntil([&] {
    form.PumpMessages();
    return done();
  }, kEventLimit, std::chrono::milliseconds(20));
}

// A test of a form under the window manager its parameter names first
// (metacity, openbox), started before the form.
template <class Case>
class UnderWindowManager : public ::testing::TestWithParam<std::tuple<std::string, Case>> {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
    if (!DesktopToolsAvailable()) GTEST_SKIP() << "xprop, xdotool, xclip or xset is not installed";
    wm = std::make_unique<WindowManager>(std::get<0>(this->GetParam()));
    ASSERT_TRUE(wm->Ready()) << wm->Failure();
  }
  void TearDown() override {
    form.reset();
    wm.reset();
  }

  std::unique_ptr<WindowManager> wm;
  std::unique_ptr<IForm> form;
};

const char kBoxCaption[] = "質問の試験";

// A message box over a form that owns it, under the window manager.
template <class Case>
class MessageBoxAtDesktop : public UnderWindowManager<Case> {
 protected:
  void TearDown() override {
    if (savedTick) SetModalTickHandler(std::move(savedTick));
    UnderWindowManager<Case>::TearDown();
  }

  // Shows the form (the one the test made, else a plain one), then the box
  // over it, and calls act(box) from the box's own modal loop (the form's
  // modal tick runs there) once the box is the active window. A box that act did not close is answered Cancel
  // (a result no case expects) some seconds on, so that a failure ends the
  // loop; `trouble` then says what did not come. The box's result.
  int RunBox(unsigned buttons, const std::function<void(unsigned long box)>& act, std::string& trouble) {
    if (!this->form) this->form = CreateGtkForm(200, 60);
    if (!this->form) {
      trouble = "GTK could not open the display";
      return mrNone;
    }
    this->form->SetCaption(kCaption);
    this->form->Show();
    if (ActivatedWindow(tove_shell::SjisToUtf8(kCaption), [&] { this->form->PumpMessages(); }) == 0) {
      trouble = "the form is not the active window";
      return mrNone;
    }
    const std::string boxName = tove_shell::SjisToUtf8(kBoxCaption);
    unsigned long box = 0;
    bool acted = false, activated = false;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<tove_dialog_test::MessageBoxAnswer> giveUp;
    savedTick = SetModalTickHandler([&] {
      if (acted || giveUp) return;
      if (std::chrono::steady_clock::now() - start > kEventLimit) {
        trouble = box == 0 ? "the box was never managed" : "the box never became the active window";
        giveUp = std::make_unique<tove_dialog_test::MessageBoxAnswer>(mrCancel);
        return;
      }
      if (box == 0) {
        const std::vector<unsigned long> found = WindowsNamed(boxName);
        if (found.empty() || XProperty(found.front(), "_NET_WM_ALLOWED_ACTIONS").empty()) return;
        box = found.front();
      }
      if (ActiveWindow() != box) {
        if (!activated) CommandWorks("xdotool windowactivate " + std::to_string(box));
        activated = true;
        return;
      }
      acted = true;
      act(box);
    });
    const int result = this->form->MessageBox("どちらにしますか。", kBoxCaption, MsgKind::Confirmation, buttons);
    SetModalTickHandler(std::move(savedTick));
    if (!acted && trouble.empty()) trouble = "the box closed before it was the active window";
    return result;
  }

  std::function<void()> savedTick;
};

}  // namespace tove_dialog_test
