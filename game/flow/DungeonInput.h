// The game's input: CDungeonKey turns the keyboard and one game pad into a
// few virtual buttons; CDungeonInput adds the mouse (a cursor drawn as a
// picture, decide and cancel through the buttons) and click-zone groups,
// lists of rectangles that menus and screens register so that the mouse, or
// the up and down keys, select among them. Sampled once a frame by poll().
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/draw/Layer.h"
#include "toveSDK/frame/JoyStick.h"
#include "toveSDK/frame/Keyboard.h"
#include "toveSDK/frame/Mouse.h"

class IDungeonHost;

// Virtual buttons of CDungeonKey. Other numbers read as not pressed.
enum DungeonKeyButton {
  kKeyEsc = 0,
  kKeyUp = 1,
  kKeyDown = 2,
  kKeyLeft = 3,
  kKeyRight = 4,
  kKeyDecide = 5,
  kKeyCancel = 6,
  kKeyTab = 10,
  kKeyShift = 11,
};

class CDungeonKey {
 public:
  CDungeonKey();
  virtual ~CDungeonKey();
  CDungeonKey(const CDungeonKey&) = delete;
  CDungeonKey& operator=(const CDungeonKey&) = delete;

  // Any of the button's keyboard keys or its pad entry is down; false until
  // the first poll.
  bool isPressed(int button);
  // The same, down now and not in the previous sample.
  bool isPushed(int button);
  // Reads the pad, then the keyboard.
  void poll();

  CDirectInput& keyboard() { return m_keyboard; }
  CJoyStick& pad() { return m_pad; }

 private:
  template <class Test>
  bool test(int button, Test keyTest);

  bool m_polled = false;
  CDirectInput m_keyboard;
  CJoyStick m_pad;  // three buttons
};

class CDungeonInput {
 public:
  static constexpr int kCursorCount = 5;

  struct Zone {
    int left, top, right, bottom;  // right and bottom exclusive
    int value;
    int cursor;     // cursor picture shown over the zone
    bool keyStop;   // the up and down keys stop here
    bool sound;     // moving onto the zone plays sound effect 0
  };
  struct ZoneGroup {
    int current = 0;
    int previous = 0;
    bool scaleMouse = true;  // zones in 320x240 coordinates
    bool movedByKeys = false;
    std::vector<Zone> zones;
  };

  // Makes the key object, loads the five cursor pictures, keys them, shows
  // the cursor layer and selects cursor 0. host gives the display mode and
  // plays the cursor sound.
  explicit CDungeonInput(IDungeonHost* host);
  virtual ~CDungeonInput();
  CDungeonInput(const CDungeonInput&) = delete;
  CDungeonInput& operator=(const CDungeonInput&) = delete;

  // Samples the mouse, then the pad and the keyboard.
  void poll();
  // true: mouse mode (cursor layer shown); false: keyboard and pad.
  void setMouseMode(bool mouse);
  bool isMouseMode() const { return m_mouseMode; }
  // Cursor picture n with hot spot (0, 0); the input mode decides whether
  // the layer shows.
  void setCursor(int n);
  int getCursor() const { return m_cursor; }
  // Colour key of every cursor picture from its top-right pixel; again
  // after a display change.
  void setCursorKeys();
  // The sampled mouse position, halved with scale in the 640x480 modes;
  // (-1, -1) outside mouse mode.
  void getMousePos(int& x, int& y, bool scale);
  // Mouse mode only: the left (decide) or right button pushed this frame.
  bool isMouseButtonPushed(bool decide);
  // Decide: left button down or virtual button 5 held; cancel: right button
  // or button 6. The mouse buttons count in both modes.
  bool isButtonPressed(bool decide);
  // Button 5 or 6 newly pressed, or isMouseButtonPushed.
  bool isButtonPushed(bool decide);

  // The smallest free id, with an empty group.
  int newZoneGroup();
  void deleteZoneGroup(int id);
  // Group ids not yet made are made empty by these four.
  void addZone(int id, int left, int top, int width, int height, int value, bool keyStop, bool sound, int cursor);
  void clearZones(int id);
  int getZoneCurrent(int id);
  void setZoneCurrent(int id, int value);
  // Value of the first zone that holds (x, y), selecting its cursor and
  // giving its sound flag; -1 and sound untouched when none does.
  int hitTestZone(int id, int x, int y, bool& sound);
  // The group's per-frame step (mouse hit test, or the up and down keys
  // stepping between key-stop zones with wrap-around; sound effect 0 when
  // the value changes).
  void updateZoneGroup(int id);
  const ZoneGroup* findZoneGroup(int id) const;

  CDungeonKey* getKey() { return m_key.get(); }
  CMouseEx& getMouse() { return m_mouse; }
  CMouseLayer& getCursorLayer() { return m_cursorLayer; }
  CFastPlane& getCursorPicture(int n) { return m_cursorPictures[n]; }

 private:
  void createKey();
  void deleteKey();
  ZoneGroup& group(int id);

  bool m_mouseMode = false;
  int m_cursor = -1;
  int m_cursorCount = kCursorCount;
  std::map<int, ZoneGroup> m_zoneGroups;
  CMouseLayer m_cursorLayer;
  CFastPlane m_cursorPictures[kCursorCount];  // lent to the layer
  CMouseEx m_mouse;
  std::unique_ptr<CDungeonKey> m_key;
  IDungeonHost* m_host;
};
