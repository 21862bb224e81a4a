// What the game's shared services (input, menus, state stack, help line)
// need of the main object. CDungeonMain implements it; tests implement it
// with a small fake, so the services run without a window or a game.
#pragma once

class CFastPlane;
class CDungeonInput;

class IDungeonHost {
 public:
  virtual ~IDungeonHost() = default;
  // 0 320x240 window, 1 640x480 window, 2 640x480 full screen.
  virtual int getDisplayMode() const = 0;
  // Elapsed milliseconds of the current frame.
  virtual int getFrameMs() const = 0;
  // The 320x240 picture the current frame is composed in.
  virtual CFastPlane* getBackPlane() = 0;
  // The game input object (null before runGame made it).
  virtual CDungeonInput* getInput() = 0;
  // Sound effect n of the effect table (0 cursor, 1 decide, 2 cancel...).
  virtual void playSoundEffect(int n) = 0;
  // null or "" clears the help line.
  virtual void setHelpLine(const char* text) = 0;
};

// The host of this process: the main object registers itself when it is
// made and unregisters when it goes. Menus made without an explicit host
// (every menu of the game) take this one.
void SetDungeonHost(IDungeonHost* host);
IDungeonHost* GetDungeonHost();
