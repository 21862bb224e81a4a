#include "platform/video/SdlDisplay.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core/NativeWindow.h"

// The window layer of platform/core knows the SDL window of each top-level
// window. Programs (and tests) that present into a handle the core does not
// know get a window of our own for it; the weak references keep this layer
// usable where the core's windows are not linked in.
extern SDL_Window* NativeWindowOf(HWND hwnd) __attribute__((weak));
extern bool EnsureNativeVideo() __attribute__((weak));

namespace {

bool g_startedVideo = false;  // we started SDL's video ourselves
std::map<HWND, SDL_Window*> g_ownWindows;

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

CSdlDisplay& SdlDisplay() {
  static CSdlDisplay display;
  return display;
}

bool CSdlDisplay::Open() {
  if (EnsureNativeVideo != nullptr) return EnsureNativeVideo();
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    g_startedVideo = true;
  }
  return true;
}

void CSdlDisplay::Close() {
  DropPresenter();
  for (auto& [hwnd, w] : g_ownWindows) SDL_DestroyWindow(w);
  g_ownWindows.clear();
  if (g_startedVideo) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_startedVideo = false;
  }
}

bool CSdlDisplay::SetFullScreen(HWND window, int width, int height) {
  SDL_Window* w = WindowFor(window, width, height);
  if (w == nullptr || !EnsurePresenter(w)) return false;
  if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  SetLogicalSize(width, height);
  return true;
}

bool CSdlDisplay::SetWindowed(HWND window, int width, int height) {
  SDL_Window* w = WindowFor(window, width, height);
  if (w == nullptr || !EnsurePresenter(w)) return false;
  if ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0) SDL_SetWindowFullscreen(w, 0);
  SDL_SetWindowSize(w, width, height);
  SetLogicalSize(width, height);
  return true;
}

void CSdlDisplay::LeaveFullScreen(HWND window) {
  if (SDL_Window* w = WindowFor(window, 0, 0)) SDL_SetWindowFullscreen(w, 0);
}

bool CSdlDisplay::Show(HWND window, const VideoPicture& picture) {
  return ShowAndRead(window, picture, nullptr, nullptr, nullptr);
}

bool CSdlDisplay::ShowAndRead(HWND window, const VideoPicture& picture, std::vector<std::uint32_t>* shown, int* width,
                              int* height) {
  SDL_Window* w = WindowFor(window, picture.width, picture.height);
  if (w == nullptr || !EnsurePresenter(w)) return false;
  Presenter& p = g_presenter;
  const Uint32 fmt = SdlFormat(picture.format);
  if (p.texture == nullptr || p.textureW != picture.width || p.textureH != picture.height || p.textureFormat != fmt) {
    if (p.texture) SDL_DestroyTexture(p.texture);
    p.texture = SDL_CreateTexture(p.renderer, fmt, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
    if (p.texture == nullptr) return false;
    p.textureW = picture.width;
    p.textureH = picture.height;
    p.textureFormat = fmt;
  }
  SetLogicalSize(picture.width, picture.height);
  SDL_UpdateTexture(p.texture, nullptr, picture.pixels, picture.pitch);
  SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
  SDL_RenderClear(p.renderer);
  SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
  if (shown != nullptr) {
    // Read before the present: the back buffer is undefined after it.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(p.renderer, &ow, &oh);
    std::vector<std::uint32_t> read(static_cast<size_t>(ow) * oh, 0);
    // Null rectangle: the whole output, whatever the logical size.
    if (SDL_RenderReadPixels(p.renderer, nullptr, SDL_PIXELFORMAT_RGB888, read.data(), ow * 4) == 0) {
      for (auto& px : read) px &= 0xFFFFFF;
      *shown = std::move(read);
      *width = ow;
      *height = oh;
    }
  }
  SDL_RenderPresent(p.renderer);
  return true;
}
