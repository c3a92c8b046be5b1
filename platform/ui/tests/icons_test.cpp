/*
 * Checks icon extraction from files, the icons the layer supplies for system files, and image
 * lists with their stored byte form. Icons are turned into QImages and compared by size and centre
 * colour, and image lists are drawn into a memory DC or written through an archive to memory.
 * Extracted icons and created lists are released by the test that obtained them, and the bytes
 * written by one list serve as input for reading another.
 */
#include "platform/ui/icons.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

#include "platform/ui/dc.h"
#include "platform/ui/icon_image.h"
#include "platform/ui/image_list.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/win/tests/test_machine.h"

namespace ui {
namespace {

using IconsTest = testing::GuiTest;

// Zero stands for a missing image. It cannot be mistaken for an expected colour, because qRgb sets
// the alpha to 255.
QRgb Centre(win::HICON icon, int size) {
  QImage image = IconImage(icon, size);
  return image.isNull() ? 0 : image.pixel(size / 2, size / 2);
}

TEST_F(IconsTest, FilesAnswerTheirOwnIconsOrNone) {
  win::testing::TestMachine machine;
  QImage square(32, 32, QImage::Format_ARGB32);
  square.fill(qRgb(0, 200, 0));
  QByteArray ico;
  QBuffer buffer(&ico);
  buffer.open(QIODevice::WriteOnly);
  // Stops the test at once if Qt cannot write the ico format, since the green.ico cases depend on
  // these bytes.
  ASSERT_TRUE(QImageWriter(&buffer, "ico").write(square));
  machine.WriteFile(machine.c() / "green.ico", ico.toStdString());
  machine.WriteFile(machine.c() / "notes.txt", "no icons here");

  // A number from zero up is a position in the file and a negative one a resource id, so -129 asks
  // for id 129. Position 2 in a file with two icons is just past the end and yields none.
  struct Case {
    std::string file;
    int count;
    int number;
    QRgb centre;  // of the large icon; 0: none
  } cases[] = {
      {"Z:" VRNL_BINARY_DIR "/tests/VrnlUiSample.dll", 2, 0, qRgb(200, 30, 30)},
      {"Z:" VRNL_BINARY_DIR "/tests/VrnlUiSample.dll", 2, -129, qRgb(30, 30, 200)},
      {"Z:" VRNL_BINARY_DIR "/tests/VrnlUiSample.dll", 2, 2, 0},
      {"C:\\green.ico", 1, 0, qRgb(0, 200, 0)},
      {"C:\\notes.txt", 0, 0, 0},
      {"C:\\missing.dll", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.number));
    // Index -1 with no arrays to fill asks how many icons the file has.
    EXPECT_EQ(win::ExtractIconEx(c.file.c_str(), -1, nullptr, nullptr, 0),
              static_cast<win::UINT>(c.count));
    win::HICON large = nullptr, small = nullptr;
    win::UINT got = win::ExtractIconEx(c.file.c_str(), c.number, &large, &small, 1);
    EXPECT_EQ(got, c.centre ? 1u : 0u);
    if (!got)
      continue;
    // Size 0 asks IconImage for no particular size, so the widths show that the two handles really
    // hold a 32 and a 16 pixel image.
    EXPECT_EQ(IconImage(large, 0).width(), 32);
    EXPECT_EQ(IconImage(small, 0).width(), 16);
    EXPECT_EQ(Centre(large, 32), c.centre);
    EXPECT_TRUE(win::DestroyIcon(large));
    EXPECT_TRUE(win::DestroyIcon(small));
  }
}

TEST_F(IconsTest, SystemFilesAnswerFromTheLayersSetByNumberOrId) {
  // The file is named once by a full path in mixed case and later by its bare name; both are
  // answered.
  EXPECT_GT(win::ExtractIconEx("C:\\WINDOWS\\system32\\SHELL32.DLL", -1, nullptr, nullptr, 0),
            128u);
  win::HICON by_number = nullptr, by_id = nullptr, none = nullptr;
  // Position 3 and id 4 name the same icon here, because positions count from zero. The QImage
  // comparison is by pixels, not by handle.
  ASSERT_EQ(win::ExtractIconEx("shell32.dll", 3, nullptr, &by_number, 1), 1u);
  ASSERT_EQ(win::ExtractIconEx("shell32.dll", -4, nullptr, &by_id, 1), 1u);
  EXPECT_EQ(IconImage(by_number, 16), IconImage(by_id, 16));
  // An unknown id extracts nothing, so `none` has no icon to destroy at the end.
  EXPECT_EQ(win::ExtractIconEx("shell32.dll", -99999, nullptr, &none, 1), 0u);
  EXPECT_EQ(win::ExtractIconEx("mydocs.dll", -1, nullptr, nullptr, 0), 2u);
  win::DestroyIcon(by_number);
  win::DestroyIcon(by_id);
}

TEST_F(IconsTest, ImageListsKeepTheirIconsAndDrawThem) {
  win::HIMAGELIST list = win::ImageList_Create(16, 16, win::ILC_COLOR8 | win::ILC_MASK, 2, 4);
  win::HICON red = win::LoadIcon(sample_, win::MAKEINTRESOURCE(128));
  EXPECT_EQ(win::ImageList_AddIcon(list, red), 0);
  // The warning icon is there to be replaced: when index 1 is drawn later and shows red, the
  // replacement has taken effect.
  EXPECT_EQ(win::ImageList_AddIcon(list, win::LoadIcon(nullptr, win::IDI_WARNING)), 1);
  EXPECT_EQ(win::ImageList_ReplaceIcon(list, 1, red), 1);
  // Index 5 is out of range, and the call neither appends nor grows the list: the count stays at
  // 2.
  EXPECT_EQ(win::ImageList_ReplaceIcon(list, 5, red), -1);
  EXPECT_EQ(win::ImageList_GetImageCount(list), 2);

  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  mfc::CBitmap surface;
  surface.CreateCompatibleBitmap(mfc::CDC::FromHandle(win::GetDC(nullptr)), 20, 20);
  mfc::CBitmap* old = dc.SelectObject(&surface);
  dc.FillSolidRect(win::RECT{0, 0, 20, 20}, win::RGB(255, 255, 255));
  EXPECT_TRUE(win::ImageList_Draw(list, 1, dc, 2, 2, win::ILD_TRANSPARENT));
  // The image is drawn at (2, 2), so this pixel is its (8, 8), near the middle, and the next one
  // checked is its top left corner.
  EXPECT_EQ(dc.GetPixel(10, 10), win::RGB(200, 30, 30));
  EXPECT_EQ(dc.GetPixel(2, 2), win::RGB(255, 255, 255));  // transparent corner
  // With two images the last index is 1, so drawing index 2 fails.
  EXPECT_FALSE(win::ImageList_Draw(list, 2, dc, 0, 0, 0));
  dc.SelectObject(old);
  win::ImageList_Destroy(list);
}

// The archive lives in an inner block because its destructor flushes the remaining bytes; without
// that the length read afterwards could be short. Detach hands the buffer to the caller, which
// frees it with std::free because CMemFile allocates with malloc.
std::vector<unsigned char> Written(win::HIMAGELIST list) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    EXPECT_TRUE(win::ImageList_Write(list, archive));
  }
  const auto length = static_cast<std::size_t>(file.GetLength());
  win::BYTE* bytes = file.Detach();
  std::vector<unsigned char> result(bytes, bytes + length);
  std::free(bytes);
  return result;
}

