#include "game/flow/DungeonInput.h"

#include "game/flow/DungeonHost.h"
#include "game/flow/MusicService.h"

namespace {

// One virtual button: its keyboard keys (DirectInput key numbers) and its
// pad key (0 up, 1 down, 2 left, 3 right, 4 + k button k + 1; -1 none).
// The main Enter key (28) is deliberately no decide key.
struct ButtonKeys {
  int button;
  int keys[3];  // 0 ends the list early
  int pad;
};
constexpr ButtonKeys kButtonKeys[] = {
    {kKeyEsc, {1, 0, 0}, -1},           // Escape
    {kKeyUp, {200, 72, 0}, 0},          // cursor up, numeric pad 8
    {kKeyDown, {208, 80, 0}, 1},        // cursor down, numeric pad 2
    {kKeyLeft, {203, 75, 0}, 2},        // cursor left, numeric pad 4
    {kKeyRight, {205, 77, 0}, 3},       // cursor right, numeric pad 6
    {kKeyDecide, {156, 57, 44}, 4},     // numeric pad Enter, Space, Z; button 1
    {kKeyCancel, {82, 45, 0}, 5},       // numeric pad 0, X; button 2
    {kKeyTab, {15, 0, 0}, -1},          // Tab
    {kKeyShift, {83, 54, 42}, 6},       // numeric pad point, right and left Shift; button 3
};

const ButtonKeys* FindButton(int button) {
  for (const ButtonKeys& b : kButtonKeys) {
    if (b.button == button) return &b;
  }
  return nullptr;
}

const char* const kCursorFiles[CDungeonInput::kCursorCount] = {
    "data/etc/cursor.bmp", "data/etc/cursor1.bmp", "data/etc/cursor2.bmp", "data/etc/cursor3.bmp",
    "data/etc/cursor4.bmp",
};

}  // namespace

CDungeonKey::CDungeonKey() { m_pad.SetButtonMax(3); }

CDungeonKey::~CDungeonKey() = default;

template <class Test>
bool CDungeonKey::test(int button, Test keyTest) {
  if (!m_polled) return false;
  const ButtonKeys* b = FindButton(button);
  if (b == nullptr) return false;
  for (int key : b->keys) {
    if (key != 0 && keyTest(m_keyboard, key)) return true;
  }
  return b->pad >= 0 && keyTest(m_pad, b->pad);
}

bool CDungeonKey::isPressed(int button) {
  return test(button, [](CKeyBase& device, int key) { return device.IsKeyPress(key); });
}

bool CDungeonKey::isPushed(int button) {
  return test(button, [](CKeyBase& device, int key) { return device.IsKeyPush(key); });
}

void CDungeonKey::poll() {
  m_polled = true;
  m_pad.GetKeyState();
  m_keyboard.GetKeyState();
}

CDungeonInput::CDungeonInput(IDungeonHost* host) : m_host(host) {
  createKey();
  for (int i = 0; i < kCursorCount; ++i) {
    // A missing picture leaves that cursor empty; nothing is said.
    m_cursorPictures[i].Load(kCursorFiles[i], true);
    m_cursorPictures[i].SetKeepContents(true);
  }
  setCursorKeys();
  m_cursorLayer.Show(true);
  setCursor(0);
}

CDungeonInput::~CDungeonInput() { deleteKey(); }

void CDungeonInput::createKey() { m_key = std::make_unique<CDungeonKey>(); }

void CDungeonInput::deleteKey() { m_key.reset(); }

void CDungeonInput::poll() {
  m_mouse.Flush();
  m_key->poll();
}

void CDungeonInput::setMouseMode(bool mouse) {
  m_mouseMode = mouse;
  m_cursorLayer.Show(mouse);
}

void CDungeonInput::setCursor(int n) {
  if (n < 0 || n >= m_cursorCount) return;
  if (n != m_cursor) {
    m_cursor = n;
    // Lent: the layer never deletes the picture.
    m_cursorLayer.SetPlane(smart_ptr<CPlaneBase>(&m_cursorPictures[n], false), 0, 0);
  }
  setMouseMode(m_mouseMode);
}

