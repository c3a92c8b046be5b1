// After a Deferred apply on dest-xp, the requests the wizard sends there: "Validate" with one
// applied value deleted by hand, "GetValidation" and "FixValidated" over the messages, then
// "GetEvents" and "Undo" of one option and of everything. Each machine runs its own programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "tools/kyvengine/tests/soap_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;
using engine_testing::ProgramOutcome;
using engine_testing::RegistryValue;
using engine_testing::RunShell;
using engine_testing::ShellQuoted;
using kyvengine_testing::ReadHostFile;
using kyvengine_testing::Soap;
using kyvengine_testing::SoapBodies;

// "secret1" as a client sends it, enciphered with the engine's key.
constexpr char kLoad[] = "LoadKYVFile=<Path>C:\\ann.kyv</Path><Password>vkWS2ZOU5cg=</Password>";
constexpr char kMouseKey[] = "HKCU\\Control Panel\\Mouse";
constexpr char kMessage[] = "The double-click speed was not applied";

// Values and a file that the apply brings to dest-xp.
struct Value {
  const char* key;
  const char* name;
};
constexpr Value kValues[] = {
    {kMouseKey, "DoubleClickSpeed"},
    {"HKCU\\Control Panel\\Colors", "Background"},
    {"HKCU\\Software\\Sample Vendor\\Editor\\Settings", "Font"},
    {"HKCU\\Environment", "PROJECTS"},
};
constexpr char kReport[] = "C:\\Documents and Settings\\Ann\\My Documents\\report.txt";

