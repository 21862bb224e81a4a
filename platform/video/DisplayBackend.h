// The screen side of the display, behind one small interface: starting the
// screen, window modes, and showing a picture in a window. Video.cpp keeps
// the device, the surfaces and their pixel format and hands the screen work
// to the installed backend: SDL's (SdlDisplay.cpp, the default) or another
// one, such as the test display of platform/video/testing.
#pragma once

#include "platform/video/Video.h"

// A picture to show: rows of `format` pixels, `pitch` bytes apart.
struct VideoPicture {
  const BYTE* pixels = nullptr;
  LONG pitch = 0;
  int width = 0;
  int height = 0;
  VideoDisplayFormat format = VideoDisplayFormat::RGB565;
};

class IDisplayBackend {
 public:
  virtual ~IDisplayBackend() = default;
  // Starts the screen; false when it cannot.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // The window on the whole desktop, showing a width x height picture
  // scaled to fit; false when refused.
  virtual bool SetFullScreen(HWND window, int width, int height) = 0;
  // A window whose client area is width x height (leaving full screen).
  virtual bool SetWindowed(HWND window, int width, int height) = 0;
  virtual void LeaveFullScreen(HWND window) = 0;
  // Shows the picture in the window; false when there is nothing to show into.
  virtual bool Show(HWND window, const VideoPicture& picture) = 0;
};

// Installs the backend that every later display call uses (null: SDL's).
// Gives the one installed before (null for SDL's). The backend changes
// while the device is closed, or to one that shares the screen it had.
IDisplayBackend* VideoSetBackend(IDisplayBackend* backend);

// For backends: every live surface becomes lost, as when a task switch takes
// the screen out of full screen.
void VideoLoseAllSurfaces();
