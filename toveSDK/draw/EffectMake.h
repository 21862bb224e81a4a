// Effect makers: battle effects rendered once into frames when a battle
// screen is set up, then drawn frame by frame by the game.
//
//   CSlashMake           one slash picture -> frames for many directions
//                        (each frame stretched sideways, flattened, rotated)
//   CSparkleMake         one sparkle picture -> a strip of rotated copies
//   CSparkleProperty     one sparkle particle under gravity with bounces
//   CImpactDiffusionMake an expanding, jagged shock-wave ring (GDI polygons)
//
// Angles are 512ths of a turn read from the shared cosine table (CCosTable);
// rotations are CDIB32Base::RotateZoomNoKey about the picture's centre. The
// frames are display-format planes (CFastPlane, so a display manager must be
// bound), or software pictures where a maker is asked for them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/Rand.h"

// ---------------------------------------------------------------------------
class CSlashMake {
 public:
  CSlashMake() = default;
  virtual ~CSlashMake() = default;
  CSlashMake(const CSlashMake&) = delete;
  CSlashMake& operator=(const CSlashMake&) = delete;

  // Length of the animation in ms (at least 100); it sets the frames per
  // direction, duration * 3 / 50 (15 for 250 ms), at the next Make.
  void SetDuration(int ms) { m_duration = ms < 100 ? 100 : ms; }
  // Extra width of the last frame in percent of the picture (at least 0).
  void SetStretch(int percent) { m_stretch = percent < 0 ? 0 : percent; }
  // Number of directions around the circle (at least 1).
  void SetDirections(int count) { m_directions = count < 1 ? 1 : count; }
  // Frames as software pictures (GetDIB) instead of planes; off by default.
  void SetDIBMode(bool on) { m_dibMode = on; }

  int GetDuration() const { return m_duration; }
  int GetStretch() const { return m_stretch; }
  int GetDirections() const { return m_directions; }
  // Frames per direction of the last Make (0 before one).
  int GetFrameCount() const { return m_frames; }

  // Builds every frame from the picture file (Shift-JIS path); false when
  // it cannot be loaded. Frames and offsets of an earlier Make are replaced.
  bool Make(const std::string& fileName);

  // Frame `frame` of direction `direction`, both held to their ranges; null
  // before any Make (or for the kind of frame not made).
  CFastPlane* GetPlane(int direction, int frame);
  CDIB32* GetDIB(int direction, int frame);
  // Where the left end of the unrotated slash lies inside that frame: the
  // game draws the frame at (its point - offset). False, and (0, 0), when
  // there are no offsets (before a Make, or after one that failed).
  bool GetOffset(int direction, int frame, int* x, int* y) const;

  // Side of the square work picture the last Make rotated in (tests).
  int GetWorkSide() const { return m_workSide; }

 private:
  int Index(int direction, int frame) const;

  bool m_dibMode = false;
  int m_directions = 32;
  int m_duration = 200;
  int m_stretch = 80;
  int m_frames = 0;
  int m_workSide = 0;
  auto_array<CFastPlane> m_planes;
  auto_array<CDIB32> m_dibs;
  std::vector<POINT> m_offsets;
  CCosTable m_cosTable;  // fills the shared table
};

// ---------------------------------------------------------------------------
// One particle. The game sets positions and speeds directly. Units: pixels,
// seconds; z is the particle's own turn in 512ths, its speed the spin.
class CSparkleProperty {
 public:
  CSparkleProperty() = default;
  virtual ~CSparkleProperty() = default;

  // Moves the particle by `ms` milliseconds: x and z at their speeds, y and
  // its speed under the gravity. When the floor is reached within the step,
  // the particle restarts from the floor with its speed at impact reversed
  // and scaled by the bounce factor (at most one bounce a call).
  void Update(int ms);
  // Direction of the velocity, 0..511: from +y (down) towards +x.
  int GetDirection() const;

  double m_gravity = 30.0;  // added to the y speed each second
  double m_vx = 0, m_vy = 0, m_vz = 0;
  double m_x = 0, m_y = 0, m_z = 0;
  bool m_useFloor = true;  // without it the floor lies at 9999999
  int m_floor = 480;
  double m_bounce = 0.8;
};

// ---------------------------------------------------------------------------
class CSparkleMake {
 public:
  // n rotated copies (at least 1); by default the battle's 32, so arrays of
  // makers need no initialiser.
  explicit CSparkleMake(int n = 32) : m_count(n < 1 ? 1 : n) {}
  virtual ~CSparkleMake() = default;
  CSparkleMake(const CSparkleMake&) = delete;
  CSparkleMake& operator=(const CSparkleMake&) = delete;

  // Keep the strip as a software picture (GetDIB) instead of a plane.
  void SetKeepDIB(bool on) { m_keepDIB = on; }

  // The strip: n cells of D x D side by side (D the source's diagonal),
  // copy i turned by i * 512 / n, on the source's colour key. True.
  bool Make(CDIB32* source);
  // The cell nearest to `direction` (512ths of a turn; ties go to the next
  // cell, so with 32 cells direction 8 is cell 1 and 511 is cell 0).
  void GetFrameRect(int direction, RECT* out);

  int GetFrameCount() const { return m_count; }
  // The strip plane (drawn keyed: black is its key) and the strip picture.
  CFastPlane* GetPlane() { return &m_plane; }
  CDIB32* GetDIB() { return &m_strip; }

 private:
  bool m_keepDIB = false;
  int m_count;
  CDIB32 m_strip;
  CFastPlane m_plane;
};

// ---------------------------------------------------------------------------
using CImpactPlanes = std::vector<CFastPlane>;
using CImpactPictures = std::vector<CDIB32>;

class CImpactDiffusionMake {
 public:
  CImpactDiffusionMake() = default;
  virtual ~CImpactDiffusionMake() = default;
  CImpactDiffusionMake(const CImpactDiffusionMake&) = delete;
  CImpactDiffusionMake& operator=(const CImpactDiffusionMake&) = delete;

  void SetVertexCount(int n) { m_vertices = n < 3 ? 3 : n; }
  void SetRingWidth(int w) { m_ringWidth = w < 2 ? 2 : w; }
  void SetJitter(int j) { m_jitter = j < 1 ? 1 : j; }
  // Channels 0..255 (kept to that range). The inner colour also fills the
  // middle and is the frames' colour key.
  void SetOuterColor(int r, int g, int b);
  void SetInnerColor(int r, int g, int b);
  int GetVertexCount() const { return m_vertices; }
  int GetRingWidth() const { return m_ringWidth; }
  int GetJitter() const { return m_jitter; }

  // n frames of a ring growing from size `first` to size `last` (pixels of
  // radius), as planes or as software pictures. Nothing for n < 1 or a first
  // size below 1 (the sizes are divided by it).
  void Make(int n, int first, int last, bool asPlanes);

  // Frames of the last Make (0 before one or after one that made nothing).
  int GetFrameCount() const;
  // Frame i, or null out of range (or for the kind not made).
  CFastPlane* GetPlane(int i) const;
  CDIB32* GetDIB(int i) const;
  // The shared frame arrays: a holder keeps the frames alive past the maker.
  Count_Ptr<CImpactPlanes> GetPlanes() const { return m_planes; }
  Count_Ptr<CImpactPictures> GetDIBs() const { return m_dibs; }

 private:
  int m_vertices = 20;
  int m_ringWidth = 15;
  int m_jitter = 10;
  int m_outer[3] = {255, 255, 255};
  int m_inner[3] = {0, 0, 0};
  Count_Ptr<CImpactPlanes> m_planes;
  Count_Ptr<CImpactPictures> m_dibs;
};
