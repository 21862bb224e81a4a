// CFastDraw: the display manager. It owns the display device, sets the
// display mode (a window of a client size, or full screen), owns the primary
// surface and the back plane that all game drawing goes into, and presents
// the back plane once a frame. It survives the loss of its surfaces by
// re-creating the display and restoring every plane. It is a hook of the
// application window and is bound to the thread's application entry, which
// is how planes find it.
#pragma once

#include <list>

#include "platform/core/wintypes.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/Window.h"

class CLayerBase;

// Holder of the one process-wide display device ("DirectDraw object"),
// counted over its holders; the first one initialises COM and opens it.
class CDirectDrawBase {
public:
  explicit CDirectDrawBase(bool emulation);
  virtual ~CDirectDrawBase();
  CDirectDrawBase(const CDirectDrawBase&) = delete;
  CDirectDrawBase& operator=(const CDirectDrawBase&) = delete;
  // 0, or 1 when the device cannot be opened.
  int Initialize(bool emulation);
  // The device is there.
  static bool HasDevice();
};

class CFastDraw : public CWinHook {
public:
  // The application window must exist (GetHWnd of the calling thread);
  // the explicit form names the window itself.
  CFastDraw();
  explicit CFastDraw(HWND window);
  ~CFastDraw() override;
  CFastDraw(const CFastDraw&) = delete;
  CFastDraw& operator=(const CFastDraw&) = delete;

  // WM_ACTIVATEAPP (activated) arms the lost check; always 0.
  LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Presents the back plane (layers first when runLayers).
  virtual void OnDraw(const RECT* dirty = nullptr, bool runLayers = true);
  // Shows the last frame when its present was held back (the first
  // present after an activation shows nothing); nothing when the last
  // frame was shown. For the moment before a modal dialog opens: no frame
  // is presented while it is open, so the window would otherwise show an
  // older picture all that time (the frame before a dialog that follows
  // another is the one after the activation).
  void ShowHeldFrame();
  // While a modal dialog is open: shows the last frame again when the
  // window was exposed (uncovered, restored from minimised) since it was
  // shown, which would leave it blank until the dialog closes.
  void ShowExposedFrame();

  // A width or height of 0 keeps the current one; bit depth 0 means 16.
  // 0 on success; the ChangeDisplay code when the change failed.
  int SetDisplay(bool fullScreen, int width = 0, int height = 0, int bitDepth = 0);
  // 0 success, 2 the change failed altogether, 1 without a display device.
  int ChangeDisplay(bool fullScreen);
  void BeginChangeDisplay();
  void TestDisplayMode(int width, int height, bool fullScreen, int bitDepth);
  int EndChangeDisplay();

  void GetDisplaySize(int* width, int* height) const;
  bool IsFullScreen() const { return fullScreen_; }
  int GetBpp() const { return bitDepth_; }
  // The whole picture is shown moved by (x, y) from the next present on.
  void SetOffset(int x, int y);
  void GetOffset(int* x, int* y) const;
  // Re-creates the display when the primary surface is lost.
  void CheckLost();
  bool IsLostCheckArmed() const { return lostCheck_; }

  CFastPlane* GetPrimary() { return &primary_; }
  CFastPlane* GetSecondary() { return &back_; }
  HWND GetHWnd() const { return window_; }

  // Layer lists in insertion order, not owning (layers add themselves).
  std::list<CLayerBase*>* GetLayerList() { return &layers_; }
  std::list<CLayerBase*>* GetAfterLayerList() { return &afterLayers_; }
  std::list<CLayerBase*>* GetDCLayerList() { return &dcLayers_; }

  // The display manager bound to the calling thread, or null.
  static CFastDraw* GetBound();

  // The back plane: the game draws each frame into it.
  CFastPlane back_;

protected:
  // Runs the layers of the three lists (the layer classes provide it).
  virtual void DrawLayers();

private:
  void Construct();
  // Puts the back plane onto the primary at the screen offset (not shown
  // yet); false when there is nothing to put it on.
  bool ComposePrimary();

  CDirectDrawBase directDraw_;
  bool fullScreen_ = false;
  int width_ = 640;
  int height_ = 480;
  int bitDepth_ = 16;
  bool inChange_ = false;
  bool changed_ = false;
  CFastPlane primary_;
  CFastPlane conversion_;
  int offsetX_ = 0;
  int offsetY_ = 0;
  HWND window_ = nullptr;
  std::list<CLayerBase*> layers_;
  std::list<CLayerBase*> afterLayers_;
  std::list<CLayerBase*> dcLayers_;
  bool lostCheck_ = false;
  bool heldFrame_ = false;  // the primary holds a frame that was not shown
};

// The screen's bits a pixel, cached; RefreshDisplayBpp reads it again.
int GetDisplayBpp();
void RefreshDisplayBpp();
