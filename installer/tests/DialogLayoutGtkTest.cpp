// Every dialog template the two programs show, on the real GTK window (run
// under Xvfb): the game's text input, start-up, port and connection
// dialogs, and each page of the installer's wizard in both modes. What GTK
// allocated to each control that shows is read back from the widgets, in
// the window's coordinates: no two overlap (a control inside a group box or
// panel lies over it, nothing else) and each lies inside the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "game/app/StartupDialog.h"
#include "game/flow/TextInputDialog.h"
#include "installer/tests/InstallerFixture.h"
#include "net/play/DungeonNetwork.h"
#include "net/play/NetworkDialogs.h"
#include "platform/dialog/testing/GtkDriver.h"

namespace {

namespace drive = tove_dialog_test;

bool Inside(const drive::ShownControl& a, const drive::ShownControl& outer) {
  return a.x >= outer.x && a.y >= outer.y && a.x + a.w <= outer.x + outer.w && a.y + a.h <= outer.y + outer.h;
}

// What is wrong with the shown layout, one line a fault. A control that a
// panel drawn after it covers whole (the read-me page over the logo) is
// not seen, and left out.
std::string LayoutFaults(const std::string& caption) {
  int width = 0, height = 0;
  const std::vector<drive::ShownControl> all = drive::ShownControls(caption, width, height);
  std::vector<drive::ShownControl> shown;
  auto panel = [&](const drive::ShownControl& c) {
    for (const drive::ShownControl& child : all)
      if (child.parent == c.name) return true;
    return false;
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool covered = false;
    for (std::size_t j = i + 1; j < all.size() && !covered; ++j)
      covered = all[j].parent == all[i].parent && panel(all[j]) && Inside(all[i], all[j]);
    if (!covered) shown.push_back(all[i]);
  }
  std::ostringstream faults;
  if (shown.empty()) faults << "nothing shows\n";
  auto inside = Inside;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const drive::ShownControl& a = shown[i];
    if (a.x < 0 || a.y < 0 || a.x + a.w > width || a.y + a.h > height)
      faults << a.name << " (" << a.x << "," << a.y << " " << a.w << "x" << a.h << ") leaves the window " << width
             << "x" << height << "\n";
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const drive::ShownControl& b = shown[j];
      const bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
      if (!overlap || (a.container && inside(b, a)) || (b.container && inside(a, b))) continue;
      faults << a.name << " (" << a.x << "," << a.y << " " << a.w << "x" << a.h << ") overlaps " << b.name << " ("
             << b.x << "," << b.y << " " << b.w << "x" << b.h << ")\n";
    }
  }
  return faults.str();
}

struct Template {
  const char* name;
  // The window's own background: the system's dialog face for the game's
  // dialogs, navy for the wizard (kCoveredWhole: its controls cover it).
  unsigned face;
  // Shows the dialog on a form of its own; gives its caption.
  std::function<std::string(class DialogLayout&)> show;
};
void PrintTo(const Template& t, std::ostream* os) { *os << t.name; }

class DialogLayout : public InstallerSandbox, public ::testing::WithParamInterface<Template> {
 protected:
  void SetUp() override {
    InstallerSandbox::SetUp();
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
  }
  void TearDown() override {
    wizard.reset();
    gtk.reset();
    InstallerSandbox::TearDown();
  }

