// The application and drive destination parameters over a path map made by hand: which mapping
// decides an application's folder, and what a Set does to the map.
#include <gtest/gtest.h>

#include <string>

#include "engine/executor/executor_script_state.h"
#include "engine/request/tree/application_destinations_parameter_infos.h"
#include "engine/request/tree/drive_destinations_parameter_infos.h"
#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

// Reads `body` into the parameters; false when the reading failed.
bool Read(ParameterInfo& parameters, const std::string& body) {
  // The wrapping element gives the document a single root, so a body may hold several entries side
  // by side or none.
  XMLDOMDocument document = xml_test::Load("<Method>" + body + "</Method>");
  XMLArchive archive(document.GetDocumentElement(), true, false);
  try {
    parameters.Serialize(archive);
  } catch (const XMLArchiveException&) {
    // Just the archive's own exception counts as a failed reading; anything else escapes and fails
    // the test.
    return false;
  }
  return true;
}

// Returns the whole response as text, so a comparison also catches elements that are extra,
// missing or in another order.
std::string Write(ParameterInfo& parameters) {
  XMLDOMDocument document = xml_test::Load("<Response/>");
  XMLArchive archive(document, false, false);
  parameters.Serialize(archive);
  return xml_test::Xml(document.GetDocumentElement());
}

std::string Option(const std::string& name, const std::string& destination) {
  return "<ApplicationOption><Name>" + name + "</Name><DestinationPath>" + destination +
         "</DestinationPath></ApplicationOption>";
}

int CountOfKind(PathMap& map, std::int32_t kind) {
  int count = 0;
  // The comparison adds 1 for a mapping of the wanted kind and 0 for another.
  for (PathMap::Iterator position = map.Begin(true); position.IsValid(); ++position)
    count += position.GetMapping()->GetKind() == kind;
  return count;
}

// Editor (selected, its folder found), Viewer (partly selected), Sheet (not selected), Notes
// (selected, whose script named a folder it did not find) and Paint (selected, no mapping).
class ApplicationDestinationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine_.registered());
    const struct {
      const char* name;
      SettingsObject::State state;
      const char* source;
    } applications[] = {
        {"Editor", SettingsObject::Selected, "C:\\Program Files\\Editor"},
        {"Viewer", SettingsObject::PartlySelected, "C:\\Program Files\\Viewer"},
        {"Sheet", SettingsObject::Unselected, "C:\\Program Files\\Sheet"},
        {"Notes", SettingsObject::Selected, ""},
        {"Paint", SettingsObject::Selected, nullptr},
    };
    for (const auto& application : applications) {
      const std::string script = std::string("C:\\Scripts\\") + application.name + ".script";
      SettingsObject item(application.name, "", "", "", script);
      item.SetState(application.state);
      tree_->InsertAtPath(item, "");
      // A null source means no mapping at all, while the empty source of Notes still makes one.
      // Five applications therefore give four script mappings.
      if (!application.source)
        continue;
      PathMappingPtr mapping(new PathMapping(PathMapping::kScript, 0));
      // The mapping carries the same script path as the tree item. Its name is the same constant
      // for all of them, so the script path is what tells the applications' mappings apart here.
      mapping->SetScriptPath(FilePath(script));
      mapping->SetName(ExecutorScriptState::kApplicationPathName);
      mapping->SetSourcePath(FilePath(application.source));
      // The default destination is the source folder itself, which is why an untouched Editor is
      // listed under C:\Program Files.
      mapping->SetDestinationPath(FilePath(application.source));
      map_->Add(mapping);
    }
  }

  // Fresh parameters are built for each listing, so the result depends on the tree and the map
  // alone.
  std::string Listed() {
    GetApplicationDestinationsParameterInfo parameters;
    parameters.SetTree(tree_);
    parameters.SetPathMap(map_);
    return Write(parameters);
  }
  // The parameters work on the fixture's own map, so changes last from one call to the next,
  // including those made before a reading failed.
  bool Set(const std::string& body) {
    SetApplicationDestinationsParameterInfo parameters(tree_, map_);
    return Read(parameters, body);
  }

  xml_testing::XmlParserMachine machine_;
  SettingsTreePtr tree_{new SettingsTree("Applications", 1)};
  PathMapPtr map_{new PathMap};
};

// Only Editor's folder varies between the expected listings. Sheet, Notes and Paint are absent
// from it because they are unselected, have an empty folder, or have no mapping.
std::string Listing(const std::string& editor) {
  return "<Response><ApplicationOption><Name>Editor</Name><DestinationPath>" + editor +
         "</DestinationPath></ApplicationOption><ApplicationOption><Name>Viewer</Name>"
         "<DestinationPath>C:\\Program Files\\Viewer</DestinationPath></ApplicationOption>"
         "</Response>";
}

TEST_F(ApplicationDestinationsTest, SelectedApplicationsWithAFolderAreListed) {
  EXPECT_EQ(Listed(), Listing("C:\\Program Files\\Editor"));
}

