#include "platform/video/Video.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/core/NativeWindow.h"
#include "platform/video/ScriptedRun.h"

// The window layer of platform/core knows the SDL window of each top-level
// window. Programs (and tests) that present into a handle the core does not
// know get a window of our own for it; the weak references keep this layer
// usable where the core's windows are not linked in.
extern SDL_Window* NativeWindowOf(HWND hwnd) __attribute__((weak));
extern bool EnsureNativeVideo() __attribute__((weak));

struct VideoSurface {
  std::vector<BYTE> memory;
  int width = 0;
  int height = 0;
  LONG pitch = 0;
  VideoDisplayFormat format = VideoDisplayFormat::RGB565;
  bool lost = false;
  bool primary = false;
  HWND window = nullptr;
};

namespace {

VideoDisplayFormat g_format = VideoDisplayFormat::RGB565;
bool g_device = false;
bool g_startedVideo = false;  // we started SDL's video ourselves
bool g_refuseFullScreen = false;
bool g_fullScreen = false;
bool g_readBack = false;
int g_presents = 0;
std::set<VideoSurface*> g_surfaces;
std::map<HWND, SDL_Window*> g_ownWindows;
std::vector<std::uint32_t> g_presented;
int g_presentedW = 0, g_presentedH = 0;

// The renderer and streaming texture of the window presented into.
struct Presenter {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureW = 0, textureH = 0;
  Uint32 textureFormat = 0;
  int logicalW = 0, logicalH = 0;
};
Presenter g_presenter;

Uint32 SdlFormat(VideoDisplayFormat f) {
  return f == VideoDisplayFormat::RGB565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
}

int BytesPerPixel(VideoDisplayFormat f) { return f == VideoDisplayFormat::RGB565 ? 2 : 4; }

SDL_Window* WindowFor(HWND hwnd, int width, int height) {
  if (NativeWindowOf != nullptr) {
    if (SDL_Window* w = NativeWindowOf(hwnd)) return w;
  }
  auto it = g_ownWindows.find(hwnd);
  if (it != g_ownWindows.end()) return it->second;
  SDL_Window* w = SDL_CreateWindow("Tove", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, std::max(width, 1),
                                   std::max(height, 1), SDL_WINDOW_SHOWN);
  if (w != nullptr) g_ownWindows[hwnd] = w;
  return w;
}

void DropPresenter() {
  if (g_presenter.texture) SDL_DestroyTexture(g_presenter.texture);
  if (g_presenter.renderer) SDL_DestroyRenderer(g_presenter.renderer);
  g_presenter = Presenter{};
}

bool EnsurePresenter(SDL_Window* window) {
  if (g_presenter.window == window && g_presenter.renderer != nullptr) return true;
  DropPresenter();
  SDL_Renderer* r = nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool headless = driver != nullptr && std::strcmp(driver, "offscreen") == 0;
  if (!headless) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (r == nullptr) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (r == nullptr) return false;
  g_presenter.window = window;
  g_presenter.renderer = r;
  return true;
}

void SetLogicalSize(int width, int height) {
  if (g_presenter.renderer == nullptr) return;
  if (g_presenter.logicalW == width && g_presenter.logicalH == height) return;
  SDL_RenderSetLogicalSize(g_presenter.renderer, width, height);
  g_presenter.logicalW = width;
  g_presenter.logicalH = height;
}

}  // namespace

void VideoSetDisplayFormat(VideoDisplayFormat format) { g_format = format; }
VideoDisplayFormat VideoGetDisplayFormat() { return g_format; }
int VideoDisplayBitsPerPixel() { return g_format == VideoDisplayFormat::RGB565 ? 16 : 32; }

bool VideoOpenDevice() {
  if (g_device) return true;
  // A run under $TOVE_TEST_SCRIPT steps its clock and reads its pictures
  // back from the first display on.
  if (BeginScriptedRunFromEnvironment() && ScriptedRunWantsPictures()) g_readBack = true;
  if (EnsureNativeVideo != nullptr) {
    if (!EnsureNativeVideo()) return false;
  } else if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    g_startedVideo = true;
  }
  g_device = true;
  return true;
}

void VideoCloseDevice() {
  if (!g_device) return;
  DropPresenter();
  for (auto& [hwnd, w] : g_ownWindows) SDL_DestroyWindow(w);
  g_ownWindows.clear();
  g_fullScreen = false;
  g_device = false;
  if (g_startedVideo) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_startedVideo = false;
  }
}

bool VideoHasDevice() { return g_device; }

bool VideoSetFullScreenMode(HWND window, int width, int height, int bitDepth) {
  (void)bitDepth;  // the desktop keeps its depth; the picture is converted on upload
  if (!g_device || g_refuseFullScreen) return false;
  SDL_Window* w = WindowFor(window, width, height);
  if (w == nullptr || !EnsurePresenter(w)) return false;
  if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  SetLogicalSize(width, height);
  g_fullScreen = true;
  return true;
}

