// The fixture of the undo tests that run real scripts: the undo machine with the script engine
// and its security component registered, scripts written to C:\Scripts and run through the
// executor's event sink.
#ifndef ENGINE_EXECUTOR_TESTS_UNDO_SCRIPT_TEST_H_
#define ENGINE_EXECUTOR_TESTS_UNDO_SCRIPT_TEST_H_

#include <filesystem>
#include <string>

#include "engine/executor/executor_event_handler.h"
#include "engine/storage/tests/undo_machine_test.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win/library.h"
#include "script/server/script_interfaces.h"
#include "shared/paths/file_path.h"
#include "shared/paths/ini_value.h"

namespace undo_testing {

// The registry key of the logged-on user's environment variables.
inline constexpr char kUserEnvironment[] = "HKCU\\Environment";

// An INI key's text, or "<none>" when the key is not there.
inline std::string IniText(const std::string& file,
                           const std::string& section,
                           const std::string& key) {
  IniValue value(FilePath(file), section, key);
  return value.Exists() ? value.GetString() : "<none>";
}

inline bool HostExists(const std::string& path) {
  return std::filesystem::exists(options_testing::HostOf(path));
}

class UndoScriptTest : public UndoMachineTest {
 protected:
  void SetUp() override {
    UndoMachineTest::SetUp();
    for (const char* server : {"KYVScript.dll", "KYVSecurity.dll"}) {
      const std::string path = std::string("Z:") + VRNL_COMPONENTS_DIR + "/" + server;
      win::HMODULE module = win::LoadLibrary(path.c_str());
      ASSERT_TRUE(module) << server;
      auto entry = reinterpret_cast<win::DllRegisterServerFunction>(
          win::GetProcAddress(module, "DllRegisterServer"));
      ASSERT_TRUE(entry && entry() == win::S_OK) << server;
    }
  }

  // Runs `body` as the apply function of a script through the executor's sink.
  void RunApply(const std::string& body) {
    options_testing::WriteHostFile(options_testing::HostOf("C:\\Scripts\\Undo.script"),
                                   "ApplyFunction Run() {\n" + body + "}\n");
    CreateFolderOnMachine("C:\\Compiled");
    win::ComPtr<kyvscript::IScript> script;
    ASSERT_EQ(win::CoCreateInstance(kyvscript::kScriptClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                                    kyvscript::IScript::kIid, script.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    Set(*script, &kyvscript::IScript::SetScriptFolder, "C:\\Scripts");
    Set(*script, &kyvscript::IScript::SetScriptName, "Undo");
    Set(*script, &kyvscript::IScript::SetCompilerFolder, "C:\\Compiled");
    win::ComPtr<kyvscript::IScriptEvaluator2> evaluator;
    ASSERT_EQ(script->QueryInterface(kyvscript::IScriptEvaluator2::kIid,
                                     evaluator.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    ExecutorEventHandler handler(&executor_);
    EventSinkAdviseScope scope(handler, script.Get());
    ASSERT_TRUE(scope.IsAdvised());
    win::UniqueBstr function(win::AnsiToBstr("Run"));
    ASSERT_EQ(evaluator->Apply(function.Get()), win::S_OK);
  }

 private:
  static void CreateFolderOnMachine(const std::string& path) {
    std::filesystem::create_directories(options_testing::HostOf("C:\\") /
                                        std::filesystem::path(path.substr(3)));
  }
  static void Set(kyvscript::IScript& script,
                  win::HRESULT (kyvscript::IScript::*setter)(win::BSTR),
                  const std::string& text) {
    win::UniqueBstr value(win::AnsiToBstr(text));
    ASSERT_EQ((script.*setter)(value.Get()), win::S_OK);
  }
};

}  // namespace undo_testing

#endif  // ENGINE_EXECUTOR_TESTS_UNDO_SCRIPT_TEST_H_
