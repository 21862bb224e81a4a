// SDL's display backend (platform-internal): windows of the core's window
// layer (or of its own for handles the core does not know), shown into
// through a hardware renderer's streaming texture where there is one, else
// straight through the window's own surface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/DisplayBackend.h"

class CSdlDisplay final : public IDisplayBackend {
 public:
  bool Open() override;
  void Close() override;
  bool SetFullScreen(HWND window, int width, int height) override;
  bool SetWindowed(HWND window, int width, int height) override;
  void LeaveFullScreen(HWND window) override;
  bool Show(HWND window, const VideoPicture& picture) override;
  // Shows the picture and reads back what the window then shows (the
  // whole output, scaled as on screen) as 0x00RRGGBB rows.
  bool ShowAndRead(HWND window, const VideoPicture& picture, std::vector<std::uint32_t>* shown, int* width,
                   int* height);
  // How the window shown into last is shown into: the name of its
  // renderer ("opengl", ...), "window surface", or "" before the first.
  const char* PresentsThrough() const;
};

// Where a pictureW x pictureH picture stands on an outputW x outputH
// output: scaled by one factor until it fills the output's width or height,
// centred, black bars on the two other sides (as SDL's logical size places
// it). Empty when either size is.
struct FitRect {
  int x = 0, y = 0, w = 0, h = 0;
};
FitRect FitPicture(int pictureW, int pictureH, int outputW, int outputH);

// The one SDL display of the process.
CSdlDisplay& SdlDisplay();

// A GL renderer string (glGetString(GL_RENDERER)) that names one of Mesa's
// software rasterizers: llvmpipe, softpipe or swrast, in any case.
bool IsSoftwareGlRenderer(const char* glRenderer);
