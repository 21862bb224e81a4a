/*
 * Checks the bodies that CPlaneBase supplies itself, then the COM use count and the processor type
 * probe. For the plane tests a recording subclass overrides the drawing slots, so a call to an
 * inherited form such as BltNaturalLevel runs the base code and leaves the name, position and
 * ratio words of the slot it ends in. The tests read the newest record after each call. The COM
 * and processor tests work on state shared by the whole process, so each has to leave the use
 * count, the failure switch and the override as it found them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toveSDK/draw/PlaneBase.h"
#include "toveSDK/frame/COM.h"
#include "toveSDK/frame/testing/COMTesting.h"

namespace {

// Records which slot the default bodies end in.
class RecordingPlane : public CPlaneBase {
public:
  // Grows over a whole test; back() is the slot reached by the latest call, and an unchanged size
  // proves that nothing was drawn.
  std::vector<std::string> calls;
  DWORD lastDst = 0, lastSrc = 0;
  int lastX = 0, lastY = 0;
  bool alpha = false;
  // Both sides are odd, so the centred case also pins how the halves round.
  int w = 5, h = 3;

  int CopyKeyed(CPlaneBase*, int x, int y, const RECT*, const SIZE*, const RECT*) override {
    return Note("CopyKeyed", x, y);
  }
  // Returns success without a note, so a default body that ended here would leave the previous
  // record in place.
  int Copy(CPlaneBase*, int, int, const RECT*, const SIZE*, const RECT*) override { return 0; }
  int BlendKeyedRGB(CPlaneBase*, int x, int y, DWORD d, DWORD s, const RECT*, const SIZE*, const RECT*) override {
    lastDst = d, lastSrc = s;
    return Note("BlendKeyedRGB", x, y);
  }
  int BlendRGB(CPlaneBase*, int x, int y, DWORD d, DWORD s, const RECT*, const SIZE*, const RECT*) override {
    lastDst = d, lastSrc = s;
    return Note("BlendRGB", x, y);
  }
  int AlphaBlendRGB(CPlaneBase*, int x, int y, DWORD d, DWORD s, const RECT*, const SIZE*, const RECT*) override {
    lastDst = d, lastSrc = s;
    return Note("AlphaBlendRGB", x, y);
  }
  int AlphaBlend(CPlaneBase*, int x, int y, const RECT*, const SIZE*, const RECT*) override {
    return Note("AlphaBlend", x, y);
  }
  int AlphaBlendLevelWhole(CPlaneBase*, int, int, int) override { return 0; }
  int Mosaic(int, const RECT*) override { return 0; }
  int Negative(const RECT*) override { return 0; }
  void GetSize(int* pw, int* ph) const override { *pw = w, *ph = h; }
  bool IsLoaded() const override { return false; }
  bool HasAlpha() const override { return alpha; }
  int Clear(const RECT*) override { return 0; }
  int Load(const std::string&, bool) override { return 1; }
  int UnsupportedStringOp(const std::string&, const std::string&, int) override { return 1; }
  void Release() override {}
  int SetColorKeyRGB(int, int, int) override { return 0; }
  int SetColorKeyPos(int, int) override { return 0; }

private:
  // The 0 returned here is the success that the anchored test expects to come back through the
  // base class.
  int Note(const char* what, int x, int y) {
    calls.push_back(what);
    lastX = x, lastY = y;
    return 0;
  }
};

TEST(PlaneBase, LevelFormsHandTheRatioWords) {
  RecordingPlane p, src;
  // Each byte of the source word is the level and each byte of the destination word is 255 minus
  // it: 128 gives 0x80 and 0x7F. Level 256 gives the same words as 0, as only its low byte counts.
  struct { int level; DWORD dst, srcRatio; } cases[] = {
      {0, 0xFFFFFF, 0}, {255, 0, 0xFFFFFF}, {256, 0xFFFFFF, 0}, {128, 0x7F7F7F, 0x808080}};
  for (const auto& c : cases) {
    p.BlendKeyed(&src, 0, 0, c.level);
    EXPECT_EQ(p.lastDst, c.dst) << c.level;
    EXPECT_EQ(p.lastSrc, c.srcRatio) << c.level;
    p.Blend(&src, 0, 0, c.level);
    EXPECT_EQ(p.calls.back(), "BlendRGB");
    EXPECT_EQ(p.lastSrc, c.srcRatio);
    p.AlphaBlendLevel(&src, 0, 0, c.level);
    EXPECT_EQ(p.calls.back(), "AlphaBlendRGB");
    EXPECT_EQ(p.lastDst, c.dst);
  }
}

TEST(PlaneBase, BltNaturalChoosesByAlphaAndLevel) {
  RecordingPlane p, opaque, alpha;
  alpha.alpha = true;
  p.BltNaturalLevel(&opaque, 0, 0, 254);
  EXPECT_EQ(p.calls.back(), "BlendKeyedRGB");
  p.BltNaturalLevel(&opaque, 0, 0, 255);
  EXPECT_EQ(p.calls.back(), "CopyKeyed");
  // Levels above 255 count as opaque here and do not wrap: the low byte of 1000 is 232, which
  // would have blended.
  p.BltNaturalLevel(&opaque, 0, 0, 1000);
  EXPECT_EQ(p.calls.back(), "CopyKeyed");
  p.BltNaturalLevel(&alpha, 0, 0, 100);
  EXPECT_EQ(p.calls.back(), "AlphaBlendRGB");
  p.BltNatural(&alpha, 0, 0);
  EXPECT_EQ(p.calls.back(), "AlphaBlend");
}

TEST(PlaneBase, AnchoredPlacement) {
  RecordingPlane p, src;  // source 5 x 3
  // The anchor says which point of the source lands on (10, 10): 0 the centre (10 - 5/2 = 8, 10 -
  // 3/2 = 9), 1 the top left, 2 the top right, 3 the bottom left, 4 the bottom right.
  struct { int anchor, x, y; } cases[] = {{0, 8, 9}, {1, 10, 10}, {2, 5, 10}, {3, 10, 7}, {4, 5, 7}};
  for (const auto& c : cases) {
    ASSERT_EQ(p.BltNaturalAnchored(&src, 10, 10, c.anchor, 255), 0);
    EXPECT_EQ(p.lastX, c.x) << c.anchor;
    EXPECT_EQ(p.lastY, c.y) << c.anchor;
  }
  // A bad anchor and a null source have separate error codes, and both are refused before any slot
  // is called.
  const auto before = p.calls.size();
  EXPECT_EQ(p.BltNaturalAnchored(&src, 10, 10, 5, 255), -2);
  EXPECT_EQ(p.BltNaturalAnchored(nullptr, 10, 10, 0, 255), -1);
  EXPECT_EQ(p.calls.size(), before);
}

TEST(PlaneBase, DefaultPixelAlphaAndSurface) {
  RecordingPlane p;
  EXPECT_EQ(p.GetPixelAlpha(0, 0), 255);
  // (4, 2) is the last pixel inside 5 x 3 and (5, 0) the first column outside it. The answer is
  // 255 even though IsLoaded says false.
  EXPECT_EQ(p.GetPixelAlpha(4, 2), 255);
  EXPECT_EQ(p.GetPixelAlpha(5, 0), 0);
  EXPECT_EQ(p.GetPixelAlpha(-1, 0), 0);
  EXPECT_EQ(p.CreateSurface(4, 4, false), 1);
  EXPECT_EQ(p.GetKind(), 0);
}

TEST(COM, UseCountSharedByEveryUser) {
  // The call counters run on across tests, so only differences from these starting values are
  // compared.
  const int initCalls = CoInitializeCallsForTest();
  const int uninitCalls = CoUninitializeCallsForTest();
  ASSERT_EQ(COMUseCount(), 0);
  EXPECT_EQ(COMInitialize(), 0);
  EXPECT_EQ(COMInitialize(), 0);
  EXPECT_EQ(COMUseCount(), 2);
  EXPECT_EQ(CoInitializeCallsForTest(), initCalls + 1);  // only the first user
  COMUninitialize();
  EXPECT_EQ(CoUninitializeCallsForTest(), uninitCalls);
  COMUninitialize();
  EXPECT_EQ(CoUninitializeCallsForTest(), uninitCalls + 1);
  COMUninitialize();  // at 0: nothing
  EXPECT_EQ(CoUninitializeCallsForTest(), uninitCalls + 1);
  EXPECT_EQ(COMUseCount(), 0);
}

TEST(COM, AlreadyInitialisedThreadCountsAsFailure) {
  // Someone else initialised COM on this thread first (S_FALSE for us): a
  // failure, not counted.
  ASSERT_EQ(CoInitializeStandIn(), S_OK);
  EXPECT_EQ(COMInitialize(), 1);
  EXPECT_EQ(COMUseCount(), 0);
  // Two calls, because COM wants a CoUninitialize for an S_FALSE result as well as for the S_OK
  // one.
  CoUninitializeStandIn();
  CoUninitializeStandIn();
}

TEST(COM, FailureLeavesTheCountAlone) {
  SetCoInitializeFailureForTest(true);
  EXPECT_EQ(COMInitialize(), 1);
  EXPECT_EQ(COMUseCount(), 0);
  // The switch outlives the test; left on, later COMInitialize calls would fail too.
  SetCoInitializeFailureForTest(false);
}

TEST(ProcessorType, CachedProbeAndOverride) {
  const int t = GetProcessorType();
  EXPECT_GE(t, 1);
  EXPECT_LE(t, 4);
  EXPECT_EQ(GetProcessorType(), t);
#if defined(__x86_64__)
  EXPECT_EQ(t, 4);
#endif
  SetProcessorTypeOverride(2);
  EXPECT_EQ(GetProcessorType(), 2);
  // 0 removes the override, and the probed type shows again.
  SetProcessorTypeOverride(0);
  EXPECT_EQ(GetProcessorType(), t);
}

}  // namespace
