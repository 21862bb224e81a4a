#include "toveSDK/draw/Layer.h"

#include <list>

#include "platform/input/Mouse.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/draw/PlaneBase.h"
#include "toveSDK/frame/AppBase.h"

// --- CLayerBase ------------------------------------------------------------------

void CLayerBase::OnDraw(HDC) {}

void CLayerBase::OnDraw(CDIBDraw*) { OnDraw(static_cast<CPlaneBase*>(nullptr)); }

void CLayerBase::OnDraw(COtherDraw*) { OnDraw(static_cast<CPlaneBase*>(nullptr)); }

void CLayerBase::OnDraw(CFastDraw* draw) {
  OnDraw(static_cast<CPlaneBase*>(draw != nullptr ? draw->GetSecondary() : nullptr));
}

CLayerBase::~CLayerBase() = default;

void CLayerBase::OnDraw(CPlaneBase*) {}

// --- CAfterLayer -----------------------------------------------------------------

CAfterLayer::CAfterLayer() : m_pDraw(CAppManager::GetFastDraw()) {
  if (m_pDraw != nullptr) m_pDraw->GetAfterLayerList()->push_back(this);
}

CAfterLayer::~CAfterLayer() {
  if (m_pDraw != nullptr) m_pDraw->GetAfterLayerList()->remove(this);
}

// --- CMouseLayer -----------------------------------------------------------------

CMouseLayer::CMouseLayer() : m_hWnd(GetHWnd()) { OpenMouseInput(); }

CMouseLayer::~CMouseLayer() {
  Show(false);
  m_plane.Release();
}

void CMouseLayer::SetPlane(smart_ptr<CPlaneBase> plane, int x, int y) {
  // Forget the recorded state so the window is told again to use the
  // software cursor.
  m_bShow = false;
  m_bSystemCursor = true;
  Show(true);
  m_plane = plane;
  m_nX = x;
  m_nY = y;
}

void CMouseLayer::Show(bool show) {
  if (show == m_bShow) return;
  m_bShow = show;
  SetSystemCursorVisible(!show);
}

void CMouseLayer::SetSystemCursorVisible(bool visible) {
  if (visible == m_bSystemCursor) return;
  m_bSystemCursor = visible;
  if (CAppBase* app = CAppManager::GetApp()) app->GetMyWindow()->SetSoftwareCursor(!visible);
}

void CMouseLayer::OnDraw(CPlaneBase* target) {
  if (!m_bShow || m_plane.get() == nullptr || target == nullptr) return;
  POINT mouse{};
  GetCursorPos(&mouse);
  POINT origin{0, 0};
  if (!IsFullScreen()) {
    ClientToScreen(m_hWnd, &origin);
    // Over the caption or the menu bar the system cursor is the one to see.
    if (mouse.y < origin.y) {
      SetSystemCursorVisible(true);
      return;
    }
  }
  SetSystemCursorVisible(false);
  target->BltNatural(m_plane.get(), mouse.x - m_nX - origin.x, mouse.y - m_nY - origin.y);
}

// --- the display manager's pass ----------------------------------------------------

void DrawLayerLists(CFastDraw* draw) {
  if (draw == nullptr) return;
  for (CLayerBase* layer : *draw->GetLayerList()) {
    if (layer->m_bEnable) layer->OnDraw(draw);
  }
  // GDI layers between the two: an empty list never asks for a device
  // context, and one that cannot be had skips only this list.
  if (!draw->GetDCLayerList()->empty()) {
    if (HDC dc = draw->GetSecondary()->BeginPaint()) {
      for (CLayerBase* layer : *draw->GetDCLayerList()) {
        if (layer->m_bEnable) layer->OnDraw(dc);
      }
      draw->GetSecondary()->EndPaint();
    }
  }
  // Last the after-layers, the mouse cursor among them: on top of everything.
  for (CLayerBase* layer : *draw->GetAfterLayerList()) {
    if (layer->m_bEnable) layer->OnDraw(draw);
  }
}
