/*
 * Checks how a KYVImageList remembers where its icons came from, sends them as XML and survives an
 * archive. The XML tests write single icons through WriteIconElement, which leaves marks in the
 * list's entries, so the order of the writes and of ResetSentIcons decides the expected text. The
 * archive tests store a list or an entry to bytes, load them back whole or damaged, and compare.
 * The last tests cover the earlier archive form and the merging of two lists.
 */
#include "engine/kyvfile/kyv_image_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/kyvfile/tests/icon_machine.h"
#include "engine/request/icon_format_parameter_info.h"
#include "platform/mfc/exception.h"
#include "platform/ui/gdi.h"

namespace {

class KYVImageListTest : public IconMachineTest {
 protected:
  void SetUp() override {
    IconMachineTest::SetUp();
    // Create leaves 37 images, 0 to 36, so the first icon a test adds gets index 37.
    ASSERT_TRUE(list_.Create());
    module_ = list_.GetModulePath();
    ASSERT_FALSE(module_.empty());
  }

  // The kind is the consumer number that IconConsumerBit takes: kind 2 is remembered as 0x10000.
  IconFormatParameterInfo Request(std::int32_t format, std::int32_t kind = 2) {
    IconFormatParameterInfo request;
    request.SetImageList(&list_);
    request.SetFormat(format);
    request.SetIconKind(kind);
    return request;
  }

  // Each call writes into a new document, so what one call remembers of an earlier one lies in the
  // entries of list_.
  std::string Write(const IconFormatParameterInfo& request, int index) {
    return WriteXml([&](XMLArchive& archive) { WriteIconElement(archive, request, index); });
  }

