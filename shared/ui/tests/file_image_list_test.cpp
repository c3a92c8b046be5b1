/*
 * Checks which image FileImageList gives for a path, how the special folders depend on the Windows
 * version, and that the archive form brings back both images and caches. Images are compared by
 * their pixels, drawn on white, with icons taken straight from "shell32.dll". The index checks
 * rely on the list being appended to: a new index equal to the earlier image count shows an
 * extraction, an unchanged count shows a cached answer.
 */
#include "shared/ui/talvora_image_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/ui/dc.h"
#include "platform/ui/icons.h"
#include "platform/win/tests/test_machine.h"
#include "shared/ui/tests/ui_fixture.h"

namespace {

using FileImageListTest = EngineUiTest;

// The pixels of a 16 x 16 icon drawn on white.
std::vector<win::COLORREF> Pixels(win::HICON icon) {
  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  mfc::CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(mfc::CDC::FromHandle(win::GetDC(nullptr)), 16, 16);
  mfc::CBitmap* old = dc.SelectObject(&bitmap);
  // The white ground gives the transparent parts of an icon a fixed colour, so two drawings can be
  // compared.
  dc.FillSolidRect(win::RECT{0, 0, 16, 16}, win::RGB(255, 255, 255));
  win::DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, win::DI_NORMAL);
  std::vector<win::COLORREF> pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      pixels.push_back(dc.GetPixel(x, y));
  // The bitmap is destroyed before dc and must not be selected at that time.
  dc.SelectObject(old);
  // Pixels takes over the icon it is given; both callers pass one made for this call.
  win::DestroyIcon(icon);
  return pixels;
}

std::vector<win::COLORREF> ImagePixels(FileImageList& list, int index) {
  return Pixels(list.ExtractIcon(index));
}

std::vector<win::COLORREF> ShellPixels(int number) {
  win::HICON icon = nullptr;
  EXPECT_EQ(win::ExtractIconEx("shell32.dll", number, nullptr, &icon, 1), 1u);
  return Pixels(icon);
}

machine::MachineTraits Machine(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  return traits;
}

std::vector<unsigned char> Store(FileImageList& list) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    list.Serialize(archive);
  }
  const auto length = static_cast<std::size_t>(file.GetLength());
  // Detach hands the memory to the caller, who must free it with std::free after copying.
  win::BYTE* bytes = file.Detach();
  std::vector<unsigned char> result(bytes, bytes + length);
  std::free(bytes);
  return result;
}

void Load(std::vector<unsigned char> bytes, FileImageList& list) {
  // The file works on the memory of bytes, a parameter that outlives both the file and the
  // archive.
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  mfc::CArchive archive(&file, mfc::CArchive::load);
  list.Serialize(archive);
}

TEST_F(FileImageListTest, PathsGiveTheIconsOfTheirExtensionsOnce) {
  FileImageList list(false, false);
  ASSERT_TRUE(list.Create());
  const int made = list.GetImageCount();
  EXPECT_EQ(made, 36);  // 16 shell icons, 4 special folders, 16 spare folders
  EXPECT_EQ(list.GetIconIndex("C:\\Docs\\README"), 0);
  EXPECT_EQ(list.GetIconIndex("C:\\Docs.old\\"), 0);
  EXPECT_EQ(list.GetIconIndex("C:\\Docs.old\\notes"), 0);
  int text = list.GetIconIndex("C:\\Docs\\a.txt");
  // The first text file appends one image, so its index is the former count. The next one differs
  // in folder and case and must find it in the cache.
  EXPECT_EQ(text, made);
  EXPECT_EQ(list.GetIconIndex("D:\\b.TXT"), text);
  EXPECT_EQ(list.GetImageCount(), made + 1);
  EXPECT_EQ(ImagePixels(list, text), ShellPixels(-152));  // the class's DefaultIcon
  EXPECT_EQ(list.GetIconIndex("C:\\x.unknown"), 0);
  // Nothing can be extracted from a missing program, so the general program image answers.
  EXPECT_EQ(list.GetIconIndex("C:\\Missing\\setup.exe"), 13);
  EXPECT_EQ(list.GetIconIndex("\\\\SpecialFolder?My Music"), list.GetSpecialFolderIcon("My Music"));
  EXPECT_EQ(list.GetSpecialFolderIcon(""), 1);
}

TEST_F(FileImageListTest, SpecialFolderIconsFollowTheWindowsVersion) {
  {
    FileImageList list(false, false);
    ASSERT_TRUE(list.Create());
    int music = list.GetSpecialFolderIcon("My Music");
    // Below 36 means that Create had made the image already and the call added none.
    EXPECT_LT(music, 36);
    EXPECT_EQ(ImagePixels(list, music), ShellPixels(128));
  }
  {
    win::testing::TestMachine old(Machine(machine::OsVersion::kWin98));
    FileImageList list(false, false);
    // Calls the base Create directly, since FileImageList::Create would fetch the special folders
    // at once and leave nothing to append.
    ASSERT_TRUE(list.CImageList::Create(16, 16, win::ILC_COLOR8 | win::ILC_MASK, 0, 16));
    int before = list.GetImageCount();
    int music = list.GetSpecialFolderIcon("My Music");
    EXPECT_EQ(music, before);  // appended at that moment
    // For Windows 98 only "Personal" has an icon of its own; "My Music" falls back to icon 4.
    EXPECT_EQ(ImagePixels(list, music), ShellPixels(4));
    EXPECT_EQ(ImagePixels(list, list.GetSpecialFolderIcon("Personal")), ShellPixels(20));
  }
}

