#include "platform/input/Keyboard.h"
#include "platform/input/testing/InputTesting.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/core/NativeWindow.h"
#include "platform/input/KeyTable.h"

namespace {

// Process-wide keyboard state, kept from the SDL events that the message
// pump drains. SDL's own key array is not used: events pushed into the queue
// (and events of windows SDL does not know the focus of) never reach it.
struct Watcher {
  std::mutex lock;
  bool open = false;
  BYTE keys[256] = {};
  Uint32 focusId = 0;   // SDL id of the window with the keyboard focus
  unsigned epoch = 1;   // counts focus losses; a device acquired in an older
                        // epoch has lost its input
  bool sawFocus = false;  // a focus event came since the program started
};

Watcher& W() {
  static Watcher w;
  return w;
}

void OnEvent(const SDL_Event& e) {
  Watcher& w = W();
  std::lock_guard<std::mutex> lk(w.lock);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const BYTE dik = DirectInputKeyOf(e.key.keysym.scancode);
      if (dik != 0) w.keys[dik] = e.type == SDL_KEYDOWN ? 0x80 : 0x00;
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        w.sawFocus = true;
        w.focusId = e.window.windowID;
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        w.sawFocus = true;
        if (w.focusId == e.window.windowID) w.focusId = 0;
        // Keys let go while the focus is elsewhere are never seen released.
        std::memset(w.keys, 0, sizeof w.keys);
        ++w.epoch;
      }
      break;
    default:
      break;
  }
}

Uint32 IdOf(HWND window) {
  SDL_Window* sdl = NativeWindowOf(window);
  return sdl != nullptr ? SDL_GetWindowID(sdl) : 0;
}

// The focus is followed from the start of the program, as the system does:
// a device made after the window won the focus must know it has it. The
// listener only runs while the event thread pumps.
const bool g_watching = [] {
  AddNativeEventListener(&OnEvent);
  return true;
}();

}  // namespace

bool OpenKeyboardInput() {
  Watcher& w = W();
  {
    std::lock_guard<std::mutex> lk(w.lock);
    if (w.open) return true;
  }
  if (!g_watching || !EnsureNativeVideo()) return false;
  std::lock_guard<std::mutex> lk(w.lock);
  if (w.open) return true;
  // Before any focus event was seen, start from what SDL knows: the focus
  // and the keys held before anyone watched.
  if (!w.sawFocus) {
    if (SDL_Window* f = SDL_GetKeyboardFocus()) w.focusId = SDL_GetWindowID(f);
    int n = 0;
    const Uint8* state = SDL_GetKeyboardState(&n);
    for (int sc = 0; sc < n; ++sc) {
      const BYTE dik = DirectInputKeyOf(static_cast<SDL_Scancode>(sc));
      if (dik != 0 && state[sc]) w.keys[dik] = 0x80;
    }
  }
  w.open = true;
  return true;
}

bool WindowHasKeyboardFocus(HWND window) {
  const Uint32 id = IdOf(window);
  Watcher& w = W();
  std::lock_guard<std::mutex> lk(w.lock);
  return id != 0 && w.focusId == id;
}

void ReadKeyboardBytes(BYTE out[256]) {
  Watcher& w = W();
  std::lock_guard<std::mutex> lk(w.lock);
  std::memcpy(out, w.keys, sizeof w.keys);
}

namespace {
std::atomic<int> g_forcedLost{0};
}  // namespace

void ForceInputLostForTest(int reads) { g_forcedLost = reads > 0 ? reads : 0; }

bool TakeForcedInputLost() {
  int n = g_forcedLost.load();
  while (n > 0) {
    if (g_forcedLost.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

bool TakeForegroundFocus(HWND window, unsigned* epoch) {
  const Uint32 id = IdOf(window);
  Watcher& w = W();
  std::lock_guard<std::mutex> lk(w.lock);
  if (id == 0 || w.focusId != id) return false;
  if (epoch != nullptr) *epoch = w.epoch;
  return true;
}

bool ForegroundLostSince(unsigned epoch) {
  Watcher& w = W();
  std::lock_guard<std::mutex> lk(w.lock);
  return w.epoch != epoch;
}

HRESULT KeyboardDevice::Acquire() {
  m_acquired = TakeForegroundFocus(m_window, &m_epoch);
  return m_acquired ? DI_OK : DIERR_OTHERAPPHASPRIO;
}

HRESULT KeyboardDevice::GetDeviceState(DWORD size, void* data) {
  if (size != 256 || data == nullptr) return DIERR_INVALIDPARAM;
  if (!m_acquired) return DIERR_NOTACQUIRED;
  if (ForegroundLostSince(m_epoch) || TakeForcedInputLost()) {
    m_acquired = false;
    return DIERR_INPUTLOST;
  }
  ReadKeyboardBytes(static_cast<BYTE*>(data));
  return DI_OK;
}

HRESULT KeyboardDevice::SetCooperativeLevel(HWND window, DWORD) {
  if (IdOf(window) == 0) return DIERR_INVALIDPARAM;
  m_window = window;
  m_acquired = false;
  return DI_OK;
}

DirectInputInterface* DirectInputInterface::Create(DWORD version) {
  if (!OpenKeyboardInput()) return nullptr;
  return new DirectInputInterface(version);
}
