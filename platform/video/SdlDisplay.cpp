#include "platform/video/SdlDisplay.h"

#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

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

// How pictures reach the window presented into. Where SDL's renderer is a
// hardware one, through it: the picture goes into a streaming texture and
// the renderer scales it onto the output. Everywhere else (the headless
// offscreen driver, software-only displays) straight into the window's own
// surface: one converting copy per frame, scaled only when the window is
// larger than the picture (full screen), then SDL_UpdateWindowSurface. The
// software renderer would do the same with an upload, a clear and a blit
// more per frame.
struct Presenter {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // null: the window surface path
  SDL_Texture* texture = nullptr;
  int textureW = 0, textureH = 0;
  Uint32 textureFormat = 0;
  int logicalW = 0, logicalH = 0;
  // Surface path, scaled shows only: the picture in the window surface's
  // format, so the scaling is a same-format stretch.
  SDL_Surface* staging = nullptr;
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
  if (g_presenter.staging) SDL_FreeSurface(g_presenter.staging);
  g_presenter = Presenter{};
}

bool Headless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}

// SDL calls its OpenGL renderers accelerated whatever GL lies beneath them.
// Without a GPU (a virtual machine, a remote desktop, a plain X server) that
// is one of Mesa's software rasterizers, which name themselves in the GL
// renderer string; drawing through them costs a fifth of a core and a
// thread per core for what one converting copy does. Asked while the
// renderer's context is current (it is, right after its creation).
bool IsSoftwareGl(const SDL_RendererInfo& info) {
  if (info.name == nullptr || SDL_strncasecmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* text = getString(kGlRenderer);
  return text != nullptr && IsSoftwareGlRenderer(reinterpret_cast<const char*>(text));
}

// A machine with no GPU device node (a virtual machine, a container, a
// server) has only a software rasterizer to run OpenGL on. No renderer is
// made there to find that out: making one starts the rasterizer's threads
// (one per core), which stay as long as the display connection does.
bool NoGpuDevice() {
  if (::access("/dev/nvidia0", F_OK) == 0) return false;
  DIR* dri = ::opendir("/dev/dri");
  if (dri == nullptr) return true;
  bool none = true;
  while (const dirent* e = ::readdir(dri)) {
    if (std::strncmp(e->d_name, "card", 4) == 0 || std::strncmp(e->d_name, "renderD", 7) == 0) none = false;
  }
  ::closedir(dri);
  return none;
}

// A renderer only where it is a hardware one: the headless driver has none
// worth its start, and a software renderer (SDL's own, or OpenGL on a
// software rasterizer) is a detour to the window surface we can write
// ourselves. A renderer asked for by name through SDL_RENDER_DRIVER (other
// than "software") is taken as it comes.
SDL_Renderer* HardwareRenderer(SDL_Window* window) {
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool byName = named != nullptr && *named != '\0' && SDL_strcasecmp(named, "software") != 0;
  if (named != nullptr && SDL_strcasecmp(named, "software") == 0) return nullptr;
  if (!byName && (Headless() || NoGpuDevice())) return nullptr;
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, byName ? 0 : SDL_RENDERER_ACCELERATED);
  if (r == nullptr) return nullptr;
  SDL_RendererInfo info{};
  if (!byName &&
      (SDL_GetRendererInfo(r, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0 || IsSoftwareGl(info))) {
    SDL_DestroyRenderer(r);
    return nullptr;
  }
  return r;
}

bool EnsurePresenter(SDL_Window* window) {
  if (g_presenter.window == window) return true;
  DropPresenter();
  g_presenter.renderer = HardwareRenderer(window);
  if (g_presenter.renderer == nullptr) {
    // SDL backs a window surface with a GL texture where it can make one:
    // without a hardware renderer that is Mesa's software GL, threads and
    // all (headless, for an output nobody sees). The plain surface (memory,
    // or the X server's shared memory) shows the same pixels. Default
    // priority, so $SDL_FRAMEBUFFER_ACCELERATION still decides.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  }
  if (g_presenter.renderer == nullptr && SDL_GetWindowSurface(window) == nullptr) return false;
  g_presenter.window = window;
  return true;
}

void SetLogicalSize(int width, int height) {
  if (g_presenter.renderer == nullptr) return;
  if (g_presenter.logicalW == width && g_presenter.logicalH == height) return;
  SDL_RenderSetLogicalSize(g_presenter.renderer, width, height);
  g_presenter.logicalW = width;
  g_presenter.logicalH = height;
}

// The output's rows as 0x00RRGGBB.
bool ReadSurface(const SDL_Surface* out, std::vector<std::uint32_t>* shown) {
  shown->assign(static_cast<size_t>(out->w) * out->h, 0);
  if (SDL_ConvertPixels(out->w, out->h, out->format->format, out->pixels, out->pitch, SDL_PIXELFORMAT_RGB888,
                        shown->data(), out->w * 4) != 0)
    return false;
  for (auto& px : *shown) px &= 0xFFFFFF;
  return true;
}

bool ShowInSurface(SDL_Window* window, const VideoPicture& picture, std::vector<std::uint32_t>* shown, int* width,
                   int* height) {
  SDL_Surface* out = SDL_GetWindowSurface(window);  // a new one after every resize
  if (out == nullptr) return false;
  const Uint32 fmt = SdlFormat(picture.format);
  const FitRect fit = FitPicture(picture.width, picture.height, out->w, out->h);
  if (fit.w <= 0 || fit.h <= 0) return false;
  // Black bars where the picture leaves the output uncovered; nothing to
  // clear when it fills the output (a window of the picture's size).
  const SDL_Rect bars[4] = {{0, 0, out->w, fit.y},
                            {0, fit.y + fit.h, out->w, out->h - fit.y - fit.h},
                            {0, fit.y, fit.x, fit.h},
                            {fit.x + fit.w, fit.y, out->w - fit.x - fit.w, fit.h}};
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(out, &bar, SDL_MapRGB(out->format, 0, 0, 0));
  }
  const Uint32 outFormat = out->format->format;
  if (fit.w == picture.width && fit.h == picture.height) {
    // The one copy of the frame, converting RGB565 on the way.
    auto* at = static_cast<Uint8*>(out->pixels) + static_cast<ptrdiff_t>(fit.y) * out->pitch +
               static_cast<ptrdiff_t>(fit.x) * out->format->BytesPerPixel;
    if (SDL_ConvertPixels(picture.width, picture.height, fmt, picture.pixels, picture.pitch, outFormat, at,
                          out->pitch) != 0)
      return false;
  } else {
    // Scaled to the fitted rectangle, nearest pixel as the renderer's
    // default. SDL stretches only between surfaces of one format.
    SDL_Surface* from = nullptr;
    if (fmt == outFormat) {
      from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<BYTE*>(picture.pixels), picture.width, picture.height,
                                                SDL_BITSPERPIXEL(fmt), picture.pitch, fmt);
    } else {
      Presenter& p = g_presenter;
      if (p.staging == nullptr || p.staging->w != picture.width || p.staging->h != picture.height ||
          p.staging->format->format != outFormat) {
        if (p.staging) SDL_FreeSurface(p.staging);
        p.staging = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, outFormat);
        if (p.staging == nullptr) return false;
      }
      if (SDL_ConvertPixels(picture.width, picture.height, fmt, picture.pixels, picture.pitch, outFormat,
                            p.staging->pixels, p.staging->pitch) != 0)
        return false;
      from = p.staging;
    }
    if (from == nullptr) return false;
    SDL_Rect to{fit.x, fit.y, fit.w, fit.h};
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    const bool ok = SDL_BlitScaled(from, nullptr, out, &to) == 0;
    if (from != g_presenter.staging) SDL_FreeSurface(from);
    if (!ok) return false;
  }
  if (shown != nullptr && ReadSurface(out, shown)) {
    *width = out->w;
    *height = out->h;
  }
  return SDL_UpdateWindowSurface(window) == 0;
}

