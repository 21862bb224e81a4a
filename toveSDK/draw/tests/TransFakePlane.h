// A plane that only records the calls made on it, for the transition
// tests: a transition's behaviour is the list of plane operations it makes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "toveSDK/draw/PlaneBase.h"
#include "toveSDK/draw/TransBlt.h"

namespace tove_transition_test {

// Stands in for real planes in transition tests: the drawing operations overridden here draw
// nothing, but append a Call to a list in the order made and answer a result the test chose. A
// test passes a FakePlane to a transition as destination, then reads the list directly or reduces
// it with Parts to values that compare as a whole. The Expect helpers check phase and kind rules
// on fresh planes for each combination, so no calls carry over.
struct Call {
  std::string op;  // "Copy", "CopyKeyed", "AlphaBlend", "BltNatural", ...
  // Kept to compare identity; the record does not own the plane.
  CPlaneBase* src = nullptr;
  int x = 0, y = 0;
  // Tells a null rectangle from a passed one, as rect stays all zero when none was given.
  bool hasRect = false;
  RECT rect{};
  bool hasSize = false;
  SIZE size{};
  // Only the presence of a clip is kept, not its coordinates.
  bool hasClip = false;
  // The level of the two level operations, or the cell of Mosaic; 0 for other calls.
  int level = 0;
};

class FakePlane : public CPlaneBase {
 public:
  // The size is only what GetSize reports; recorded coordinates are not checked or cut against it.
  FakePlane(int w = 0, int h = 0) : w_(w), h_(h) {}

  std::vector<Call> calls;
  int result = 0;  // what every drawing call answers

  // Copies the rectangle and size out of their pointers, because these may point to the
  // transition's locals, gone by the time a test reads the list.
  int Record(const char* op, CPlaneBase* src, int x, int y, const RECT* r, const SIZE* s, const RECT* clip,
             int level = 0) {
    Call c;
    c.op = op;
    c.src = src;
    c.x = x;
    c.y = y;
    c.hasRect = r != nullptr;
    if (r) c.rect = *r;
    c.hasSize = s != nullptr;
    if (s) c.size = *s;
    c.hasClip = clip != nullptr;
    c.level = level;
    calls.push_back(c);
    return result;
  }

  int CopyKeyed(CPlaneBase* src, int x, int y, const RECT* r, const SIZE* s, const RECT* clip) override {
    return Record("CopyKeyed", src, x, y, r, s, clip);
  }
  int Copy(CPlaneBase* src, int x, int y, const RECT* r, const SIZE* s, const RECT* clip) override {
    return Record("Copy", src, x, y, r, s, clip);
  }
  // The two DWORD values are dropped here and in BlendRGB, so a test cannot check them through the
  // list.
  int BlendKeyedRGB(CPlaneBase* src, int x, int y, DWORD, DWORD, const RECT* r, const SIZE* s,
                    const RECT* clip) override {
    return Record("BlendKeyedRGB", src, x, y, r, s, clip);
  }
  int BlendRGB(CPlaneBase* src, int x, int y, DWORD, DWORD, const RECT* r, const SIZE* s,
               const RECT* clip) override {
    return Record("BlendRGB", src, x, y, r, s, clip);
  }
  int AlphaBlend(CPlaneBase* src, int x, int y, const RECT* r, const SIZE* s, const RECT* clip) override {
    return Record("AlphaBlend", src, x, y, r, s, clip);
  }
  int BltNatural(CPlaneBase* src, int x, int y, const RECT* r, const SIZE* s, const RECT* clip) override {
    return Record("BltNatural", src, x, y, r, s, clip);
  }
  int BltNaturalLevel(CPlaneBase* src, int x, int y, int level, const RECT* r, const SIZE* s,
                      const RECT* clip) override {
    return Record("BltNaturalLevel", src, x, y, r, s, clip, level);
  }
  int AlphaBlendLevelWhole(CPlaneBase* src, int x, int y, int level) override {
    return Record("AlphaBlendLevelWhole", src, x, y, nullptr, nullptr, nullptr, level);
  }
  // Without a source or position, the record holds a null src and 0, 0; area goes into rect and
  // cell into level.
  int Mosaic(int cell, const RECT* area) override {
    return Record("Mosaic", nullptr, 0, 0, area, nullptr, nullptr, cell);
  }
  int Negative(const RECT* area) override { return Record("Negative", nullptr, 0, 0, area, nullptr, nullptr); }
  void GetSize(int* w, int* h) const override {
    *w = w_;
    *h = h_;
  }
  bool IsLoaded() const override { return true; }
  int Clear(const RECT* area) override { return Record("Clear", nullptr, 0, 0, area, nullptr, nullptr); }
  int Load(const std::string&, bool) override { return 1; }
  int UnsupportedStringOp(const std::string&, const std::string&, int) override { return 1; }
  void Release() override {}
  int SetColorKeyRGB(int, int, int) override { return 0; }
  int SetColorKeyPos(int, int) override { return 0; }

