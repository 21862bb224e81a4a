// A plane that only records the calls made on it, for the transition
// tests: a transition's behaviour is the list of plane operations it makes.
#pragma once

#include <string>
#include <vector>

#include "toveSDK/draw/PlaneBase.h"

namespace tove_transition_test {

struct Call {
  std::string op;  // "Copy", "CopyKeyed", "AlphaBlend", "BltNatural", ...
  CPlaneBase* src = nullptr;
  int x = 0, y = 0;
  bool hasRect = false;
  RECT rect{};
  bool hasSize = false;
  SIZE size{};
  bool hasClip = false;
  int level = 0;
};

class FakePlane : public CPlaneBase {
 public:
  FakePlane(int w = 0, int h = 0) : w_(w), h_(h) {}

  std::vector<Call> calls;
  int result = 0;  // what every drawing call answers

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

inline std::vector<PartAt> Parts(const FakePlane& p) {
  std::vector<PartAt> out;
  for (const Call& c : p.calls)
    out.push_back({static_cast<int>(c.rect.left), static_cast<int>(c.rect.top), static_cast<int>(c.rect.right),
                   static_cast<int>(c.rect.bottom), c.x, c.y});
  return out;
}

}  // namespace tove_transition_test
