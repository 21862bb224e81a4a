// The DirectInput joysticks (numbers 3 to 18) over SDL's virtual joysticks,
// inside a running application: values, plugs and focus changes go through
// SDL's event queue and the window's hook chain as in the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/input/testing/EventInjection.h"
#include "platform/input/JoystickDevice.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/JoyStick.h"
#include "toveSDK/frame/Keyboard.h"
#include "testing/FreshProcess.h"
#include "testing/InputApp.h"
#include "testing/TempGameFolder.h"
#include "platform/input/testing/InputTesting.h"

namespace {

CDIJoyStick* DIOf(CJoyStick& joy) { return dynamic_cast<CDIJoyStick*>(joy.GetImplementation()); }

// Sets the pad's first two axes (SDL's signed values) and lets the frame's
// pump carry them to the joystick.
void Stick(CInputApp& app, int dev, int x, int y) {
  ASSERT_TRUE(SetVirtualJoystickAxis(dev, 0, x));
  ASSERT_TRUE(SetVirtualJoystickAxis(dev, 1, y));
  app.Frame();
}

void Press(CInputApp& app, int dev, int button, bool down) {
  ASSERT_TRUE(SetVirtualJoystickButton(dev, button, down));
  app.Frame();
}

// The texts the log reports in order, through its file mode in a folder of
// the test's own (the log keeps only the last text otherwise).
class CLogLines {
 public:
  CLogLines() {
    m_folder.Enter();
    Err.SetMode(1);
  }
  ~CLogLines() { Err.SetMode(0); }
  // Every text since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> all;
    std::ifstream in(m_folder / "ErrorLog.txt");
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find(" : ");
      all.push_back(at == std::string::npos ? line : line.substr(at + 3));
    }
    std::vector<std::string> fresh(all.begin() + std::min(m_seen, all.size()), all.end());
    m_seen = all.size();
    return fresh;
  }

 private:
  tove_testing::TempGameFolder m_folder{"tove-dijoy"};
  size_t m_seen = 0;
};

// Device ranges and the thresholds made from them: a third of the range each
// side, signed and rounding toward zero.
struct RangeCase {
  LONG min, max;
  LONG low, high;
};
constexpr RangeCase kRanges[] = {
    {-32768, 32767, -10923, 10922},  // the pad's own range
    {0, 65535, 21845, 43690},
    {0, 255, 85, 170},
    {-100, 100, -33, 33},  // toward zero: -100/3 is -33, not -34
    {-1000, 1000, -333, 333},
    {-2147483647 - 1, 2147483647, -715827883, 715827882},  // no overflow
};

TEST(InputDIJoyStick, ThresholdsComeFromTheDeviceRangeAndFullDeflectionsSetOneKey) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    const int dev = AttachVirtualJoystick(2, 4);
    ASSERT_EQ(dev, 0);
    app.Focus(true);
    for (const RangeCase& c : kRanges) {
      SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
      ASSERT_TRUE(SetPadAxisRangeForTest(dev, c.min, c.max));
      CJoyStick joy;
      joy.SelectJoyStick(3);
      Stick(app, dev, 0, 0);
      ASSERT_EQ(joy.GetKeyState(), 0);
      CDIJoyStick* di = DIOf(joy);
      ASSERT_NE(di, nullptr);
      EXPECT_EQ(di->GetXLow(), c.low);
      EXPECT_EQ(di->GetXHigh(), c.high);
      EXPECT_EQ(di->GetYLow(), c.low);
      EXPECT_EQ(di->GetYHigh(), c.high);
      for (int k = 0; k < 4; ++k) EXPECT_FALSE(joy.IsKeyPress(k)) << "at rest, key " << k;
      struct {
        int x, y, key;
      } const pushes[] = {{0, -32768, 0}, {0, 32767, 1}, {-32768, 0, 2}, {32767, 0, 3}};
      for (const auto& p : pushes) {
        Stick(app, dev, p.x, p.y);
        ASSERT_EQ(joy.GetKeyState(), 0);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(joy.IsKeyPress(k), k == p.key) << p.x << "," << p.y << " key " << k;
      }
    }
    DetachVirtualJoystick(dev);
  }));
}