TEST_F(ApplicationDestinationsTest, AUserFolderOutranksTheDefaultUntilItIsEmptied) {
  // The folder it already has adds nothing.
  ASSERT_TRUE(Set(Option("Editor", "C:\\Program Files\\Editor")));
  // The folder sent equals the script mapping's destination, so no user mapping is needed.
  EXPECT_EQ(CountOfKind(*map_, PathMapping::kApplication), 0);

  // A new folder sent twice leaves one user mapping.
  ASSERT_TRUE(Set(Option("Editor", "E:\\Apps\\Editor") + Option("Editor", "E:\\Apps\\Editor")));
  // Covers a repeat across two requests, after the repeat within one request above.
  ASSERT_TRUE(Set(Option("Editor", "E:\\Apps\\Editor")));
  EXPECT_EQ(CountOfKind(*map_, PathMapping::kApplication), 1);
  EXPECT_EQ(Listed(), Listing("E:\\Apps\\Editor"));

  // Empty drops the user's mapping and keeps the default; sent again, it changes nothing.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(Set(Option("Editor", "")));
    EXPECT_EQ(CountOfKind(*map_, PathMapping::kApplication), 0);
    // The four are Editor, Viewer, Sheet and Notes; removing the user's choice must leave these
    // defaults in place.
    EXPECT_EQ(CountOfKind(*map_, PathMapping::kScript), 4);
    EXPECT_EQ(Listed(), Listing("C:\\Program Files\\Editor"));
  }
}

// Entries take effect as they are read and a failure does not roll them back: Editor keeps its new
// folder, while Viewer, after the unknown name, is not reached.
TEST_F(ApplicationDestinationsTest, AnUnknownNameFailsAfterTheEntriesBeforeIt) {
  EXPECT_FALSE(Set(Option("Editor", "E:\\First") + Option("Nothing", "E:\\Second") +
                   Option("Viewer", "E:\\Third")));
  EXPECT_EQ(CountOfKind(*map_, PathMapping::kApplication), 1);
  EXPECT_EQ(Listed(), Listing("E:\\First"));
  // Without a DestinationPath the entry cannot be read.
  EXPECT_FALSE(Set("<ApplicationOption><Name>Viewer</Name></ApplicationOption>"));
  // An application without a mapping is passed over.
  EXPECT_TRUE(Set(Option("Paint", "E:\\Paint") + Option("Sheet", "E:\\Sheet")));
  // One is Editor's, left from the first request, and the other is Sheet's, which is accepted
  // although Sheet is not selected. Paint adds none.
  EXPECT_EQ(CountOfKind(*map_, PathMapping::kApplication), 2);
}

class DriveDestinationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine_.registered());
    // The 4 given here is the number by which Data() finds the mapping again.
    PathMappingPtr data(new PathMapping(PathMapping::kDrive, 4));
    data->SetSourcePath(FilePath("D:\\"));
    data->SetSourceTitle("DATA (D:)");
    data->SetSourceVolumeType(PathMapping::kFixedVolume);
    data->SetDestinationPath(FilePath("C:\\"));
    map_->Add(data);
  }

  PathMappingPtr Data() { return map_->Find(4).GetMapping(); }
  // Name matches the source path of the fixture's mapping, so each call addresses that same
  // mapping and varies its destination text alone.
  bool Set(const std::string& destination) {
    SetDriveDestinationsParameterInfo parameters(map_);
    return Read(parameters,
                "<PathMapping><Name>D:\\</Name><Title>DATA (D:)</Title>"
                "<Selected>true</Selected><DestinationPath>" +
                    destination +
                    "</DestinationPath><NetworkDrive>false</NetworkDrive>"
                    "</PathMapping>");
  }

  xml_testing::XmlParserMachine machine_;
  PathMapPtr map_{new PathMap};
};

// The text is kept whole as the title and the drive is derived from it: in "Local Disk (C:)" the
// last colon is at index 13, the character before it is C, and the path becomes C:\.
TEST_F(DriveDestinationsTest, TheLetterBeforeTheLastColonChoosesTheDrive) {
  const struct {
    const char* text;
    const char* drive;
    std::int32_t volume_type;
  } cases[] = {
      {"Local Disk (C:)", "C:\\", PathMapping::kFixedVolume},
      {"C:", "C:\\", PathMapping::kFixedVolume},
      // A drive this machine lacks counts as a network drive.
      {"Data (Q:)", "Q:\\", PathMapping::kRemoteVolume},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(Set(c.text));
    EXPECT_EQ(Data()->GetDestinationPath().GetString(), c.drive);
    EXPECT_EQ(Data()->GetDestinationTitle(), c.text);
    EXPECT_EQ(Data()->GetDestinationVolumeType(), c.volume_type);
  }
  // "X", "E" and the empty text have no colon, ":E" has nothing before its colon, and the last two
  // have a character there that is not a letter.
  for (const char* refused : {"X", "E", ":E", "", "Disk (1:)", "\\:"}) {
    EXPECT_FALSE(Set(refused)) << refused;
    EXPECT_EQ(Data()->GetDestinationPath().GetString(), "Q:\\");
  }

  GetDriveDestinationsParameterInfo listed;
  listed.SetPathMap(map_);
  // The destination is written as the title that was sent, not as Q:\. NetworkDrive is false even
  // though the destination counts as a remote volume, and the Selected element that a Set may
  // carry is not written back.
  EXPECT_EQ(Write(listed),
            "<Response><PathMapping><Name>D:\\</Name><Title>DATA (D:)</Title><DestinationPath>Data "
            "(Q:)</DestinationPath><NetworkDrive>false</NetworkDrive></PathMapping></Response>");
}

TEST_F(DriveDestinationsTest, ASourceDriveWithoutAMappingFailsTheReading) {
  SetDriveDestinationsParameterInfo parameters(map_);
  EXPECT_FALSE(Read(parameters,
                    "<PathMapping><Name>D:\\</Name><Title>t</Title><DestinationPath>"
                    "E:</DestinationPath></PathMapping><PathMapping><Name>G:\\</Name>"
                    "<Title>t</Title><DestinationPath>E:</DestinationPath>"
                    "</PathMapping>"));
  EXPECT_EQ(Data()->GetDestinationPath().GetString(), "E:\\") << "the entry before it applied";
}

}  // namespace
