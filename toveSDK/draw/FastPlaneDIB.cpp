// The planes' transfers from and to software pictures, and loading
// pictures through them.
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/kernels/KernelTable.h"

namespace {
// The returned record belongs to the picture, so use it only while the picture lives. A null
// picture and one without a base object both give null, and each caller turns that into its own
// failure value.
const SurfaceInfo* InfoOf(CDIB32* picture) {
  if (picture == nullptr || picture->GetDIB32BasePtr() == nullptr) return nullptr;
  return picture->GetDIB32BasePtr()->GetSurfaceInfo();
}
}  // namespace

int CFastPlane::FromDIB(CDIB32* picture, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip) {
  const SurfaceInfo* info = InfoOf(picture);
  // A missing record and one not marked valid are refused alike, before FromPicture is entered.
  if (info == nullptr || !info->valid) return 1;
  return FromPicture(*info, picture->HasAlpha(), x, y, srcRect, dstSize, clip);
}

int CFastPlane::ToDIB(CDIB32* picture, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip) {
  const SurfaceInfo* info = InfoOf(picture);
  if (info == nullptr) {
    // Lock and unlock as for a picture without pixels.
    if (Lock() != 0) return 1;
    Unlock();
    return 1;
  }
  // The picture's memory is written; its record is only read.
  SurfaceInfo target = *info;
  return ToPicture(target, x, y, srcRect, dstSize, clip);
}

bool CopyPlane32(CDIB32* picture, CFastPlane* plane, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                 const RECT* clip) {
  if (plane->GetSurfaceType() != SURFACE_XRGB8888) return plane->FromDIB(picture, x, y, srcRect, dstSize, clip) == 0;
  const SurfaceInfo* info = InfoOf(picture);
  if (info == nullptr || !info->valid) return false;
  // The plane's record is handed to the routine only between Lock and Unlock. A failed lock
  // returns at once, so the two calls stay paired.
  if (plane->Lock() != 0) return false;
  // Four-byte pixels unchanged: the straight copy's row of the tables.
  if (const BlitKernelEntry* row = FindBlitKernel(BlitOp::Copy, SURFACE_XRGB8888, SURFACE_XRGB8888)) {
    row->fn(info, plane->GetSurfaceInfo(), KernelArgs{}, x, y, srcRect, dstSize, clip);
  }
  plane->Unlock();
  return true;
}

// Returns 0, the code of the failed picture load, or 4 when no surface could be made. In the
// ordinary branch the new surface is asked for only after the picture has loaded, so a file that
// cannot be decoded never gets that far. The flag is not used here.
int CFastPlane::InnerLoad(const std::string& fileName, bool) {
  std::string suffix = CFile::GetSuffix(fileName);
  // Lower-casing first sends "KFA" and "kfa" down the same branch.
  CFile::ToLowerSJIS(suffix);
  if (suffix == "kfa") {
    const int r = LoadAlphaImage(fileName);
    if (r == 0) {
      SetColorKeyPos(0, 0);
      hasAlpha_ = true;
    }
    return r;
  }
  CDIB32 picture;
  if (picture.GetDIB32BasePtr() != nullptr) picture.GetDIB32BasePtr()->SetDIBMode(true);
  const int r = picture.Load(fileName, false);
  if (r != 0) return r;
  int w = 0, h = 0;
  picture.GetSize(&w, &h);
  // Needs the size from the loaded picture, and must come before FromDIB, which draws onto this
  // surface.
  if (InnerCreateSurface(w, h, false, false) != 0) return 4;
  FromDIB(&picture, 0, 0);
  loadedOpaque_ = true;
  hasAlpha_ = false;
  ApplyColorKey();
  return 0;
}

// The picture is a local whose pixels and record end with this call, so LoadAlphaPicture has to be
// done with them when it returns. A failed load passes its own code on.
int CFastPlane::LoadAlphaImage(const std::string& fileName) {
  CDIB32 picture;
  if (picture.GetDIB32BasePtr() != nullptr) picture.GetDIB32BasePtr()->SetDIBMode(true);
  const int r = picture.Load(fileName, false);
  if (r != 0) return r;
  const SurfaceInfo* info = InfoOf(&picture);
  if (info == nullptr) return 1;
  return LoadAlphaPicture(*info);
}

// The application's draw type decides the class, so code holding a CPlaneBase need not know it.
// The object comes from new and the caller has to delete it. Any other draw type gives null.
CPlaneBase* CPlaneBase::CreatePlane() {
  switch (CAppManager::GetDrawType()) {
    case KIND_DIB32: return new CDIB32;
    case KIND_FASTPLANE: return new CFastPlane;
    default: return nullptr;
  }
}