  QuorFileImageList list_{false, false};
  std::string module_;
};

// The image behind the 36 standard ones (0 to 35), made from program icon 9001.
constexpr int kProgramImage = 36;

TEST_F(KYVImageListTest, EachIconIsSentOncePerResponse) {
  const auto path = Request(IconFormatParameterInfo::kPath);
  // The first standard icon is "shell32.dll" resource 1.
  EXPECT_EQ(Write(path, 0), "<Icon Index=\"0\"><Path Number=\"-1\">shell32.dll</Path></Icon>");
  EXPECT_EQ(Write(path, 0), "<Icon Index=\"0\"/>");
  // The module's own file is named in full once, then left empty.
  const int second_program_icon = list_.AddProgramIcon(9002);
  EXPECT_EQ(Write(path, kProgramImage), "<Icon Index=\"36\"><Path Number=\"-9001\" " +
                                            std::string("DefaultFile=\"true\">") + module_ +
                                            "</Path></Icon>");
  EXPECT_EQ(Write(path, second_program_icon), "<Icon Index=\"37\"><Path Number=\"-9002\"/></Icon>");
  list_.ResetSentIcons();
  EXPECT_EQ(Write(path, 0), "<Icon Index=\"0\"><Path Number=\"-1\">shell32.dll</Path></Icon>");
  // The reset also forgets that the module's file was named, so the first program icon written
  // afterwards carries the full path again, here icon 37 instead of 36.
  EXPECT_NE(Write(path, second_program_icon).find("DefaultFile=\"true\""), std::string::npos);
}

TEST_F(KYVImageListTest, IndexFormatSendsOnlyTheIndexToAConsumerThatHasTheIcon) {
  const auto index_for_apps = Request(IconFormatParameterInfo::kIndex, 2);
  const std::string full = "<Icon Index=\"1\"><Path Number=\"-4\">shell32.dll</Path></Icon>";
  EXPECT_EQ(Write(index_for_apps, 1), full);
  // The reset clears the marks of this response but not the consumer bits. The short form that
  // follows therefore comes from the bit of consumer 2 and not from the icon having just been
  // sent.
  list_.ResetSentIcons();
  EXPECT_EQ(Write(index_for_apps, 1), "<Icon Index=\"1\"/>");
  // Another consumer has not received it.
  EXPECT_EQ(Write(Request(IconFormatParameterInfo::kIndex, 3), 1), full);
  EXPECT_EQ(list_.GetEntry(1).flags &
                (KYVImageList::IconConsumerBit(2) | KYVImageList::IconConsumerBit(3)),
            0x10000u | 0x20000u);
}

TEST_F(KYVImageListTest, ConsumerBits) {
  // Every consumer from 1 to 11 has a bit of its own, so none can pass for another. The order is
  // not regular: 1, 10 and 6 take 0x100, 0x200 and 0x400, the others 0x10000 to 0x800000. Outside
  // that range the bit is 0 and nothing can be recorded.
  const std::vector<std::pair<int, std::uint32_t>> cases = {
      {0, 0},       {1, 0x100},     {2, 0x10000},  {3, 0x20000},  {4, 0x40000},
      {5, 0x80000}, {6, 0x400},     {7, 0x100000}, {8, 0x200000}, {9, 0x400000},
      {10, 0x200},  {11, 0x800000}, {12, 0},       {-1, 0}};
  for (const auto& [consumer, bit] : cases)
    EXPECT_EQ(KYVImageList::IconConsumerBit(consumer), bit) << consumer;
}

// The picture of an icon as the reader gets it: the mask at 1 bit, the image at the request's
// depth, both of the list's size.
TEST_F(KYVImageListTest, PicturesAreSentForImagesAndForIconsWithoutAFile) {
  struct Case {
    std::int32_t format;
    std::int32_t colors;
    bool path_less;
    int image_bits;
  };
  const Case cases[] = {
      {IconFormatParameterInfo::kImage, IconFormatParameterInfo::kTrueColors, false, 24},
      {IconFormatParameterInfo::kImage, IconFormatParameterInfo::k16Colors, false, 4},
      {IconFormatParameterInfo::kPath, IconFormatParameterInfo::kTrueColors, true, 24},
  };
  for (const Case& c : cases) {
    // All cases write the same icon, which would otherwise shrink to its bare index after the
    // first.
    list_.ResetSentIcons();
    auto request = Request(c.format);
    request.SetColors(c.colors);
    // An entry with an image but no path leaves kPath nothing to name, so the picture is sent
    // instead. The changed entry stays in the list for later cases.
    if (c.path_less)
      list_.SetEntry(kProgramImage, KYVImageList::Entry{KYVImageList::kHasImage, 0, {}});
    const XMLDOMDocument document = xml_test::Load("<r/>");
    {
      XMLArchive archive(document.GetDocumentElement(), false, false);
      WriteIconElement(archive, request, kProgramImage);
    }
    XMLArchive archive(document.GetDocumentElement(), true, false);
    XMLArchive::ElementScope icon(archive, "Icon");
    XMLArchive::Binary mask(static_cast<void*>(nullptr), 0);
    XMLArchive::Binary image(static_cast<void*>(nullptr), 0);
    archive >> XMLArchive::Tag("Mask") >> mask >> XMLArchive::Tag("Image") >> image;
    // The data starts with the bitmap header; in the mask a palette of two 4-byte colours follows,
    // and then the rows.
    const auto* mask_header = reinterpret_cast<const win::BITMAPINFOHEADER*>(mask.GetData());
    const auto* image_header = reinterpret_cast<const win::BITMAPINFOHEADER*>(image.GetData());
    EXPECT_EQ(mask_header->biBitCount, 1);
    EXPECT_EQ(mask_header->biWidth, 16);
    EXPECT_EQ(image_header->biBitCount, c.image_bits);
    EXPECT_EQ(image_header->biHeight, 16);
    // The mask is one colour over the whole striped body of the icon and the other over its
    // transparent lower right quarter (rows of 4 bytes, bottom up).
    const unsigned char* rows = mask.GetData() + mask_header->biSize + 2 * 4;
    const unsigned char body = rows[11 * 4];
    EXPECT_TRUE(body == 0x00 || body == 0xFF) << int{body};
    // Row 0 is the bottom line, and the lowest bit of its second byte is pixel 15, the lower right
    // corner. With a body of 0xFF this bit must be 0, with 0x00 it must be 1.
    EXPECT_EQ(rows[1] & 0x01, body & 0x01 ? 0 : 1);
  }
}

TEST_F(KYVImageListTest, ExtraIconsAndTheCasesThatWriteNothing) {
  auto request = Request(IconFormatParameterInfo::kPath);
  request.AddExtraIcon(-1, "Skipped");
  request.AddExtraIcon(2, "Open");
  EXPECT_EQ(Write(request, 0),
            "<Icon Index=\"0\"><Path Number=\"-1\">shell32.dll</Path></Icon>"
            "<Icon Index=\"2\" ElementName=\"Open\"><Path Number=\"-5\">shell32.dll</Path></Icon>");
  // A negative main index stops everything, the extra icon "Open" included, whereas a negative
  // extra icon is just left out.
  EXPECT_EQ(Write(request, -1), "");
  EXPECT_EQ(Write(Request(IconFormatParameterInfo::kNone), 0), "");
  IconFormatParameterInfo without_list;
  // The format is set so that the missing list is the only reason for the empty result.
  without_list.SetFormat(IconFormatParameterInfo::kPath);
  EXPECT_EQ(Write(without_list, 0), "");
}

// A stored item may name any image: beyond the list nothing is sent and no entry is made.
TEST_F(KYVImageListTest, AnIndexBeyondTheListGrowsNothing) {
  const int entries = list_.GetEntryCount();
  EXPECT_EQ(Write(Request(IconFormatParameterInfo::kPath), 2000000000),
            "<Icon Index=\"2000000000\"/>");
  EXPECT_EQ(list_.GetEntryCount(), entries);
}

TEST_F(KYVImageListTest, EntryArchiveForm) {
  KYVImageList::Entry entry{KYVImageList::kHasImage | KYVImageList::kSentInResponse | 0x100, 5,
                            "icons.dll"};
  std::vector<unsigned char> expected;
  PutTag(expected, "DILI");
  expected.push_back(1);
  // Of the three flags only 1 is stored; the mark of the response and the bit of consumer 1
  // (0x100) are dropped.
  PutLong(expected, 1);
  PutLong(expected, 5);
  PutText(expected, "icons.dll");
  const auto bytes = Store([&](mfc::CArchive& archive) { entry.Serialize(archive); });
  EXPECT_EQ(bytes, expected);
  KYVImageList::Entry read;
  Load(bytes, [&](mfc::CArchive& archive) { read.Serialize(archive); });
  EXPECT_EQ(read.flags, 1u);
  EXPECT_EQ(read.number, 5);
  EXPECT_EQ(read.path, "icons.dll");

  // A full path is not kept.
  KYVImageList::Entry full{KYVImageList::kHasImage, 7, "C:\\Tools\\icons.dll"};
  Load(Store([&](mfc::CArchive& archive) { full.Serialize(archive); }),
       [&](mfc::CArchive& archive) { read.Serialize(archive); });
  // The number goes with the path, so 7 becomes 0. Loading also replaces the 5 and "icons.dll"
  // that the first load left in this entry.
  EXPECT_EQ(read.number, 0);
  EXPECT_EQ(read.path, "");

  // Byte 0 belongs to the tag and byte 4 is the version behind it; either one being wrong gives
  // badSchema.
  for (auto damage : {std::pair<std::size_t, unsigned char>{0, 'X'}, {4, 2}}) {
    auto damaged = bytes;
    damaged[damage.first] = damage.second;
    try {
      Load(damaged, [&](mfc::CArchive& archive) { read.Serialize(archive); });
      ADD_FAILURE() << "damaged at " << damage.first;
    } catch (const mfc::CArchiveException& e) {
      EXPECT_EQ(e.m_cause, mfc::CArchiveException::badSchema);
    }
  }
}

TEST_F(KYVImageListTest, FileImageListRoundTrip) {
  list_.AddIconFromFile("shell32.dll", 9);
  const auto bytes = Store([&](mfc::CArchive& archive) { list_.Serialize(archive); });
  // The list starts with 9 bytes: a tag of 4, a version of 1 and a 32-bit count.
  ASSERT_GT(bytes.size(), 9u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KFIL");
  EXPECT_EQ(bytes[4], 1);
  // Comparing the lowest byte of the count is enough, as the list holds 38 images.
  EXPECT_EQ(bytes[5], list_.GetImageCount());

  QuorFileImageList read(false, false);
  Load(bytes, [&](mfc::CArchive& archive) { read.Serialize(archive); });
  EXPECT_EQ(read.GetImageCount(), list_.GetImageCount());
  ASSERT_EQ(read.GetEntryCount(), list_.GetImageCount());
  const int added = list_.GetImageCount() - 1;
  EXPECT_EQ(read.GetEntry(added).path, "shell32.dll");
  EXPECT_EQ(read.GetEntry(added).number, 9);
  // The program icon's full path is dropped; its picture stays.
  EXPECT_EQ(read.GetEntry(kProgramImage).path, "");
  EXPECT_EQ(read.GetEntry(kProgramImage).flags, KYVImageList::kHasImage);
  EXPECT_FALSE(read.IsEarlierForm());
  EXPECT_EQ(read.MapIconIndex(kProgramImage), kProgramImage);
}

TEST_F(KYVImageListTest, DamagedFileImageListsAreRefused) {
  const auto bytes = Store([&](mfc::CArchive& archive) { list_.Serialize(archive); });
  // The replacement overwrites bytes in place, so the length stays the same. Offset 4 is the
  // version, offset 5 the little-endian count: 00 10 00 00 is 4096, and four FF bytes would be -1
  // if taken as signed.
  struct Case {
    std::size_t at;
    std::vector<unsigned char> replacement;
    int cause;
  };
  const Case cases[] = {
      {4, {2}, mfc::CArchiveException::badSchema},
      {5, {0x00, 0x10, 0x00, 0x00}, mfc::CArchiveException::badClass},  // 4096 entries
      {5, {0xFF, 0xFF, 0xFF, 0xFF}, mfc::CArchiveException::badClass},
  };
  for (const Case& c : cases) {
    auto damaged = bytes;
    std::copy(c.replacement.begin(), c.replacement.end(), damaged.begin() + c.at);
    QuorFileImageList read(false, false);
    try {
      Load(damaged, [&](mfc::CArchive& archive) { read.Serialize(archive); });
      ADD_FAILURE() << "damaged at " << c.at;
    } catch (const mfc::CArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause) << c.at;
    }
  }
}

TEST_F(KYVImageListTest, EarlierFormGetsTheEntriesOfItsFixedIcons) {
  // A plain FileImageList stores no entries, so the reader has to supply them for the icons whose
  // place is fixed.
  FileImageList earlier(false, false);
  ASSERT_TRUE(earlier.Create());
  ASSERT_EQ(earlier.AddIcon(9001), 36);
  const auto bytes = Store([&](mfc::CArchive& archive) { earlier.Serialize(archive); });
  QuorFileImageList read(false, false);
  Load(bytes, [&](mfc::CArchive& archive) { read.Serialize(archive); });
  ASSERT_EQ(read.GetImageCount(), 37);
  ASSERT_EQ(read.GetEntryCount(), 37);
  EXPECT_EQ(read.GetEntry(0).path, "shell32.dll");
  EXPECT_EQ(read.GetEntry(0).number, -1);
  EXPECT_EQ(read.GetEntry(15).number, -40);
  EXPECT_EQ(read.GetEntry(16).path, read.GetModulePath());
  EXPECT_EQ(read.GetEntry(16).number, -9001);
  // Image 36 was appended and has no fixed origin, so it keeps its picture but gets no path.
  EXPECT_EQ(read.GetEntry(36).path, "");
  for (int i = 0; i < 37; ++i)
    EXPECT_EQ(read.GetEntry(i).flags, KYVImageList::kHasImage) << i;
  EXPECT_TRUE(read.IsEarlierForm());
  // Callers pass the current index 36, while the earlier form has program icon 9001 at 16. Other
  // indexes, such as 35, stay as they are.
  EXPECT_EQ(read.MapIconIndex(36), 16);
  EXPECT_EQ(read.MapIconIndex(35), 35);
}

TEST_F(KYVImageListTest, MergeTakesTheIconsThisListLacks) {
  QuorFileImageList other(false, false);
  ASSERT_TRUE(other.Create());
  const int tool = other.GetIconIndex("C:\\Program Files\\Tool\\tool.exe");
  const int count = list_.GetImageCount();
  list_.MergeFrom(other);
  // Only the tool's icon is new; the images both lists got from Create are not added twice.
  ASSERT_EQ(list_.GetImageCount(), count + 1);
  // Another folder and other letter case still lead to the merged image.
  EXPECT_EQ(list_.GetIconIndex("D:\\Elsewhere\\TOOL.EXE"), count);
  EXPECT_EQ(list_.GetEntry(count).path, other.GetEntry(tool).path);
  EXPECT_EQ(list_.GetEntry(count).number, other.GetEntry(tool).number);
  // Merging the same list again adds nothing.
  list_.MergeFrom(other);
  EXPECT_EQ(list_.GetImageCount(), count + 1);
}

}  // namespace