// Positions around the thresholds of the pad's own range (-10923, 10922):
// only beyond them is a direction pushed.
struct EdgeCase {
  int x, y;
  bool up, down, left, right;
};
constexpr EdgeCase kEdges[] = {
    {-10923, 10922, false, false, false, false},  // on both: not pushed
    {-10924, 10923, false, true, true, false},    // one beyond
    {10923, -10924, true, false, false, true},
    {10922, -10923, false, false, false, false},
    {-32768, -32768, true, false, true, false},
};

TEST(InputDIJoyStick, DirectionsOnlyBeyondTheThresholds) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    const int dev = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(dev, 0);
    app.Focus(true);
    CJoyStick joy;
    joy.SelectJoyStick(3);
    for (const EdgeCase& c : kEdges) {
      Stick(app, dev, c.x, c.y);
      ASSERT_EQ(joy.GetKeyState(), 0);
      EXPECT_EQ(joy.IsKeyPress(0), c.up) << c.x << "," << c.y;
      EXPECT_EQ(joy.IsKeyPress(1), c.down) << c.x << "," << c.y;
      EXPECT_EQ(joy.IsKeyPress(2), c.left) << c.x << "," << c.y;
      EXPECT_EQ(joy.IsKeyPress(3), c.right) << c.x << "," << c.y;
    }
  }));
}

TEST(InputDIJoyStick, ButtonsReadEightyAndTheCountIsClampedToTheStatesThirtyTwo) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    const int dev = AttachVirtualJoystick(2, 40);
    ASSERT_EQ(dev, 0);
    app.Focus(true);
    CJoyStick joy;
    joy.SelectJoyStick(3);
    joy.SetButtonMax(3);
    Press(app, dev, 1, true);
    Press(app, dev, 3, true);  // beyond the three buttons
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_EQ(joy.GetKeyData()[5], 0x80);
    EXPECT_TRUE(joy.IsKeyPress(5));
    EXPECT_TRUE(joy.IsKeyPush(5));
    EXPECT_FALSE(joy.IsKeyPress(4));
    EXPECT_EQ(joy.GetKeyData()[7], 0);
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPress(5));
    EXPECT_FALSE(joy.IsKeyPush(5));

    // More buttons than the state holds: 32 are read, nothing beyond key 35.
    for (int b = 30; b < 40; ++b) ASSERT_TRUE(SetVirtualJoystickButton(dev, b, true));
    app.Frame();
    EXPECT_EQ(joy.SetButtonMax(1000), 0);
    EXPECT_EQ(joy.GetButtonMax(), 32);
    EXPECT_FALSE(DIOf(joy)->IsInitialized());  // dropped; the next poll makes it again
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(DIOf(joy)->IsInitialized());
    EXPECT_EQ(DIOf(joy)->GetButtonMax(), 32);
    EXPECT_EQ(joy.GetKeyData()[7], 0x80);
    EXPECT_EQ(joy.GetKeyData()[35], 0x80);
    for (int k = 36; k < 256; ++k) ASSERT_EQ(joy.GetKeyData()[k], 0) << k;
    // The direct form clamps as well, both ways.
    CDIJoyStick direct(3, -5);
    EXPECT_EQ(direct.GetButtonMax(), 0);
    direct.SetButtonMax(33);
    EXPECT_EQ(direct.GetButtonMax(), 32);
  }));
}

