#include "platform/input/Joystick.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/NativeWindow.h"

namespace {

constexpr UINT kIds = 16;

std::mutex g_lock;
bool g_started = false;
bool g_failed = false;
// Open SDL joysticks by instance id; closed when their device goes.
std::map<SDL_JoystickID, SDL_Joystick*> g_open;
// Joystick ids are ports: the SDL instance in each, -1 for an empty one. A
// pad keeps its id while it stays attached and a new pad takes the lowest
// free id, so pulling one pad out does not move the others to other ids.
std::array<SDL_JoystickID, kIds> g_ports = [] {
  std::array<SDL_JoystickID, kIds> p;
  p.fill(-1);
  return p;
}();

// Empties the ports of pads that went and gives new pads a port, in SDL's
// device order. Under g_lock.
void AssignPorts() {
  const int n = SDL_NumJoysticks();
  std::vector<SDL_JoystickID> attached;
  for (int i = 0; i < n; ++i) attached.push_back(SDL_JoystickGetDeviceInstanceID(i));
  for (SDL_JoystickID& port : g_ports) {
    if (port != -1 && std::find(attached.begin(), attached.end(), port) == attached.end()) port = -1;
  }
  for (SDL_JoystickID instance : attached) {
    if (std::find(g_ports.begin(), g_ports.end(), instance) != g_ports.end()) continue;
    auto free = std::find(g_ports.begin(), g_ports.end(), -1);
    if (free == g_ports.end()) break;  // more pads than ports: the rest wait
    *free = instance;
  }
}

// Pads get their ports when they come, as the system's ports do, not only
// when somebody asks for one.
void OnEvent(const SDL_Event& e) {
  if (e.type != SDL_JOYDEVICEADDED && e.type != SDL_JOYDEVICEREMOVED) return;
  std::lock_guard<std::mutex> lk(g_lock);
  if (g_started) AssignPorts();
}

bool Start() {
  if (g_started) return true;
  if (g_failed) return false;
  if (!StartJoystickInput()) {
    g_failed = true;
    return false;
  }
  AddNativeEventListener(&OnEvent);
  g_started = true;
  return true;
}

// The open joystick of an id, after SDL has looked at the devices again.
SDL_Joystick* JoystickOf(UINT id) {
  if (!Start() || id >= kIds) return nullptr;
  SDL_JoystickUpdate();
  // Drop joysticks that were pulled out.
  for (auto it = g_open.begin(); it != g_open.end();) {
    if (!SDL_JoystickGetAttached(it->second)) {
      SDL_JoystickClose(it->second);
      it = g_open.erase(it);
    } else {
      ++it;
    }
  }
  AssignPorts();
  const SDL_JoystickID instance = g_ports[id];
  if (instance == -1) return nullptr;
  auto it = g_open.find(instance);
  if (it != g_open.end()) return it->second;
  int index = -1;
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == instance) index = i;
  }
  SDL_Joystick* j = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (j == nullptr) return nullptr;
  g_open[instance] = j;
  SDL_JoystickUpdate();
  return j;
}

DWORD Axis(SDL_Joystick* j, int axis) {
  if (axis >= SDL_JoystickNumAxes(j)) return 32768;  // centred
  return static_cast<DWORD>(SDL_JoystickGetAxis(j, axis) + 32768);
}

DWORD Buttons(SDL_Joystick* j, int count) {
  DWORD word = 0;
  const int n = std::min(count, SDL_JoystickNumButtons(j));
  for (int i = 0; i < n; ++i) {
    if (SDL_JoystickGetButton(j, i)) word |= 1u << i;
  }
  return word;
}

}  // namespace

bool StartJoystickInput() {
  static const bool started = [] {
    // SDL drops pad changes while none of its windows has the keyboard
    // focus; our focus is our own (pushed events included), and the devices
    // decide themselves whether they read in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  }();
  return started;
}

UINT joyGetNumDevs() {
  std::lock_guard<std::mutex> lk(g_lock);
  return Start() ? kIds : 0;
}

UINT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size) {
  std::lock_guard<std::mutex> lk(g_lock);
  if (caps == nullptr || size < sizeof(JOYCAPSA)) return JOYERR_PARMS;
  if (!Start()) return MMSYSERR_NODRIVER;
  SDL_Joystick* j = JoystickOf(id);
  if (j == nullptr) return JOYERR_PARMS;
  std::memset(caps, 0, sizeof *caps);
  caps->wMid = SDL_JoystickGetVendor(j);
  caps->wPid = SDL_JoystickGetProduct(j);
  if (const char* name = SDL_JoystickName(j)) std::strncpy(caps->szPname, name, sizeof caps->szPname - 1);
  caps->wXmax = caps->wYmax = caps->wZmax = caps->wRmax = caps->wUmax = caps->wVmax = 65535;
  caps->wNumButtons = static_cast<UINT>(std::min(SDL_JoystickNumButtons(j), 32));
  caps->wMaxButtons = 32;
  caps->wNumAxes = static_cast<UINT>(std::min(SDL_JoystickNumAxes(j), 6));
  caps->wMaxAxes = 6;
  caps->wPeriodMin = 10;
  caps->wPeriodMax = 1000;
  return JOYERR_NOERROR;
}

UINT joyGetPos(UINT id, JOYINFO* info) {
  std::lock_guard<std::mutex> lk(g_lock);
  if (info == nullptr) return JOYERR_PARMS;
  if (!Start()) return MMSYSERR_NODRIVER;
  SDL_Joystick* j = JoystickOf(id);
  if (j == nullptr) return JOYERR_UNPLUGGED;
  info->wXpos = Axis(j, 0);
  info->wYpos = Axis(j, 1);
  info->wZpos = Axis(j, 2);
  info->wButtons = Buttons(j, 4);
  return JOYERR_NOERROR;
}

UINT joyGetPosEx(UINT id, JOYINFOEX* info) {
  std::lock_guard<std::mutex> lk(g_lock);
  if (info == nullptr || info->dwSize != sizeof(JOYINFOEX)) return JOYERR_PARMS;
  if (!Start()) return MMSYSERR_NODRIVER;
  SDL_Joystick* j = JoystickOf(id);
  if (j == nullptr) return JOYERR_UNPLUGGED;
  info->dwXpos = Axis(j, 0);
  info->dwYpos = Axis(j, 1);
  info->dwZpos = Axis(j, 2);
  info->dwRpos = Axis(j, 3);
  info->dwUpos = Axis(j, 4);
  info->dwVpos = Axis(j, 5);
  info->dwButtons = Buttons(j, 32);
  info->dwButtonNumber = 0;
  for (DWORD b = info->dwButtons; b != 0; b &= b - 1) ++info->dwButtonNumber;
  info->dwPOV = 0xFFFF;  // centred
  return JOYERR_NOERROR;
}