 private:
  int w_, h_;
};

// A drawn part, compared as one value: rectangle and destination point.
struct PartAt {
  int l, t, r, b, x, y;
  bool operator==(const PartAt& o) const {
    return l == o.l && t == o.t && r == o.r && b == o.b && x == o.x && y == o.y;
  }
};

// One entry per recorded call, whatever its operation. A Copy of {0, 0, 40, 10} to (3, 4) becomes
// {0, 0, 40, 10, 3, 4}; a call with no rectangle shows four zeros.
inline std::vector<PartAt> Parts(const FakePlane& p) {
  std::vector<PartAt> out;
  for (const Call& c : p.calls)
    out.push_back({static_cast<int>(c.rect.left), static_cast<int>(c.rect.top), static_cast<int>(c.rect.right),
                   static_cast<int>(c.rect.bottom), c.x, c.y});
  return out;
}

// A transition by name, for the tables of a family.
struct Named {
  const char* name;
  TransitionBltFunc f;
};

// The frame every transition keeps, whatever its family. No phase (0 or
// below) draws nothing, in any kind.
inline void ExpectNoPhaseDrawsNothing(const Named& n) {
  for (int phase : {0, -3, -5, -100000})
    for (TransitionBltKind kind : {TransitionKindCopy, TransitionKindCopyKeyed}) {
      FakePlane dst(100, 100), src(40, 30);
      EXPECT_EQ(n.f(&dst, &src, 3, 4, phase, kind), 0) << n.name;
      // The fake answers 0 by default, so the returned 0 alone would not prove that nothing was
      // drawn.
      EXPECT_TRUE(dst.calls.empty()) << n.name << " phase " << phase;
    }
}

// A full phase (256 and beyond) is one whole call of the kind's operation
// at the position, its result the transition's.
inline void ExpectFullPhaseIsOneWholeCall(const Named& n) {
  // Each name must match the string that the FakePlane override passes to Record.
  const std::pair<TransitionBltKind, const char*> kinds[] = {{TransitionKindCopyKeyed, "CopyKeyed"},
                                                             {TransitionKindAlphaBlend, "AlphaBlend"}};
  for (auto [kind, op] : kinds)
    for (int phase : {256, 300}) {
      FakePlane dst(100, 100), src(40, 30);
      // A non-zero answer shows that the transition passes on the plane's result.
      dst.result = 7;
      EXPECT_EQ(n.f(&dst, &src, 3, 4, phase, kind), 7) << n.name;
      // ASSERT leaves this helper on a mismatch, so calls[0] below is never read from an empty
      // list.
      ASSERT_EQ(dst.calls.size(), 1u) << n.name;
      const Call& c = dst.calls[0];
      EXPECT_EQ(c.op, op) << n.name;
      EXPECT_EQ(c.src, &src);
      EXPECT_EQ(c.x, 3);
      EXPECT_EQ(c.y, 4);
      // Whole means null pointers: an explicit {0, 0, 40, 30} would fail here although it covers
      // the same source.
      EXPECT_FALSE(c.hasRect || c.hasSize || c.hasClip) << n.name;
    }
}

// A kind outside the four draws nothing at any phase.
inline void ExpectUnknownKindDrawsNothing(const Named& n) {
  for (int kind : {4, -1, 1000})
    for (int phase : {0, 1, 100, 128, 255, 256, 300}) {
      FakePlane dst(100, 100), src(40, 30);
      EXPECT_EQ(n.f(&dst, &src, 0, 0, phase, static_cast<TransitionBltKind>(kind)), 0) << n.name;
      EXPECT_TRUE(dst.calls.empty()) << n.name << " kind " << kind << " phase " << phase;
    }
}

}  // namespace tove_transition_test
