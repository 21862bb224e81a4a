#include "toveSDK/draw/FastDraw.h"

#include "platform/core/Clock.h"
#include "platform/video/Video.h"
#include "toveSDK/draw/Layer.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/COM.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/Timer.h"
#include "toveSDK/kernels/KernelTable.h"

// --- display device holder -------------------------------------------------------

namespace {
int g_holders = 0;
bool g_device = false;
int g_displayBpp = -1;
}  // namespace

CDirectDrawBase::CDirectDrawBase(bool emulation) {
  if (g_holders++ != 0) return;
  if (COMInitialize() != 0) return;
  Initialize(emulation);
}

CDirectDrawBase::~CDirectDrawBase() {
  if (--g_holders != 0) return;
  if (g_device) {
    VideoCloseDevice();
    g_device = false;
  }
  COMUninitialize();
}

int CDirectDrawBase::Initialize(bool) {
  // Our display is always "emulation": pictures live in our own memory.
  if (!VideoOpenDevice()) {
    Err.Out("CDirectDrawBase::InitializeでCoCreateInstanceに失敗");
    g_device = false;
    return 1;
  }
  g_device = true;
  return 0;
}

bool CDirectDrawBase::HasDevice() { return g_device; }

int GetDisplayBpp() {
  if (g_displayBpp == -1) RefreshDisplayBpp();
  return g_displayBpp;
}

void RefreshDisplayBpp() { g_displayBpp = VideoDisplayBitsPerPixel(); }

// --- construction --------------------------------------------------------------

CFastDraw::CFastDraw() : directDraw_(true), window_(::GetHWnd()) { Construct(); }

CFastDraw::CFastDraw(HWND window) : directDraw_(true), window_(window) { Construct(); }

void CFastDraw::Construct() {
  CAppManager::SetFastDraw(this);
  AddWinHook(this);
  primary_.SetSystemMemory(false);  // the screen is locked for every access
  back_.SetKeepContents(true);
  BuildScaleTables();
  BeginTimePeriod();
}

CFastDraw::~CFastDraw() {
  EndTimePeriod();
  RemoveWinHook(this);
  CAppManager::ClearFastDraw(this);
  layers_.clear();
  afterLayers_.clear();
  dcLayers_.clear();
  back_.Release();
  conversion_.Release();
  primary_.Release();
  if (VideoIsFullScreen()) VideoRestoreDisplayMode(window_);
}

CFastDraw* CFastDraw::GetBound() { return CAppManager::GetFastDraw(); }

void CFastDraw::GetDisplaySize(int* width, int* height) const {
  *width = width_;
  *height = height_;
}

void CFastDraw::SetOffset(int x, int y) {
  offsetX_ = x;
  offsetY_ = y;
}

void CFastDraw::GetOffset(int* x, int* y) const {
  *x = offsetX_;
  *y = offsetY_;
}

// --- display changes -------------------------------------------------------------

int CFastDraw::SetDisplay(bool fullScreen, int width, int height, int bitDepth) {
  if (width != 0) width_ = width;
  if (height != 0) height_ = height;
  bitDepth_ = bitDepth == 0 ? 16 : bitDepth;
  // The change's own result: a display that could not be set must be
  // known, or the game would run on without a picture.
  return ChangeDisplay(fullScreen);
}

int CFastDraw::ChangeDisplay(bool fullScreen) {
  if (!CDirectDrawBase::HasDevice()) return 1;
  BeginChangeDisplay();
  if (fullScreen) TestDisplayMode(width_, height_, true, bitDepth_);
  // Does nothing when full screen worked (that cleared the in-change flag):
  // a refused full screen falls back to a window of the same size.
  TestDisplayMode(width_, height_, false, 0);
  return EndChangeDisplay() != 0 ? 2 : 0;
}

void CFastDraw::BeginChangeDisplay() {
  inChange_ = true;
  changed_ = false;
  heldFrame_ = false;  // the primary that holds it goes
  if (!CDirectDrawBase::HasDevice()) return;
  conversion_.Release();
  primary_.Release();
  if (fullScreen_) VideoRestoreDisplayMode(window_);
}

void CFastDraw::TestDisplayMode(int width, int height, bool fullScreen, int bitDepth) {
  if (!inChange_ || !CDirectDrawBase::HasDevice()) return;
  if (fullScreen) {
    if (!VideoSetFullScreenMode(window_, width, height, bitDepth)) {
      Err.Out("CDirectDraw::TestDisplayModeのSetCooperativeLevelにDDSC_EXCLUSIVEで失敗");
      return;
    }
  } else if (!VideoSetWindowedMode(window_, width, height)) {
    Err.Out("CDirectDraw::TestDisplayModeのSetCooperativeLevelにDDSC_NORMALで失敗");
    return;
  }
  changed_ = changed_ || fullScreen_ != fullScreen || fullScreen_;
  fullScreen_ = fullScreen;
  if (primary_.CreatePrimary(width, height) != 0) {
    Err.Out("CDirectDraw::TestDisplayModeでCreatePrimaryに失敗");
    return;
  }
  // Our primary is the window's client area itself: no clipper is needed.
  if (primary_.GetSurfaceType() == SURFACE_PAL8) back_.SetRGB555Emulation(true);
  if (back_.CreateSecondary(&primary_) != 0) {
    Err.Out("CDirectDraw::TestDisplayModeでCreateSecondaryに失敗");
    return;
  }
  if (primary_.GetSurfaceType() == SURFACE_PAL8) conversion_.InnerCreateSurface(width, height, false, true);
  SetFullScreenFlag(fullScreen);
  if (CAppBase* app = CAppManager::GetApp()) app->GetMyWindow()->ChangeScreen();
  inChange_ = false;
  bitDepth_ = bitDepth;
  width_ = width;
  height_ = height;
}