TEST(InputDIJoyStick, LostFocusReadsNothingUntilTheWindowIsActivatedAgain) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    const int dev = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(dev, 0);
    CJoyStick joy;
    joy.SelectJoyStick(3);
    // Made without the focus: initialised but not acquired.
    EXPECT_EQ(joy.GetKeyState(), 1);
    ASSERT_NE(DIOf(joy), nullptr);
    EXPECT_TRUE(DIOf(joy)->IsInitialized());
    EXPECT_FALSE(DIOf(joy)->IsAcquired());
    app.Focus(true);  // WM_ACTIVATEAPP acquires through the hook
    EXPECT_TRUE(DIOf(joy)->IsAcquired());
    Press(app, dev, 0, true);
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPush(4));

    app.Focus(false);
    EXPECT_EQ(joy.GetKeyState(), 1);  // lost, and no focus to win it back
    EXPECT_FALSE(DIOf(joy)->IsAcquired());
    for (int k = 0; k < 256; ++k) ASSERT_EQ(joy.GetKeyData()[k], 0) << k;
    EXPECT_EQ(joy.GetKeyState(), 1);

    app.Focus(true);
    EXPECT_TRUE(DIOf(joy)->IsAcquired());
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPush(4));  // held through the failed frames: pushed again

    // Lost and back between two polls: the activation finds the device
    // still believed acquired, so the poll itself re-acquires and reads.
    ASSERT_TRUE(PushFocusEvent(app.GetHWnd(), false));
    ASSERT_TRUE(PushFocusEvent(app.GetHWnd(), true));
    app.Frame();
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPress(4));
    EXPECT_TRUE(DIOf(joy)->IsAcquired());
  }));
}

TEST(InputDIJoyStick, LostInputIsAcquiredAgainButNotForEver) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    const int dev = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(dev, 0);
    app.Focus(true);
    CJoyStick joy;
    joy.SelectJoyStick(3);
    Press(app, dev, 0, true);
    // Lost once: acquired again within the poll and read.
    ForceInputLostForTest(1);
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPush(4));
    // Lost on every read: the poll gives up after a few rounds, all keys up,
    // the device still acquired (its last Acquire worked).
    ForceInputLostForTest(1000);
    EXPECT_EQ(joy.GetKeyState(), 1);
    EXPECT_FALSE(joy.IsKeyPress(4));
    EXPECT_TRUE(DIOf(joy)->IsAcquired());
    ForceInputLostForTest(0);
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPush(4));
  }));
}

TEST(InputDIJoyStick, UnpluggedPadReadsNothingAndComesBackAfterActivation) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    int dev = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(dev, 0);
    app.Focus(true);
    CJoyStick joy;
    joy.SelectJoyStick(3);
    Press(app, dev, 1, true);
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPress(5));

    ASSERT_TRUE(DetachVirtualJoystick(dev));
    app.Frame();
    EXPECT_EQ(joy.GetKeyState(), 1);
    EXPECT_FALSE(DIOf(joy)->IsAcquired());
    EXPECT_FALSE(joy.IsKeyPress(5));

    // Put back (the same pad, so the same instance): the poll does not
    // acquire by itself, the next activation of the window does.
    dev = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(dev, 0);
    Press(app, dev, 1, true);
    EXPECT_EQ(joy.GetKeyState(), 1);
    app.Focus(false);
    app.Focus(true);
    EXPECT_TRUE(DIOf(joy)->IsAcquired());
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPush(5));

    // Pulled out while the device is being made again: every poll tries
    // again (logging the failed creation) until the pad is back.
    ASSERT_TRUE(DetachVirtualJoystick(dev));
    joy.SetButtonMax(2);
    Err.OutString("");
    EXPECT_EQ(joy.GetKeyState(), 1);
    EXPECT_EQ(Err.GetLastMessage(), "CDIJoyStick::InitDI CreateDeviceError");
    EXPECT_FALSE(DIOf(joy)->IsInitialized());
    dev = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(dev, 0);
    Press(app, dev, 0, true);
    ASSERT_EQ(joy.GetKeyState(), 0);
    EXPECT_TRUE(joy.IsKeyPress(4));
    DetachVirtualJoystick(dev);
  }));
}

TEST(InputDIJoyStick, MissingTableEntryLogsOnceAndBecomesNumberNineteen) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CLogLines log;
    const int dev = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(dev, 0);
    app.Focus(true);
    CJoyStick joy;
    joy.SelectJoyStick(4);  // entry 1: only entry 0 is there
    EXPECT_EQ(joy.GetKeyState(), -1);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"CDIJoyStick::InitDI JoyStickNumber 2 は存在しません",
                                                    "JoyStick Number 5",
                                                    "CJoyStick::GetKeyState IJoyStickの初期化に失敗"}));
    ASSERT_NE(DIOf(joy), nullptr);
    EXPECT_EQ(DIOf(joy)->GetJoyStickNumber(), 19);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(joy.GetKeyState(), 1);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_FALSE(joy.IsKeyPress(2));
  }));
}

