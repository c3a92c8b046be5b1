#include "platform/com/guid.h"

#include <gtest/gtest.h>

#include "platform/com/dispatch.h"

namespace win {
namespace {

constexpr GUID kSample = MakeGuid("6B29FC40-CA47-1067-B31D-00DD010662DA");

TEST(GuidTest, PrintsAndParsesTheBracedForm) {
  EXPECT_EQ(kSample.Data1, 0x6B29FC40u);
  EXPECT_EQ(kSample.Data4[7], 0xDA);
  EXPECT_EQ(GuidToString(kSample), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  EXPECT_EQ(GuidFromString("{6b29fc40-ca47-1067-b31d-00dd010662da}"), kSample);
  EXPECT_EQ(GuidToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
}

TEST(GuidTest, RefusesMalformedText) {
  for (const char* bad :
       {"", "6B29FC40-CA47-1067-B31D-00DD010662DA", "{6B29FC40-CA47-1067-B31D-00DD010662D}",
        "{6B29FC40-CA47-1067-B31D00DD010662DAA}", "{6B29FC40-CA47-1067-B31D-00DD010662DG}",
        "{6B29FC40+CA47-1067-B31D-00DD010662DA}", "(6B29FC40-CA47-1067-B31D-00DD010662DA)"})
    EXPECT_FALSE(GuidFromString(bad)) << bad;
}

TEST(GuidTest, WideFormsMatchWindowsContract) {
  OLECHAR buffer[39];
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
  ASSERT_EQ(StringFromGUID2(kSample, buffer, 39), 39);
  EXPECT_EQ(std::u16string(buffer), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  CLSID clsid;
  EXPECT_EQ(CLSIDFromString(buffer, &clsid), S_OK);
  EXPECT_EQ(clsid, kSample);
  EXPECT_EQ(CLSIDFromString(u"{not a guid}", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}\u00E9", &clsid),
            CO_E_CLASSSTRING);
}

TEST(GuidTest, NewGuidsAreVersionFourAndDistinct) {
  GUID a, b;
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.Data3 >> 12, 4);
  EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
}

TEST(HresultTest, Win32ErrorsMapIntoFacilityWin32) {
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
  EXPECT_EQ(HRESULT_FROM_WIN32(2), static_cast<HRESULT>(0x80070002u));
  EXPECT_EQ(HRESULT_FROM_WIN32(87), E_INVALIDARG);
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

}  // namespace
}  // namespace win
