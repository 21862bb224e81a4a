// Effect makers: slash animations, sparkle strips and particles, impact
// rings. See EffectMake.h.
#include "toveSDK/draw/EffectMake.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "platform/core/Clock.h"
#include "platform/gdi/Gdi.h"

namespace {

using i64 = std::int64_t;

// Integer part of the square root of v >= 0.
i64 ISqrt(i64 v) {
  if (v <= 0) return 0;
  i64 r = static_cast<i64>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

i64 Abs(i64 v) { return v < 0 ? -v : v; }

// Sizes are held within int; anything that large makes no picture anyway.
int ToInt(i64 v) { return static_cast<int>(std::clamp<i64>(v, -0x7FFFFFFF, 0x7FFFFFFF)); }

int Channel(int v) { return std::clamp(v, 0, 255); }

// More frames than any animation could want (32 directions of 250 ms are
// 480): such a request makes nothing.
constexpr i64 kMaxSlashFrames = 1 << 20;

}  // namespace

// ===========================================================================
// CSlashMake

bool CSlashMake::Make(const std::string& fileName) {
  // Frames per direction F and the frame arrays come first: a picture that
  // cannot be loaded leaves empty frames and no offsets.
  // Counts in 64 bits: a duration or direction count far beyond any use
  // must not wrap around into a small or negative frame count.
  const i64 frames64 = static_cast<i64>(m_duration) * 3 / 50;
  const i64 total64 = frames64 * m_directions;
  m_workSide = 0;
  m_offsets.clear();
  m_planes.Release();
  m_dibs.Release();
  m_frames = 0;
  if (total64 > kMaxSlashFrames) return false;
  const int F = static_cast<int>(frames64);
  const int total = static_cast<int>(total64);
  if (m_dibMode) {
    auto_array<CDIB32> fresh(new (std::nothrow) CDIB32[static_cast<std::size_t>(total)]);
    if (fresh.isNull()) return false;
    m_dibs = fresh;
  } else {
    auto_array<CFastPlane> fresh(new (std::nothrow) CFastPlane[static_cast<std::size_t>(total)]);
    if (fresh.isNull()) return false;
    m_planes = fresh;
  }
  m_frames = F;

  CDIB32 source;
  if (source.GetDIB32BasePtr() == nullptr || source.Load(fileName, false) != 0) return false;
  int w = 0, h = 0;
  source.GetSize(&w, &h);

  // Picture i widens from 100 % towards 100 + stretch % and flattens from
  // the full height to 1/F of it.
  std::vector<i64> sw(static_cast<std::size_t>(F)), sh(static_cast<std::size_t>(F));
  std::vector<CDIB32> stretched(static_cast<std::size_t>(F));
  for (int i = 0; i < F; ++i) {
    sw[i] = (static_cast<i64>(i) * m_stretch / F + 100) * w / 100;
    sh[i] = static_cast<i64>(F - i) * h / F;
    // A side of 0 (a picture lower than F rows) makes no picture: that
    // frame rotates nothing and stays black.
    if (stretched[i].CreateSurface(ToInt(sw[i]), ToInt(sh[i]), false) != 0) continue;
    const SIZE size = {static_cast<LONG>(sw[i]), static_cast<LONG>(sh[i])};
    stretched[i].Copy(&source, 0, 0, nullptr, &size);
  }

  // The square work picture: its side D is the diagonal of the LAST
  // stretched picture only. Earlier pictures are longer, so their turned
  // copies are cut at the square's edges, and a frame's box can reach
  // beyond the square: what lies outside it is black (transparent).
  const i64 D = ISqrt(sw[F - 1] * sw[F - 1] + sh[F - 1] * sh[F - 1]);
  m_workSide = ToInt(D);
  CDIB32 work;
  if (work.CreateSurface(m_workSide, m_workSide, false) != 0 || work.GetDIB32BasePtr() == nullptr) return true;
  CDIB32Base* workImpl = work.GetDIB32BasePtr();
  const int half = m_workSide / 2;

  for (int d = 0; d < m_directions; ++d) {
    const int theta = d * 512 / m_directions;
    const i64 sn = CCosTable::Table()[(theta - 128) & 511];
    const i64 cs = CCosTable::Table()[theta & 511];
    for (int i = 0; i < F; ++i) {
      const std::size_t index = static_cast<std::size_t>(i + d * F);
      const i64 hw = sw[i] / 2, hh = sh[i] / 2;
      // Half extents of the turned box. Arithmetic shifts: halves of
      // negative products round down.
      const int W = ToInt(std::max({Abs((cs * hw - sn * hh) >> 16), Abs((cs * hw + sn * hh) >> 16), i64{1}}));
      const int H = ToInt(std::max({Abs((sn * hw + cs * hh) >> 16), Abs((sn * hw - cs * hh) >> 16), i64{1}}));
      workImpl->Clear(0, nullptr);
      workImpl->RotateZoomNoKey(&stretched[i], nullptr, half - ToInt(sw[i] / 2), half - ToInt(sh[i] / 2), theta,
                                0x10000, 4, nullptr);
      // The box (half - W, half - H) .. (half + W, half + H), cut to the
      // work picture; the frame starts black, so the cut-off part stays so.
      const RECT box = {std::max(half - W, 0), std::max(half - H, 0), std::min(half + W, m_workSide),
                        std::min(half + H, m_workSide)};
      const int toX = box.left - (half - W), toY = box.top - (half - H);
      const bool inside = box.left < box.right && box.top < box.bottom;
      if (m_dibMode) {
        CDIB32& frame = m_dibs[index];
        if (frame.CreateSurface(2 * W, 2 * H, false) == 0) {
          frame.GetDIB32BasePtr()->Clear(0, nullptr);
          if (inside) frame.Copy(&work, toX, toY, &box);
        }
        frame.SetColorKeyRGB(0, 0, 0);
      } else {
        CFastPlane& frame = m_planes[index];
        if (frame.CreateSurface(2 * W, 2 * H, false) == 0) {
          frame.SetFillColor(0);
          frame.Clear(nullptr);
          if (inside) CopyPlane32(&work, &frame, toX, toY, &box);
        }
        frame.SetColorKeyRGB(0, 0, 0);
      }
      // The left end of the unrotated slash, turned with the frame.
      const i64 R = -(sw[i] / 2);
      const i64 fw = 2 * W, fh = 2 * H;
      m_offsets.push_back(POINT{ToInt(fw / 2 + ((cs * R) >> 16)), ToInt(fh / 2 - ((sn * R) >> 16))});
    }
  }
  return true;
}

int CSlashMake::Index(int direction, int frame) const {
  direction = std::clamp(direction, 0, m_directions - 1);
  frame = std::clamp(frame, 0, std::max(m_frames - 1, 0));
  return frame + direction * m_frames;
}

CFastPlane* CSlashMake::GetPlane(int direction, int frame) {
  if (m_planes.isNull() || m_frames < 1) return nullptr;
  return &m_planes[static_cast<std::size_t>(Index(direction, frame))];
}

CDIB32* CSlashMake::GetDIB(int direction, int frame) {
  if (m_dibs.isNull() || m_frames < 1) return nullptr;
  return &m_dibs[static_cast<std::size_t>(Index(direction, frame))];
}

bool CSlashMake::GetOffset(int direction, int frame, int* x, int* y) const {
  const int i = Index(direction, frame);
  const bool known = m_frames > 0 && i >= 0 && static_cast<std::size_t>(i) < m_offsets.size();
  if (x != nullptr) *x = known ? m_offsets[static_cast<std::size_t>(i)].x : 0;
  if (y != nullptr) *y = known ? m_offsets[static_cast<std::size_t>(i)].y : 0;
  return known;
}

// ===========================================================================
// CSparkleProperty

void CSparkleProperty::Update(int ms) {
  const double t = ms;
  const double s = t / 1000.0;
  m_x += m_vx * s;
  m_z += m_vz * s;
  const double floor = m_useFloor ? static_cast<double>(m_floor) : 9999999.0;
  const double a = m_gravity, v = m_vy;
  const double d = floor - m_y;
  // Time to reach the floor; a floor out of reach gives a NaN or an
  // infinity, and the comparison below is then false.
  const double tau = a == 0.0 ? d / v : (std::sqrt(v * v + 2.0 * a * d) - v) / a;
  double rest = s;
  if (tau * 1000.0 < t) {
    m_y = floor;
    m_vy = -((a * tau + v) * m_bounce);
    rest = s - tau;
  }
  m_y += rest * (a * rest / 2.0 + m_vy);
  m_vy += a * rest;
}

int CSparkleProperty::GetDirection() const {
  constexpr double kPi = 3.14159265358979323846;
  const int raw = static_cast<int>(std::atan2(m_vx, m_vy) * 256.0 / kPi + 512.0);
  return raw % 512;
}

// ===========================================================================
// CSparkleMake

bool CSparkleMake::Make(CDIB32* source) {
  m_plane.Release();
  if (source == nullptr || source->GetDIB32BasePtr() == nullptr || m_strip.GetDIB32BasePtr() == nullptr) return true;
  int w = 0, h = 0;
  source->GetSize(&w, &h);
  const int D = ToInt(ISqrt(static_cast<i64>(w) * w + static_cast<i64>(h) * h));
  const int n = m_count;
  const int stripWidth = ToInt(static_cast<i64>(D) * n);
  if (m_strip.CreateSurface(stripWidth, D, false) != 0) return true;
  CDIB32Base* strip = m_strip.GetDIB32BasePtr();
  strip->Clear(source->GetDIB32BasePtr()->GetColorKey());
  for (int i = 0; i < n; ++i) {
    const int angle = static_cast<int>(static_cast<i64>(i) * 512 / n);
    strip->RotateZoomNoKey(source, nullptr, i * D + (D - w) / 2, (D - h) / 2, angle, 0x10000, 4, nullptr);
  }
  if (!m_keepDIB) {
    if (m_plane.CreateSurface(stripWidth, D, false) == 0) CopyPlane32(&m_strip, &m_plane, 0, 0);
    m_strip.Release();
  }
  return true;
}

void CSparkleMake::GetFrameRect(int direction, RECT* out) {
  if (out == nullptr) return;
  const int n = m_count;
  // Negative directions wrap into the turn as well.
  const int c = ((direction % 512) + 512) % 512;
  int k = n * c / 512;
  if (c - (k * 512 / n) >= (512 / n) / 2) k += 1;
  k %= n;
  int W = 0, H = 0;
  m_strip.GetSize(&W, &H);
  if (W <= 0 || H <= 0) m_plane.GetSize(&W, &H);
  const int f = W / n;
  *out = RECT{k * f, 0, k * f + f, H};
}

// ===========================================================================
// CImpactDiffusionMake

void CImpactDiffusionMake::SetOuterColor(int r, int g, int b) {
  m_outer[0] = Channel(r), m_outer[1] = Channel(g), m_outer[2] = Channel(b);
}

void CImpactDiffusionMake::SetInnerColor(int r, int g, int b) {
  m_inner[0] = Channel(r), m_inner[1] = Channel(g), m_inner[2] = Channel(b);
}

int CImpactDiffusionMake::GetFrameCount() const {
  if (!m_planes.isNull()) return static_cast<int>(m_planes->size());
  if (!m_dibs.isNull()) return static_cast<int>(m_dibs->size());
  return 0;
}

CFastPlane* CImpactDiffusionMake::GetPlane(int i) const {
  if (m_planes.isNull() || i < 0 || static_cast<std::size_t>(i) >= m_planes->size()) return nullptr;
  return &(*m_planes)[static_cast<std::size_t>(i)];
}

CDIB32* CImpactDiffusionMake::GetDIB(int i) const {
  if (m_dibs.isNull() || i < 0 || static_cast<std::size_t>(i) >= m_dibs->size()) return nullptr;
  return &(*m_dibs)[static_cast<std::size_t>(i)];
}

void CImpactDiffusionMake::Make(int n, int first, int last, bool asPlanes) {
  // Sizes are divided by the first one: below 1 there is no ring to draw.
  if (n < 1 || first < 1) return;
  const std::size_t count = static_cast<std::size_t>(n);
  if (asPlanes) {
    m_planes = Count_Ptr<CImpactPlanes>(new CImpactPlanes(count));
    m_dibs = Count_Ptr<CImpactPictures>();
  } else {
    m_dibs = Count_Ptr<CImpactPictures>(new CImpactPictures(count));
    m_planes = Count_Ptr<CImpactPlanes>();
  }

  CCosTable cosTable;
  CRand random(GetTickCount());
  const COLORREF outerColour = RGB(m_outer[0], m_outer[1], m_outer[2]);
  const COLORREF innerColour = RGB(m_inner[0], m_inner[1], m_inner[2]);
  CDIB32 work;
  if (work.GetDIB32BasePtr() == nullptr) return;
  // GDI draws into the work picture: a DIB section whose fill is the inner
  // colour (0x00RRGGBB, as the picture holds it).
  work.GetDIB32BasePtr()->SetDIBMode(true);
  work.GetDIB32BasePtr()->SetFillColor(static_cast<DWORD>(m_inner[0] << 16 | m_inner[1] << 8 | m_inner[2]));

  // The ring's corners: even corners pushed out, odd ones pulled in, each by
  // jitter .. 2 * jitter - 1 parts of `first`.
  const int V = m_vertices;
  std::vector<i64> sines(static_cast<std::size_t>(V)), cosines(static_cast<std::size_t>(V)),
      jitters(static_cast<std::size_t>(V));
  for (int j = 0; j < V; ++j) {
    const int angle = static_cast<int>(static_cast<i64>(j) * 512 / V);
    sines[j] = CCosTable::Table()[(angle - 128) & 511];
    cosines[j] = CCosTable::Table()[angle & 511];
    const i64 q = static_cast<i64>(random.Get() % static_cast<DWORD>(m_jitter)) + m_jitter;
    jitters[j] = (j % 2 == 0) ? q : -q;
  }

  HBRUSH outerBrush = CreateSolidBrush(outerColour);
  HBRUSH innerBrush = CreateSolidBrush(innerColour);
  std::vector<POINT> outer(static_cast<std::size_t>(V)), inner(static_cast<std::size_t>(V));
  for (int i = 0; i < n; ++i) {
    const i64 m = n == 1 ? first : first + static_cast<i64>(last - first) * i / (n - 1);
    const i64 P = m * m_jitter * 4 / first + 2 * m;
    // A ring shrunk to nothing (a last size below 0) leaves its frame empty.
    if (P < 1) continue;
    const int side = ToInt(P);
    if (work.CreateSurface(side, side, false) != 0) continue;
    if (asPlanes) {
      CFastPlane& frame = (*m_planes)[static_cast<std::size_t>(i)];
      frame.CreateSurface(side, side, false);
      frame.SetColorKeyRGB(m_inner[0], m_inner[1], m_inner[2]);
    } else {
      CDIB32& frame = (*m_dibs)[static_cast<std::size_t>(i)];
      frame.CreateSurface(side, side, false);
      frame.SetColorKeyRGB(m_inner[0], m_inner[1], m_inner[2]);
    }
    const i64 o = P / 2;
    for (int j = 0; j < V; ++j) {
      const i64 r = m + jitters[j] * m / first;
      const i64 ri = r - m_ringWidth;
      outer[j] = POINT{ToInt(o + ((r * sines[j]) >> 16)), ToInt(o + ((r * cosines[j]) >> 16))};
      inner[j] = POINT{ToInt(o + ((ri * sines[j]) >> 16)), ToInt(o + ((ri * cosines[j]) >> 16))};
    }
    // The ring: the outer shape in the outer colour, the inner one over it in
    // the inner (transparent) colour, both outlined by the DC's own pen.
    HDC dc = work.GetDIB32BasePtr()->GetDC();
    HGDIOBJ previous = SelectObject(dc, outerBrush);
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, outer.data(), V);
    SelectObject(dc, innerBrush);
    Polygon(dc, inner.data(), V);
    SelectObject(dc, previous);
    if (asPlanes) {
      CopyPlane32(&work, &(*m_planes)[static_cast<std::size_t>(i)], 0, 0);
    } else {
      (*m_dibs)[static_cast<std::size_t>(i)].Copy(&work, 0, 0);
    }
  }
  work.Release();
  DeleteObject(outerBrush);
  DeleteObject(innerBrush);
}
