// The floor's pictures and the corridor view: loading a floor map with the
// pictures the view needs, and drawing the 180 x 180 view from the far
// cells to the near ones.
//
// Sizes of the view (pixels): the front face of a wall is 130, 72 or 40
// square at depth 0, 1, 2 (the cells one, two and three steps away from the
// eye); a side face is the inner part of a trapezoid whose outer edge is
// 234, 130 or 72 high and whose inner edge is the front face's size, cut to
// the view's 180 rows. All pictures are 32-bit software pictures with
// colour key 0: black pixels of a wall picture, and the parts of a side
// face outside its trapezoid, are holes.
#include <algorithm>
#include <sstream>
#include <string>

#include "game/flow/DungeonMain.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

constexpr int kView = 180;        // the view is square
constexpr int kWorkSize = 234;    // work pictures of the side faces
constexpr int kFrontSize[3] = {130, 72, 40};
constexpr int kOuterSize[3] = {234, 130, 72};  // outer edge of a side face's trapezoid
constexpr int kSideWidth[3] = {25, 29, 16};    // (min(outer, 180) - front) / 2
constexpr int kFaces = 9;          // front 0-2, left 3-5, right 6-8 (by depth)
constexpr int kCaptionX = 192, kCaptionY = 214;

// Faces of a wall picture set by kind and depth.
constexpr int FrontFace(int depth) { return depth; }
constexpr int LeftFace(int depth) { return 3 + depth; }
constexpr int RightFace(int depth) { return 6 + depth; }

// The width of face n of a set; a set without pictures has the standard
// sizes (every loaded set has them too, whatever its picture).
int FaceWidth(const auto_array<CDIB32>& set, int n) {
  if (!set.isNull()) {
    int w = 0, h = 0;
    set[static_cast<std::size_t>(n)].GetSize(&w, &h);
    return w;
  }
  if (n < 3) return kFrontSize[n];
  return kSideWidth[n % 3];
}

// Column of a face w wide in an outermost cell at depth 1 (lateral -2 or
// 2): beside the depth-2 row's side faces, not one front face's width
// further out (-58 and 166 for front faces with the standard sizes).
int OuterDepth1X(const auto_array<CDIB32>& faces, int lateral, int w) {
  const int w2 = FaceWidth(faces, FrontFace(2));
  return lateral < 0 ? (kView - w2) / 2 - w2 - FaceWidth(faces, LeftFace(2)) - w
                     : (kView - w2) / 2 + 2 * w2 + FaceWidth(faces, RightFace(2));
}

// Every 32-bit pixel of the area at half brightness.
void HalveBrightness(CDIB32& picture, int w, int h) {
  CDIB32Base* p = picture.GetDIB32BasePtr();
  if (p == nullptr || p->GetPtr() == nullptr) return;
  for (int y = 0; y < h; ++y) {
    DWORD* row = p->GetRow(y);
    for (int x = 0; x < w; ++x) row[x] = (row[x] >> 1) & 0x7F7F7F;
  }
}

// Every colour channel of column x of the area scaled by
// (numeratorAt0 + slope * x) / divisor, in integers; the alpha byte stays.
void ShadeColumns(CDIB32& picture, int w, int h, int numeratorAt0, int slope, int divisor) {
  CDIB32Base* p = picture.GetDIB32BasePtr();
  if (p == nullptr || p->GetPtr() == nullptr || divisor <= 0) return;
  for (int y = 0; y < h; ++y) {
    DWORD* row = p->GetRow(y);
    for (int x = 0; x < w; ++x) {
      const DWORD c = row[x];
      const DWORD n = static_cast<DWORD>(numeratorAt0 + slope * x);
      const DWORD r = ((c >> 16) & 0xFF) * n / divisor;
      const DWORD g = ((c >> 8) & 0xFF) * n / divisor;
      const DWORD b = (c & 0xFF) * n / divisor;
      row[x] = (c & 0xFF000000u) | r << 16 | g << 8 | b;
    }
  }
}

// The source rectangle of a w x h face drawn at column x of the view, cut
// to the view's columns; false when nothing of it shows. x becomes the
// first column drawn.
bool ClipToView(int& x, int w, int h, RECT& src) {
  src = RECT{0, 0, w, h};
  if (x < 0) {
    if (x + w < 0) return false;
    src.left = -x;
    x = 0;
  }
  if (x >= kView) return false;
  if (x + w >= kView) src.right = kView - x;
  return src.left < src.right;
}

}  // namespace

