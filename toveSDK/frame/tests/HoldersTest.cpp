/*
 * Checks how five kinds of pointer holder share, move and drop ownership of an object or array.
 * The tests put instrumented objects into the holders, copy, assign or release them, and compare
 * static counters of live and destroyed objects after each step. A fixture zeroes those counters
 * before each test and checks afterwards that no object is still alive, so both a missed delete
 * and an extra one show up as a wrong number.
 */
#include "toveSDK/frame/Holders.h"

#include <gtest/gtest.h>

#include <string>

// g++ 12 cannot see that a shared use count stays above zero after one holder
// lets go, and warns about reading it through the other holder.
#pragma GCC diagnostic ignored "-Wuse-after-free"

namespace {

// Counts constructions and destructions so each test can see exactly what a
// holder deleted.
struct Tracked {
  static int alive;
  static int deleted;
  int value;
  // Only this constructor raises the alive count. The implicit copy constructor does not, so
  // copying a Tracked by value would drive the count below zero on destruction.
  explicit Tracked(int v = 0) : value(v) { ++alive; }
  // Virtual, so that deleting a Derived through a Tracked pointer runs both destructors and raises
  // both deletion counters.
  virtual ~Tracked() {
    --alive;
    ++deleted;
  }
};
int Tracked::alive = 0;
int Tracked::deleted = 0;

// The extra members make this type larger than Tracked, so stepping through a Derived array in
// Tracked-sized strides would land inside an element. The string also gives the destructor real
// work.
struct Derived : Tracked {
  static int derivedDeleted;
  std::string name = "derived";
  char pad[40] = {};
  explicit Derived(int v = 0) : Tracked(v) {}
  ~Derived() override { ++derivedDeleted; }
};
int Derived::derivedDeleted = 0;

class Holders : public ::testing::Test {
 protected:
  void SetUp() override { Tracked::alive = Tracked::deleted = Derived::derivedDeleted = 0; }
  // Runs after the test body's locals are gone, so holders declared there have already let go of
  // their objects.
  void TearDown() override { EXPECT_EQ(Tracked::alive, 0) << "a holder leaked its object"; }
};

}  // namespace

// --- smart_ptr --------------------------------------------------------------

TEST_F(Holders, SmartPtrLastOfThreeCopiesDeletesOnce) {
  // The holders themselves live on the heap so that the test can end them in an order of its
  // choosing: here the middle copy, then the source, then the assigned one.
  auto* a = new smart_ptr<Tracked>(new Tracked(1));
  auto* b = new smart_ptr<Tracked>(*a);
  auto* c = new smart_ptr<Tracked>;
  *c = *b;
  EXPECT_EQ(a->GetRingSize(), 3);
  delete b;
  delete a;
  EXPECT_EQ(Tracked::deleted, 0);
  EXPECT_EQ((*c)->value, 1);
  delete c;
  EXPECT_EQ(Tracked::deleted, 1);
}

TEST_F(Holders, SmartPtrAnyOrderOfReleaseKeepsTheRing) {
  // Release the middle one first, then the source, then the copy.
  smart_ptr<Tracked> a(new Tracked(5));
  {
    smart_ptr<Tracked> b(a);
    smart_ptr<Tracked> c(b);
    b.Release();
    EXPECT_EQ(a.GetRingSize(), 2);
    EXPECT_EQ(c.GetRingSize(), 2);
    EXPECT_TRUE(b.isNull());
  }
  EXPECT_EQ(Tracked::deleted, 0);
  EXPECT_EQ(a.GetRingSize(), 1);
  a.Release();
  EXPECT_EQ(Tracked::deleted, 1);
}

TEST_F(Holders, SmartPtrNotOwningNeverDeletes) {
  Tracked onStack(3);
  {
    // Passing false makes the holder a plain observer. Copies and assignments inherit that, and
    // the ring size reads 0 rather than counting members.
    smart_ptr<Tracked> a(&onStack, false);
    smart_ptr<Tracked> b(a);
    smart_ptr<Tracked> c;
    c = b;
    EXPECT_EQ(c.get(), &onStack);
    EXPECT_EQ(c.GetRingSize(), 0);
  }
  EXPECT_EQ(Tracked::deleted, 0);
}

TEST_F(Holders, SmartPtrSelfAssignmentChangesNothing) {
  smart_ptr<Tracked> a(new Tracked(9));
  smart_ptr<Tracked>& alias = a;
  // The holder is the only member of its ring, so releasing the old object before noticing the
  // self-assignment would delete the object it is about to keep.
  a = alias;
  EXPECT_EQ(Tracked::deleted, 0);
  EXPECT_EQ(a->value, 9);
  EXPECT_EQ(a.GetRingSize(), 1);
}

