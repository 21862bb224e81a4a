/*
 * Lists attached pads, makes device objects for them and reads their state in DirectInput's terms,
 * on top of SDL joysticks. EnumDevices hands out computed instance ids; CreateJoystick and Acquire
 * search the attached pads to turn such an id back into an SDL index, because indexes shift as
 * pads come and go. A device needs its data format and window before Acquire. From then on Poll
 * refreshes SDL's values and GetDeviceState scales them, until a lost foreground or pad drops the
 * acquisition and the caller has to acquire again.
 */
#include "platform/input/JoystickDevice.h"
#include "platform/input/testing/InputTesting.h"

#include "platform/core/NativeWindow.h"
#include "platform/input/Joystick.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Device objects alive now: raised by the constructor, lowered by the destructor, read by a test
// hook.
std::atomic<int> g_live{0};

bool StartPads() { return StartJoystickInput(); }

// The instance id of the pad at an SDL device index: its product id mixed
// with its position among the attached pads of the same product, so that
// pulling a pad out and putting it back gives the same id.
GUID InstanceOf(int index) {
  // With pads of products A, B, A at indexes 0, 1, 2 the ordinals are 0, 0, 1. Only the ordinal
  // tells twins apart, as the other fields depend on the product alone.
  const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(index);
  std::uint16_t ordinal = 0;
  for (int i = 0; i < index; ++i) {
    const SDL_JoystickGUID other = SDL_JoystickGetDeviceGUID(i);
    if (std::memcmp(other.data, product.data, sizeof product.data) == 0) ++ordinal;
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a over the product id
  for (Uint8 b : product.data) hash = (hash ^ b) * 16777619u;
  GUID g{};
  g.Data1 = hash;
  g.Data2 = ordinal;
  g.Data3 = 0x7E0A;  // marks ids made here
  // Folds the 16 product bytes into 8 by XOR of the two halves.
  for (int i = 0; i < 8; ++i) g.Data4[i] = product.data[i] ^ product.data[8 + i];
  return g;
}

// The product id is SDL's 16 bytes unchanged, so twins share it while their instance ids differ.
GUID ProductOf(int index) {
  const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(index);
  GUID g{};
  std::memcpy(&g, product.data, sizeof g);
  return g;
}

// Device index of the attached pad with an instance id, or -1.
int IndexOf(const GUID& instance) {
  // The index holds only until SDL's device list changes, so callers open the pad right after
  // asking. SDL failing to start also gives -1.
  if (!StartPads()) return -1;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    if (InstanceOf(i) == instance) return i;
  }
  return -1;
}

// The length is passed along, so zero bytes inside the id do not cut the key short.
std::string KeyOf(const GUID& g) { return std::string(reinterpret_cast<const char*>(&g), sizeof g); }

// Ranges the pads report of their own (test pads may differ from SDL's).
struct PadRanges {
  std::mutex lock;
  // Lowest and highest axis value, keyed by KeyOf of the instance id. Read and written under the
  // lock.
  std::map<std::string, std::pair<LONG, LONG>> byInstance;
};
PadRanges& Ranges() {
  static PadRanges r;
  return r;
}

// SDL's names are UTF-8; the system's text is Shift-JIS. Names are only
// shown, so anything beyond ASCII becomes '?'.
void CopyName(char* out, size_t size, const char* name) {
  size_t i = 0;
  for (; name != nullptr && name[i] != 0 && i + 1 < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    out[i] = c < 0x80 ? static_cast<char>(c) : '?';
  }
  out[i] = 0;
}

// Hundredths of a degree clockwise from up, so right is 9000. A centred hat, or a combination not
// listed, gives kPovCentred.
DWORD PovOf(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

// The six axes and two sliders of DIJOYSTATE, in the order GetDeviceState fills them.
constexpr int kShownAxes = 8;
// Dead zones count in ten-thousandths of the travel from the centre: 2000 is a fifth of it.
constexpr DWORD kMaxDeadZone = 10000;

}  // namespace

