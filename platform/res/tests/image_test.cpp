#include "platform/res/image.h"

#include <gtest/gtest.h>

#include "platform/res/resource.h"
#include "platform/win/error.h"
#include "platform/win/library.h"

namespace win {
namespace {

TEST(ImageTest, ImagesLoadByKindAndAreShared) {
  HMODULE module = LoadLibrary("VrnlResSample.dll");
  ASSERT_TRUE(module);
  HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(3001));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(LoadImage(module, MAKEINTRESOURCE(3001), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR),
            static_cast<HANDLE>(bitmap));
  UINT type = 99;
  std::span<const BYTE> png;
  ASSERT_TRUE(ImageOf(bitmap, &type, &png));
  EXPECT_EQ(type, IMAGE_BITMAP);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');  // The PNG signature.

  HICON icon = LoadIcon(module, MAKEINTRESOURCE(128));
  ASSERT_TRUE(ImageOf(icon, &type, &png));
  EXPECT_EQ(type, IMAGE_ICON);
  EXPECT_TRUE(LoadCursor(module, MAKEINTRESOURCE(3129)));

  SetLastError(0);
  EXPECT_FALSE(LoadIcon(module, MAKEINTRESOURCE(3001)));  // A bitmap, not an icon.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  int other = 0;
  EXPECT_FALSE(ImageOf(&other, &type, &png));
  FreeLibrary(module);
}

}  // namespace
}  // namespace win
