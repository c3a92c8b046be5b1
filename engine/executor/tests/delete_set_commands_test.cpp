// The delete and set commands run from real scripts while the executor records, then undone from
// the undo file: the machine's registry comes back to its state before the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/executor/delete_commands.h"
#include "engine/executor/set_commands.h"
#include "engine/executor/tests/undo_script_test.h"
#include "engine/storage/undo_recorder.h"

namespace {

using namespace registry_testing;  // NOLINT: the registry helpers of the fixture

constexpr char kKey[] = "HKLM\\Software\\T";

class DeleteSetCommandsTest : public undo_testing::UndoScriptTest {
 protected:
  // The debug lines that begin with `prefix`, in order.
  std::vector<std::string> LinesStarting(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : debug_.lines()) {
      if (line.rfind(prefix, 0) == 0)
        lines.push_back(line);
    }
    return lines;
  }
  static bool KeyExists(const std::string& key) {
    RegistryKey opened(key);
    return opened.Open(win::KEY_READ);
  }
};

using undo_testing::HostExists;
using undo_testing::IniText;
using undo_testing::kUserEnvironment;

TEST_F(DeleteSetCommandsTest, DeletedKeyComesBackWithItsValuesAndSubkeys) {
  const std::string key = std::string(kKey) + "\\K";
  SetString(key, "a", "1");
  SetString(key, "b", "2");
  SetString(key + "\\Sub", "c", "3");
  StartRecording();
  RunApply("DeleteKey(\"" + key + "\");\n");
  ASSERT_FALSE(KeyExists(key));

  const StatusPtr status = UndoRecording();
  EXPECT_EQ(status->GetErrorCode(), 0u);
  EXPECT_EQ(ReadString(key, "a"), "1");
  EXPECT_EQ(ReadString(key, "b"), "2");
  EXPECT_EQ(ReadString(key + "\\Sub", "c"), "3");
  // The key's record, then its nested chain: a record per value, then the subkey's record with
  // its own value's.
  EXPECT_EQ(LinesStarting("Undoing delete key").size(), 2u);
  EXPECT_EQ(LinesStarting("Undoing delete value").size(), 3u);
}

TEST_F(DeleteSetCommandsTest, AValueSetThreeTimesIsRestoredByTheLastOfItsUndos) {
  SetString(kKey, "v", "before");
  StartRecording();
  RunApply(std::string("SetValue(\"") + kKey + "\", \"v\", \"one\", STRING);\n" + "SetValue(\"" +
           kKey + "\", \"v\", \"two\", STRING);\n" + "SetValue(\"" + kKey +
           "\", \"v\", \"three\", STRING);\n");
  ASSERT_EQ(ReadString(kKey, "v"), "three");
  // One full slot whose count grows to 3; the later touches are back references.
  EXPECT_EQ(LinesStarting("Undo Addindex for " + std::string(kKey) + ", v, ref = ").size(), 3u);

  UndoRecording();
  EXPECT_EQ(ReadString(kKey, "v"), "before");
  EXPECT_EQ(LinesStarting("Ref = "), (std::vector<std::string>{"Ref = 3", "Ref = 2", "Ref = 1"}));
}

TEST_F(DeleteSetCommandsTest, CreatedKeysAndValuesGoAndExistingKeysStay) {
  SetString(kKey, "kept", "yes");
  StartRecording();
  RunApply(std::string("SetKey(\"") + kKey + "\\New\\Deeper\");\n" + "SetValue(\"" + kKey +
           "\\New\\Deeper\", \"below\", \"x\", STRING);\n" + "SetValue(\"" + kKey +
           "\\Other\", \"alone\", \"y\", STRING);\n");
  ASSERT_EQ(ReadString(std::string(kKey) + "\\New\\Deeper", "below"), "x");
  ASSERT_EQ(ReadString(std::string(kKey) + "\\Other", "alone"), "y");

  UndoRecording();
  EXPECT_FALSE(KeyExists(std::string(kKey) + "\\New"));
  EXPECT_FALSE(KeyExists(std::string(kKey) + "\\Other"));
  EXPECT_EQ(ReadString(kKey, "kept"), "yes");
  // The value below the created key was recorded as created, never captured.
  EXPECT_TRUE(
      LinesStarting("Undo Addindex for " + std::string(kKey) + "\\New\\Deeper, below").size() ==
      1u);
}

TEST_F(DeleteSetCommandsTest, CountingPassRunsNoCommand) {
  CommandCountingScope counting(StatusPtr(new Status(0, 100)), false, nullptr);
  const std::string key = std::string(kKey) + "\\Counted";
  EXPECT_FALSE(SetKeyCommand(&executor_, key).Execute());
  EXPECT_FALSE(SetValueCommand(&executor_, key, "v", "x", win::REG_SZ).Execute());
  EXPECT_FALSE(DeleteKeyCommand(&executor_, kKey).Execute());
  EXPECT_FALSE(DeleteValueCommand(&executor_, kKey, "v").Execute());
  EXPECT_FALSE(KeyExists(key));
}

