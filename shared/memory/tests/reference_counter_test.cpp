#include "shared/memory/reference_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "shared/errors/string_utility.h"
#include "shared/memory/find.h"
#include "shared/memory/reference_counted_buffer.h"

namespace {

// Counts live instances so tests can see deletion.
class Tracked : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  explicit Tracked(int value, int* live) : value(value), live(live) { ++*live; }
  Tracked(const Tracked& other) : ReferenceCounter(other), value(other.value), live(other.live) {
    ++*live;
  }
  ~Tracked() override { --*live; }

  int value;
  int* live;
};

using TrackedPtr = ShareableReferenceCounterPtr<Tracked>;

TEST(ReferenceCounterTest, LastPointerDeletesTheObject) {
  int live = 0;
  {
    TrackedPtr first(new Tracked(1, &live));
    EXPECT_EQ(first->GetReferenceCount(), 1);
    {
      TrackedPtr second = first;
      EXPECT_EQ(second.get(), first.get());
      EXPECT_EQ(first->GetReferenceCount(), 2);
    }
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);
}

TEST(ReferenceCounterTest, NonShareableObjectIsCopiedOnDemand) {
  int live = 0;
  TrackedPtr first(new Tracked(7, &live));
  first->SetShareable(false);

  TrackedPtr copy = first;
  EXPECT_NE(copy.get(), first.get());
  EXPECT_EQ(live, 2);
  EXPECT_EQ(copy->value, 7);
  EXPECT_EQ(copy->GetReferenceCount(), 1);
  EXPECT_TRUE(copy->IsShareable());
  EXPECT_EQ(first->GetReferenceCount(), 1);
  EXPECT_FALSE(first->IsShareable());

  TrackedPtr assigned;
  assigned = first;
  EXPECT_NE(assigned.get(), first.get());
  EXPECT_EQ(live, 3);

  // The plain counted pointer never copies.
  ReferenceCounterPtr<Tracked> plain(first.get());
  EXPECT_EQ(plain.get(), first.get());
  EXPECT_EQ(first->GetReferenceCount(), 2);
}

TEST(ReferenceCounterTest, AssignmentReleasesTheOldObjectAndKeepsTheSameOne) {
  int live = 0;
  TrackedPtr a(new Tracked(1, &live));
  TrackedPtr b(new Tracked(2, &live));
  a = b;
  EXPECT_EQ(live, 1);
  EXPECT_EQ(a->value, 2);
  EXPECT_EQ(b->GetReferenceCount(), 2);
  a = b;
  TrackedPtr& alias = a;
  a = alias;
  EXPECT_EQ(b->GetReferenceCount(), 2);
}

TEST(ReferenceCounterTest, NullPointersCopyAssignAndDestroyWithoutEffect) {
  int live = 0;
  TrackedPtr null_ptr;
  EXPECT_EQ(null_ptr.operator->(), nullptr);
  EXPECT_FALSE(null_ptr);
  TrackedPtr copy = null_ptr;
  EXPECT_EQ(copy.get(), nullptr);
  TrackedPtr held(new Tracked(3, &live));
  held = null_ptr;
  EXPECT_EQ(held.get(), nullptr);
  EXPECT_EQ(live, 0);
  ReferenceCounterPtr<Tracked> plain_null;
  ReferenceCounterPtr<Tracked> plain_copy = plain_null;
  EXPECT_EQ(plain_copy.get(), nullptr);
}

TEST(ReferenceCounterTest, CountSurvivesConcurrentHoldersEvenWithoutALock) {
  int live = 0;
  TrackedPtr shared(new Tracked(0, &live));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i)
        TrackedPtr copy = shared;
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(shared->GetReferenceCount(), 1);
  EXPECT_EQ(live, 1);
}

TEST(ReferenceCountedBufferTest, AllocateZeroesTheTailAndSharedCopiesOnDemand) {
  const unsigned char source[] = {1, 2, 3};
  ShareableReferenceCounterPtr<ByteBuffer> buffer(new ByteBuffer(5, source, 3));
  ASSERT_EQ(buffer->GetSize(), 5);
  const std::vector<unsigned char> expected = {1, 2, 3, 0, 0};
  EXPECT_EQ(std::vector<unsigned char>(buffer->GetData(), buffer->GetData() + 5), expected);

  buffer->SetShareable(false);
  ShareableReferenceCounterPtr<ByteBuffer> copy = buffer;
  ASSERT_NE(copy->GetData(), buffer->GetData());
  EXPECT_EQ(std::vector<unsigned char>(copy->GetData(), copy->GetData() + 5), expected);

  ByteBuffer empty(0, source, 0);
  EXPECT_EQ(empty.GetData(), nullptr);
  EXPECT_EQ(empty.GetSize(), 0);

  // A length beyond the block copies only what fits.
  CharBuffer clipped(2, "abcdef", 6);
  EXPECT_EQ(std::string(clipped.GetData(), 2), "ab");
}

// Texts in order without regard to case, as the document type lists sort them.
class NoCaseCompare : public TCompare<std::string> {
 public:
  int Compare(const std::string& a, const std::string& b) const override {
    return StringUtility::CompareNoCase(a, b);
  }
};

TEST(CompareTest, ComparersOrderThroughCountedPointers) {
  struct Case {
    ShareableReferenceCounterPtr<TCompare<std::string>> compare;
    std::vector<std::string> sorted;
  };
  const std::vector<std::string> texts = {"beta", "Alpha", "gamma", "alpha"};
  Case cases[] = {
      // The base finds all texts equal: a stable sort keeps them as they were.
      {ShareableReferenceCounterPtr<TCompare<std::string>>(new TCompare<std::string>), texts},
      {ShareableReferenceCounterPtr<TCompare<std::string>>(new NoCaseCompare),
       {"Alpha", "alpha", "beta", "gamma"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
      return c.compare->Compare(a, b) < 0;
    });
    EXPECT_EQ(sorted, c.sorted);
  }
}

TEST(FindTest, BasePredicateAcceptsEveryObject) {
  ShareableReferenceCounterPtr<TFind<int>> find(new TFind<int>);
  EXPECT_TRUE(find->Matches(0));
  EXPECT_TRUE(find->Matches(-42));
}

}  // namespace
