/*
 * Keeps a display device, its mode and its surfaces as process-wide state, and hands the screen
 * work to whichever backend is installed. Surfaces can be created only while the device is open; a
 * caller locks one and draws into its memory, and VideoPresent passes the primary's pixels to the
 * backend. Beside that path, an SDL event watch notes exposed windows, and VideoShowAgainIfExposed
 * uses the notes to repeat a present. Only those notes are guarded by a mutex; the other globals
 * need callers that do not change them from several threads at once.
 */
#include "platform/video/Video.h"

#include <mutex>
#include <set>
#include <vector>

#include "platform/core/NativeWindow.h"

#include "platform/video/DisplayBackend.h"
#include "platform/video/ScriptedRun.h"
#include "platform/video/SdlDisplay.h"

// Nothing here clears the lost flag once it is set, so a lost surface has to be released and a new
// one created.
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
bool g_fullScreen = false;
std::set<VideoSurface*> g_surfaces;
IDisplayBackend* g_backend = nullptr;  // null: SDL's

// Looked up at each call, so a newly set backend takes over from the next call on.
IDisplayBackend& Backend() { return g_backend != nullptr ? *g_backend : SdlDisplay(); }

// The windows (SDL ids) exposed since they were last shown, noted by an SDL
// event watch as SDL takes the events in, on whichever thread pumps them.
std::mutex g_exposedLock;
std::set<Uint32> g_exposed;

// Can run on a different thread from the one presenting, so it only records the id; repeated
// exposures of one window collapse into a single note.
int SDLCALL NoteExposure(void*, SDL_Event* e) {
  if (e->type == SDL_WINDOWEVENT &&
      (e->window.event == SDL_WINDOWEVENT_EXPOSED || e->window.event == SDL_WINDOWEVENT_RESTORED)) {
    std::lock_guard<std::mutex> lk(g_exposedLock);
    g_exposed.insert(e->window.windowID);
  }
  return 1;
}

// Whether the window was exposed since it was last asked; the note goes.
bool TakeExposure(HWND window) {
  SDL_Window* sdl = NativeWindowOf(window);
  if (sdl == nullptr) return false;
  std::lock_guard<std::mutex> lk(g_exposedLock);
  return g_exposed.erase(SDL_GetWindowID(sdl)) != 0;
}

int BytesPerPixel(VideoDisplayFormat f) { return f == VideoDisplayFormat::RGB565 ? 2 : 4; }

}  // namespace

// The result may be null, meaning SDL's display, and can be passed back as it is to restore the
// former state.
IDisplayBackend* VideoSetBackend(IDisplayBackend* backend) {
  IDisplayBackend* old = g_backend;
  g_backend = backend;
  return old;
}

void VideoLoseAllSurfaces() {
  for (VideoSurface* s : g_surfaces) s->lost = true;
}

void VideoSetDisplayFormat(VideoDisplayFormat format) { g_format = format; }
VideoDisplayFormat VideoGetDisplayFormat() { return g_format; }
int VideoDisplayBitsPerPixel() { return g_format == VideoDisplayFormat::RGB565 ? 16 : 32; }

bool VideoOpenDevice() {
  if (g_device) return true;
  // A run under $TOVE_TEST_SCRIPT shows through its own display from the
  // first open on (it steps the clock and reads the pictures back).
  BeginScriptedRunFromEnvironment();
  if (!Backend().Open()) return false;
  g_device = true;
  SDL_AddEventWatch(&NoteExposure, nullptr);
  return true;
}

void VideoCloseDevice() {
  if (!g_device) return;
  SDL_DelEventWatch(&NoteExposure, nullptr);
  Backend().Close();
  g_fullScreen = false;
  g_device = false;
}

bool VideoHasDevice() { return g_device; }

bool VideoSetFullScreenMode(HWND window, int width, int height, int bitDepth) {
  (void)bitDepth;  // the desktop keeps its depth; the picture is converted on upload
  // The flag changes only after the backend agrees, so a refused mode leaves the recorded one as
  // it was.
  if (!g_device || !Backend().SetFullScreen(window, width, height)) return false;
  g_fullScreen = true;
  return true;
}

bool VideoSetWindowedMode(HWND window, int width, int height) {
  if (!g_device || !Backend().SetWindowed(window, width, height)) return false;
  g_fullScreen = false;
  return true;
}

void VideoRestoreDisplayMode(HWND window) {
  if (!g_fullScreen) return;
  Backend().LeaveFullScreen(window);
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
  // Rows are packed without padding: 640 pixels in RGB565 give a pitch of 1280 bytes, and 480 such
  // rows take 614400 bytes.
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
  // Unregistered before the delete, or VideoLoseAllSurfaces would later write through a dangling
  // pointer.
  g_surfaces.erase(surface);
  delete surface;
}

bool VideoLockSurface(VideoSurface* surface, BYTE** pixels, LONG* pitch, VideoPixelFormat* format) {
  // On failure the outputs stay untouched. On success the pointer leads straight into the
  // surface's own memory, which is valid until the surface is released.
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
  // The note is taken before the picture is shown, so an exposure arriving during Show stays noted
  // for the next check.
  TakeExposure(primary->window);  // shown whole from here
  const VideoPicture picture{primary->memory.data(), primary->pitch, primary->width, primary->height, primary->format};
  return Backend().Show(primary->window, picture);
}

bool VideoShowAgainIfExposed(VideoSurface* primary) {
  if (!g_device || primary == nullptr || primary->lost) return false;
  // Other threads skip the pump and rely on notes made while the event thread takes events in.
  if (IsNativeEventThread()) SDL_PumpEvents();
  return TakeExposure(primary->window) && VideoPresent(primary);
}
