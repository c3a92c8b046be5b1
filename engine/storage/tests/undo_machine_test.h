// What the undo tests share: the registry machine of the storer tests with undo logging on, the
// GUI layer's responder answering the engine's boxes, the executor's recording and its undo, and
// the bytes of files on the machine.
#ifndef ENGINE_STORAGE_TESTS_UNDO_MACHINE_TEST_H_
#define ENGINE_STORAGE_TESTS_UNDO_MACHINE_TEST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/executor/tests/registry_machine_test.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/option_command.h"
#include "engine/storage/undo_log.h"
#include "engine/storage/undo_processes.h"
#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "servers/options/tests/options_machine.h"
#include "shared/ui/quor_dialog.h"

namespace undo_testing {

using Bytes = std::vector<std::uint8_t>;

// The options the undo code reads and writes, known to the machine's options file.
inline constexpr char kUndoDefaults[] =
    "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n"
    "<KYVOptions>\n"
    "  <Undo>\n"
    "    <Option Name=\"Undo log enabled?\"><Value>0</Value><Type>BOOLEAN</Type></Option>\n"
    "    <Option Name=\"Undo log path\"><Value></Value><Type>STRING</Type></Option>\n"
    "    <Option Name=\"Last undo Log\"><Value></Value><Type>STRING</Type></Option>\n"
    "    <Option Name=\"Don't warn of undo overwrite.\"><Value>0</Value><Type>BOOLEAN</Type>"
    "</Option>\n"
    "  </Undo>\n"
    "  <Logs>\n"
    "    <Option Name=\"Debug log path\"><Value>C:\\Logs</Value><Type>STRING</Type></Option>\n"
    "  </Logs>\n"
    "</KYVOptions>\n";

// Where the executor's recording goes.
inline constexpr char kRunUndoFile[] = "C:\\Undo\\run.undo";

class UndoMachineTest : public registry_testing::RegistryMachineTest {
 protected:
  void SetUp() override {
    RegistryMachineTest::SetUp();
    while (OptionsManager::GetInstance())
      OptionsManager::Uninitialize();
    WriteDefaults(kUndoDefaults);
    ASSERT_TRUE(OptionsManager::Initialize());
    ui::EnsureGui();
    ui::Responder::Instance().Reset();
    QuorDialog::SetQuiet(false);
    ResetUndoLogState();
    SetBool(option_names::kUndoLogEnabled, true);
    SetText(option_names::kUndoLogPath, kRunUndoFile);
    SetBool(option_names::kDontWarnOfUndoOverwrite, true);
  }
  void TearDown() override {
    executor_.CloseUndoRecorder();
    ui::ProcessPendingEvents();
    ResetUndoLogState();
    RegistryMachineTest::TearDown();
  }

  static void SetBool(const char* option, bool on) {
    ASSERT_TRUE(OptionsManager::GetInstance()->SetBoolOption(option, on, true));
  }
  static void SetText(const char* option, const std::string& text) {
    ASSERT_TRUE(OptionsManager::GetInstance()->SetStringOption(option, text, true));
  }

  // The executor records from here on, below the option `path`.
  void StartRecording(const std::string& path = "Desk") {
    OptionCommand option(&executor_, path);
    ASSERT_TRUE(executor_.ExecuteWithUndo(option));
  }

  // Closes the recording and undoes all of it; the process's status.
  StatusPtr UndoRecording() {
    executor_.CloseUndoRecorder();
    const StatusPtr status(new Status(0, 100));
    UndoAllProcess process(status, kRunUndoFile);
    EXPECT_TRUE(process.Initialize());
    EXPECT_TRUE(process.Execute());
    process.Finish();
    return status;
  }

  static Bytes FileBytes(const std::string& path) {
    const std::string text = options_testing::ReadHostFile(options_testing::HostOf(path));
    return Bytes(text.begin(), text.end());
  }
  static void WriteBytes(const std::string& path, const Bytes& bytes) {
    options_testing::WriteHostFile(options_testing::HostOf(path),
                                   std::string(bytes.begin(), bytes.end()));
  }
};

// Little-endian builders of expected file contents.
inline void Put(Bytes& bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void PutText(Bytes& bytes, const std::string& text) {
  bytes.push_back(static_cast<std::uint8_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
}
inline void PutClass(Bytes& bytes, const std::string& name, std::uint16_t schema) {
  Put(bytes, 0xFFFF, 2);
  Put(bytes, schema, 2);
  Put(bytes, name.size(), 2);
  bytes.insert(bytes.end(), name.begin(), name.end());
}
inline std::uint64_t Read(const Bytes& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

}  // namespace undo_testing

#endif  // ENGINE_STORAGE_TESTS_UNDO_MACHINE_TEST_H_