bool CDungeonMain::loadMap(const std::string& mapName) {
  CFile file;
  if (file.Read(mapName) != 0) {
    // The town menu takes the player back without a word; the log says why.
    ReportRefusedFile("CDungeonMain::loadMap", mapName, file.GetReadFault());
    return false;
  }
  m_mapName = mapName;
  const char* bytes = static_cast<const char*>(file.GetMemory());
  m_map.loadText(std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? file.GetSize() : 0), mapName);
  m_x = m_map.getStartX();
  m_y = m_map.getStartY();
  m_direction = m_map.getStartDirection();
  // The view and the walking rules know only the four directions; a map
  // asking for "none" (-1) starts facing north.
  if (m_direction < 0 || m_direction > 3) m_direction = 0;
  m_holdFrames = 2;
  if (m_playScreen.get() == nullptr) return true;
  PlayScreenResources& p = *m_playScreen;

  // Background: a picture that cannot be read is black; no BackPic keeps
  // the floor before's.
  const std::string back = m_map.GetBackPic();
  if (!back.empty() && p.backgroundPicture.Load(back, false) != 0) {
    p.backgroundPicture.CreateSurface(320, 320, false);
    p.backgroundPicture.GetDIB32BasePtr()->Clear(0);
  }

  // Map-name caption over the cockpit's own pixels: as high as 128 pixels
  // hold the name's characters, at most 20. A floor without a name has no
  // caption.
  p.mapNameCaption.Release();
  const std::string name = m_map.getMapName();
  const int characters = static_cast<int>(ToWide(name).size());
  if (characters > 0) {
    p.captionFont.SetColor(0xFFFFFF);
    p.captionFont.SetText(name);
    p.captionFont.SetSize(std::min((320 - kCaptionX) / characters, 20));
    CFastPlane text;
    p.captionFont.DrawToPlane(&text);
    int w = 0, h = 0;
    text.GetSize(w, h);
    const int m = (240 - kCaptionY - h) / 2;
    if (w > 0 && h + m > 0 && p.mapNameCaption.CreateSurface(w, h + m, false) == 0) {
      const RECT under{kCaptionX, kCaptionY, kCaptionX + w, kCaptionY + h + m};
      p.mapNameCaption.Copy(&p.cockpitPicture, 0, 0, &under);
      p.mapNameCaption.BltNatural(&text, 0, m);
    }
  }

  // Walls: names 0-14 are the sets of kinds 1-15; name 15 makes both the
  // left and the right extension pictures (name 16 is never read).
  for (CDIB32& extension : p.extensionPictures) extension.Release();
  for (int i = 0; i <= 16; ++i) {
    const std::string wall = m_map.GetWallName(i == 16 ? 15 : i);
    if (!wall.empty()) {
      if (i < 15) {
        loadWallSet(i, wall);
      } else {
        loadWallExtension(i == 15, wall);
      }
    } else if (i < 15) {
      p.wallPictures[i].Release();
    }
  }
  loadFloorMark(m_map.GetSpecialFloor());

  // A wall kind without pictures draws nothing; say so once here rather
  // than at every frame.
  bool missing[16] = {};
  for (int y = 0; y < m_map.getHeight(); ++y) {
    for (int x = 0; x < m_map.getWidth(); ++x) {
      for (int side = 0; side < 4; ++side) {
        const int kind = m_map.getWall(x, y, side);
        if (kind >= 1 && kind <= 15 && p.wallPictures[kind - 1].isNull()) missing[kind] = true;
      }
    }
  }
  for (int kind = 1; kind <= 15; ++kind) {
    if (missing[kind]) Err.Out("CDungeonMain::loadMap %s: 壁の種類%dに画像がない", mapName.c_str(), kind);
  }
  return true;
}

