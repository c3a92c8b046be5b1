#include "platform/res/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/res/afx_resource.h"
#include "platform/res/version.h"
#include "platform/win/error.h"
#include "platform/win/library.h"

namespace win {
namespace {

class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibrary("VrnlResSample.dll");
    ASSERT_TRUE(module_);
  }
  void TearDown() override { FreeLibrary(module_); }
  HMODULE module_ = nullptr;
};

TEST_F(ResourceTest, LoadStringByNumber) {
  char buffer[64];
  EXPECT_EQ(LoadString(module_, 8000, buffer, sizeof buffer), 15);
  EXPECT_STREQ(buffer, "Varnell Tan Pro");
  EXPECT_EQ(LoadString(module_, 9500, buffer, sizeof buffer), 19);
  EXPECT_STREQ(buffer, "\x80 Euro caf\xE9\tand tab");  // Every byte back in the code page.
  EXPECT_EQ(LoadStringText(module_, 9501), "line one\nline two");
  EXPECT_EQ(LoadStringText(module_, 15), "fifteen");
  EXPECT_EQ(LoadStringText(module_, 16), "sixteen");
  EXPECT_EQ(LoadString(module_, 8000, buffer, 4), 3);  // Cut to the buffer.
  EXPECT_STREQ(buffer, "Var");
  EXPECT_EQ(LoadString(module_, 2, buffer, sizeof buffer), 0);  // In a block, not defined.
  EXPECT_EQ(LoadString(module_, 40000, buffer, sizeof buffer), 0);
  EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ResourceTest, FindResourceByNumberOrName) {
  HRSRC text = FindResource(module_, MAKEINTRESOURCE(3532), "text");
  ASSERT_TRUE(text);
  std::string body(static_cast<const char*>(LockResource(LoadResource(module_, text))),
                   SizeofResource(module_, text));
  EXPECT_EQ(body, "<request>\r\n  <item/>\r\n</request>\r\n");
  EXPECT_TRUE(FindResource(module_, "#3532", "TEXT"));
  HRSRC color = FindResource(module_, "highlight", "COLORREF");
  ASSERT_TRUE(color);
  EXPECT_EQ(SizeofResource(module_, color), 4u);

  SetLastError(0);
  EXPECT_FALSE(FindResource(module_, MAKEINTRESOURCE(1), "TEXT"));
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_FALSE(FindResource(module_, MAKEINTRESOURCE(1), "RTF"));
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST_F(ResourceTest, VersionBlockOfAResourceLibrary) {
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSize("VrnlResSample.dll", &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfo("VrnlResSample.dll", 0, size, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00050001u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x0A280000u);
  EXPECT_EQ(fixed.dwFileType, VFT_DLL);

  ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  WORD pair[2];
  std::memcpy(pair, value, sizeof pair);
  EXPECT_EQ(pair[0], 0x0409);
  EXPECT_EQ(pair[1], 1252);

  ASSERT_TRUE(
      VerQueryValue(block.data(), "\\StringFileInfo\\040904E4\\companyname", &value, &length));
  EXPECT_STREQ(static_cast<const char*>(value), "Sample Company");
  EXPECT_EQ(length, 15u);
  ASSERT_TRUE(
      VerQueryValue(block.data(), "\\StringFileInfo\\040904e4\\LegalCopyright", &value, &length));
  EXPECT_STREQ(static_cast<const char*>(value), "Copyright (C) 2003");
  EXPECT_FALSE(
      VerQueryValue(block.data(), "\\StringFileInfo\\040904e4\\Comments", &value, &length));
  EXPECT_FALSE(
      VerQueryValue(block.data(), "\\StringFileInfo\\04070000\\CompanyName", &value, &length));
}

TEST(VersionTest, FilesWithoutVersionBlockAnswerAsWindows) {
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSize("NoSuchLibrary.dll", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileVersionInfoSize("VrnlResPlain.dll", nullptr), 0u);  // A library, no resources.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST_F(ResourceTest, ResourceHandleCanBeSwitched) {
  EXPECT_EQ(mfc::AfxGetResourceHandle(), nullptr);
  mfc::AfxSetResourceHandle(module_);
  char buffer[32];
  EXPECT_EQ(LoadString(mfc::AfxGetResourceHandle(), 1, buffer, sizeof buffer), 3);
  mfc::AfxSetResourceHandle(nullptr);
}

}  // namespace
}  // namespace win
