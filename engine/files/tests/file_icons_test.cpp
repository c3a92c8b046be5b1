// The icons of file records, filters, paths and drive choices in the file image list, and the
// "Icon" elements that carry them.
#include <gtest/gtest.h>

#include <string>

#include "engine/accounts/drive_choices.h"
#include "engine/accounts/path_icon_index.h"
#include "engine/files/file_tree_filter_list.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/kyvfile/tests/icon_machine.h"
#include "engine/request/icon_format_parameter_info.h"
#include "engine/storage/file_kyv.h"
#include "shared/paths/file_path.h"
#include "shared/xml/tests/test_text.h"

namespace {

// Positions in the file image list, written out as numbers, so a change in the order of the
// standard images fails these tests.
constexpr int kFolderImage = 1;
constexpr int kFixedDriveImage = 6;
constexpr int kNetworkDriveImage = 7;
constexpr int kSearchFilterImage = 36;

// Gives each test a created image list and an icon format that writes the image's index, so the
// XML can be checked against the constants above.
class FileIconsTest : public IconMachineTest {
 protected:
  void SetUp() override {
    IconMachineTest::SetUp();
    ASSERT_TRUE(images_.Create());
    icons_.SetImageList(&images_);
    icons_.SetFormat(IconFormatParameterInfo::kIndex);
    icons_.SetIconKind(2);
  }

  // The "Index" attribute of the first "Icon" element of `xml`; -1 without one.
  static int IconIndexIn(const std::string& xml) {
    const std::size_t at = xml.find("<Icon Index=\"");
    // The searched text is 13 characters long, and stoi stops at the closing quote, so Index="36"
    // gives 36. The element is only found when Index is its first attribute.
    return at == std::string::npos ? -1 : std::stoi(xml.substr(at + 13));
  }