struct NumberCase {
  int number;
  int firstPoll;
  std::vector<std::string> texts;  // logged by the first poll, in order
  int laterPoll;
};

TEST(InputDIJoyStick, NumbersOutOfRange) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CLogLines log;
    const int dev = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(dev, 0);
    app.Focus(true);
    const std::string made = "CJoyStick::GetKeyState IJoyStickの生成に失敗";
    const std::string init = "CJoyStick::GetKeyState IJoyStickの初期化に失敗";
    const NumberCase cases[] = {
        {3, 0, {}, 0},
        {18, -1, {"CDIJoyStick::InitDI JoyStickNumber 16 は存在しません", "JoyStick Number 19", init}, 1},
        {19, -1, {"JoyStick Number 20", init}, -1},
        {20, -1, {"JoyStick Number 21", made}, -1},
        {-1, -1, {"JoyStick Number 0", made}, -1},
        {1000, -1, {"JoyStick Number 1001", made}, -1},
        {2147483647, -1, {"JoyStick Number 2147483648", made}, -1},
        {-2147483647 - 1, -1, {"JoyStick Number -2147483647", made}, -1},
    };
    for (const NumberCase& c : cases) {
      CJoyStick joy;
      joy.SelectJoyStick(c.number);
      EXPECT_EQ(joy.GetKeyState(), c.firstPoll) << c.number;
      EXPECT_EQ(log.Take(), c.texts) << c.number;
      EXPECT_EQ(joy.GetKeyState(), c.laterPoll) << c.number;
      for (int k = 0; k < 256 && joy.GetKeyData() != nullptr; ++k) ASSERT_EQ(joy.GetKeyData()[k], 0) << k;
      log.Take();
    }
    // The implementation itself takes any number: outside the table is an
    // entry that is not there.
    for (int number : {-40, 2, 19 + 16, 2147483647, -2147483647 - 1}) {
      CDIJoyStick direct(3, 2);
      EXPECT_TRUE(direct.IsInitialized());
      direct.SelectJoyStick(number);
      log.Take();
      EXPECT_EQ(direct.GetKeyState(), 1) << number;
      EXPECT_EQ(direct.GetJoyStickNumber(), 19) << number;
      const std::vector<std::string> texts = log.Take();
      ASSERT_EQ(texts.size(), 1u) << number;
      EXPECT_EQ(texts[0], "CDIJoyStick::InitDI JoyStickNumber " + std::to_string(static_cast<long long>(number) - 2) +
                              " は存在しません");
    }
  }));
}

TEST(InputDIJoyStick, NoJoystickAtAllIsLoggedOnEveryPoll) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CLogLines log;
    app.Focus(true);
    CJoyStick joy;
    joy.SelectJoyStick(3);
    EXPECT_EQ(joy.GetKeyState(), -1);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"CDIJoyStick::Init ジョイスティックがない？", "JoyStick Number 4",
                                                    "CJoyStick::GetKeyState IJoyStickの初期化に失敗"}));
    // The table was made before the pad came: it stays empty while the
    // joystick lives, and every poll looks again.
    const int dev = AttachVirtualJoystick(2, 2);
    ASSERT_EQ(dev, 0);
    EXPECT_EQ(joy.GetKeyState(), 1);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"CDIJoyStick::Init ジョイスティックがない？"});
    EXPECT_EQ(g_nDIJoyStickCount, 0);
    // A new joystick object makes a new table that finds it.
    joy.SelectJoyStick(3);
    EXPECT_EQ(joy.GetKeyState(), 0);
    EXPECT_EQ(g_nDIJoyStickCount, 1);
  }));
}

