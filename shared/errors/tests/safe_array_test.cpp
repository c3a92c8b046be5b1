#include "shared/errors/safe_array.h"

#include <gtest/gtest.h>

#include "platform/com/variant.h"

namespace {

TEST(SafeArrayTest, WrappersShareOneDescription) {
  SafeArray first(3, win::VT_I4);
  ASSERT_TRUE(first.IsValid());
  EXPECT_EQ(first.GetResult(), win::S_OK);
  SafeArray second(first.GetInfo());
  EXPECT_EQ(second.Get(), first.Get());
  EXPECT_EQ(first.GetInfo()->GetReferenceCount(), 2);

  const win::LONG value = 42;
  ASSERT_TRUE(first.PutElement(1, &value));
  win::LONG read = 0;
  ASSERT_TRUE(second.GetElement(1, &read));
  EXPECT_EQ(read, 42);
  EXPECT_FALSE(second.GetElement(3, &read));
  EXPECT_EQ(second.GetResult(), win::DISP_E_BADINDEX);

  first.Clear();
  EXPECT_FALSE(first.IsValid());
  EXPECT_TRUE(second.IsValid());
  EXPECT_EQ(second.GetInfo()->GetReferenceCount(), 1);
}

TEST(SafeArrayTest, DetachingLeavesSharersWithAnUnownedArray) {
  SafeArray first(2, win::VT_I4);
  SafeArray second(first.GetInfo());
  win::SAFEARRAY* array = first.Detach();
  ASSERT_NE(array, nullptr);
  EXPECT_FALSE(first.IsValid());
  ASSERT_TRUE(second.IsValid());
  EXPECT_FALSE(second.GetInfo()->IsOwned());
  second.Clear();
  // Still alive: the caller owns it now.
  EXPECT_EQ(win::SafeArrayGetDim(array), 1u);
  EXPECT_EQ(win::SafeArrayDestroy(array), win::S_OK);
}

TEST(SafeArrayTest, CopyIsDeepAndOwned) {
  SafeArray source(2, win::VT_I4);
  const win::LONG value = 7;
  ASSERT_TRUE(source.PutElement(0, &value));
  SafeArray copy(source);
  ASSERT_TRUE(copy.IsValid());
  EXPECT_NE(copy.Get(), source.Get());
  EXPECT_TRUE(copy.GetInfo()->IsOwned());
  win::LONG read = 0;
  ASSERT_TRUE(copy.GetElement(0, &read));
  EXPECT_EQ(read, 7);
  const SafeArray& same = copy;
  copy = same;
  EXPECT_TRUE(copy.IsValid());
  copy = SafeArray();
  EXPECT_FALSE(copy.IsValid());
}

TEST(SafeArrayTest, SizesRedimAndDataAccess) {
  SafeArray array(5, win::VT_I2);
  EXPECT_EQ(array.GetDim(), 1u);
  EXPECT_EQ(array.GetCount(0), 5u);
  EXPECT_EQ(array.GetCount(1), 0u);
  EXPECT_EQ(array.GetElemSize(), 2u);
  EXPECT_EQ(array.GetDataSize(), 10u);
  ASSERT_TRUE(array.Redim(8));
  EXPECT_EQ(array.GetDataSize(), 16u);
  {
    SafeArray::DataAccess access(array);
    ASSERT_NE(access.GetData(), nullptr);
    static_cast<win::SHORT*>(access.GetData())[7] = 99;
    // A locked array cannot be resized.
    EXPECT_FALSE(array.Redim(2));
  }
  win::SHORT read = 0;
  ASSERT_TRUE(array.GetElement(7, &read));
  EXPECT_EQ(read, 99);

  SafeArray empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.GetDataSize(), 0u);
  EXPECT_EQ(empty.AccessData(), nullptr);
  EXPECT_FALSE(empty.PutElement(0, &read));
  EXPECT_EQ(empty.Detach(), nullptr);
}

TEST(SafeArrayTest, VarTypeOfInteger) {
  struct Case {
    int size;
    bool is_signed;
    win::VARTYPE type;
  };
  const Case cases[] = {{1, true, win::VT_I1},    {1, false, win::VT_UI1}, {2, true, win::VT_I2},
                        {2, false, win::VT_UI2},  {4, true, win::VT_I4},   {4, false, win::VT_UI4},
                        {8, true, win::VT_I8},    {8, false, win::VT_UI8}, {3, true, win::VT_EMPTY},
                        {0, false, win::VT_EMPTY}};
  for (const Case& c : cases)
    EXPECT_EQ(SafeArray::VarTypeOfInteger(c.size, c.is_signed), c.type) << c.size;
}

}  // namespace
