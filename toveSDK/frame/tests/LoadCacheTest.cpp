// Load-on-demand caches: the list and its release rules over a counting
// stand-in picture, and list files. The sound-effect cache is tested beside
// the sounds (toveSDK/sound/tests/SoundLoaderTest.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "toveSDK/frame/File.h"
#include "toveSDK/frame/LoadCache.h"
#include "testing/TempGameFolder.h"

namespace {

// A picture that only remembers how it was made.
struct FakePlane {
  // The count is shared by all caches of this type and is not reset between tests, so a test that
  // compares it sets it to zero first.
  static int loads;
  std::string name;
  bool keyed = false;
  int r = -1, g = -1, b = -1;
  // The count goes up before the outcome is known, so failed loads are counted too. A name
  // containing "bad" returns 1, the failure value; the second argument is ignored.
  int Load(const char* file, bool) {
    ++loads;
    name = file;
    return name.find("bad") != std::string::npos ? 1 : 0;
  }
  void SetColorKeyRGB(int rr, int gg, int bb) {
    keyed = true;
    r = rr;
    g = gg;
    b = bb;
  }
};
int FakePlane::loads = 0;

using Planes = CPlaneLoaderBase<FakePlane>;

// Entries 0 to 3 have levels 0, 1, -2 and 5, and the null name ends the list. Entry 3 is the one
// whose load fails.
const SLOAD_CACHE kTable[] = {{"a.bmp", 0}, {"b.bmp", 1}, {"c.bmp", -2}, {"bad.bmp", 5}, {nullptr, 0}};

TEST(LoadCacheTest, TableEndsAtTheFirstEmptyName) {
  // An empty name ends the list just as a null one does: "a" and "b" count, while "d" behind the
  // gap is not reached.
  const SLOAD_CACHE t[] = {{"a", 1}, {"b", 2}, {"", 3}, {"d", 4}, {nullptr, 0}};
  Planes p;
  EXPECT_EQ(p.Set(t), 0);
  EXPECT_EQ(p.GetCount(), 2);
  EXPECT_EQ(p.GetLevel(1), 2);
}

TEST(LoadCacheTest, EachEntryLoadsOnceUntilReleased) {
  FakePlane::loads = 0;
  Planes p;
  p.Set(kTable);
  FakePlane* a = p.GetPlane(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "a.bmp");
  EXPECT_EQ(p.GetPlane(0), a);
  EXPECT_EQ(FakePlane::loads, 1);
  // A picture that failed is still handed out (empty), and not retried.
  EXPECT_NE(p.GetPlane(3), nullptr);
  p.GetPlane(3);
  // One load for entry 0 and one for entry 3; the repeated requests added none.
  EXPECT_EQ(FakePlane::loads, 2);
  p.ReleaseEntry(0);
  EXPECT_FALSE(p.IsLoaded(0));
  p.GetPlane(0);
  EXPECT_EQ(FakePlane::loads, 3);
}

TEST(LoadCacheTest, NumbersOutsideTheListAreRefused) {
  Planes p;
  p.Set(kTable);
  // The list holds entries 0 to 3, so 4 is the first number past its end.
  EXPECT_EQ(p.GetPlane(4), nullptr);
  EXPECT_EQ(p.GetPlane(-1), nullptr);
  EXPECT_EQ(p.LoadEntry(99), 1);
  p.ReleaseEntry(99);
  // The range reaches beyond both ends of the list; the call only has to return.
  p.ReleaseRangeByLevel(-5, 50, 100);
}

TEST(LoadCacheTest, ReleaseByLevelKeepsHigherLevels) {
  Planes p;
  p.Set(kTable);
  for (int i = 0; i < 4; ++i) p.GetPlane(i);
  // Entries at or below the given level go: 0 (level 0) and 2 (level -2). Levels 1 and 5 stay.
  p.ReleaseByLevel(0);
  EXPECT_FALSE(p.IsLoaded(0));
  EXPECT_TRUE(p.IsLoaded(1));
  EXPECT_FALSE(p.IsLoaded(2));
  EXPECT_TRUE(p.IsLoaded(3));
  // Entry 1 is already loaded here, yet its level still drops from 1 to -5, which lets the next
  // release at -5 take it.
  p.LoadEntry(1, -5);  // a new level (and age 0)
  p.ReleaseRangeByLevel(0, 2, -5);
  EXPECT_FALSE(p.IsLoaded(1));
  EXPECT_TRUE(p.IsLoaded(3));
  // The largest int is at or above any level, so this empties the cache.
  p.ReleaseByLevel(2147483647);
  EXPECT_FALSE(p.IsLoaded(3));
}

TEST(LoadCacheTest, ReleaseByAgeFreesWhatWasNotAskedForLately) {
  Planes p;
  p.Set(kTable);
  for (int i = 0; i < 3; ++i) p.GetPlane(i);
  p.AddAge();
  p.AddAge();
  // Asking for entry 1 after two rounds sets its age back to 0, so the third round leaves it at 1
  // while the others reach 3. An age equal to the limit is already released.
  p.GetPlane(1);
  p.AddAge();
  EXPECT_EQ(p.GetAge(0), 3);
  EXPECT_EQ(p.GetAge(1), 1);
  p.ReleaseByAge(3);
  EXPECT_FALSE(p.IsLoaded(0));
  EXPECT_TRUE(p.IsLoaded(1));
  EXPECT_FALSE(p.IsLoaded(2));
  EXPECT_EQ(p.GetAge(0), 0);
}

TEST(LoadCacheTest, NotReloadableKeepsTheFirstTable) {
  const SLOAD_CACHE other[] = {{"x", 0}, {nullptr, 0}};
  Planes p;
  p.SetReloadable(false);
  p.Set(kTable);
  // The second table is ignored without an error: the result is still 0.
  EXPECT_EQ(p.Set(other), 0);
  EXPECT_EQ(p.GetCount(), 4);
  EXPECT_STREQ(p.GetName(0), "a.bmp");
}

TEST(LoadCacheTest, ColourKeyAppliesToPicturesLoadedLater) {
  Planes p;
  p.Set(kTable);
  // The key is applied while loading, so this picture stays unkeyed until it is released and
  // loaded again.
  FakePlane* before = p.GetPlane(0);
  p.SetColorKey(1, 2, 3);
  EXPECT_FALSE(before->keyed);
  EXPECT_TRUE(p.GetPlane(1)->keyed);
  p.ReleaseEntry(0);
  FakePlane* after = p.GetPlane(0);
  EXPECT_TRUE(after->keyed);
  EXPECT_EQ(after->b, 3);
}

struct Redirect : CLoadCacheListener {
  void OnRequest(int* entry) override {
    // The cache goes on with the number left here, so a request for 0 loads entry 2 and entry 0
    // stays unloaded.
    if (*entry == 0) *entry = 2;
  }
};

TEST(LoadCacheTest, ListenerMayChangeTheEntry) {
  Planes p;
  p.Set(kTable);
  p.SetListener(smart_ptr<CLoadCacheListener>(new Redirect));
  EXPECT_EQ(p.GetPlane(0)->name, "c.bmp");
  EXPECT_FALSE(p.IsLoaded(0));
}

// A fresh current folder for the list files, removed afterwards.
class CacheFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Enter(); }

  tove_testing::TempGameFolder folder_{"tove-cache"};
};