void CDungeonMain::loadWallSet(int index, const std::string& name) {
  if (m_playScreen.get() == nullptr || index < 0 || index > 14) return;
  auto_array<CDIB32>& set = m_playScreen->wallPictures[index];
  set.Release();
  CDIB32 picture;
  picture.Load(name, false);
  int w = 0, h = 0;
  picture.GetSize(&w, &h);
  // The faces are made from the picture laid unscaled on the 234 x 234
  // work pictures: a larger one would lose its right and bottom parts, so
  // it gives no faces at all (its walls show as holes).
  if (w > kWorkSize || h > kWorkSize) {
    Err.Out("CDungeonMain::loadWallSet %s: 壁の画像 %dx%d が %dx%d より大きい", name.c_str(), w, h, kWorkSize,
            kWorkSize);
    return;
  }
  set.Resize(kFaces);
  CDIB32 a, b;
  a.CreateSurface(kWorkSize, kWorkSize, false);
  b.CreateSurface(kWorkSize, kWorkSize, false);
  const bool loaded = w > 0 && h > 0;
  const RECT whole{0, 0, w, h};

  // Front faces: the picture stretched to the depth's square; the farthest
  // at half brightness.
  for (int i = 0; i < 3; ++i) {
    const int t = kFrontSize[i];
    CDIB32& face = set[static_cast<std::size_t>(FrontFace(i))];
    face.CreateSurface(t, t, false);
    if (!loaded) continue;
    b.Copy(&picture, 0, 0);
    if (i == 2) HalveBrightness(b, w, h);
    const SIZE size{t, t};
    face.Copy(&b, 0, 0, &whole, &size);
  }

  // Side faces: the picture mapped onto the trapezoid between the outer and
  // the inner edge, then the part inside the view cut out. The farthest
  // pair darkens towards its far edge.
  for (int d = 0; d < 3; ++d) {
    const int e = kOuterSize[d], n = kFrontSize[d];
    const int f = std::min(e, kView);
    const int fw = (f - n) / 2;
    const int k = (e - n) / 2;
    const int y0 = (e - f) / 2;
    CDIB32& left = set[static_cast<std::size_t>(LeftFace(d))];
    CDIB32& right = set[static_cast<std::size_t>(RightFace(d))];
    left.CreateSurface(fw, f, false);
    right.CreateSurface(fw, f, false);
    if (!loaded) continue;

    b.Copy(&picture, 0, 0);
    if (d == 2) ShadeColumns(b, w, h, 2 * w, -1, 2 * w);
    a.Clear();
    const POINT leftCorners[4] = {{0, 0}, {k, k}, {0, e - 1}, {k, e - k}};
    a.GetDIB32BasePtr()->MapRectToQuadNoKey(&b, &whole, leftCorners);
    const RECT leftPart{k - fw, y0, k, e - y0};
    left.Copy(&a, 0, 0, &leftPart);

    b.Copy(&picture, 0, 0);
    if (d == 2) ShadeColumns(b, w, h, w, 1, 2 * w);
    a.Clear();
    const POINT rightCorners[4] = {{0, k}, {k, 0}, {0, e - k}, {k, e - 1}};
    a.GetDIB32BasePtr()->MapRectToQuadNoKey(&b, &whole, rightCorners);
    const RECT rightPart{0, y0, fw, e - y0};
    right.Copy(&a, 0, 0, &rightPart);
  }
}

void CDungeonMain::loadWallExtension(bool left, const std::string& name) {
  if (m_playScreen.get() == nullptr) return;
  CDIB32 picture;
  picture.Load(name, false);
  int w = 0, h = 0;
  picture.GetSize(&w, &h);
  if (w <= 0 || h <= 0) return;
  // Depth 1 and 2: as high as the side face, as wide as the picture's
  // proportions give (rounded, at least one column).
  constexpr int kHeights[2] = {130, 72};
  for (int j = 0; j < 2; ++j) {
    const int c = kHeights[j];
    const int d = std::max((c * w + h / 2) / h, 1);
    CDIB32& extension = m_playScreen->extensionPictures[(left ? 0 : 2) + j];
    extension.CreateSurface(d, c, false);
    const SIZE size{d, c};
    extension.Copy(&picture, 0, 0, nullptr, &size);
  }
}

void CDungeonMain::loadFloorMark(const std::string& name) {
  if (m_playScreen.get() == nullptr) return;
  constexpr int kSizes[2] = {130, 72};
  for (int j = 0; j < 2; ++j) {
    CDIB32& mark = m_playScreen->floorMarkPictures[j];
    mark.CreateSurface(kSizes[j], kSizes[j], false);
    mark.GetDIB32BasePtr()->Clear(0);
  }
  CDIB32 picture;
  if (name.empty() || picture.Load(name, false) != 0) return;
  int w = 0, h = 0;
  picture.GetSize(&w, &h);
  for (int j = 0; j < 2; ++j) {
    // The farther mark is at half brightness: the marks are added onto the
    // view, so it shows fainter.
    if (j == 1) HalveBrightness(picture, w, h);
    const SIZE size{kSizes[j], kSizes[j]};
    m_playScreen->floorMarkPictures[j].Copy(&picture, 0, 0, nullptr, &size);
  }
}