TEST(InputDIJoyStick, TheTableKeepsSixteenJoysticks) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    for (int i = 0; i < 17; ++i) ASSERT_EQ(AttachVirtualJoystick(2, 2), i);
    app.Focus(true);
    ASSERT_TRUE(SetVirtualJoystickButton(15, 0, true));
    ASSERT_TRUE(SetVirtualJoystickButton(16, 1, true));
    app.Frame();
    CJoyStick last;
    last.SelectJoyStick(18);  // entry 15, the 16th pad
    ASSERT_EQ(last.GetKeyState(), 0);
    EXPECT_EQ(g_nDIJoyStickCount, 16);
    ASSERT_EQ(g_DIJoyStickTable.size(), 16u);
    for (const DIJoyStickDevice& e : g_DIJoyStickTable) EXPECT_TRUE(e.bPresent);
    EXPECT_TRUE(last.IsKeyPress(4));
    EXPECT_FALSE(last.IsKeyPress(5));  // the 17th pad's button is nobody's
    // Entries are distinct pads.
    for (int i = 1; i < 16; ++i) EXPECT_FALSE(g_DIJoyStickTable[i].guidInstance == g_DIJoyStickTable[0].guidInstance);
  }));
}

TEST(InputDIJoyStick, KeyboardsAndJoysticksShareOneDirectInputObject) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    ASSERT_EQ(AttachVirtualJoystick(2, 2), 0);
    app.Focus(true);
    auto* kb = new CDirectInput();
    ICDirectInput* shared = g_pDirectInput.get();
    auto* a = new CDIJoyStick(3, 2);
    CDirectInputJoyStick* table = g_pDirectInputJoyStick.get();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->IsEnumerated());
    auto* b = new CDIJoyStick(3, 2);
    EXPECT_EQ(g_pDirectInputJoyStick.get(), table);
    EXPECT_EQ(g_pDirectInput.get(), shared);
    EXPECT_EQ(g_nDIJoyStickUsers, 2);
    EXPECT_EQ(g_nDirectInputUsers, 4);  // keyboard, two joysticks, the table
    delete kb;
    EXPECT_EQ(g_pDirectInput.get(), shared);
    delete a;
    EXPECT_EQ(g_pDirectInputJoyStick.get(), table);
    EXPECT_TRUE(b->IsInitialized());
    delete b;
    EXPECT_EQ(g_pDirectInputJoyStick.get(), nullptr);
    EXPECT_EQ(g_nDIJoyStickUsers, 0);
    EXPECT_EQ(g_nDirectInputUsers, 0);
    EXPECT_EQ(g_pDirectInput.get(), nullptr);
    EXPECT_EQ(LiveJoystickDevicesForTest(), 0);
    // A new user afterwards makes everything afresh.
    CDIJoyStick c(3, 2);
    EXPECT_NE(g_pDirectInput.get(), nullptr);
    EXPECT_NE(g_pDirectInputJoyStick.get(), nullptr);
    EXPECT_EQ(g_nDirectInputUsers, 2);
    EXPECT_EQ(LiveJoystickDevicesForTest(), 1);
  }));
}

TEST(InputDIJoyStick, KeyboardMessagesEndTheHookChainAtTheJoystick) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    ASSERT_EQ(AttachVirtualJoystick(2, 2), 0);
    CDIJoyStick joy(3, 2);
    CMessageLog after;
    AddWinHook(&after);
    app.Focus(true);
    app.Key(DIK_X, true);
    EXPECT_FALSE(after.Saw(WM_KEYDOWN));
    EXPECT_TRUE(after.Saw(WM_ACTIVATEAPP));
    for (UINT m = WM_KEYFIRST; m <= 0x0108; ++m) EXPECT_EQ(joy.WndProc(app.GetHWnd(), m, 0, 0), 1) << m;
    EXPECT_EQ(joy.WndProc(app.GetHWnd(), 0x0109, 0, 0), 0);
    RemoveWinHook(&after);
  }));
}

TEST(InputDIJoyStick, WithoutAnApplicationWindowTheDeviceCannotBeBound) {
  IN_FRESH_PROCESS({
    ASSERT_EQ(AttachVirtualJoystick(2, 2), 0);
    CDIJoyStick joy(3, 2);
    EXPECT_FALSE(joy.IsInitialized());
    EXPECT_FALSE(joy.HasDevice());
    EXPECT_EQ(Err.GetLastMessage(), "DirectInputJoystickの初期化SetCooperativeLevelに失敗");
    EXPECT_EQ(joy.GetKeyState(), 1);
    EXPECT_EQ(joy.GetKeyState(), 1);
    EXPECT_EQ(LiveJoystickDevicesForTest(), 0);
  });
}

}  // namespace