std::string Message(const std::string& name, bool selected, const char* sub_tree = nullptr) {
  std::string text = "<Message><Name>" + name + "</Name><Selected>" +
                     (selected ? "true" : "false") + "</Selected>";
  if (sub_tree)
    text += *sub_tree ? "<SubTree>" + std::string(sub_tree) + "</SubTree>" : "<SubTree/>";
  return text + "</Message>";
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class ValidationUndoTest : public engine_testing::SampleMachinesTest {
 protected:
  // Ann's settings stored on source-xp, copied to dest-xp; `before_apply` runs there first.
  void SetUp() override {
    ASSERT_TRUE(MakeMachines("vrnl-validation-"));
    const ProgramOutcome stored =
        Soap(Source(), {"CreateKYVFile=<Path>C:\\Migration\\ann.kyv</Path>"
                        "<Password>vkWS2ZOU5cg=</Password>",
                        "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>",
                        "StartMigrating=<Wait>true</Wait>"});
    ASSERT_EQ(stored.status, 0) << stored.output;
    fs::copy_file(DriveCPath(Source(), "C:\\Migration\\ann.kyv"),
                  DriveCPath(Destination(), "C:\\ann.kyv"), fs::copy_options::overwrite_existing);
    for (const Value& value : kValues)
      before_.push_back(RegistryValue(Destination(), value.key, value.name));
  }

  void Apply(const std::vector<std::string>& before_apply = {}) {
    std::vector<std::string> requests = before_apply;
    requests.push_back(kLoad);
    requests.push_back("StartMigrating=<Wait>true</Wait>");
    const ProgramOutcome applied = Soap(Destination(), requests);
    ASSERT_EQ(applied.status, 0) << applied.output;
    ASSERT_EQ(RegistryValue(Destination(), kMouseKey, "DoubleClickSpeed"), "500");
  }

  // The values of kValues on dest-xp, as they are now.
  static std::vector<std::string> Values() {
    std::vector<std::string> values;
    for (const Value& value : kValues)
      values.push_back(RegistryValue(Destination(), value.key, value.name));
    return values;
  }

  std::vector<std::string> before_;
};

TEST_F(ValidationUndoTest, AValueDeletedAfterTheApplyIsReportedListedAndSelectedAgain) {
  ASSERT_NO_FATAL_FAILURE(Apply());
  const ProgramOutcome deleted = RunShell(ShellQuoted(VRNL_BINARY_DIR "/bin/winmachine") + " reg " +
                                          ShellQuoted(Destination().string()) + " delete " +
                                          ShellQuoted(kMouseKey) + " /v DoubleClickSpeed /f");
  ASSERT_EQ(deleted.status, 0) << deleted.output;
  const fs::path log = DriveCPath(Destination(), "C:\\validation.log");
  std::ofstream(log, std::ios::binary) << "from an earlier validation";

  // Without a path no file is written.
  const ProgramOutcome unwritten = Soap(Destination(), {kLoad, "Validate"});
  ASSERT_EQ(unwritten.status, 0) << unwritten.output;
  EXPECT_EQ(ReadHostFile(log), "from an earlier validation");

  const ProgramOutcome validated =
      Soap(Destination(),
           {kLoad, "Validate=<Path>C:\\validation.log</Path>", "GetValidation",
            "GetValidation=<Recurse>false</Recurse>",
            "GetValidation=<ParentDataOnly>true</ParentDataOnly>",
            std::string("GetValidation=<ParentPath>Mouse\\") + kMessage + "</ParentPath>",
            "GetValidation=<Icon/>", "GetValidation=<Icon/>",
            // Nothing selected, then a choice that ends unreadable, then the user's choice.
            "SetSystemSettings=<ParentPath/>",
            "FixValidated=" + Message("Mouse", true) + Message("Printers", true, ""),
            "GetValidation=<SelectedOnly>true</SelectedOnly>",
            "GetSystemSettings=<SelectedOnly>true</SelectedOnly>",
            "FixValidated=" + Message("Mouse", true),
            "GetSystemSettings=<SelectedOnly>true</SelectedOnly>"});
  const std::vector<std::string> bodies = SoapBodies(validated.output);
  ASSERT_EQ(bodies.size(), 14u) << validated.output;

  // The file holds the messages alone between the log's time stamps, one tab per level.
  const std::string text = ReadHostFile(log);
  const std::string lines = std::string("\r\n\r\nMouse\r\n\t") + kMessage + "\r\n\r\n";
  const std::size_t at = text.find(lines);
  ASSERT_NE(at, std::string::npos) << text;
  // Before and after: one line each, the time stamps; nothing of the file that was there.
  const std::string footer = text.substr(at + lines.size());
  EXPECT_EQ(text.substr(0, at).find('\n'), std::string::npos) << text;
  EXPECT_EQ(Count(footer, "\n"), 1u) << text;
  EXPECT_TRUE(footer.ends_with("\r\n")) << text;

  const std::string message = Message(kMessage, false);
  EXPECT_EQ(bodies[2], "<ParentPath/>" + Message("Mouse", false, message.c_str()));
  EXPECT_EQ(bodies[3], "<ParentPath/>" + Message("Mouse", false, ""));
  EXPECT_EQ(bodies[4], "<ParentPath/><Message><Name/><Selected>false</Selected></Message>");
  EXPECT_EQ(bodies[5], std::string("<ParentPath>Mouse\\") + kMessage + "</ParentPath>");
  // Every item shows the warning icon; its file goes out once in each answer.
  for (std::size_t icons : {6u, 7u}) {
    EXPECT_EQ(Count(bodies[icons], "<Icon Index=\"1\""), 2u) << bodies[icons];
    EXPECT_EQ(Count(bodies[icons], "Number=\"-9008\""), 1u) << bodies[icons];
  }
  EXPECT_EQ(bodies[9], "fault 87");
  // What was read before the unreadable part stays (not yet carried down to the message), but
  // selects no setting.
  EXPECT_EQ(bodies[10], "<ParentPath/>" + Message("Mouse", true, ""));
  EXPECT_EQ(bodies[11], "<ParentPath/>");
  EXPECT_EQ(bodies[13],
            "<ParentPath/><SettingsObject><Name>Mouse</Name><Selected>true</Selected>"
            "<Enabled>true</Enabled></SettingsObject>");
}

TEST_F(ValidationUndoTest, TheEventsAreListedAndUndoRestoresOneOptionThenEverything) {
  // An application script that dest-xp lacks is an event of the apply; information is logged
  // too.
  const std::string missing =
      std::string(kEngineFolder) + "\\Application Scripts\\Spreadsheet.script";
  ASSERT_TRUE(fs::remove(DriveCPath(Destination(), missing)));
  ASSERT_NO_FATAL_FAILURE(
      Apply({"SetOption=<Option><Name>Event log level</Name>"
             "<Type>INTEGER</Type><Value>2</Value></Option>"}));
  ASSERT_NE(Values(), before_);
  ASSERT_TRUE(fs::exists(DriveCPath(Destination(), kReport)));

  const ProgramOutcome listed = Soap(Destination(), {"GetEvents", "GetUndoTree"});
  ASSERT_EQ(listed.status, 0) << listed.output;
  const std::vector<std::string> bodies = SoapBodies(listed.output);
  ASSERT_EQ(bodies.size(), 2u) << listed.output;
  // Numbered from 1 without gaps; the log's time stamps are left out.
  const std::string& events = bodies[0];
  const std::size_t count = Count(events, "<Event>");
  ASSERT_GT(count, 0u) << events;
  EXPECT_NE(events.find(missing), std::string::npos) << events;
  for (std::size_t number = 1; number <= count; ++number)
    EXPECT_EQ(Count(events, "<Event><Name>" + std::to_string(number) + "</Name>"), 1u) << events;
  EXPECT_EQ(Count(events, "<Type>Information</Type>") + Count(events, "<Type>Warning</Type>") +
                Count(events, "<Type>Error</Type>"),
            count)
      << events;
  EXPECT_EQ(events.find("Date/Time Stamp"), std::string::npos) << events;

  // The undo tree's answer with Mouse selected, sent inside "Undo" without a path: the last undo
  // file.
  std::string selection = bodies[1].substr(bodies[1].find("<UndoCommand>"));
  const std::string mouse = "<Name>Mouse</Name><Selected>false</Selected>";
  ASSERT_NE(selection.find(mouse), std::string::npos) << selection;
  selection.replace(selection.find(mouse), mouse.size(),
                    "<Name>Mouse</Name><Selected>true</Selected>");
  std::vector<std::string> expected = Values();
  expected[0] = before_[0];
  const ProgramOutcome one = Soap(Destination(), {"Undo=" + selection});
  ASSERT_EQ(one.status, 0) << one.output;
  EXPECT_EQ(Values(), expected);

  const ProgramOutcome all = Soap(Destination(), {"Undo"});
  ASSERT_EQ(all.status, 0) << all.output;
  EXPECT_EQ(Values(), before_);
  EXPECT_FALSE(fs::exists(DriveCPath(Destination(), kReport)));
}

}  // namespace