bool ShowThroughRenderer(const VideoPicture& picture, std::vector<std::uint32_t>* shown, int* width, int* height) {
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
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(p.renderer, &ow, &oh);
  // The picture covers the whole output when the shapes agree; only bars
  // need the clear.
  if (static_cast<long long>(picture.width) * oh != static_cast<long long>(picture.height) * ow) {
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
  }
  SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
  if (shown != nullptr) {
    // Read before the present: the back buffer is undefined after it. SDL
    // reads the viewport, which the logical size narrows to the picture's
    // rectangle: the whole output is read with the logical size off, bars
    // and all.
    std::vector<std::uint32_t> read(static_cast<size_t>(ow) * oh, 0);
    SDL_RenderSetLogicalSize(p.renderer, 0, 0);
    SDL_RenderSetViewport(p.renderer, nullptr);
    if (SDL_RenderReadPixels(p.renderer, nullptr, SDL_PIXELFORMAT_RGB888, read.data(), ow * 4) == 0) {
      for (auto& px : read) px &= 0xFFFFFF;
      *shown = std::move(read);
      *width = ow;
      *height = oh;
    }
    SDL_RenderSetLogicalSize(p.renderer, p.logicalW, p.logicalH);
  }
  SDL_RenderPresent(p.renderer);
  return true;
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
  return g_presenter.renderer != nullptr ? ShowThroughRenderer(picture, shown, width, height)
                                         : ShowInSurface(w, picture, shown, width, height);
}

const char* CSdlDisplay::PresentsThrough() const {
  if (g_presenter.window == nullptr) return "";
  if (g_presenter.renderer == nullptr) return "window surface";
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(g_presenter.renderer, &info) == 0 ? info.name : "";
}

bool IsSoftwareGlRenderer(const char* glRenderer) {
  if (glRenderer == nullptr) return false;
  std::string lower(glRenderer);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast"}) {
    if (lower.find(soft) != std::string::npos) return true;
  }
  return false;
}

FitRect FitPicture(int pictureW, int pictureH, int outputW, int outputH) {
  if (pictureW <= 0 || pictureH <= 0 || outputW <= 0 || outputH <= 0) return FitRect{};
  const long long wide = static_cast<long long>(pictureW) * outputH;  // compares the two shapes
  const long long tall = static_cast<long long>(pictureH) * outputW;
  if (wide == tall) return FitRect{0, 0, outputW, outputH};
  if (wide > tall) {  // wider than the output: bars above and below
    const int h = static_cast<int>(static_cast<long long>(pictureH) * outputW / pictureW);
    return FitRect{0, (outputH - h) / 2, outputW, h};
  }
  const int w = static_cast<int>(static_cast<long long>(pictureW) * outputH / pictureH);  // bars left and right
  return FitRect{(outputW - w) / 2, 0, w, outputH};
}