int CFastDraw::EndChangeDisplay() {
  if (!CDirectDrawBase::HasDevice()) return 1;
  if (inChange_) {
    Err.Out("CDirectDraw::BeginChangeDisplay～EndChangeDisplayに失敗");
    return 1;
  }
  if (changed_) Sleep(500);  // let the screen settle after a mode switch
  RefreshDisplayBpp();
  if (CAppBase* app = CAppManager::GetApp()) {
    CWindow* w = app->GetMyWindow();
    w->ShowCursor(!fullScreen_);
    w->SetSize(width_, height_);
    SetFullScreenFlag(fullScreen_);
    w->ChangeScreen();
  } else {
    SetFullScreenFlag(fullScreen_);
  }
  CFastPlane::RestoreAll();
  BuildPaletteIndexTable();
  return 0;
}

void CFastDraw::CheckLost() {
  if (primary_.GetVideoSurface() != nullptr && VideoIsSurfaceLost(primary_.GetVideoSurface())) {
    ChangeDisplay(fullScreen_);
  }
}

LRESULT CFastDraw::WndProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_ACTIVATEAPP && wParam != 0) lostCheck_ = true;
  if (message == WM_PALETTECHANGED) BuildPaletteIndexTable();
  return 0;
}

// The layers (the software cursor among them) go on top of the finished
// back plane just before it is shown.
void CFastDraw::DrawLayers() { DrawLayerLists(this); }

// --- present ---------------------------------------------------------------------

void CFastDraw::OnDraw(const RECT*, bool runLayers) {
  if (lostCheck_) {
    CAppBase* app = CAppManager::GetApp();
    bool remade = false;
    if (app == nullptr || app->PumpMessages()) {
      remade = primary_.GetVideoSurface() != nullptr && VideoIsSurfaceLost(primary_.GetVideoSurface());
      CheckLost();
      lostCheck_ = false;
    }
    // This frame is not shown either way. It still goes onto the primary
    // (without the layers, which belong to a shown frame), so that a modal
    // dialog opening before the next present can show it (ShowHeldFrame);
    // not after the display was re-made, which took the back plane's
    // picture with it.
    heldFrame_ = !remade && ComposePrimary();
    return;
  }
  if (primary_.GetVideoSurface() == nullptr) return;
  if (runLayers) DrawLayers();
  if (!ComposePrimary()) return;
  heldFrame_ = false;
  VideoPresent(primary_.GetVideoSurface());
}

void CFastDraw::ShowHeldFrame() {
  if (!heldFrame_) return;
  heldFrame_ = false;
  VideoPresent(primary_.GetVideoSurface());
}

void CFastDraw::ShowExposedFrame() { VideoShowAgainIfExposed(primary_.GetVideoSurface()); }

bool CFastDraw::ComposePrimary() {
  if (primary_.GetVideoSurface() == nullptr) return false;
  CFastPlane* source = &back_;
  if (primary_.GetSurfaceType() == SURFACE_PAL8) {
    conversion_.Copy(&back_, 0, 0);
    source = &conversion_;
  }
  if (source->GetSurfaceType() == SURFACE_NONE) return false;

  RECT s{0, 0, width_, height_};
  RECT d{0, 0, width_, height_};
  const int ox = offsetX_, oy = offsetY_;
  if (ox > 0) s.right -= ox, d.left += ox;
  else s.left -= ox, d.right += ox;
  if (oy > 0) s.bottom -= oy, d.top += oy;
  else s.top -= oy, d.bottom += oy;

  // The primary is the client area, so window and full screen present the
  // same way (the client origin is (0, 0)).
  if (primary_.Lock() != 0) return false;
  SurfaceInfo* screen = primary_.GetSurfaceInfo();
  const InPlaceKernelEntry* fill = FindInPlaceKernel(InPlaceOp::Clear, primary_.GetSurfaceType());
  KernelArgs fillArgs;
  fillArgs.value = source->GetFillPixel();
  auto strip = [&](LONG l, LONG t, LONG r, LONG b) {
    if (fill == nullptr || (ox == 0 && oy == 0)) return;
    RECT area{l, t, r, b};
    fill->fn(screen, fillArgs, &area);
  };
  strip(0, 0, width_, d.top);
  if (source->Lock() == 0) {
    if (const BlitKernelEntry* row = FindBlitKernel(BlitOp::Copy, source->GetSurfaceType(), primary_.GetSurfaceType())) {
      row->fn(source->GetSurfaceInfo(), screen, KernelArgs{}, d.left, d.top, &s, nullptr, nullptr);
    }
    source->Unlock();
  }
  strip(0, d.top, d.left, d.bottom);
  strip(d.right, d.top, width_, d.bottom);
  strip(0, d.bottom, width_, height_);
  primary_.Unlock();
  return true;
}