void CDungeonInput::setCursorKeys() {
  for (CFastPlane& picture : m_cursorPictures) {
    int w = 0, h = 0;
    picture.GetSize(w, h);
    if (w > 0 && h > 0) picture.SetColorKeyPos(w - 1, 0);
  }
}

void CDungeonInput::getMousePos(int& x, int& y, bool scale) {
  if (!m_mouseMode) {
    x = y = -1;
    return;
  }
  m_mouse.GetXY(x, y);
  if (scale && m_host != nullptr && m_host->getDisplayMode() != 0) {
    x /= 2;
    y /= 2;
  }
}

bool CDungeonInput::isMouseButtonPushed(bool decide) {
  if (!m_mouseMode) return false;
  return decide ? m_mouse.IsLPush() : m_mouse.IsRPush();
}

bool CDungeonInput::isButtonPressed(bool decide) {
  if (decide) return m_mouse.LButton() || m_key->isPressed(kKeyDecide);
  return m_mouse.RButton() || m_key->isPressed(kKeyCancel);
}

bool CDungeonInput::isButtonPushed(bool decide) {
  return m_key->isPushed(decide ? kKeyDecide : kKeyCancel) || isMouseButtonPushed(decide);
}

int CDungeonInput::newZoneGroup() {
  int id = 0;
  while (m_zoneGroups.count(id) != 0) ++id;
  m_zoneGroups[id] = ZoneGroup();
  return id;
}

void CDungeonInput::deleteZoneGroup(int id) { m_zoneGroups.erase(id); }

CDungeonInput::ZoneGroup& CDungeonInput::group(int id) { return m_zoneGroups[id]; }

const CDungeonInput::ZoneGroup* CDungeonInput::findZoneGroup(int id) const {
  auto it = m_zoneGroups.find(id);
  return it == m_zoneGroups.end() ? nullptr : &it->second;
}

void CDungeonInput::addZone(int id, int left, int top, int width, int height, int value, bool keyStop, bool sound,
                            int cursor) {
  group(id).zones.push_back({left, top, left + width, top + height, value, cursor, keyStop, sound});
}

void CDungeonInput::clearZones(int id) { group(id).zones.clear(); }

int CDungeonInput::getZoneCurrent(int id) { return group(id).current; }

void CDungeonInput::setZoneCurrent(int id, int value) { group(id).current = value; }

int CDungeonInput::hitTestZone(int id, int x, int y, bool& sound) {
  for (const Zone& z : group(id).zones) {
    if (z.left <= x && x < z.right && z.top <= y && y < z.bottom) {
      setCursor(z.cursor);
      sound = z.sound;
      return z.value;
    }
  }
  return -1;
}

void CDungeonInput::updateZoneGroup(int id) {
  ZoneGroup& g = group(id);
  g.previous = g.current;
  bool sound = true;
  if (m_mouseMode) {
    int x = 0, y = 0;
    getMousePos(x, y, g.scaleMouse);
    g.current = hitTestZone(id, x, y, sound);
    if (g.current == -1) setCursor(0);
  } else if (!g.zones.empty()) {
    // A group without zones keeps its values: there is nothing to step to
    // and no first zone to fall back on.
    const int n = static_cast<int>(g.zones.size());
    const bool up = m_key->isPushed(kKeyUp);
    if (up || m_key->isPushed(kKeyDown)) {
      g.movedByKeys = true;
      const int step = up ? -1 : 1;
      int e = 0;
      for (int i = 0; i < n; ++i) {
        if (g.zones[static_cast<size_t>(i)].value == g.current) {
          e = i;
          break;
        }
      }
      // At most one round; without any key-stop zone e comes back to where
      // it started.
      for (int i = 0; i < n; ++i) {
        e = (e + n + step) % n;
        if (g.zones[static_cast<size_t>(e)].keyStop) {
          sound = g.zones[static_cast<size_t>(e)].sound;
          break;
        }
      }
      g.current = g.zones[static_cast<size_t>(e)].value;
    } else {
      bool found = false;
      for (const Zone& z : g.zones) found = found || z.value == g.current;
      if (!found) g.current = g.previous = g.zones.front().value;
    }
  }
  if (g.current != g.previous && g.current != -1 && sound && m_host != nullptr) m_host->playSoundEffect(kSoundCursor);
}
