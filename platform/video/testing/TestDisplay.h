// The display backend of tests: SDL's display (headless under the offscreen
// driver) with what a test needs to see and to provoke. It counts presents,
// keeps a copy of what the window shows when asked (reading the window costs
// a read of the whole output each frame), refuses full screen on request,
// and loses every surface as a task switch out of full screen does.
//
// Installed for its lifetime; the one installed before comes back after:
//
//   CTestDisplay display;
//   display.KeepShown(true);
//   ... present ...
//   display.Shown(&pixels, &w, &h);
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/DisplayBackend.h"

class CTestDisplay final : public IDisplayBackend {
 public:
  CTestDisplay();
  ~CTestDisplay() override;
  CTestDisplay(const CTestDisplay&) = delete;
  CTestDisplay& operator=(const CTestDisplay&) = delete;

  bool Open() override;
  void Close() override;
  bool SetFullScreen(HWND window, int width, int height) override;
  bool SetWindowed(HWND window, int width, int height) override;
  void LeaveFullScreen(HWND window) override;
  bool Show(HWND window, const VideoPicture& picture) override;

  // Full-screen modes are refused (as a system that denies exclusive mode).
  void RefuseFullScreen(bool refuse) { m_refuseFullScreen = refuse; }
  // Every live surface becomes lost.
  void LoseAllSurfaces() { VideoLoseAllSurfaces(); }
  // Keep a copy of each shown picture from now on (off at first).
  void KeepShown(bool keep) { m_keepShown = keep; }
  // The last kept picture as the window showed it, 0x00RRGGBB rows, and its
  // size; false before the first kept one.
  bool Shown(std::vector<std::uint32_t>* pixels, int* width, int* height) const;
  // Pictures shown since the display was installed.
  int Presents() const { return m_presents; }

 private:
  IDisplayBackend* m_previous = nullptr;
  bool m_refuseFullScreen = false;
  bool m_keepShown = false;
  int m_presents = 0;
  std::vector<std::uint32_t> m_shown;
  int m_shownWidth = 0;
  int m_shownHeight = 0;
};