// --- the DirectInput object's joystick side ----------------------------------------

HRESULT DirectInputInterface::EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD) {
  // Only a missing callback is an error. Another device type, or SDL failing to start, gives DI_OK
  // with no calls.
  if (callback == nullptr) return DIERR_INVALIDPARAM;
  // Only joysticks are listed: the keyboard is made directly and the mouse
  // comes through window messages.
  if ((devType & 0xFF) != DIDEVTYPE_JOYSTICK || !StartPads()) return DI_OK;
  SDL_JoystickUpdate();  // let SDL notice pads that came or went
  // Only attached devices exist here, whatever the flags ask.
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    DIDEVICEINSTANCEA inst{};
    inst.dwSize = sizeof inst;
    inst.guidInstance = InstanceOf(i);
    inst.guidProduct = ProductOf(i);
    inst.dwDevType = DIDEVTYPE_JOYSTICK;
    CopyName(inst.tszInstanceName, sizeof inst.tszInstanceName, SDL_JoystickNameForIndex(i));
    CopyName(inst.tszProductName, sizeof inst.tszProductName, SDL_JoystickNameForIndex(i));
    if (callback(&inst, context) == DIENUM_STOP) break;
  }
  return DI_OK;
}

HRESULT DirectInputInterface::CreateJoystick(const GUID& instance, JoystickDevice** device) {
  if (device == nullptr) return DIERR_INVALIDPARAM;
  *device = nullptr;
  const int index = IndexOf(instance);
  if (index < 0) return DIERR_DEVICENOTREG;
  // Opened just to count the axes. SDL counts opens, so the close below does not take the pad from
  // another holder; the device opens it again in Acquire.
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  if (pad == nullptr) return DIERR_DEVICENOTREG;
  const int axes = std::max(0, SDL_JoystickNumAxes(pad));
  SDL_JoystickClose(pad);
  *device = new JoystickDevice(instance, axes);
  return DI_OK;
}

// --- one joystick device ------------------------------------------------------------

JoystickDevice::JoystickDevice(const GUID& instance, int axes) : m_instance(instance), m_axes(axes) {
  ++g_live;
  PadRanges& r = Ranges();
  std::lock_guard<std::mutex> lk(r.lock);
  // A range recorded for this pad replaces the defaults on every axis. It is read here once, so
  // recording one later does not reach devices that exist already.
  auto it = r.byInstance.find(KeyOf(instance));
  if (it != r.byInstance.end()) {
    for (Axis& a : m_axis) {
      a.min = it->second.first;
      a.max = it->second.second;
    }
  }
}

JoystickDevice::~JoystickDevice() {
  // Closes the pad if the device is still acquired.
  Unacquire();
  --g_live;
}

HRESULT JoystickDevice::SetDataFormat(DWORD stateSize) {
  if (m_acquired) return DIERR_ACQUIRED;
  // DIJOYSTATE is the one layout accepted, which lets GetDeviceState copy a whole one out. A zero
  // m_format means no format was set.
  if (stateSize != sizeof(DIJOYSTATE)) return DIERR_INVALIDPARAM;
  m_format = stateSize;
  return DI_OK;
}

HRESULT JoystickDevice::SetCooperativeLevel(HWND window, DWORD) {
  // Checked before anything changes, so a bad window leaves the device acquired as it was.
  if (NativeWindowOf(window) == nullptr) return DIERR_INVALIDPARAM;
  Unacquire();
  m_window = window;
  return DI_OK;
}

JoystickDevice::Axis* JoystickDevice::AxisAt(const DIPROPHEADER* header) {
  // dwObj is a byte offset into DIJOYSTATE, whose axes are 4 bytes each: 8 is lZ, index 2. A pad
  // with two axes has no such object, and offset 6 falls inside an axis.
  if (header->dwObj % 4 != 0) return nullptr;
  const DWORD i = header->dwObj / 4;
  if (i >= static_cast<DWORD>(std::min(m_axes, kShownAxes))) return nullptr;
  return &m_axis[i];
}