TEST_F(Holders, SmartPtrAssignmentReleasesTheOldObject) {
  smart_ptr<Tracked> a(new Tracked(1));
  smart_ptr<Tracked> b(new Tracked(2));
  // Tracked(1) has no other holder and is deleted here, while a joins b's ring and raises its size
  // from 1 to 2.
  a = b;
  EXPECT_EQ(Tracked::deleted, 1);
  EXPECT_EQ(a->value, 2);
  EXPECT_EQ(b.GetRingSize(), 2);
}

TEST_F(Holders, SmartPtrDeletesThroughVirtualDestructor) {
  { smart_ptr<Tracked> a(new Derived(1)); }
  EXPECT_EQ(Derived::derivedDeleted, 1);
}

// --- smart_array ------------------------------------------------------------

TEST_F(Holders, SmartArrayOfDerivedStepsByRealElementSize) {
  smart_array<Tracked> arr;
  Derived* raw = new Derived[5];
  for (int i = 0; i < 5; ++i) raw[i].value = i * 10;
  // The pointer is passed as Derived*, and the array reports sizeof(Derived) as its stride
  // although its declared element type is Tracked.
  arr.Set(raw, 5);
  EXPECT_EQ(arr.GetElementSize(), static_cast<int>(sizeof(Derived)));
  EXPECT_EQ(arr.size(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(arr[i].value, i * 10);
  {
    smart_array<Tracked> copy(arr);
    arr.Release();
    EXPECT_EQ(Tracked::deleted, 0);
    EXPECT_EQ(copy[4].value, 40);
  }
  // The last member ran delete[] on the real type: every element's destructor.
  EXPECT_EQ(Derived::derivedDeleted, 5);
  // Destroying a Derived also runs the base destructor, so both counters reach 5.
  EXPECT_EQ(Tracked::deleted, 5);
  EXPECT_EQ(arr.size(), 0);
}

// --- auto_array -------------------------------------------------------------

TEST_F(Holders, AutoArrayAssignmentMovesOwnership) {
  auto_array<Tracked> b;
  {
    auto_array<Tracked> a;
    a.Resize(3);
    EXPECT_EQ(Tracked::alive, 3);
    b = a;
    EXPECT_TRUE(b.IsOwner());
    EXPECT_FALSE(a.IsOwner());
    EXPECT_EQ(a.get(), b.get());  // the source keeps its pointer, not owning
  }
  // The source has gone out of scope by now, and having given up ownership it deleted nothing.
  EXPECT_EQ(Tracked::deleted, 0);
  b.Release();
  EXPECT_EQ(Tracked::deleted, 3);
}

TEST_F(Holders, AutoArrayResizeConstructsClassElements) {
  auto_array<std::string> names;
  names.Resize(4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(names[i].empty());
  names[2] = "a name long enough to need the heap, not the small buffer";
  names.Resize(2);  // the old strings are destroyed, the new ones constructed
  EXPECT_TRUE(names[1].empty());

  auto_array<int> zeros;
  zeros.Resize(16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(zeros[i], 0);
}

TEST_F(Holders, AutoArrayResizeZeroOwnsAnEmptyAllocation) {
  auto_array<Tracked> a;
  a.Resize(0);
  EXPECT_FALSE(a.isNull());
  EXPECT_TRUE(a.IsOwner());
}

TEST_F(Holders, AutoArrayTwoHoldersOfOneArrayKeepItAlive) {
  Tracked* raw = new Tracked[2];
  auto_array<Tracked> a(raw, true);
  auto_array<Tracked> b(raw, false);
  b = a;  // same array: nothing deleted, ownership moves to b
  EXPECT_EQ(Tracked::deleted, 0);
  EXPECT_TRUE(b.IsOwner());
  EXPECT_FALSE(a.IsOwner());
  EXPECT_EQ(b[1].value, 0);
}

// --- Count_Ptr --------------------------------------------------------------

TEST_F(Holders, CountPtrFromNullHasNoCount) {
  Count_Ptr<Tracked> a(nullptr);
  EXPECT_EQ(a.CountCell(), nullptr);
  Count_Ptr<Tracked> b(a);
  EXPECT_EQ(b.GetRefCount(), 0);
  // Releasing a holder of null is harmless, and so is the destructor that follows.
  b.Release();
  a.Release();
  EXPECT_EQ(Tracked::deleted, 0);
}

TEST_F(Holders, CountPtrSharedObjectLivesUntilLastRelease) {
  Count_Ptr<Tracked> a(new Tracked(4));
  {
    Count_Ptr<Tracked> b = a;
    EXPECT_EQ(a.GetRefCount(), 2);
    // The destructor of b still runs at the end of the block and must not lower the count a second
    // time, or a's object would be gone before the read below.
    b.Release();
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_EQ(Tracked::deleted, 0);
  }
  EXPECT_EQ(a->value, 4);
  Count_Ptr<Tracked>& alias = a;
  a = alias;  // self-assignment keeps everything
  EXPECT_EQ(a.GetRefCount(), 1);
  EXPECT_EQ(a->value, 4);
  a.Release();
  EXPECT_EQ(Tracked::deleted, 1);
}

TEST_F(Holders, CountPtrOfBaseDeletesDerivedOnce) {
  Count_Ptr<Derived> d(new Derived(2));
  // Converting to the base type shares the same count, so it reads 2 across two different holder
  // types.
  Count_Ptr<Tracked> base(d);
  EXPECT_EQ(base.GetRefCount(), 2);
  d.Release();
  EXPECT_EQ(Derived::derivedDeleted, 0);
  base.Release();
  EXPECT_EQ(Derived::derivedDeleted, 1);
}

// The count is freed before the object is deleted, and assignment from a
// holder that the released object owns must still work.
TEST_F(Holders, CountPtrAssignFromHolderInsideTheReleasedObject) {
  struct Node : Tracked {
    Count_Ptr<Tracked> next;
  };
  Count_Ptr<Tracked> head(new Node);
  static_cast<Node*>(head.Get())->next = Count_Ptr<Tracked>(new Tracked(8));
  // The right-hand side is a member of the Node that this assignment deletes. Two objects are
  // alive before it, the Node and Tracked(8); afterwards only Tracked(8) is, held by head. Reading
  // the source after deleting the Node would touch freed memory.
  head = static_cast<Node*>(head.Get())->next;
  EXPECT_EQ(head->value, 8);
  EXPECT_EQ(Tracked::alive, 1);
}

// --- owner_ptr --------------------------------------------------------------

TEST_F(Holders, OwnerPtrDeletesOwnedObjectOnly) {
  Tracked onStack;
  {
    owner_ptr<Tracked> owned(new Derived);
    owner_ptr<Tracked> borrowed(&onStack, false);
  }
  EXPECT_EQ(Derived::derivedDeleted, 1);
  // The stack object is still in scope, so the single deletion counted is the base part of the
  // owned Derived.
  EXPECT_EQ(Tracked::deleted, 1);
}

TEST_F(Holders, OwnerPtrAssignmentTransfersOwnership) {
  owner_ptr<Tracked> a(new Tracked(1));
  owner_ptr<Tracked> b(new Tracked(2));
  b = a;  // b deletes its own object and takes a's
  EXPECT_EQ(Tracked::deleted, 1);
  EXPECT_TRUE(b.IsOwner());
  EXPECT_FALSE(a.IsOwner());
  EXPECT_EQ(a.Get(), b.Get());
  // Ownership has moved to b, so resetting a only drops its pointer and the count stays at 1.
  a.Reset();
  EXPECT_EQ(Tracked::deleted, 1);
  EXPECT_EQ(b->value, 1);
}

TEST_F(Holders, OwnerPtrSamePointerAssignmentKeepsObject) {
  struct Case {
    bool sourceOwns;
    bool targetOwns;
  };
  for (Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    Tracked* obj = new Tracked;
    {
      owner_ptr<Tracked> source(obj, c.sourceOwns);
      owner_ptr<Tracked> target(obj, c.targetOwns);
      target = source;
      EXPECT_EQ(Tracked::alive, 1);
      // The target takes over the source's flag even when that means losing its own: with {false,
      // true} it ends up not owning, yet the object survives.
      EXPECT_EQ(target.IsOwner(), c.sourceOwns);
      EXPECT_FALSE(source.IsOwner());
      if (!c.sourceOwns) target.Set(obj, true);  // let the test clean up
    }
    EXPECT_EQ(Tracked::alive, 0);
  }
}

TEST_F(Holders, OwnerPtrDetachHandsTheObjectOver) {
  owner_ptr<Tracked> a(new Tracked(6));
  Tracked* raw = a.Detach();
  EXPECT_TRUE(a.isNull());
  EXPECT_FALSE(a.IsOwner());
  EXPECT_EQ(Tracked::deleted, 0);
  // After Detach the caller is the owner, and without this delete the fixture's final check would
  // report a leak.
  delete raw;
}
