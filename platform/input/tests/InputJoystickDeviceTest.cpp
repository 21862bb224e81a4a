// The DirectInput joystick devices over SDL's virtual joysticks: listing,
// properties, scaled reads, points of view, focus and plugs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/NativeWindow.h"
#include "platform/core/Window.h"
#include "platform/input/testing/EventInjection.h"
#include "platform/input/JoystickDevice.h"
#include "platform/input/testing/InputTesting.h"

namespace {

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Copies each record into the vector passed as context, so the list does not depend on the record
// outliving the callback.
BOOL Collect(const DIDEVICEINSTANCEA* inst, void* context) {
  static_cast<std::vector<DIDEVICEINSTANCEA>*>(context)->push_back(*inst);
  return DIENUM_CONTINUE;
}
// Like Collect, but ends the listing after the first record.
BOOL TakeOne(const DIDEVICEINSTANCEA* inst, void* context) {
  static_cast<std::vector<DIDEVICEINSTANCEA>*>(context)->push_back(*inst);
  return DIENUM_STOP;
}

// A well-formed range record for one axis, with both limits 0. Get tests use it as it is; refusal
// tests spoil a single field, so that the error can only come from that field.
DIPROPRANGE RangeOf(DWORD offset) {
  DIPROPRANGE r{};
  r.diph.dwSize = sizeof r;
  r.diph.dwHeaderSize = sizeof r.diph;
  r.diph.dwObj = offset;
  r.diph.dwHow = DIPH_BYOFFSET;
  return r;
}
// The same for a dead zone, where the caller also chooses between one axis and the whole device.
DIPROPDWORD DeadZone(DWORD offset, DWORD how, DWORD zone) {
  DIPROPDWORD d{};
  d.diph.dwSize = sizeof d;
  d.diph.dwHeaderSize = sizeof d.diph;
  d.diph.dwObj = offset;
  d.diph.dwHow = how;
  d.dwData = zone;
  return d;
}

// One window on the test thread (the event thread) with the focus, the
// DirectInput object, and pads attached per case (all detached again).
class InputJoystickDevice : public ::testing::Test {
 protected:
  // The window class is registered once for the suite, while each case makes its own window in
  // SetUp.
  static void SetUpTestSuite() {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "INPUTPADTEST";
    RegisterClassEx(&wc);
  }
  void SetUp() override {
    hwnd = CreateWindowEx(0, "INPUTPADTEST", "pads", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    di.reset(DirectInputInterface::Create(0x0500));
    ASSERT_NE(di, nullptr);
    // The focus comes from a pushed event, so the cases do not depend on the desktop really giving
    // this window the focus.
    Focus(true);
  }
  void TearDown() override {
    // Runs from the highest index down, because detaching a pad shifts the later ones; counting up
    // would skip some. Pads left behind would show up in the next case's list.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) DetachVirtualJoystick(i);
    // Must come before DestroyWindow: the push needs the window's SDL id and fails without one. It
    // also clears the focus in the process-wide watcher before the next case.
    Focus(false);
    DestroyWindow(hwnd);
    // The devices are owned by locals of the test body, which are gone by the time TearDown runs,
    // so a count above zero is a leak.
    EXPECT_EQ(LiveJoystickDevicesForTest(), 0);
  }

  // Pushes the event and drains the queue, so the watcher has seen the change on return. The
  // ASSERT leaves only this helper; a failure is recorded but the calling case goes on.
  void Focus(bool gained) {
    ASSERT_TRUE(PushFocusEvent(hwnd, gained));
    Pump();
  }
  void Pump() {
    // The last argument of PeekMessage, 1, removes each message from the queue; without removal
    // the loop would keep finding the same one.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, 1)) DispatchMessage(&m);
  }
  std::vector<DIDEVICEINSTANCEA> List() {
    std::vector<DIDEVICEINSTANCEA> found;
    EXPECT_EQ(di->EnumDevices(DIDEVTYPE_JOYSTICK, &Collect, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    return found;
  }
  // A device of the pad at a list position, ready to read.
  std::unique_ptr<JoystickDevice> Open(int position) {
    const auto found = List();
    JoystickDevice* dev = nullptr;
    // A position beyond the list gives null, so a case attaches its pad first. The device is
    // returned unacquired, which leaves the caller free to set properties; they are refused after
    // Acquire.
    if (position >= static_cast<int>(found.size())) return nullptr;
    EXPECT_EQ(di->CreateJoystick(found[position].guidInstance, &dev), DI_OK);
    std::unique_ptr<JoystickDevice> d(dev);
    EXPECT_EQ(d->SetDataFormat(sizeof(DIJOYSTATE)), DI_OK);
    EXPECT_EQ(d->SetCooperativeLevel(hwnd, 6), DI_OK);
    return d;
  }
  // Needs an acquired device. Poll comes first because values set on a virtual pad reach the
  // joystick only at SDL's next update.
  DIJOYSTATE Read(JoystickDevice& d) {
    DIJOYSTATE s{};
    EXPECT_EQ(d.Poll(), DI_OK);
    EXPECT_EQ(d.GetDeviceState(sizeof s, &s), DI_OK);
    return s;
  }

  HWND hwnd = nullptr;
  std::unique_ptr<DirectInputInterface> di;
};

TEST_F(InputJoystickDevice, ListsTheAttachedPadsInOrderWithDistinctIds) {
  // Holds only if the cases before this one detached all their pads.
  EXPECT_TRUE(List().empty());
  ASSERT_EQ(AttachVirtualJoystick(2, 2), 0);
  ASSERT_EQ(AttachVirtualJoystick(2, 2), 1);
  const auto found = List();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].dwDevType, DIDEVTYPE_JOYSTICK);
  // Both pads have the same product id, so only their position among the pads of that product
  // tells the instance ids apart.
  EXPECT_FALSE(found[0].guidInstance == found[1].guidInstance);
  EXPECT_TRUE(found[0].guidProduct == found[1].guidProduct);  // the same kind of pad
  // The callback stops the listing; other device types list nothing.
  std::vector<DIDEVICEINSTANCEA> one;
  EXPECT_EQ(di->EnumDevices(DIDEVTYPE_JOYSTICK, &TakeOne, &one, DIEDFL_ATTACHEDONLY), DI_OK);
  EXPECT_EQ(one.size(), 1u);
  std::vector<DIDEVICEINSTANCEA> none;
  // 3 is not DIDEVTYPE_JOYSTICK; an unknown type succeeds with an empty list instead of failing.
  EXPECT_EQ(di->EnumDevices(3, &Collect, &none, 0), DI_OK);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(di->EnumDevices(DIDEVTYPE_JOYSTICK, nullptr, nullptr, 0), DIERR_INVALIDPARAM);
  // An id of no attached pad makes no device.
  GUID stranger = found[0].guidInstance;
  // One changed field of a real id is enough to match no attached pad.
  stranger.Data2 = 77;
  // Starts as a non-null dummy, so the null check below proves that a failed CreateJoystick clears
  // the pointer.
  JoystickDevice* dev = reinterpret_cast<JoystickDevice*>(1);
  EXPECT_EQ(di->CreateJoystick(stranger, &dev), DIERR_DEVICENOTREG);
  EXPECT_EQ(dev, nullptr);
}

// Adds the preconditions of Acquire one at a time, format, window, then focus, and checks the
// result while the next one is still lacking.
TEST_F(InputJoystickDevice, AcquiringNeedsFormatWindowAndFocus) {
  ASSERT_EQ(AttachVirtualJoystick(2, 2), 0);
  JoystickDevice* raw = nullptr;
  ASSERT_EQ(di->CreateJoystick(List()[0].guidInstance, &raw), DI_OK);
  std::unique_ptr<JoystickDevice> d(raw);
  EXPECT_EQ(d->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
  // 256 is the size of the keyboard's state, which a joystick does not take.
  EXPECT_EQ(d->SetDataFormat(256), DIERR_INVALIDPARAM);
  ASSERT_EQ(d->SetDataFormat(sizeof(DIJOYSTATE)), DI_OK);
  EXPECT_EQ(d->Acquire(), DIERR_INVALIDPARAM);  // no window yet
  EXPECT_EQ(d->SetCooperativeLevel(nullptr, 6), DIERR_INVALIDPARAM);
  ASSERT_EQ(d->SetCooperativeLevel(hwnd, 6), DI_OK);
  Focus(false);
  EXPECT_EQ(d->Acquire(), DIERR_OTHERAPPHASPRIO);
  DIJOYSTATE s;
  // Size and buffer are valid here, so the error comes from the missing acquisition alone.
  EXPECT_EQ(d->GetDeviceState(sizeof s, &s), DIERR_NOTACQUIRED);
  EXPECT_EQ(d->Poll(), DIERR_NOTACQUIRED);
  Focus(true);
  ASSERT_EQ(d->Acquire(), DI_OK);
  EXPECT_EQ(d->SetDataFormat(sizeof(DIJOYSTATE)), DIERR_ACQUIRED);
  // The device is acquired now, so a size of 79 and then a null buffer are each refused for their
  // own sake.
  EXPECT_EQ(d->GetDeviceState(sizeof s - 1, &s), DIERR_INVALIDPARAM);
  EXPECT_EQ(d->GetDeviceState(sizeof s, nullptr), DIERR_INVALIDPARAM);
  EXPECT_EQ(d->GetDeviceState(sizeof s, &s), DI_OK);
}

TEST_F(InputJoystickDevice, PropertiesAreThePadsRangeUntilSetAndCheckTheirRecords) {
  ASSERT_EQ(AttachVirtualJoystick(3, 2), 0);  // X, Y, Z
  auto d = Open(0);
  // Three axes fill the first three offsets, 0, 4 and 8.
  for (DWORD offset : {DIJOFS_X, DIJOFS_Y, DIJOFS_Z}) {
    DIPROPRANGE r = RangeOf(offset);
    ASSERT_EQ(d->GetProperty(DIPROP_RANGE, &r.diph), DI_OK) << offset;
    EXPECT_EQ(r.lMin, -32768);
    EXPECT_EQ(r.lMax, 32767);
    // Filled with 99 so that reading 0 shows GetProperty wrote the value.
    DIPROPDWORD z = DeadZone(offset, DIPH_BYOFFSET, 99);
    ASSERT_EQ(d->GetProperty(DIPROP_DEADZONE, &z.diph), DI_OK);
    EXPECT_EQ(z.dwData, 0u);
  }
  DIPROPRANGE missing = RangeOf(DIJOFS_RX);  // the pad has no fourth axis
  EXPECT_EQ(d->GetProperty(DIPROP_RANGE, &missing.diph), DIERR_OBJECTNOTFOUND);
  // Offset 2 lies inside lX; only the start of an axis names it.
  DIPROPRANGE odd = RangeOf(2);
  EXPECT_EQ(d->GetProperty(DIPROP_RANGE, &odd.diph), DIERR_OBJECTNOTFOUND);
  DIPROPRANGE shortRecord = RangeOf(DIJOFS_X);
  // 20 is the size of a DIPROPDWORD record, 4 bytes short of a range record.
  shortRecord.diph.dwSize = 20;
  EXPECT_EQ(d->GetProperty(DIPROP_RANGE, &shortRecord.diph), DIERR_INVALIDPARAM);
  DIPROPRANGE badHeader = RangeOf(DIJOFS_X);
  badHeader.diph.dwHeaderSize = 12;
  EXPECT_EQ(d->GetProperty(DIPROP_RANGE, &badHeader.diph), DIERR_INVALIDPARAM);
  DIPROPRANGE whole = RangeOf(0);
  whole.diph.dwHow = DIPH_DEVICE;
  EXPECT_EQ(d->GetProperty(DIPROP_RANGE, &whole.diph), DIERR_INVALIDPARAM);  // by offset only
  // The record still says DIPH_DEVICE, which was refused as invalid just above; an unknown
  // property is reported ahead of that.
  EXPECT_EQ(d->GetProperty(9, &whole.diph), DIERR_UNSUPPORTED);
  EXPECT_EQ(d->GetProperty(DIPROP_RANGE, nullptr), DIERR_INVALIDPARAM);

  // Set for the whole device, then one axis on its own.
  whole.lMin = 0;
  whole.lMax = 255;
  ASSERT_EQ(d->SetProperty(DIPROP_RANGE, &whole.diph), DI_OK);
  // Setting Y after the whole device must replace Y's range only, so X is read back as 0..255 and
  // Y as -5..5.
  DIPROPRANGE y = RangeOf(DIJOFS_Y);
  y.lMin = -5;
  y.lMax = 5;
  ASSERT_EQ(d->SetProperty(DIPROP_RANGE, &y.diph), DI_OK);
  DIPROPRANGE check = RangeOf(DIJOFS_X);
  ASSERT_EQ(d->GetProperty(DIPROP_RANGE, &check.diph), DI_OK);
  EXPECT_EQ(check.lMin, 0);
  EXPECT_EQ(check.lMax, 255);
  check = RangeOf(DIJOFS_Y);
  ASSERT_EQ(d->GetProperty(DIPROP_RANGE, &check.diph), DI_OK);
  EXPECT_EQ(check.lMin, -5);
  EXPECT_EQ(check.lMax, 5);
  // Refused: an empty or upside-down range, a zone beyond 10000, a change
  // while acquired.
  DIPROPRANGE empty = RangeOf(DIJOFS_X);
  // Equal limits break lMin < lMax, the narrowest way to fail it.
  empty.lMin = empty.lMax = 7;
  EXPECT_EQ(d->SetProperty(DIPROP_RANGE, &empty.diph), DIERR_INVALIDPARAM);
  DIPROPDWORD wide = DeadZone(DIJOFS_X, DIPH_BYOFFSET, 10001);
  EXPECT_EQ(d->SetProperty(DIPROP_DEADZONE, &wide.diph), DIERR_INVALIDPARAM);
  ASSERT_EQ(d->Acquire(), DI_OK);
  // A zone of 100 is valid in itself, so the refusal can only come from the acquisition.
  DIPROPDWORD zone = DeadZone(DIJOFS_X, DIPH_BYOFFSET, 100);
  EXPECT_EQ(d->SetProperty(DIPROP_DEADZONE, &zone.diph), DIERR_ACQUIRED);
}

// A pad value read through a range and a dead zone.
struct ScaleCase {
  // The range and dead zone set on X, the raw value given to the pad, and the value that must be
  // read.
  LONG min, max;
  DWORD deadZone;
  int pad;
  LONG expected;
};
// Results are rounded to nearest: pad 0 in 0..255 is 32768 / 65535 * 255 = 127.502, so 128. A zone
// of 5000 covers half the way from the centre to each end. In -10000..10000, pad 16000 scales to
// about 4883 and reads 0, while 24575 scales to about 7500, half way between 5000 and 10000, and
// is stretched to 5000. A zone of 10000 leaves no width to stretch, so even the end reads the
// centre.
constexpr ScaleCase kScales[] = {
    {-32768, 32767, 0, -32768, -32768},  // the pad's own range: unchanged
    {-32768, 32767, 0, 0, 0},
    {-32768, 32767, 0, 12345, 12345},
    {-32768, 32767, 0, 32767, 32767},
    {0, 65535, 0, -32768, 0},
    {0, 65535, 0, 0, 32768},
    {0, 65535, 0, 32767, 65535},
    {0, 255, 0, 0, 128},
    {-1000, 1000, 0, -32768, -1000},
    {-1000, 1000, 0, 16384, 500},
    {-1000, 1000, 0, 32767, 1000},
    {-10000, 10000, 5000, 16000, 0},      // inside the zone: the centre
    {-10000, 10000, 5000, -16000, 0},
    {-10000, 10000, 5000, 24575, 5000},   // half way from the zone's edge
    {-10000, 10000, 5000, 32767, 10000},  // the ends stay the ends
    {-10000, 10000, 5000, -32768, -10000},
    {-10000, 10000, 10000, 32767, 0},     // all zone
};

TEST_F(InputJoystickDevice, AxesAreScaledIntoTheirRangeWithTheDeadZone) {
  const int pad = AttachVirtualJoystick(2, 0);
  ASSERT_EQ(pad, 0);
  for (const ScaleCase& c : kScales) {
    // A new device per case starts again from the pad's own range, and properties cannot be
    // changed on one that is acquired.
    auto d = Open(0);
    DIPROPRANGE r = RangeOf(DIJOFS_X);
    r.lMin = c.min;
    r.lMax = c.max;
    ASSERT_EQ(d->SetProperty(DIPROP_RANGE, &r.diph), DI_OK);
    DIPROPDWORD z = DeadZone(DIJOFS_X, DIPH_BYOFFSET, c.deadZone);
    ASSERT_EQ(d->SetProperty(DIPROP_DEADZONE, &z.diph), DI_OK);
    ASSERT_EQ(d->Acquire(), DI_OK);
    ASSERT_TRUE(SetVirtualJoystickAxis(pad, 0, c.pad));
    // Y gets the same raw value but no properties, which shows that setting X by offset leaves Y
    // alone.
    ASSERT_TRUE(SetVirtualJoystickAxis(pad, 1, c.pad));
    const DIJOYSTATE s = Read(*d);
    EXPECT_EQ(s.lX, c.expected) << c.min << ".." << c.max << " zone " << c.deadZone << " pad " << c.pad;
    EXPECT_EQ(s.lY, c.pad) << "Y keeps the pad's range";
    EXPECT_EQ(s.lZ, 0) << "no such axis";
  }
}

TEST_F(InputJoystickDevice, ThePadsOwnRangeGoesToNewDevices) {
  ASSERT_EQ(AttachVirtualJoystick(2, 0), 0);
  // Has to precede Open, since a device takes over the pad's range when it is made.
  ASSERT_TRUE(SetPadAxisRangeForTest(0, 0, 1023));
  // Refused for equal limits; the next call is refused because no pad has index 1.
  EXPECT_FALSE(SetPadAxisRangeForTest(0, 5, 5));
  EXPECT_FALSE(SetPadAxisRangeForTest(1, 0, 5));
  auto d = Open(0);
  DIPROPRANGE r = RangeOf(DIJOFS_Y);
  ASSERT_EQ(d->GetProperty(DIPROP_RANGE, &r.diph), DI_OK);
  EXPECT_EQ(r.lMin, 0);
  EXPECT_EQ(r.lMax, 1023);
  ASSERT_EQ(d->Acquire(), DI_OK);
  // Axis 1 is Y. Full deflection must land on the pad's own maximum, 1023, without any SetProperty
  // call.
  ASSERT_TRUE(SetVirtualJoystickAxis(0, 1, 32767));
  EXPECT_EQ(Read(*d).lY, 1023);
  // Later cases in this process get the usual pad again.
  EXPECT_TRUE(SetPadAxisRangeForTest(0, kPadAxisMin, kPadAxisMax));
}

TEST_F(InputJoystickDevice, HatsArePointsOfViewAndButtonsReadEighty) {
  // 34 buttons are two more than the state can hold, and two hats leave two of the four points of
  // view without a source.
  const int pad = AttachVirtualJoystick(2, 34, 2);
  ASSERT_EQ(pad, 0);
  auto d = Open(0);
  ASSERT_EQ(d->Acquire(), DI_OK);
  // Hat bits are 1 up, 2 right, 4 down and 8 left, and diagonals add them: 3 is up and right, 45
  // degrees, so 4500; 9 is up and left, 31500. North is 0, so a centred hat needs the separate
  // value kPovCentred.
  struct {
    unsigned hat;
    DWORD pov;
  } const povs[] = {{0, kPovCentred}, {1, 0},     {3, 4500},  {2, 9000},  {6, 13500},
                    {4, 18000},       {12, 22500}, {8, 27000}, {9, 31500}};
  for (const auto& p : povs) {
    // Moves the second hat only, so a mix-up of hat indices would show in rgdwPOV[0].
    ASSERT_TRUE(SetVirtualJoystickHat(pad, 1, p.hat));
    const DIJOYSTATE s = Read(*d);
    EXPECT_EQ(s.rgdwPOV[1], p.pov) << p.hat;
    EXPECT_EQ(s.rgdwPOV[0], kPovCentred);
    EXPECT_EQ(s.rgdwPOV[2], kPovCentred);  // no such hat
    EXPECT_EQ(s.rgdwPOV[3], kPovCentred);
  }
  ASSERT_TRUE(SetVirtualJoystickButton(pad, 0, true));
  ASSERT_TRUE(SetVirtualJoystickButton(pad, 31, true));
  ASSERT_TRUE(SetVirtualJoystickButton(pad, 33, true));  // beyond the state's 32
  const DIJOYSTATE s = Read(*d);
  // The first and last buttons that fit are down, and button 1 must stay 0 beside a pressed
  // neighbour.
  EXPECT_EQ(s.rgbButtons[0], 0x80);
  EXPECT_EQ(s.rgbButtons[1], 0);
  EXPECT_EQ(s.rgbButtons[31], 0x80);
}

TEST_F(InputJoystickDevice, FocusLossAndUnplugLoseTheInput) {
  ASSERT_EQ(AttachVirtualJoystick(2, 2), 0);
  auto d = Open(0);
  ASSERT_EQ(d->Acquire(), DI_OK);
  DIJOYSTATE s;
  ASSERT_EQ(d->GetDeviceState(sizeof s, &s), DI_OK);
  Focus(false);
  // The loss is reported once and unacquires the device, so the same read then gives
  // DIERR_NOTACQUIRED.
  EXPECT_EQ(d->GetDeviceState(sizeof s, &s), DIERR_INPUTLOST);
  EXPECT_FALSE(d->IsAcquired());
  EXPECT_EQ(d->GetDeviceState(sizeof s, &s), DIERR_NOTACQUIRED);
  Focus(true);
  // Getting the focus back is not enough; the device has to be acquired again.
  ASSERT_EQ(d->Acquire(), DI_OK);

  // Pulled out: lost; it cannot be acquired until the same pad is back, and
  // then the same device reads it again.
  ASSERT_TRUE(DetachVirtualJoystick(0));
  Pump();
  EXPECT_EQ(d->GetDeviceState(sizeof s, &s), DIERR_INPUTLOST);
  // The window still has the focus here, so the failure is due to the missing pad.
  EXPECT_EQ(d->Acquire(), DIERR_UNPLUGGED);
  EXPECT_TRUE(List().empty());
  // The new pad has the same product id and position as the old one and so the same instance id,
  // which is how the existing device finds it.
  ASSERT_EQ(AttachVirtualJoystick(2, 2), 0);
  ASSERT_EQ(d->Acquire(), DI_OK);
  ASSERT_TRUE(SetVirtualJoystickButton(0, 1, true));
  EXPECT_EQ(Read(*d).rgbButtons[1], 0x80);
  // Compares the listed id with the one the device was made with, before the pad was pulled out.
  EXPECT_TRUE(List()[0].guidInstance == d->GetInstance());
}

}  // namespace