bool VideoSetWindowedMode(HWND window, int width, int height) {
  if (!g_device) return false;
  SDL_Window* w = WindowFor(window, width, height);
  if (w == nullptr || !EnsurePresenter(w)) return false;
  if (g_fullScreen || (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0) SDL_SetWindowFullscreen(w, 0);
  g_fullScreen = false;
  SDL_SetWindowSize(w, width, height);
  SetLogicalSize(width, height);
  return true;
}

void VideoRestoreDisplayMode(HWND window) {
  if (!g_fullScreen) return;
  if (SDL_Window* w = WindowFor(window, 0, 0)) SDL_SetWindowFullscreen(w, 0);
  g_fullScreen = false;
}

bool VideoIsFullScreen() { return g_fullScreen; }

namespace {
VideoSurface* NewSurface(int width, int height) {
  if (!g_device || width <= 0 || height <= 0) return nullptr;
  auto* s = new VideoSurface;
  s->width = width;
  s->height = height;
  s->format = g_format;
  s->pitch = width * BytesPerPixel(g_format);
  s->memory.assign(static_cast<size_t>(s->pitch) * height, 0);
  g_surfaces.insert(s);
  return s;
}
}  // namespace

VideoSurface* VideoCreatePrimary(HWND window, int width, int height) {
  VideoSurface* s = NewSurface(width, height);
  if (s == nullptr) return nullptr;
  s->primary = true;
  s->window = window;
  return s;
}

VideoSurface* VideoCreateSurface(int width, int height) { return NewSurface(width, height); }

void VideoReleaseSurface(VideoSurface* surface) {
  if (surface == nullptr) return;
  g_surfaces.erase(surface);
  delete surface;
}

bool VideoLockSurface(VideoSurface* surface, BYTE** pixels, LONG* pitch, VideoPixelFormat* format) {
  if (surface == nullptr || surface->lost) return false;
  *pixels = surface->memory.data();
  *pitch = surface->pitch;
  if (format != nullptr) {
    if (surface->format == VideoDisplayFormat::RGB565) {
      *format = VideoPixelFormat{16, 0xF800, 0x07E0, 0x001F};
    } else {
      *format = VideoPixelFormat{32, 0xFF0000, 0x00FF00, 0x0000FF};
    }
  }
  return true;
}

void VideoUnlockSurface(VideoSurface*) {}

bool VideoIsSurfaceLost(const VideoSurface* surface) { return surface != nullptr && surface->lost; }

bool VideoPresent(VideoSurface* primary) {
  if (!g_device || primary == nullptr || primary->lost) return false;
  SDL_Window* w = WindowFor(primary->window, primary->width, primary->height);
  if (w == nullptr || !EnsurePresenter(w)) return false;
  Presenter& p = g_presenter;
  const Uint32 fmt = SdlFormat(primary->format);
  if (p.texture == nullptr || p.textureW != primary->width || p.textureH != primary->height || p.textureFormat != fmt) {
    if (p.texture) SDL_DestroyTexture(p.texture);
    p.texture = SDL_CreateTexture(p.renderer, fmt, SDL_TEXTUREACCESS_STREAMING, primary->width, primary->height);
    if (p.texture == nullptr) return false;
    p.textureW = primary->width;
    p.textureH = primary->height;
    p.textureFormat = fmt;
  }
  SetLogicalSize(primary->width, primary->height);
  SDL_UpdateTexture(p.texture, nullptr, primary->memory.data(), primary->pitch);
  SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
  SDL_RenderClear(p.renderer);
  SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
  if (g_readBack) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(p.renderer, &ow, &oh);
    g_presented.assign(static_cast<size_t>(ow) * oh, 0);
    // Null rectangle: the whole output, whatever the logical size.
    if (SDL_RenderReadPixels(p.renderer, nullptr, SDL_PIXELFORMAT_RGB888, g_presented.data(), ow * 4) == 0) {
      for (auto& px : g_presented) px &= 0xFFFFFF;
      g_presentedW = ow;
      g_presentedH = oh;
    }
  }
  SDL_RenderPresent(p.renderer);
  ++g_presents;
  ScriptedRunAfterPresent(primary->window, g_presents);
  return true;
}

void VideoRefuseFullScreenForTest(bool refuse) { g_refuseFullScreen = refuse; }

void VideoMarkAllSurfacesLostForTest() {
  for (VideoSurface* s : g_surfaces) s->lost = true;
}

void VideoEnableReadBackForTest(bool enable) { g_readBack = enable; }

bool VideoReadPresentedForTest(std::vector<std::uint32_t>* pixels, int* width, int* height) {
  if (g_presentedW == 0) return false;
  *pixels = g_presented;
  *width = g_presentedW;
  *height = g_presentedH;
  return true;
}

int VideoPresentCountForTest() { return g_presents; }