TEST_F(FileImageListTest, ArchiveFormKeepsTheListAndItsCaches) {
  FileImageList list(false, true);
  // The first lookup also creates the list, with 36 images, and adds image 36 for "txt". The
  // missing program adds no image, only the entry "setup" with 13.
  list.GetIconIndex("C:\\a.txt");
  list.GetIconIndex("C:\\Missing\\Setup.EXE");
  std::vector<unsigned char> bytes = Store(list);
  ASSERT_GT(bytes.size(), 24u);
  // "EIL1", the list's stream ("VIL1", 16 x 16, ILC_COLOR8 | ILC_MASK, grow 16, 37 images).
  const unsigned char head[] = {'E', 'I', 'L', '1', 'V', 'I', 'L', '1', 16, 0, 16, 0,
                                9,   0,   0,   0,   16,  0,   0,   0,   37, 0, 0,  0};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin()));
  // The caches after the pixels: "FIL2", one extension and one file name.
  const unsigned char tail[] = {'F', 'I', 'L', '2', 1, 0, 0,   0,   3,   't', 'x', 't', 36, 0, 0,
                                0,   1,   0,   0,   0, 5, 's', 'e', 't', 'u', 'p', 13,  0,  0, 0};
  // 24 bytes of head, then 37 images of 16 x 16 pixels at 4 bytes: 24 + 37888 = 37912.
  std::size_t pixels = 24 + 37 * 16 * 16 * 4;
  ASSERT_EQ(bytes.size(), pixels + sizeof tail);
  EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), bytes.begin() + pixels));

  FileImageList loaded(false, true);
  Load(bytes, loaded);
  EXPECT_EQ(loaded.GetImageCount(), 37);
  EXPECT_FALSE(loaded.IsOldFormat());
  EXPECT_EQ(loaded.GetIconIndex("E:\\other.txt"), 36);
  EXPECT_EQ(loaded.GetImageCount(), 37);  // from the cache, nothing extracted
  EXPECT_EQ(ImagePixels(loaded, 36), ImagePixels(list, 36));

  // An index naming no image is dropped: the extension is looked up again.
  std::vector<unsigned char> damaged = bytes;
  // Offset 12 skips the tag (4), the count (4), the length byte (1) and "txt" (3), and so hits the
  // low byte of index 36. 200 is beyond the 37 images.
  damaged[pixels + 12] = 200;
  FileImageList repaired(false, true);
  Load(damaged, repaired);
  // The dropped entry is extracted anew and lands after the 37 loaded images.
  EXPECT_EQ(repaired.GetIconIndex("E:\\other.txt"), 37);

  std::vector<unsigned char> old = bytes;
  // Offset 3 is the digit of the tag; the caches behind it stay as they are.
  old[pixels + 3] = '1';
  FileImageList old_list(false, true);
  Load(old, old_list);
  EXPECT_TRUE(old_list.IsOldFormat());

  for (unsigned char bad : {'3', '0'}) {
    std::vector<unsigned char> other = bytes;
    other[pixels + 3] = bad;
    FileImageList refused(false, true);
    try {
      Load(other, refused);
      // Reached only when Load did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << "tag FIL" << bad << " was accepted";
    } catch (const mfc::CArchiveException& e) {
      EXPECT_EQ(e.m_cause, mfc::CArchiveException::badSchema);
    }
  }
}

TEST_F(FileImageListTest, ListsThatCannotBeExtractedAreNotMade) {
  class Broken : public ExtractedImageList {
   public:
    Broken() : ExtractedImageList(false) {}
    // The first two icons exist and the third does not, so the failure comes when the list already
    // holds images and has to be deleted again.
    std::vector<int> GetIconIndexes() const override { return {0, 1, 100000}; }
    std::string GetIconFileName() const override { return "shell32.dll"; }
  } broken;
  EXPECT_FALSE(broken.Create());
  EXPECT_EQ(broken.GetSafeHandle(), nullptr);

  TalvoraImageList icons(true);
  ASSERT_TRUE(icons.Create());
  EXPECT_THROW(icons.AddIcon(4321, resources_), mfc::CResourceException);
  // The smaller side decides: 17 of 17 x 40 is above 16, while 16 of 40 x 16 is not.
  EXPECT_EQ(TalvoraImageList(17, 40).IsLarge(), true);
  EXPECT_EQ(TalvoraImageList(40, 16).IsLarge(), false);
}

}  // namespace
