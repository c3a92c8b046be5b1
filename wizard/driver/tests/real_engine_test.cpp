// Packages sent through a driver to the real engine.
#include <filesystem>
#include <fstream>

#include "wizard/driver/tests/driver_fixture.h"

namespace driver_testing {
namespace {

// The GetOption test depends on this text: it asks for "UDP Port" as an INTEGER and expects the
// 5150 back, so name, type and value must change in both places together.
constexpr char kOptionsFile[] =
    "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n"
    "<KYVOptions>\n"
    "  <Network>\n"
    "    <Option Name=\"UDP Port\"><Value>5150</Value><Type>INTEGER</Type></Option>\n"
    "  </Network>\n"
    "</KYVOptions>\n";

// The names and texts of a bag, in order.
std::vector<std::pair<std::string, std::string>> Contents(ValuePropertyManager bag) {
  // Booleans become the words "true" and "false" and the other types go through GetText, so a bag
  // of mixed types can be compared as one list of string pairs. Repeated names stay as separate
  // entries.
  std::vector<std::pair<std::string, std::string>> contents;
  for (ValuePropertyManager::Iterator it = bag.GetIterator(); it.IsValid(); it.Next()) {
    const ValueProperty& property = it.Current();
    contents.emplace_back(property.GetName(), property.GetType() == ValueProperty::kBoolean
                                                  ? (property.GetBoolean() ? "true" : "false")
                                                  : property.GetText());
  }
  return contents;
}

TEST_F(RealEngineTest, AGetOptionPackageReadsTheOptionsFileValueBack) {
  // The machine's "drive_c" folder is the engine's C: drive, so this file is the one the package
  // below names as C:\Options\o.xml.
  const std::filesystem::path options = machine_->GetFolder() / "drive_c" / "Options" / "o.xml";
  std::filesystem::create_directories(options.parent_path());
  // The stream is a temporary: it closes at the end of this statement, so the whole text is on
  // disk before the engine opens the file.
  std::ofstream(options, std::ios::binary) << kOptionsFile;

  KYVEngineDriverPtr driver = MakeDriver({"SetOptionsFile", "GetOption"});
  ASSERT_TRUE(driver->GetEngine()->IsValid());
  TestPackagePtr file = Package("SetOptionsFile");
  file->Add(ValueProperty("Path", "C:\\Options\\o.xml", true, true));
  // The options file has to be set before GetOption is sent, because the value expected below
  // exists only in that file.
  ASSERT_TRUE(driver->Send(file));
  ASSERT_EQ(file->Status(), KYVEngineRequestPackage::kSucceeded);

  TestPackagePtr option = Package("GetOption");
  option->Add(ValueProperty("Name", "UDP Port", true, true));
  option->Add(ValueProperty("Type", "INTEGER", true, true));
  ASSERT_TRUE(driver->Send(option));
  // The whole bag is compared in order, so an extra, missing or moved property fails the test, not
  // just a wrong value.
  EXPECT_EQ(Contents(option->GetReply()),
            (std::vector<std::pair<std::string, std::string>>{{"Method", "GetOptionResponse"},
                                                              {"Success", "true"},
                                                              {"Name", "UDP Port"},
                                                              {"Type", "INTEGER"},
                                                              {"Value", "5150"}}));
  EXPECT_EQ(option->Status(), KYVEngineRequestPackage::kSucceeded);
}

TEST_F(RealEngineTest, TheDriversStatusIsTheEnginesOwnStatusObject) {
  KYVEngineDriverPtr driver = MakeDriver({});
  StatusPtr first = driver->GetStatus();
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->IsHooked());
  first->SetStatusText("seen by the engine");
  // A second wrapper of the same object reads what the first wrote.
  EXPECT_EQ(driver->GetStatus()->GetStatusText(), "seen by the engine");
}

TEST_F(RealEngineTest, AStatusHandedToTheEngineIsTheOneItReportsThrough) {
  KYVEngineDriverPtr driver = MakeDriver({});
  // This status starts out with no engine behind it. Its text is set before the handover, so
  // finding that text through GetStatus shows that the engine took over the state as well as the
  // object.
  StatusPtr mine(new Status(0, 100));
  mine->SetStatusText("handed over");
  driver->SetStatus(mine);
  ASSERT_TRUE(mine->IsHooked());
  // SetStatus is called without a result to check, so the engine's last result shows whether the
  // handover succeeded.
  EXPECT_EQ(driver->GetEngine()->GetLastResult(), win::S_OK);
  EXPECT_EQ(driver->GetStatus()->GetStatusText(), "handed over");
}

}  // namespace
}  // namespace driver_testing