void CDungeonMain::renderView() {
  if (m_playScreen.get() == nullptr) return;
  PlayScreenResources& p = *m_playScreen;
  CDIB32* v = &p.viewPages[1 - m_shownViewPage];
  // A floor that never had a background starts from black, not from the
  // page's last view.
  if (p.backgroundPicture.GetDIB32BasePtr()->GetPtr() == nullptr) {
    v->GetDIB32BasePtr()->Clear(0);
  } else {
    v->Copy(&p.backgroundPicture, 0, 0);
  }

  const int f = m_direction & 3;
  const int l = (f + 3) & 3, r = (f + 1) & 3;
  struct Cell {
    int x, y;
  };
  auto step = [](Cell q, int d) {
    stepPosition(d, q.x, q.y);
    return q;
  };
  auto wall = [this](Cell q, int side) { return m_map.getWall(q.x, q.y, sideOfDirection(side)); };
  auto event = [this](Cell q) { return m_map.getEventNumber(q.x, q.y); };
  const Cell party{m_x, m_y};

  // Depth 2, left to right for the front and left faces, then right to
  // left for the right faces; the floor marks of the left half with the
  // first pass, of the middle and right with the second.
  Cell q = step(step(step(step(party, f), f), l), l);
  for (int a = -2; a <= 2; ++a) {
    drawFrontWall(v, wall(q, f) - 1, 2, a);
    drawLeftWall(v, wall(q, l) - 1, 2, a);
    if (a < 0) drawFloorMark(v, event(q), 2, a);
    q = step(q, r);
  }
  q = step(step(step(step(party, f), f), r), r);
  for (int a = 2; a >= 0; --a) {
    drawRightWall(v, wall(q, r) - 1, 2, a);
    drawFloorMark(v, event(q), 2, a);
    q = step(q, l);
  }

  // Depth 1. The outermost front faces show only where the wall beside
  // them, one cell farther, hides the corridor behind; a side face shows
  // where no front face stands before it. The middle cell is drawn from
  // both sides, so its floor mark is added twice.
  const Cell ahead = step(party, f);
  q = step(step(ahead, l), l);
  for (int a = -2; a <= 0; ++a) {
    int w = wall(q, f);
    if (a == -2 && wall(step(step(q, f), r), l) <= 0) w = 0;
    drawFrontWall(v, w - 1, 1, a);
    if (a == 0 || w == 0) drawLeftWall(v, wall(q, l) - 1, 1, a);
    drawFloorMark(v, event(q), 1, a);
    q = step(q, r);
  }
  q = step(step(ahead, r), r);
  for (int a = 2; a >= 0; --a) {
    int w = wall(q, f);
    if (a == 2 && wall(step(step(q, f), l), r) <= 0) w = 0;
    drawFrontWall(v, w - 1, 1, a);
    if (a == 0 || w == 0) drawRightWall(v, wall(q, r) - 1, 1, a);
    drawFloorMark(v, event(q), 1, a);
    q = step(q, l);
  }

  // Depth 0: the party's own row.
  q = step(party, l);
  for (int a = -1; a <= 1; ++a) {
    drawFrontWall(v, wall(q, f) - 1, 0, a);
    if (a == 0) drawLeftWall(v, wall(q, l) - 1, 0, 0);
    q = step(q, r);
  }
  drawRightWall(v, wall(party, r) - 1, 0, 0);
}

void CDungeonMain::drawFrontWall(CDIB32* target, int set, int depth, int lateral) {
  if (m_playScreen.get() == nullptr || target == nullptr || set < 0 || set > 14) return;
  const auto_array<CDIB32>& faces = m_playScreen->wallPictures[set];
  if (faces.isNull()) return;
  if (depth < 0 || depth > 2) depth = 0;
  CDIB32& face = faces[static_cast<std::size_t>(FrontFace(depth))];
  const int w = FaceWidth(faces, FrontFace(depth));
  const int y = (kView - w) / 2;
  int x = (kView - w) / 2 + w * lateral;
  if (depth == 1 && (lateral == -2 || lateral == 2)) x = OuterDepth1X(faces, lateral, w);
  RECT src;
  if (!ClipToView(x, w, w, src)) return;
  target->CopyKeyed(&face, x, y, &src);
}

