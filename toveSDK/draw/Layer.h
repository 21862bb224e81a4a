// Layers: objects the display manager asks to draw on top of the finished
// frame, just before it is presented; and the software mouse cursor.
#pragma once

#include "platform/core/wintypes.h"
#include "toveSDK/frame/Holders.h"

class CFastDraw;
class CDIBDraw;
class COtherDraw;
class CPlaneBase;

class CLayerBase {
 public:
  // GDI drawing on the back plane's device context; nothing by default.
  virtual void OnDraw(HDC dc);
  // Display managers this system never creates: forwarded with their plane
  // (always null here).
  virtual void OnDraw(CDIBDraw* draw);
  virtual void OnDraw(COtherDraw* draw);
  // Draws onto the display manager's back plane.
  virtual void OnDraw(CFastDraw* draw);
  virtual ~CLayerBase();
  // Draws onto a plane; nothing by default.
  virtual void OnDraw(CPlaneBase* target);

  int m_nX = 0;  // offset (the cursor's hot spot)
  int m_nY = 0;
  bool m_bEnable = true;  // skipped by the display manager when false
};

// A layer on the after-layer list of the thread's display manager for its
// whole life (no list when none is bound; the list does not own it).
class CAfterLayer : public CLayerBase {
 public:
  CAfterLayer();
  ~CAfterLayer() override;

 private:
  CFastDraw* m_pDraw = nullptr;
};

// The software mouse cursor: a picture drawn at the mouse after every frame;
// the system cursor is hidden while it shows.
class CMouseLayer : public CAfterLayer {
 public:
  CMouseLayer();
  ~CMouseLayer() override;
  // Sets the picture and its hot spot and shows the layer.
  void SetPlane(smart_ptr<CPlaneBase> plane, int x = 0, int y = 0);
  void Show(bool show);
  bool IsShown() const { return m_bShow; }
  // Tells the window of a change of the wanted system cursor state.
  void SetSystemCursorVisible(bool visible);
  bool IsSystemCursorVisible() const { return m_bSystemCursor; }
  using CLayerBase::OnDraw;
  void OnDraw(CPlaneBase* target) override;

 private:
  bool m_bShow = false;
  bool m_bSystemCursor = true;
  smart_ptr<CPlaneBase> m_plane;
  HWND m_hWnd = nullptr;
};

// Runs the layers of the display manager's three lists, enabled ones only,
// each list in insertion order: the normal list onto the back plane, then
// the device-context list with the back plane's device context, then the
// after-layer list onto the back plane (so the cursor is drawn last).
void DrawLayerLists(CFastDraw* draw);