HRESULT JoystickDevice::GetProperty(DWORD property, DIPROPHEADER* header) {
  if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  if (property != DIPROP_RANGE && property != DIPROP_DEADZONE) return DIERR_UNSUPPORTED;
  const DWORD size = property == DIPROP_RANGE ? sizeof(DIPROPRANGE) : sizeof(DIPROPDWORD);
  // The size must fit the property before the header is cast to the larger struct. Reading works
  // on one axis by offset; the whole-device form is for SetProperty only.
  if (header->dwSize != size || header->dwHow != DIPH_BYOFFSET) return DIERR_INVALIDPARAM;
  const Axis* a = AxisAt(header);
  if (a == nullptr) return DIERR_OBJECTNOTFOUND;
  if (property == DIPROP_RANGE) {
    auto* range = reinterpret_cast<DIPROPRANGE*>(header);
    range->lMin = a->min;
    range->lMax = a->max;
  } else {
    reinterpret_cast<DIPROPDWORD*>(header)->dwData = a->deadZone;
  }
  return DI_OK;
}

HRESULT JoystickDevice::SetProperty(DWORD property, const DIPROPHEADER* header) {
  if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  if (property != DIPROP_RANGE && property != DIPROP_DEADZONE) return DIERR_UNSUPPORTED;
  const DWORD size = property == DIPROP_RANGE ? sizeof(DIPROPRANGE) : sizeof(DIPROPDWORD);
  if (header->dwSize != size) return DIERR_INVALIDPARAM;
  if (m_acquired) return DIERR_ACQUIRED;
  Axis* first = nullptr;
  Axis* last = nullptr;
  // The whole-device form sets all eight slots, including those the pad has no axis for.
  if (header->dwHow == DIPH_DEVICE && header->dwObj == 0) {
    first = m_axis;
    last = m_axis + kShownAxes;
  } else if (header->dwHow == DIPH_BYOFFSET) {
    first = AxisAt(header);
    if (first == nullptr) return DIERR_OBJECTNOTFOUND;
    last = first + 1;
  } else {
    return DIERR_INVALIDPARAM;
  }
  if (property == DIPROP_RANGE) {
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    // Keeps min below max, which the clamp in Scale relies on.
    if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
    for (Axis* a = first; a != last; ++a) {
      a->min = range->lMin;
      a->max = range->lMax;
    }
  } else {
    const DWORD zone = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    if (zone > kMaxDeadZone) return DIERR_INVALIDPARAM;
    for (Axis* a = first; a != last; ++a) a->deadZone = zone;
  }
  return DI_OK;
}

HRESULT JoystickDevice::Acquire() {
  if (m_acquired) return DI_OK;
  if (m_format == 0 || m_window == nullptr) return DIERR_INVALIDPARAM;
  unsigned epoch = 0;
  // The epoch marks this hold on the foreground; GetDeviceState compares against it to notice a
  // later loss.
  if (!TakeForegroundFocus(m_window, &epoch)) return DIERR_OTHERAPPHASPRIO;
  const int index = IndexOf(m_instance);
  SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (pad == nullptr) return DIERR_UNPLUGGED;
  // Set only once everything has succeeded, so a failed attempt leaves the device unacquired and
  // can be repeated.
  m_pad = pad;
  m_epoch = epoch;
  m_acquired = true;
  return DI_OK;
}

HRESULT JoystickDevice::Unacquire() {
  // Makes repeated calls harmless; the destructor and SetCooperativeLevel call this without
  // checking first.
  if (!m_acquired) return S_FALSE;
  SDL_JoystickClose(static_cast<SDL_Joystick*>(m_pad));
  m_pad = nullptr;
  m_acquired = false;
  return DI_OK;
}

