// Our stand-in for the display part of DirectDraw (used by the SDK for
// emulation only): a display device, a display mode (a window of a size, or
// full screen with a logical size), surfaces in plain memory in the
// display's pixel format, and the present step that shows the primary
// surface in the application window through an SDL streaming texture.
//
// The display's pixel format is a setting of this layer: RGB565 (16 bits a
// pixel) by default, XRGB8888 for a 32-bit desktop.
//
// Headless (SDL's offscreen driver) everything works the same. The screen
// work goes through a backend (DisplayBackend.h): SDL's, or the test display
// of platform/video/testing that reads back what was shown.
#pragma once

#include "platform/core/wintypes.h"

enum class VideoDisplayFormat { RGB565, XRGB8888 };

// The display's pixel format; takes effect for surfaces made afterwards.
void VideoSetDisplayFormat(VideoDisplayFormat format);
VideoDisplayFormat VideoGetDisplayFormat();
// Bits a pixel of the display: 16 or 32.
int VideoDisplayBitsPerPixel();

// Pixel format of a surface, as DirectDraw describes one.
struct VideoPixelFormat {
  int bitCount = 0;
  DWORD redMask = 0, greenMask = 0, blueMask = 0;
};

// The display device ("DirectDraw object"). Open starts SDL's video when
// nobody has; false when it cannot.
bool VideoOpenDevice();
void VideoCloseDevice();
bool VideoHasDevice();

// Display modes. Full screen shows the window on the whole desktop with the
// given logical size (the picture is scaled to fit); false when refused.
bool VideoSetFullScreenMode(HWND window, int width, int height, int bitDepth);
// A window whose client area is width x height.
bool VideoSetWindowedMode(HWND window, int width, int height);
// Leaves full screen (nothing when not in it).
void VideoRestoreDisplayMode(HWND window);
bool VideoIsFullScreen();

struct VideoSurface;

// The primary surface: the picture shown in `window` at each present.
VideoSurface* VideoCreatePrimary(HWND window, int width, int height);
// An off-screen surface in the display's format.
VideoSurface* VideoCreateSurface(int width, int height);
void VideoReleaseSurface(VideoSurface* surface);
// Pixel memory and format; false for a lost surface.
bool VideoLockSurface(VideoSurface* surface, BYTE** pixels, LONG* pitch, VideoPixelFormat* format);
void VideoUnlockSurface(VideoSurface* surface);
bool VideoIsSurfaceLost(const VideoSurface* surface);

// Uploads the primary surface into the window's streaming texture and shows
// it. False when there is nothing to show into.
bool VideoPresent(VideoSurface* primary);
// For the time nothing presents (a modal dialog holds the program's thread):
// SDL's pending events are taken in (on the event thread; they stay queued
// for the program's message pump) and the primary is shown again when its
// window was exposed since it was last shown (uncovered, restored from
// minimised), which leaves it blank or stale on the screen. True when it
// was shown.
bool VideoShowAgainIfExposed(VideoSurface* primary);