// CMemFile works directly on the buffer it is given, so `bytes` is held by value and outlives both
// file and archive. The caller owns the returned list, which is null for a refused header, while a
// stream that ends early throws.
win::HIMAGELIST ReadBack(std::vector<unsigned char> bytes) {
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  mfc::CArchive archive(&file, mfc::CArchive::load);
  return win::ImageList_Read(archive);
}

TEST_F(IconsTest, ImageListStreamFormIsPinned) {
  win::HIMAGELIST list = win::ImageList_Create(2, 1, win::ILC_COLOR8 | win::ILC_MASK, 1, 4);
  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  mfc::CBitmap strip;
  strip.CreateCompatibleBitmap(mfc::CDC::FromHandle(win::GetDC(nullptr)), 4, 1);
  mfc::CBitmap* old = dc.SelectObject(&strip);
  dc.FillSolidRect(win::RECT{0, 0, 4, 1}, win::RGB(10, 20, 30));
  // The strip is four pixels wide and gives two images of two. The pixel at x = 1 has the mask
  // colour, so it becomes the transparent second pixel of image 0, stored as four zeros.
  dc.FillSolidRect(win::RECT{1, 0, 2, 1}, win::RGB(255, 0, 255));
  // The strip is taken out of the DC before the image list reads it.
  dc.SelectObject(old);
  EXPECT_EQ(win::ImageList_AddMasked(list, strip, win::RGB(255, 0, 255)), 0);
  EXPECT_EQ(win::ImageList_GetImageCount(list), 2);
  // After the four tag bytes come width 2 and height 1 in two bytes each, then the flags (8 | 1 =
  // 9), the grow step 4 and the count 2 in four bytes each, low byte first. Pixels follow as blue,
  // green, red, alpha, so (10, 20, 30) is stored as 30, 20, 10, 255.
  const std::vector<unsigned char> expected = {'V', 'I', 'L', '1', 2,  0,  1,  0,  9, 0,
                                               0,   0,   4,   0,   0,  0,  2,  0,  0, 0,  // header
                                               30,  20,  10,  255, 0,  0,  0,  0,         // image 0
                                               30,  20,  10,  255, 30, 20, 10, 255};      // image 1
  std::vector<unsigned char> bytes = Written(list);
  EXPECT_EQ(bytes, expected);
  win::HIMAGELIST copy = ReadBack(bytes);
  ASSERT_TRUE(copy);
  // Writing the copy again must give identical bytes, which shows that reading loses nothing the
  // form records.
  EXPECT_EQ(Written(copy), expected);
  win::ImageList_Destroy(copy);

  std::vector<unsigned char> other_tag = bytes;
  other_tag[3] = '2';
  EXPECT_EQ(ReadBack(other_tag), nullptr);
  std::vector<unsigned char> huge = bytes;
  // Bytes 4 and 5 are the width, so this header claims 65535 pixels and is refused with null.
  huge[4] = 0xFF;
  huge[5] = 0xFF;
  EXPECT_EQ(ReadBack(huge), nullptr);
  // The header is intact here and only the last pixel byte is missing, so the failure is an
  // exception and not a null list.
  std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_THROW(ReadBack(cut), mfc::CArchiveException);
  win::ImageList_Destroy(list);
}

}  // namespace
}  // namespace ui