HRESULT JoystickDevice::Poll() {
  if (!m_acquired) return DIERR_NOTACQUIRED;
  // GetDeviceState does not update SDL itself, so this is what brings fresh values for it to read.
  SDL_JoystickUpdate();
  return DI_OK;
}

LONG JoystickDevice::Scale(const Axis& a, int padValue) const {
  // Centre-relative position -1..1 of the pad's -32768..32767.
  double u = (static_cast<double>(padValue) + 32768.0) / 65535.0 * 2.0 - 1.0;
  if (a.deadZone > 0) {
    const double zone = a.deadZone / static_cast<double>(kMaxDeadZone);
    const double m = std::fabs(u);
    // Travel beyond the zone is stretched back to the full 0..1, so the value does not jump at the
    // edge. With dead zone 2000 and range -1000..1000, pad value 16384 gives u = 0.5, then (0.5 -
    // 0.2) / 0.8 = 0.375, and 375 as the result. The zone >= 1 test also avoids dividing by zero.
    u = m <= zone || zone >= 1.0 ? 0.0 : std::copysign((m - zone) / (1.0 - zone), u);
  }
  // Taken in double because max - min of a wide range can overflow a LONG.
  const double span = static_cast<double>(a.max) - static_cast<double>(a.min);
  const double v = static_cast<double>(a.min) + (u + 1.0) / 2.0 * span;
  return static_cast<LONG>(std::clamp<long long>(std::llround(v), a.min, a.max));
}

HRESULT JoystickDevice::GetDeviceState(DWORD size, void* data) {
  if (data == nullptr || m_format == 0 || size != m_format) return DIERR_INVALIDPARAM;
  if (!m_acquired) return DIERR_NOTACQUIRED;
  auto* pad = static_cast<SDL_Joystick*>(m_pad);
  // Any of the three ends the acquisition. This call reports the loss once; later ones get
  // DIERR_NOTACQUIRED until Acquire succeeds.
  if (ForegroundLostSince(m_epoch) || !SDL_JoystickGetAttached(pad) || TakeForcedInputLost()) {
    Unacquire();
    return DIERR_INPUTLOST;
  }
  DIJOYSTATE state{};
  LONG* axes[kShownAxes] = {&state.lX,  &state.lY,  &state.lZ,          &state.lRx,
                            &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
  // Bounded by the count taken at creation as well as the pad's present one. Axes past the bound
  // stay 0.
  const int nAxes = std::min({m_axes, SDL_JoystickNumAxes(pad), kShownAxes});
  for (int i = 0; i < nAxes; ++i) *axes[i] = Scale(m_axis[i], SDL_JoystickGetAxis(pad, i));
  const int nHats = std::min(SDL_JoystickNumHats(pad), 4);
  // All four entries are written, because a hat left at 0 would read as pressed up.
  for (int i = 0; i < 4; ++i) state.rgdwPOV[i] = i < nHats ? PovOf(SDL_JoystickGetHat(pad, i)) : kPovCentred;
  const int nButtons = std::min(SDL_JoystickNumButtons(pad), 32);
  // A pressed button is the high bit of its byte.
  for (int i = 0; i < nButtons; ++i) state.rgbButtons[i] = SDL_JoystickGetButton(pad, i) ? 0x80 : 0;
  std::memcpy(data, &state, sizeof state);
  return DI_OK;
}

// --- test hooks ---------------------------------------------------------------------

int LiveJoystickDevicesForTest() { return g_live.load(); }

bool SetPadAxisRangeForTest(int deviceIndex, LONG min, LONG max) {
  if (!StartPads() || deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks() || min >= max) return false;
  PadRanges& r = Ranges();
  std::lock_guard<std::mutex> lk(r.lock);
  // Stored under the instance id and not the index, so the range follows the pad when indexes
  // shift. Devices created from now on take it up.
  r.byInstance[KeyOf(InstanceOf(deviceIndex))] = {min, max};
  return true;
}
