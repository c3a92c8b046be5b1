#include "platform/com/safearray.h"

#include <gtest/gtest.h>

#include <string>

namespace win {
namespace {

struct ArrayDeleter {
  void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
};
using UniqueArray = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

std::u16string ElementText(SAFEARRAY* array, LONG index) {
  BSTR text = nullptr;
  EXPECT_EQ(SafeArrayGetElement(array, &index, &text), S_OK);
  std::u16string result(BstrView(text));
  SysFreeString(text);
  return result;
}

TEST(SafeArrayTest, BstrVectorRedimAndCopy) {
  UniqueArray array(SafeArrayCreateVector(VT_BSTR, 0, 3));
  ASSERT_TRUE(array);
  EXPECT_EQ(SafeArrayGetDim(array.get()), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(array.get()), sizeof(BSTR));
  for (LONG i = 0; i < 3; ++i) {
    auto text = UniqueBstr::From(std::u16string(1, static_cast<char16_t>(u'a' + i)));
    ASSERT_EQ(SafeArrayPutElement(array.get(), &i, text.Get()), S_OK);
  }
  SAFEARRAYBOUND bigger{5, 0};
  ASSERT_EQ(SafeArrayRedim(array.get(), &bigger), S_OK);
  LONG upper = 0;
  ASSERT_EQ(SafeArrayGetUBound(array.get(), 1, &upper), S_OK);
  EXPECT_EQ(upper, 4);
  EXPECT_EQ(ElementText(array.get(), 2), u"c");
  EXPECT_EQ(ElementText(array.get(), 4), u"");  // New elements are null BSTRs.

  SAFEARRAY* raw_copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(array.get(), &raw_copy), S_OK);
  UniqueArray copy(raw_copy);
  SAFEARRAYBOUND smaller{2, 0};
  ASSERT_EQ(SafeArrayRedim(array.get(), &smaller), S_OK);
  EXPECT_EQ(ElementText(copy.get(), 2), u"c");  // The copy owns its own strings.
  LONG outside = 2;
  BSTR text = nullptr;
  EXPECT_EQ(SafeArrayGetElement(array.get(), &outside, &text), DISP_E_BADINDEX);
  VARTYPE type;
  ASSERT_EQ(SafeArrayGetVartype(copy.get(), &type), S_OK);
  EXPECT_EQ(type, VT_BSTR);
}

TEST(SafeArrayTest, LockedArrayRefusesRedimAndDestroy) {
  UniqueArray array(SafeArrayCreateVector(VT_I4, 1, 4));
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array.get(), &data), S_OK);
  static_cast<LONG*>(data)[3] = 7;
  SAFEARRAYBOUND bound{1, 1};
  EXPECT_EQ(SafeArrayRedim(array.get(), &bound), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayDestroy(array.get()), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(array.get()), S_OK);
  LONG index = 4;
  LONG value = 0;
  ASSERT_EQ(SafeArrayGetElement(array.get(), &index, &value), S_OK);
  EXPECT_EQ(value, 7);
  index = 0;
  EXPECT_EQ(SafeArrayGetElement(array.get(), &index, &value), DISP_E_BADINDEX);
}

TEST(SafeArrayTest, TwoDimensionsIndexFirstFastest) {
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
  UniqueArray array(SafeArrayCreate(VT_I2, 2, bounds));
  LONG indices[2] = {1, 12};
  SHORT value = 9;
  ASSERT_EQ(SafeArrayPutElement(array.get(), indices, &value), S_OK);
  EXPECT_EQ(static_cast<SHORT*>(array->pvData)[1 + 2 * 2], 9);
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
}

}  // namespace
}  // namespace win
