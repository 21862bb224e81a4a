/*
 * Sets up the application entry, pixel format and manager in that order, and on teardown deletes
 * the manager before touching the other two.
 */
#include "testing/BoundDisplay.h"

#include <stdexcept>
#include <string>

namespace tove_testing {

BoundDisplay::BoundDisplay(VideoDisplayFormat format, int width, int height, DWORD clockStart) : m_clock(clockStart) {
  CAppManager::Add(&m_app);
  VideoSetDisplayFormat(format);
  m_draw = std::make_unique<CFastDraw>(nullptr);
  if (width != 0) {
    const int result = m_draw->SetDisplay(false, width, height, 0);
    if (result != 0) {
      // A constructor that throws never reaches its destructor, so the teardown is repeated here.
      m_draw.reset();
      CAppManager::Remove(&m_app);
      VideoSetDisplayFormat(VideoDisplayFormat::RGB565);
      throw std::runtime_error("the display manager could not set a " + std::to_string(width) + "x" +
                               std::to_string(height) + " window (" + std::to_string(result) + ")");
    }
  }
}

BoundDisplay::~BoundDisplay() {
  // Left to member destruction, the manager would outlive the application's registration and the
  // chosen format.
  m_draw.reset();
  CAppManager::Remove(&m_app);
  VideoSetDisplayFormat(VideoDisplayFormat::RGB565);
}

}  // namespace tove_testing