void CDungeonMain::drawLeftWall(CDIB32* target, int set, int depth, int lateral) {
  if (m_playScreen.get() == nullptr || target == nullptr || set < 0 || set > 14 || lateral > 0) return;
  const auto_array<CDIB32>& faces = m_playScreen->wallPictures[set];
  if (faces.isNull()) return;
  if (depth < 0 || depth > 2) depth = 0;
  CDIB32& face = faces[static_cast<std::size_t>(LeftFace(depth))];
  int fw = 0, fh = 0;
  face.GetSize(&fw, &fh);
  const int wf = FaceWidth(faces, FrontFace(depth));
  const int w2 = FaceWidth(faces, FrontFace(2));
  const int y = (kView - fh) / 2;
  int x = (kView - wf) / 2 + w2 * lateral - fw;
  RECT src;
  if (!ClipToView(x, fw, fh, src)) return;
  target->CopyKeyed(&face, x, y, &src);
  if (depth == 0 || src.left != 0 || src.right != fw) return;
  // The extension continues the wall outwards, left of the face.
  CDIB32& extension = m_playScreen->extensionPictures[depth - 1];
  int ew = 0, eh = 0;
  extension.GetSize(&ew, &eh);
  if (ew <= 0 || eh <= 0) return;
  if (x < ew) {
    const RECT part{0, 0, x, eh};
    if (x > 0) target->CopyKeyed(&extension, 0, y, &part);
  } else {
    target->CopyKeyed(&extension, x - ew, y);
  }
}

void CDungeonMain::drawRightWall(CDIB32* target, int set, int depth, int lateral) {
  if (m_playScreen.get() == nullptr || target == nullptr || set < 0 || set > 14 || lateral < 0) return;
  const auto_array<CDIB32>& faces = m_playScreen->wallPictures[set];
  if (faces.isNull()) return;
  if (depth < 0 || depth > 2) depth = 0;
  CDIB32& face = faces[static_cast<std::size_t>(RightFace(depth))];
  int fw = 0, fh = 0;
  face.GetSize(&fw, &fh);
  const int wf = FaceWidth(faces, FrontFace(depth));
  const int w2 = FaceWidth(faces, FrontFace(2));
  const int y = (kView - fh) / 2;
  int x = (kView - wf) / 2 + wf + w2 * lateral;
  RECT src;
  if (!ClipToView(x, fw, fh, src)) return;
  target->CopyKeyed(&face, x, y, &src);
  if (depth == 0 || src.left != 0 || src.right != fw) return;
  CDIB32& extension = m_playScreen->extensionPictures[2 + depth - 1];
  int ew = 0, eh = 0;
  extension.GetSize(&ew, &eh);
  const int ex = x + fw;
  if (ew <= 0 || eh <= 0 || ex >= kView) return;
  const RECT part{0, 0, std::min(ew, kView - ex), eh};
  target->CopyKeyed(&extension, ex, y, &part);
}

void CDungeonMain::drawFloorMark(CDIB32* target, int eventNumber, int depth, int lateral) {
  if (m_playScreen.get() == nullptr || target == nullptr || eventNumber == 0 || (depth != 1 && depth != 2)) return;
  CDIB32& mark = m_playScreen->floorMarkPictures[depth - 1];
  int mw = 0, mh = 0;
  mark.GetSize(&mw, &mh);
  if (mw <= 0) return;
  // Placed by wall picture set 0's faces, as the floor it lies on.
  const auto_array<CDIB32>& faces = m_playScreen->wallPictures[0];
  const int wf = FaceWidth(faces, FrontFace(depth));
  const int y = (kView - mw) / 2;
  int x = y + wf * lateral;
  if (depth == 1 && (lateral == -2 || lateral == 2)) x = OuterDepth1X(faces, lateral, mw);
  RECT src;
  if (!ClipToView(x, mw, mw, src)) return;
  target->GetDIB32BasePtr()->Add(&mark, x, y, &src);
}

void CDungeonMain::stepPosition(int direction, int& x, int& y) {
  static constexpr int kDx[4] = {0, 1, 0, -1};
  static constexpr int kDy[4] = {-1, 0, 1, 0};
  if (direction < 0 || direction > 3) return;
  x += kDx[direction];
  y += kDy[direction];
}