  // Declared before icons_, which is given its address, so it is also destroyed after it.
  QuorFileImageList images_{false, false};
  IconFormatParameterInfo icons_;
};

TEST_F(FileIconsTest, RecordIconsByType) {
  struct Case {
    int type;
    std::uint32_t flags;
    int index;
  } cases[] = {
      {FileKYV::kRemovableDrive, 0, 5},
      {FileKYV::kFixedDrive, 0, kFixedDriveImage},
      {FileKYV::kNetworkDrive, 0, kNetworkDriveImage},
      {FileKYV::kNetworkDrive, KYV::kDisabled, 8},
      {FileKYV::kCdRomDrive, 0, 9},
      {FileKYV::kRamDisk, 0, 10},
      {FileKYV::kFolder, 0, kFolderImage},
      {FileKYV::kFloppyDrive, 0, 4},
      {FileKYV::kNoType, 0, -1},
  };
  // The path is the same in each case, so type and flags alone choose the image: kDisabled moves a
  // network drive from 7 to 8, and kNoType gives -1.
  for (const Case& c : cases) {
    EXPECT_EQ(
        FileKYV("Item", KYV::kPresent | c.flags, c.type).GetIconIndex(FilePath("C:"), images_),
        c.index)
        << c.type << " " << c.flags;
  }
  // A file has the icon of its own path (here its extension's, beyond the standard icons).
  const int text_image = images_.GetIconOfPath("C:\\Data\\letter.txt");
  // The path passed in is the parent folder. The record's name is joined to it, so the result must
  // equal the image looked up for the full path.
  EXPECT_EQ(FileKYV("letter.txt", KYV::kValue, FileKYV::kFile)
                .GetIconIndex(FilePath("C:\\Data"), images_),
            text_image);
  EXPECT_GT(text_image, kSearchFilterImage);
}

TEST_F(FileIconsTest, RecordXMLCarriesTheIconOnlyWithAnImageList) {
  FileKYV folder("Data", KYV::kPresent | KYV::kSelected, FileKYV::kFolder, 0x10);
  const std::string with_icon =
      WriteXml([&](XMLArchive& archive) { folder.SerializeXML(archive, FilePath("C:"), &icons_); });
  EXPECT_EQ(IconIndexIn(with_icon), kFolderImage);
  const std::size_t icon = with_icon.find("<Icon ");
  // A missing element would make find return npos, the largest value, so this also fails when
  // Enabled is not written.
  EXPECT_LT(with_icon.find("<Enabled>"), icon);
  EXPECT_GT(with_icon.find("<SpecialFldrPath"), icon);
  // Passing a format is not enough: without an image list set in it, the record leaves the icon
  // out.
  const IconFormatParameterInfo no_list;
  const std::string without = WriteXml(
      [&](XMLArchive& archive) { folder.SerializeXML(archive, FilePath("C:"), &no_list); });
  EXPECT_EQ(without.find("<Icon"), std::string::npos);

  // Read back, the icon is passed over and the selection taken.
  const XMLDOMDocument document = xml_test::Load("<r>" + with_icon + "</r>");
  // The written fragment is wrapped in an r element, which gives the document the single root it
  // needs and the archive a place to read from.
  XMLArchive archive(document.GetDocumentElement(), true, false);
  FileKYV read;
  read.SerializeXML(archive, FilePath("C:"));
  EXPECT_EQ(read.GetName(), "Data");
  EXPECT_TRUE(read.HasFlags(KYV::kSelected));
}

TEST_F(FileIconsTest, FiltersShowTheSearchFilterIcon) {
  FileTreeFilterList filters;
  FileTreeFilterPtr filter(new FileTreeFilter);
  filter->SetMatch("*.doc");
  filters.AddUnique(filter);
  const std::string xml =
      WriteXml([&](XMLArchive& archive) { filters.SerializeXML(archive, &icons_); });
  // The icon stands for the filter itself, not for the .doc files that it matches.
  EXPECT_EQ(IconIndexIn(xml), kSearchFilterImage);
  EXPECT_LT(xml.find("<Selected>"), xml.find("<Icon "));
  EXPECT_LT(xml.find("<Icon "), xml.find("<Exclusive>"));

  // The list read back takes the filter without its icon.
  const XMLDOMDocument document = xml_test::Load("<r>" + xml + "</r>");
  XMLArchive archive(document.GetDocumentElement(), true, false);
  FileTreeFilterList read;
  read.SerializeXML(archive);
  ASSERT_EQ(read.GetCount(), 1u);
  EXPECT_EQ(read.GetFilters()[0]->GetMatch(), "*.doc");
}

TEST_F(FileIconsTest, PathIcons) {
  // Type and path work together here. kFolder gives the fixed drive's 6 at C:\, while kFixedDrive
  // gives the folder's 1 at C:\Data.
  struct Case {
    const char* name;
    int type;
    const char* path;
    int index;
  } cases[] = {
      {"a drive choice takes its kind as it is", FileKYV::kNetworkDrive, "", kNetworkDriveImage},
      {"a root takes its volume's kind", FileKYV::kFolder, "C:\\", kFixedDriveImage},
      {"a root the machine lacks is a network drive", FileKYV::kFolder, "Q:\\", kNetworkDriveImage},
      {"any other path is a folder", FileKYV::kFixedDrive, "C:\\Data", kFolderImage},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPathIconIndex(c.type, FilePath(c.path), images_), c.index) << c.name;
  EXPECT_EQ(GetPathIconIndex(FileKYV::kFile, FilePath("C:\\Data\\letter.txt"), images_),
            images_.GetIconOfPath("C:\\Data\\letter.txt"));
}

TEST_F(FileIconsTest, ARecordTakesItsOwnIconAtAnotherPath) {
  // A record's kind decides, whatever the path; a file or special folder shows the file there.
  const FileKYV cd_rom("D:", KYV::kPresent, FileKYV::kCdRomDrive);
  EXPECT_EQ(GetRecordIconIndex(cd_rom, FilePath("C:\\Moved"), images_), 9);
  const FileKYV folder("Data", KYV::kPresent, FileKYV::kFolder);
  // Unlike GetPathIconIndex, which gives a kFolder at a root its volume's icon, this keeps the
  // folder image even at E:\.
  EXPECT_EQ(GetRecordIconIndex(folder, FilePath("E:\\"), images_), kFolderImage);
  const FileKYV letter("letter.txt", KYV::kPresent | KYV::kValue, FileKYV::kFile);
  // The path handed in replaces the record's own name: note.txt is looked up, not letter.txt.
  EXPECT_EQ(GetRecordIconIndex(letter, FilePath("E:\\Kept\\note.txt"), images_),
            images_.GetIconOfPath("E:\\Kept\\note.txt"));
  // A record without a usable kind yields a negative number, which a caller must not use as an
  // image index.
  EXPECT_LT(GetRecordIconIndex(FileKYV("odd"), FilePath("C:\\odd"), images_), 0);
}

TEST_F(FileIconsTest, DriveChoicesCarryTheirVolumesIcon) {
  PathMapPtr map(new PathMap);
  PathMappingPtr drive(new PathMapping(PathMapping::kDrive, 0));
  drive->SetSourcePath(FilePath("C:\\"));
  drive->SetSourceVolumeType(PathMapping::kFixedVolume);
  drive->SetDestinationPath(FilePath("C:\\"));
  drive->SetDestinationVolumeType(PathMapping::kFixedVolume);
  map->Add(drive);
  DriveChoiceList choices(map, "C:\\");
  // An empty list would write no icon in any case, and the last check of this test would then
  // prove nothing.
  ASSERT_FALSE(choices.IsEmpty());
  const std::string xml =
      WriteXml([&](XMLArchive& archive) { choices.WriteXML(archive, &icons_); });
  EXPECT_LT(xml.find("<Name>C:\\</Name>"), xml.find("<Icon "));
  EXPECT_EQ(IconIndexIn(xml), kFixedDriveImage);
  const std::string without = WriteXml([&](XMLArchive& archive) { choices.WriteXML(archive); });
  EXPECT_EQ(without.find("<Icon"), std::string::npos);
}

}  // namespace
