/*
 * Passes the display calls on to SDL's one display, adding refusal, counting and read-back on the
 * way. Construction installs the object as the backend and remembers the former one, which
 * destruction puts back. Nested instances must therefore be destroyed in reverse order.
 */
#include "platform/video/testing/TestDisplay.h"

#include "platform/video/SdlDisplay.h"

CTestDisplay::CTestDisplay() : m_previous(VideoSetBackend(this)) {}

CTestDisplay::~CTestDisplay() { VideoSetBackend(m_previous); }

bool CTestDisplay::Open() { return SdlDisplay().Open(); }

void CTestDisplay::Close() { SdlDisplay().Close(); }

bool CTestDisplay::SetFullScreen(HWND window, int width, int height) {
  // A refusal returns before SDL's display is asked, so the window is not touched.
  return !m_refuseFullScreen && SdlDisplay().SetFullScreen(window, width, height);
}

bool CTestDisplay::SetWindowed(HWND window, int width, int height) {
  return SdlDisplay().SetWindowed(window, width, height);
}

void CTestDisplay::LeaveFullScreen(HWND window) { SdlDisplay().LeaveFullScreen(window); }

bool CTestDisplay::Show(HWND window, const VideoPicture& picture) {
  const bool shown = m_keepShown ? SdlDisplay().ShowAndRead(window, picture, &m_shown, &m_shownWidth, &m_shownHeight)
                                 : SdlDisplay().Show(window, picture);
  if (shown) ++m_presents;
  return shown;
}

bool CTestDisplay::Shown(std::vector<std::uint32_t>* pixels, int* width, int* height) const {
  // A width of zero marks that no picture was kept yet; the outputs are then left alone.
  if (m_shownWidth == 0) return false;
  *pixels = m_shown;
  *width = m_shownWidth;
  *height = m_shownHeight;
  return true;
}