 public:
  // The cases' makers give a caption, so a form that cannot be made ends
  // the test by an exception, which names it.
  void Form(int w, int h) {
    gtk = CreateGtkForm(w, h);
    if (!gtk) throw std::runtime_error("GTK could not open the display");
  }
  // The wizard on GTK, started as the program starts it: install mode on
  // the package, or uninstall mode on an installed copy's setup file.
  void Wizard(bool uninstall) {
    Form(502, 295);
    WriteFile(package + "/readme.txt", "お読みください\r\n");
    WriteFile(package + "/game.bin", "game");
    const std::string setup =
        "[Install]\nSoftName=ゲーム\nProjectName=G\nFolder=%PROGRAMFILESDIR%\\Game\nPackegeMethod=2\n"
        "ShowReadMe=1\nReadMe=readme.txt\nReadMeIsLicense=1\nRegistStartMenu=1\nConfirmationGroupAuto=1\n"
        "GroupName=グループ\nCreateDesktop=1\nCreateStartup=1\n[File]\ngame.bin=|\n[StartMenuItem]\n1=ゲーム|game.bin||1\n";
    WriteFile(package + "/UNINST.UIS", setup);
    WriteFile(home + "/opt/Game/UNINST.UIS",
              "[Install]\nSoftName=ゲーム\nProjectName=G\n[UnInstall]\nInstalledFolder=" + home + "/opt/Game\n");
    wizard = std::make_unique<TfrmMainForm>(*gtk);
    wizard->BuildControls();
    wizard->FormCreate();
    gtk->Show();
    if (uninstall) {
      wizard->FormActivate({home + "/opt/Game/UNINST.UIS"}, home + "/.local/lib/tove-setup/zvunin");
    } else {
      wizard->FormActivate({}, package + "/install");
    }
    gtk->PumpMessages();
  }
  // Next pressed `times` times in the wizard.
  void Next(int times) {
    for (int i = 0; i < times; ++i) {
      gtk->Click("btnNext");
      gtk->PumpMessages();
    }
  }

  std::unique_ptr<IForm> gtk;
  std::unique_ptr<TfrmMainForm> wizard;
  std::vector<Count_Ptr<CDungeonCharacter>> none;
  CDungeonNetwork net{&none};
  StartupSettings settings;
  int result = 0;
};

const RECT kGameWindow{100, 50, 740, 530};

constexpr unsigned kWizardNavy = 0x000080;
constexpr unsigned kCoveredWhole = ~0u;

const Template kTemplates[] = {
    {"TextInput101", kDialogFace,
     [](DialogLayout& t) {
       t.Form(DialogUnitsToPixelsX(178), DialogUnitsToPixelsY(28));
       TextInputState().prompt = "名前を入力（全角１６文字まで）";
       TextInputState().text = "アリス";
       InitTextInputDialog(*t.gtk, kGameWindow, t.result);
       t.gtk->Show();
       return std::string("名前を入力（全角１６文字まで）");
     }},
    {"Startup106", kDialogFace,
     [](DialogLayout& t) {
       using namespace tove_startup_dialog;
       t.Form(DialogUnitsToPixelsX(kWidthDu, kLayoutFont), DialogUnitsToPixelsY(kHeightDu, kLayoutFont));
       BuildStartupDialog(*t.gtk, t.settings, t.result);
       t.gtk->Show();
       return std::string(kCaption);
     }},
    {"ListenPort131", kDialogFace,
     [](DialogLayout& t) {
       t.Form(DialogUnitsToPixelsX(101), DialogUnitsToPixelsY(42));
       InitListenPortDialog(*t.gtk, kGameWindow, t.net, t.result);
       t.gtk->Show();
       return std::string("ポート設定");
     }},
    {"ServerAddress132", kDialogFace,
     [](DialogLayout& t) {
       t.Form(DialogUnitsToPixelsX(154), DialogUnitsToPixelsY(131));
       t.net.useProxy = true;
       InitServerAddressDialog(*t.gtk, kGameWindow, t.net, t.result);
       t.gtk->Show();
       return std::string("接続先設定");
     }},
    {"WizardWelcome", kWizardNavy,
     [](DialogLayout& t) {
       t.Wizard(false);
       EXPECT_TRUE(t.gtk->Visible("pnlWelCome"));
       return t.gtk->Caption();
     }},
    {"WizardReadMeAsLicence", kCoveredWhole,
     [](DialogLayout& t) {
       t.Wizard(false);
       t.Next(1);
       EXPECT_TRUE(t.gtk->Visible("pnlReadMe"));
       EXPECT_TRUE(t.gtk->Visible("lblLicense"));
       return t.gtk->Caption();
     }},
    {"WizardFolder", kWizardNavy,
     [](DialogLayout& t) {
       t.Wizard(false);
       t.Next(2);
       EXPECT_TRUE(t.gtk->Visible("pnlConfirmation"));
       // The search's notice and animation, shown together while it runs.
       t.gtk->SetVisible("stSearchFile", true);
       t.gtk->SetVisible("Animate", true);
       t.gtk->SetText("lblDiskFree", "/ドライブの空き容量 : 10.00 GB");
       return t.gtk->Caption();
     }},
    {"WizardGroup", kWizardNavy,
     [](DialogLayout& t) {
       t.Wizard(false);
       t.Next(3);
       EXPECT_TRUE(t.gtk->Visible("pnlShortCut"));
       return t.gtk->Caption();
     }},
    {"WizardProgressAndFinish", kWizardNavy,
     [](DialogLayout& t) {
       t.Wizard(false);
       t.Next(2);
       // The progress page with everything it can show at once.
       t.gtk->SetVisible("pnlConfirmation", false);
       t.gtk->SetVisible("pnlDisposition", true);
       for (const char* name : {"lblinstallFolder", "PrgAll", "statProgress", "cbRunProgram", "cbReboot"})
         t.gtk->SetVisible(name, true);
       t.gtk->SetText("lblinstallFolder", "/home/user/.local/opt/Game/data/map/floor1.map");
       return t.gtk->Caption();
     }},
    {"UninstallStart", kWizardNavy,
     [](DialogLayout& t) {
       t.Wizard(true);
       EXPECT_TRUE(t.wizard->UninstallMode);
       EXPECT_TRUE(t.gtk->Visible("pnlDisposition"));
       return t.gtk->Caption();
     }},
};