TEST_F(DeleteSetCommandsTest, IniValueWithoutNameRecordsNoReference) {
  StartRecording();
  UndoRecorder& recorder = *executor_.GetUndoRecorder();
  DeleteValueCommand command(&executor_, "C:\\Windows\\app.ini\\Section", "");
  EXPECT_FALSE(command.Execute());
  recorder.Close();
  // The record ends with its section position, which points at the record's end.
  const undo_testing::Bytes bytes = FileBytes(undo_testing::kRunUndoFile);
  const std::string name = "DeleteValueCommand";
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(at, bytes.end());
  const std::size_t fields = static_cast<std::size_t>(at - bytes.begin()) + name.size() + 26;
  const std::size_t key_length = bytes.at(fields);
  const std::size_t section = fields + 1 + key_length + 1;
  EXPECT_EQ(undo_testing::Read(bytes, section, 8), section + 8);
}

TEST_F(DeleteSetCommandsTest, IniChangesAreUndone) {
  options_testing::WriteHostFile(options_testing::HostOf("C:\\Conf\\app.ini"),
                                 "[Main]\r\na=1\r\nb=2\r\n[Keep]\r\nx=9\r\ny=8\r\n");
  StartRecording();
  RunApply(
      "SetValue(\"C:\\Conf\\app.ini\\Main\", \"a\", \"changed\", STRING);\n"
      "SetValue(\"C:\\Conf\\app.ini\\Main\", \"new\", \"n\", STRING);\n"
      "SetValue(\"C:\\Conf\\app.ini\\Added\", \"k\", \"v\", STRING);\n"
      "DeleteValue(\"C:\\Conf\\app.ini\\Main\", \"b\");\n"
      "DeleteKey(\"C:\\Conf\\app.ini\\Keep\");\n"
      "SetValue(\"C:\\Conf\\fresh.ini\\Sec\", \"k\", \"v\", STRING);\n");
  const std::string app = "C:\\Conf\\app.ini";
  ASSERT_EQ(IniText(app, "Main", "a"), "changed");
  ASSERT_EQ(IniText(app, "Main", "b"), "<none>");
  ASSERT_EQ(IniText(app, "Keep", "x"), "<none>");
  ASSERT_EQ(IniText("C:\\Conf\\fresh.ini", "Sec", "k"), "v");

  EXPECT_EQ(UndoRecording()->GetErrorCode(), 0u);
  struct Expected {
    const char* section;
    const char* key;
    const char* text;
  };
  for (const Expected& row : std::vector<Expected>{{"Main", "a", "1"},
                                                   {"Main", "b", "2"},
                                                   {"Main", "new", "<none>"},
                                                   {"Added", "k", "<none>"},
                                                   {"Keep", "x", "9"},
                                                   {"Keep", "y", "8"}}) {
    EXPECT_EQ(IniText(app, row.section, row.key), row.text) << row.section << " " << row.key;
  }
  // The new INI file goes with its section; its folder stays.
  EXPECT_FALSE(HostExists("C:\\Conf\\fresh.ini"));
  EXPECT_TRUE(HostExists("C:\\Conf"));
}

TEST_F(DeleteSetCommandsTest, EnvironmentChangesAreUndone) {
  SetString(kUserEnvironment, "KEPT", "before");
  SetString(kUserEnvironment, "GONE", "old");
  const std::vector<std::string> before = ValueNames(kUserEnvironment);
  StartRecording();
  RunApply(
      "SetValue(\"HKEU\", \"KEPT\", \"after\", STRING);\n"
      "SetValue(\"HKEU\", \"FRESH\", \"x\", STRING);\n"
      "DeleteValue(\"HKEU\", \"GONE\");\n"
      "DeleteKey(\"HKEU\");\n");
  // The whole root went last; its variables come back first.
  ASSERT_TRUE(ValueNames(kUserEnvironment).empty());

  EXPECT_EQ(UndoRecording()->GetErrorCode(), 0u);
  EXPECT_EQ(ReadString(kUserEnvironment, "KEPT"), "before");
  EXPECT_EQ(ReadString(kUserEnvironment, "GONE"), "old");
  // One nested record per variable the root held (GONE out, FRESH in), and the lone DeleteValue.
  EXPECT_EQ(CountLines(debug_, "Undoing delete value HKEU"), static_cast<int>(before.size()) + 1);
  // The created variable is gone again.
  EXPECT_EQ(ValueNames(kUserEnvironment).size(), before.size());
  EXPECT_EQ(ReadString(kUserEnvironment, "FRESH"), "<missing>");
}

}  // namespace
