// SDL's display backend (platform-internal): windows of the core's window
// layer (or of its own for handles the core does not know), a renderer and a
// streaming texture per window shown into.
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
};

// The one SDL display of the process.
CSdlDisplay& SdlDisplay();