TEST_P(DialogLayout, NoControlOverlapsAnotherOrLeavesTheWindow) {
  const std::string caption = GetParam().show(*this);
  ASSERT_TRUE(gtk);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(drive::WindowShown(caption));
  EXPECT_EQ(LayoutFaults(caption), "");
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, DialogLayout, ::testing::ValuesIn(kTemplates),
                         [](const ::testing::TestParamInfo<Template>& info) { return info.param.name; });

// Each window shows its own background: the game's dialogs the system's
// dialog face, not the wizard's navy (where the dialogs' dark texts could
// not be read), every pixel of the window that no control covers (nor its
// focus ring, 2 pixels about it). (GTK draws the colour it is given
// through its own blending: a step of one or two in a channel.)
class WindowBackground : public DialogLayout {};

bool NearColour(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

TEST_P(WindowBackground, TheWindowShowsItsOwnBackgroundAroundItsControls) {
  const std::string caption = GetParam().show(*this);
  ASSERT_TRUE(gtk);
  ASSERT_TRUE(drive::WindowShown(caption));
  int width = 0, height = 0, shownW = 0, shownH = 0;
  const std::vector<drive::ShownControl> controls = drive::ShownControls(caption, width, height);
  const std::vector<std::uint32_t> pixels = drive::ShownPixels(caption, "", shownW, shownH);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(shownW) * shownH);
  int background = 0, other = 0;
  std::uint32_t example = 0;
  for (int y = 0; y < shownH; ++y)
    for (int x = 0; x < shownW; ++x) {
      bool covered = false;
      for (const drive::ShownControl& c : controls)
        covered = covered || (x >= c.x - 2 && x < c.x + c.w + 2 && y >= c.y - 2 && y < c.y + c.h + 2);
      if (covered) continue;
      ++background;
      if (!NearColour(pixels[static_cast<std::size_t>(y) * shownW + x], GetParam().face)) {
        ++other;
        example = pixels[static_cast<std::size_t>(y) * shownW + x];
      }
    }
  EXPECT_GT(background, 0);
  EXPECT_EQ(other, 0) << "of " << background << " background pixels, e.g. #" << std::hex << example;
}

std::vector<Template> WithBackground() {
  std::vector<Template> shown;
  for (const Template& t : kTemplates)
    if (t.face != kCoveredWhole) shown.push_back(t);
  return shown;
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, WindowBackground, ::testing::ValuesIn(WithBackground()),
                         [](const ::testing::TestParamInfo<Template>& info) { return info.param.name; });

}  // namespace
