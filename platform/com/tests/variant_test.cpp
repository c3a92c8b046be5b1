#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace win {
namespace {

// Counts references; answers IUnknown only.
class CountedObject final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }

  ULONG references = 1;
};

TEST(VariantTest, CopyOwnsItsOwnStringAndReference) {
  CountedObject object;
  ScopedVariant source;
  source->vt = VT_UNKNOWN;
  source->punkVal = &object;
  object.AddRef();
  {
    ScopedVariant copy;
    ASSERT_EQ(VariantCopy(copy.Get(), source.Get()), S_OK);
    EXPECT_EQ(object.references, 3u);
  }
  EXPECT_EQ(object.references, 2u);
  ASSERT_EQ(VariantClear(source.Get()), S_OK);
  EXPECT_EQ(object.references, 1u);
  EXPECT_EQ(source->vt, VT_EMPTY);

  ScopedVariant text, text_copy;
  text->vt = VT_BSTR;
  text->bstrVal = SysAllocString(u"abc");
  ASSERT_EQ(VariantCopy(text_copy.Get(), text.Get()), S_OK);
  EXPECT_NE(text_copy->bstrVal, text->bstrVal);
  EXPECT_EQ(BstrView(text_copy->bstrVal), u"abc");
}

TEST(VariantTest, ByRefIsNotOwnedButCanBeDereferenced) {
  BSTR held = SysAllocString(u"held");
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_BSTR | VT_BYREF;
  reference.pbstrVal = &held;
  ScopedVariant value;
  ASSERT_EQ(VariantCopyInd(value.Get(), &reference), S_OK);
  EXPECT_EQ(value->vt, VT_BSTR);
  EXPECT_NE(value->bstrVal, held);
  ASSERT_EQ(VariantClear(&reference), S_OK);
  EXPECT_EQ(BstrView(held), u"held");  // Still alive: the reference did not own it.
  SysFreeString(held);
}

TEST(VariantTest, ChangeTypeConvertsOrRefuses) {
  struct Case {
    VARTYPE from;
    LONG value;
    VARTYPE to;
    HRESULT expected;
    LONG result;
  } cases[] = {
      {VT_I4, 300, VT_I2, S_OK, 300},
      {VT_I4, 70000, VT_I2, DISP_E_OVERFLOW, 0},
      {VT_I4, -1, VT_UI4, DISP_E_OVERFLOW, 0},
      {VT_I4, 255, VT_UI1, S_OK, 255},
      {VT_I4, 256, VT_UI1, DISP_E_OVERFLOW, 0},
      {VT_I4, 5, VT_BOOL, S_OK, VARIANT_TRUE},
      {VT_I4, 0, VT_BOOL, S_OK, VARIANT_FALSE},
      {VT_BOOL, VARIANT_TRUE, VT_I4, S_OK, -1},
      {VT_EMPTY, 0, VT_I4, S_OK, 0},
      {VT_NULL, 0, VT_I4, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    ScopedVariant source, result;
    source->vt = c.from;
    if (c.from == VT_BOOL)
      source->boolVal = static_cast<VARIANT_BOOL>(c.value);
    else
      source->lVal = c.value;
    HRESULT hr = VariantChangeType(result.Get(), source.Get(), 0, c.to);
    EXPECT_EQ(hr, c.expected) << c.from << "->" << c.to << " " << c.value;
    if (hr != S_OK)
      continue;
    EXPECT_EQ(result->vt, c.to);
    LONG got = c.to == VT_I2 || c.to == VT_BOOL ? result->iVal
               : c.to == VT_UI1                 ? result->bVal
                                                : result->lVal;
    EXPECT_EQ(got, c.result);
  }
}

TEST(VariantTest, ChangeTypeToAndFromText) {
  ScopedVariant number;
  number->vt = VT_I4;
  number->lVal = -42;
  ASSERT_EQ(VariantChangeType(number.Get(), number.Get(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(number->bstrVal), u"-42");
  ASSERT_EQ(VariantChangeType(number.Get(), number.Get(), 0, VT_UI2), DISP_E_OVERFLOW);
  EXPECT_EQ(number->vt, VT_BSTR);  // Unchanged on failure.

  ScopedVariant text, result;
  text->vt = VT_BSTR;
  text->bstrVal = SysAllocString(u" 2.5 ");
  ASSERT_EQ(VariantChangeType(result.Get(), text.Get(), 0, VT_I4), S_OK);
  EXPECT_EQ(result->lVal, 2);  // Half rounds to even.
  ASSERT_EQ(VariantChangeType(result.Get(), text.Get(), 0, VT_R8), S_OK);
  EXPECT_DOUBLE_EQ(result->dblVal, 2.5);
  SysReAllocString(&text->bstrVal, u"12abc");
  EXPECT_EQ(VariantChangeType(result.Get(), text.Get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
  SysReAllocString(&text->bstrVal, u"True");
  ASSERT_EQ(VariantChangeType(result.Get(), text.Get(), 0, VT_BOOL), S_OK);
  EXPECT_EQ(result->boolVal, VARIANT_TRUE);
  ASSERT_EQ(VariantChangeType(result.Get(), result.Get(), VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(result->bstrVal), u"True");
}

TEST(VariantTest, ArrayIsCopiedDeeplyAndDestroyedOnClear) {
  ScopedVariant source;
  source->vt = VT_ARRAY | VT_BSTR;
  source->parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
  LONG index = 0;
  BSTR text = SysAllocString(u"x");
  ASSERT_EQ(SafeArrayPutElement(source->parray, &index, text), S_OK);
  SysFreeString(text);
  ScopedVariant copy;
  ASSERT_EQ(VariantCopy(copy.Get(), source.Get()), S_OK);
  EXPECT_NE(copy->parray, source->parray);
  EXPECT_EQ(VariantClear(source.Get()), S_OK);
  BSTR out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(copy->parray, &index, &out), S_OK);
  EXPECT_EQ(BstrView(out), u"x");
  SysFreeString(out);
}

TEST(ComPtrTest, CountsReferences) {
  CountedObject object;
  {
    ComPtr<IUnknown> first(&object);
    EXPECT_EQ(object.references, 2u);
    ComPtr<IUnknown> second = first;
    EXPECT_EQ(object.references, 3u);
    ComPtr<IUnknown> moved = std::move(second);
    EXPECT_EQ(object.references, 3u);
    ComPtr<IUnknown> queried;
    ASSERT_EQ(first.As(&queried), S_OK);
    EXPECT_EQ(object.references, 4u);
    ComPtr<IDispatch> dispatch;
    EXPECT_EQ(first.As(&dispatch), E_NOINTERFACE);
    EXPECT_FALSE(dispatch);
    IUnknown* raw = moved.Detach();
    EXPECT_EQ(object.references, 4u);
    raw->Release();
  }
  EXPECT_EQ(object.references, 1u);
}

}  // namespace
}  // namespace win
