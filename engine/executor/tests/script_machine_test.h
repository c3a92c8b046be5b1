// The fixture of the executor's script tests: an XP machine with the engine's texts, the real
// KYVScript, KYVSecurity and XML parser registered, and the executor logs recorded.
#ifndef ENGINE_EXECUTOR_TESTS_SCRIPT_MACHINE_TEST_H_
#define ENGINE_EXECUTOR_TESTS_SCRIPT_MACHINE_TEST_H_

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/executor/executor_logs.h"
#include "engine/testing/recording_log.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/win/library.h"
#include "script/server/script_interfaces.h"
#include "shared/ui/tests/ui_fixture.h"

class ScriptMachineTest : public EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    // KYVSecurity keeps its approvals beside the program.
    std::filesystem::create_directories(HostPath("Program Files\\Varnell Tan"));
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    for (const char* server : {"VrnlXmlParser.dll", "KYVScript.dll", "KYVSecurity.dll"})
      ASSERT_NO_FATAL_FAILURE(RegisterServer(server));
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_log_);
    ExecutorLogs::SetLog(ExecutorLogs::kTreeLog, &tree_log_);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
  }
  void TearDown() override {
    for (auto kind : {ExecutorLogs::kDebugLog, ExecutorLogs::kTreeLog, ExecutorLogs::kEventLog})
      ExecutorLogs::SetLog(kind, nullptr);
    win::CoUninitialize();
    EngineUiTest::TearDown();
  }

  // Registers a server of the components folder into the machine.
  static void RegisterServer(const std::string& server) {
    const std::string path = std::string("Z:") + VRNL_COMPONENTS_DIR + "/" + server;
    win::HMODULE module = win::LoadLibrary(path.c_str());
    ASSERT_TRUE(module) << server;
    auto entry = reinterpret_cast<win::DllRegisterServerFunction>(
        win::GetProcAddress(module, "DllRegisterServer"));
    ASSERT_TRUE(entry && entry() == win::S_OK) << server;
  }

  // A file of the machine's drive C:, given by its path below C:\.
  std::filesystem::path HostPath(const std::string& below_c) const {
    std::string relative = below_c;
    for (char& c : relative) {
      if (c == '\\')
        c = '/';
    }
    return machine_->root() / "drive_c" / relative;
  }
  void WriteFile(const std::string& below_c, const std::string& text) const {
    const std::filesystem::path path = HostPath(below_c);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // A script object for C:\Scripts\<name>.script, compiling into C:\Compiled.
  void CreateScript(const std::string& name, win::ComPtr<kyvscript::IScript>& script) const {
    std::filesystem::create_directories(HostPath("Compiled"));
    ASSERT_EQ(win::CoCreateInstance(kyvscript::kScriptClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                                    kyvscript::IScript::kIid, script.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    for (const auto& [setter, text] :
         {std::pair{&kyvscript::IScript::SetScriptFolder, std::string("C:\\Scripts")},
          std::pair{&kyvscript::IScript::SetScriptName, name},
          std::pair{&kyvscript::IScript::SetCompilerFolder, std::string("C:\\Compiled")}}) {
      win::UniqueBstr value(win::AnsiToBstr(text));
      ASSERT_EQ((script.Get()->*setter)(value.Get()), win::S_OK);
    }
  }

  RecordingLog debug_log_;
  RecordingLog tree_log_;
  RecordingLog event_log_;
};

#endif  // ENGINE_EXECUTOR_TESTS_SCRIPT_MACHINE_TEST_H_