TEST_F(CacheFolderTest, ListFilesGiveNamesAndLevels) {
  // The comment and the empty line give no entry. A missing level or one that is no number ("x")
  // reads as 0, a tab separates as well as a blank, and text after the number is dropped.
  std::ofstream("list.txt") << "// pictures of the title\r\ndata/a.bmp 2\r\n\r\ndata/b.bmp\r\n-data.bmp 5\r\n"
                               "data.bmp -3\r\nx.bmp x\r\ny.bmp\t+7 trailing\r\n";
  Planes p;
  ASSERT_EQ(p.Load("list.txt"), 0);
  ASSERT_EQ(p.GetCount(), 6);
  const char* names[] = {"data/a.bmp", "data/b.bmp", "-data.bmp", "data.bmp", "x.bmp", "y.bmp"};
  const int levels[] = {2, 0, 5, -3, 0, 7};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(p.GetName(i), names[i]);
    EXPECT_EQ(p.GetLevel(i), levels[i]);
  }
  // A line too long for the buffer fails and leaves the list as it was.
  std::ofstream("long.txt") << "a.bmp 1\r\n" << std::string(300, 'z') << "\r\n";
  EXPECT_EQ(p.Load("long.txt"), 1);
  EXPECT_EQ(p.GetCount(), 6);
  EXPECT_EQ(p.Load("missing.txt"), 1);
  EXPECT_STREQ(p.GetName(0), "data/a.bmp");
}

}  // namespace
