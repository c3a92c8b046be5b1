#include "shared/errors/safe_array.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "shared/errors/typed_safe_array.h"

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

  // An array of no elements is unlocked again, so that it can be destroyed.
  SafeArray none(0, win::VT_UNKNOWN);
  {
    SafeArray::DataAccess access(none);
    EXPECT_EQ(access.GetData(), nullptr);
  }
  EXPECT_EQ(none.Get()->cLocks, 0u);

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

template <class Iterator, class Array>
std::vector<int> Walked(Array& array, bool reversed) {
  std::vector<int> seen;
  for (Iterator element(array, reversed); element.IsValid(); ++element)
    seen.push_back(*element);
  return seen;
}

TEST(TSafeArrayTest, IteratorsWalkBothWaysAndChangeInPlace) {
  TSafeArray<unsigned char> bytes(4);
  ASSERT_TRUE(bytes.IsValid());
  unsigned char next = 1;
  for (TSafeArray<unsigned char>::ChangeIterator element(bytes); element.IsValid(); ++element)
    *element = next++;
  const TSafeArray<unsigned char>& read_only = bytes;
  using Read = TSafeArray<unsigned char>::ReadIterator;
  EXPECT_EQ(Walked<Read>(read_only, false), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Walked<Read>(read_only, true), (std::vector<int>{4, 3, 2, 1}));
  // The data is accessed only while an iterator lives.
  EXPECT_TRUE(bytes.Redim(6));
  EXPECT_EQ(Walked<Read>(read_only, false), (std::vector<int>{1, 2, 3, 4, 0, 0}));
}

// Only an array of one dimension whose elements are of the type's size is valid; an invalid
// array has nothing to walk.
TEST(TSafeArrayTest, ValidOnlyForItsElementSizeAndOneDimension) {
  win::SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  struct Case {
    const char* what;
    win::SAFEARRAY* array;
    bool valid;
  };
  const Case cases[] = {
      {"bytes", win::SafeArrayCreateVector(win::VT_UI1, 0, 3), true},
      {"longs", win::SafeArrayCreateVector(win::VT_I4, 0, 3), false},
      {"two dimensions", win::SafeArrayCreate(win::VT_UI1, 2, bounds), false},
      {"none", nullptr, false},
  };
  for (const Case& c : cases) {
    TSafeArray<unsigned char> array(c.array, true);
    EXPECT_EQ(array.IsValid(), c.valid) << c.what;
    EXPECT_EQ(Walked<TSafeArray<unsigned char>::ReadIterator>(array, false).size(),
              c.valid ? 3u : 0u)
        << c.what;
  }
  EXPECT_FALSE(TSafeArray<unsigned char>().IsValid());
}

TEST(TSafeArrayTest, TextsAndInterfacesAreTheirVariantTypes) {
  TSafeArray<win::BSTR> texts(2);
  ASSERT_TRUE(texts.IsValid());
  win::VARTYPE type = win::VT_EMPTY;
  ASSERT_EQ(win::SafeArrayGetVartype(texts.Get(), &type), win::S_OK);
  EXPECT_EQ(type, win::VT_BSTR);
  win::UniqueBstr path(win::AnsiToBstr("C:\\Scripts\\a.kys"));
  ASSERT_TRUE(texts.PutElement(1, path.Get()));
  std::vector<std::string> read;
  for (TSafeArray<win::BSTR>::ReadIterator text(texts, true); text.IsValid(); ++text)
    read.push_back(win::BstrToAnsi(*text).value_or("?"));
  EXPECT_EQ(read, (std::vector<std::string>{"C:\\Scripts\\a.kys", ""}));

  TSafeArray<win::IUnknown*> objects(1);
  ASSERT_TRUE(objects.IsValid());
  ASSERT_EQ(win::SafeArrayGetVartype(objects.Get(), &type), win::S_OK);
  EXPECT_EQ(type, win::VT_UNKNOWN);
}

}  // namespace
