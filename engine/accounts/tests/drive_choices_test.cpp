/*
 * Checks which destination letters are offered for one source drive, with what titles and in what
 * order. The fixture builds a machine with a fixed C: and a CD-ROM in D:, plus a path map holding
 * C: and a network drive F: that has no destination yet. A DriveChoiceList is made from that map
 * and a source root, and its choices are compared directly and as XML.
 */
#include "engine/accounts/drive_choices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/testing/engine_machine_test.h"
#include "platform/com/bstr.h"
#include "platform/machine/drive_table.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

// Ends in the source letter, which is replaced by the offered one: on E: the same drive is called
// Team on 'Source-pc' (E:).
constexpr char kTeamTitle[] = "Team on 'Source-pc' (F:)";

// One title and one volume type serve both sides. An empty destination stands for a drive that has
// not been placed yet.
PathMappingPtr Drive(const std::string& source,
                     const std::string& destination,
                     std::int32_t type,
                     const std::string& title) {
  PathMappingPtr mapping(new PathMapping(PathMapping::kDrive, 0));
  mapping->SetSourcePath(FilePath(source));
  mapping->SetSourceVolumeType(type);
  mapping->SetSourceTitle(title);
  mapping->SetDestinationPath(FilePath(destination));
  mapping->SetDestinationTitle(title);
  mapping->SetDestinationVolumeType(type);
  return mapping;
}

std::vector<std::string> Roots(const DriveChoiceList& list) {
  std::vector<std::string> roots;
  for (const DriveChoice& choice : list.GetChoices())
    roots.push_back(choice.root);
  return roots;
}

// The destination machine: C: fixed, D: a CD-ROM, nothing else (not even Z:).
class DriveChoiceListTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    // A drive consists of a link and a record, and both must go; otherwise Z: would still count as
    // present and could not be offered as free.
    std::filesystem::remove(dir_ / "dosdevices" / "z:");
    machine::RemoveDriveRecord(dir_, 'Z');
    std::filesystem::create_directories(dir_ / "media" / "cdrom");
    // The link target is relative to the dosdevices folder, so it leads to the media folder
    // created just before.
    std::filesystem::create_directory_symlink("../media/cdrom", dir_ / "dosdevices" / "d:");
    machine::DriveRecord cdrom;
    cdrom.letter = 'D';
    cdrom.type = machine::DriveType::kCdRom;
    cdrom.label = "INSTALL_CD";
    cdrom.file_system = "CDFS";
    machine::SetDriveRecord(dir_, cdrom);
    map_->Add(Drive("C:\\", "C:\\", PathMapping::kFixedVolume, "(C:)"));
    map_->Add(Drive("F:\\", "", PathMapping::kRemoteVolume, kTeamTitle));
  }

  PathMapPtr map_{new PathMap};
};

TEST_F(DriveChoiceListTest, ANetworkDriveIsOfferedEveryLetterFromTheHighestLocalDrive) {
  DriveChoiceList list(map_, "F:\\");
  // The list starts with C:, then D: as the highest local drive, then the free letters up to Z:,
  // which makes 24 entries. F: itself is among them.
  std::vector<std::string> expected = {"C:\\"};
  for (char letter = 'D'; letter <= 'Z'; ++letter)
    expected.push_back(std::string(1, letter) + ":\\");
  EXPECT_EQ(Roots(list), expected);
  const std::vector<DriveChoice>& choices = list.GetChoices();
  EXPECT_EQ(choices[0].volume_type, PathMapping::kFixedVolume);
  EXPECT_EQ(choices[1].volume_type, PathMapping::kCdRomVolume);
  // An existing drive is titled by its own label in mixed case, INSTALL_CD giving Install_Cd,
  // while free letters borrow the title of the network drive.
  EXPECT_EQ(choices[1].title, "Install_Cd (D:)");
  EXPECT_EQ(choices[2].title, "Team on 'Source-pc' (E:)");
  EXPECT_EQ(choices[2].volume_type, PathMapping::kRemoteVolume);
  EXPECT_EQ(choices.back().title, "Team on 'Source-pc' (Z:)");

  const XMLDOMDocument document;
  ASSERT_TRUE(document.LoadXML(win::AnsiToBstr("<DriveChoices/>")));
  XMLArchive archive(document.GetDocumentElement(), false, false);
  // The choices are sibling elements with the same name, so the archive must add each one instead
  // of replacing the one before.
  archive.SetReplaceSameNamed(false);
  list.WriteXML(archive);
  const std::string xml =
      win::BstrToAnsi(win::UniqueBstr(document.GetDocumentElement().GetXml()).Get()).value();
  const std::string start =
      "<DriveChoices><DriveChoice><Name>C:\\</Name><Title> (C:)</Title></DriveChoice>"
      "<DriveChoice><Name>D:\\</Name><Title>Install_Cd (D:)</Title></DriveChoice>";
  // Only the first two elements are compared, since 22 more follow. C: has no label here, which
  // leaves the space in front of its letter.
  EXPECT_EQ(xml.substr(0, start.size()), start);
}

TEST_F(DriveChoiceListTest, ALocalDriveIsOfferedNetworkLettersOnlyWhenAsked) {
  // A fixed drive is offered the local drives alone. F: is in the map but does not appear.
  EXPECT_EQ(Roots(DriveChoiceList(map_, "C:\\")), (std::vector<std::string>{"C:\\", "D:\\"}));
  EXPECT_TRUE(DriveChoiceList(map_, "Q:\\").IsEmpty());

  PathMapPtr connected(new PathMap);
  connected->Add(Drive("C:\\", "C:\\", PathMapping::kFixedVolume, "(C:)"));
  connected->Add(Drive("F:\\", "G:\\", PathMapping::kRemoteVolume, kTeamTitle));
  EXPECT_EQ(Roots(DriveChoiceList(connected, "C:\\")), (std::vector<std::string>{"C:\\", "D:\\"}));
  // Before the option is set G: is left out even though the network drive already lands there;
  // afterwards it is added behind the local drives.
  ASSERT_TRUE(Manager().SetBoolOption("Show network drives?", true, true));
  DriveChoiceList list(connected, "C:\\");
  EXPECT_EQ(Roots(list), (std::vector<std::string>{"C:\\", "D:\\", "G:\\"}));
  EXPECT_EQ(list.GetChoices()[2].title, "Team on 'Source-pc' (G:)");
}

}  // namespace
