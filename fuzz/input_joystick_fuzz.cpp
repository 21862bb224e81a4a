// A pad reports what its driver says: any counts of axes, hats and buttons
// and any values, read through any ranges and dead zones the program may
// set, must give a state whose axes lie in their ranges and whose hats and
// buttons hold only the values a state can hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/input/JoystickDevice.h"

namespace {
struct Bytes {
  const uint8_t* p;
  size_t n;
  template <typename T>
  T Take() {
    T v{};
    const size_t k = n < sizeof v ? n : sizeof v;
    if (k != 0) std::memcpy(&v, p, k);  // an empty input has no bytes (and may have no pointer)
    p += k;
    n -= k;
    return v;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  JoystickDevice::Axis axes[8];
  for (JoystickDevice::Axis& a : axes) {
    // Only what SetProperty lets through: min < max, dead zone up to 10000.
    const LONG lo = in.Take<LONG>(), hi = in.Take<LONG>();
    if (lo < hi) {
      a.min = lo;
      a.max = hi;
    }
    a.deadZone = in.Take<uint16_t>() % 10001u;
  }
  const int deviceAxes = in.Take<int8_t>();
  JoystickDevice::PadReading pad;
  pad.axes = in.Take<int8_t>();
  pad.hats = in.Take<int8_t>();
  pad.buttons = in.Take<int8_t>();
  for (int16_t& v : pad.axis) v = in.Take<int16_t>();
  for (uint8_t& h : pad.hat) h = in.Take<uint8_t>();
  const uint32_t buttons = in.Take<uint32_t>();
  for (int i = 0; i < 32; ++i) pad.button[i] = (buttons >> i) & 1;

  DIJOYSTATE state;
  JoystickDevice::ReadState(axes, deviceAxes, pad, state);
  const LONG* values[8] = {&state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz,
                           &state.rglSlider[0], &state.rglSlider[1]};
  for (int i = 0; i < 8; ++i) {
    const bool shown = i < deviceAxes && i < pad.axes;
    if (shown && (*values[i] < axes[i].min || *values[i] > axes[i].max)) std::abort();
    if (!shown && *values[i] != 0) std::abort();
  }
  for (DWORD pov : state.rgdwPOV)
    if (pov != 0xFFFFFFFFu && (pov > 31500 || pov % 4500 != 0)) std::abort();
  for (BYTE b : state.rgbButtons)
    if (b != 0 && b != 0x80) std::abort();
  return 0;
}
