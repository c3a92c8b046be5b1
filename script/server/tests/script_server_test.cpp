// The KYVScript server as the engine uses it: registered by its own DllRegisterServer in a
// sample machine, created by ProgID, pointed at a script and run with an advised event sink.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/registry_key.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"
#include "script/server/executor_interface.h"
#include "script/testing/recording_executor.h"

namespace kyvscript {
namespace {

namespace fs = std::filesystem;
using win::ComPtr;
using win::S_FALSE;
using win::S_OK;

// Records each event as "id:arg,arg" and answers by dispatch id: a number, a text or nothing.
class Sink : public win::ComObjectRoot, public IScriptEvents {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<Sink, win::IUnknown, IScriptEvents>(),
        win::InterfaceEntryOf<Sink, win::IDispatch, IScriptEvents>(),
        win::InterfaceEntryOf<Sink, IScriptEvents>(),
        {}};
    return map;
  }
  HRESULT GetTypeInfoCount(win::UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(win::UINT, win::LCID, win::ITypeInfo**) override { return win::E_NOTIMPL; }
  HRESULT GetIDsOfNames(win::REFIID, win::LPOLESTR*, win::UINT, win::LCID, win::DISPID*) override {
    return win::E_NOTIMPL;
  }
  HRESULT Invoke(win::DISPID id,
                 win::REFIID,
                 win::LCID,
                 win::WORD,
                 win::DISPPARAMS* params,
                 win::VARIANT* result,
                 win::EXCEPINFO*,
                 win::UINT*) override {
    std::string event = std::to_string(id) + ":";
    for (win::UINT i = params->cArgs; i-- > 0;) {
      const win::VARIANT& argument = params->rgvarg[i];
      if (i + 1 != params->cArgs)
        event += ",";
      if (argument.vt == win::VT_BSTR) {
        event += win::BstrToAnsi(argument.bstrVal).value_or("");
      } else if (argument.vt == win::VT_I4) {
        event += std::to_string(argument.lVal);
      } else if (argument.vt == win::VT_DISPATCH) {
        ComPtr<ISymbol> symbol;
        argument.pdispVal->QueryInterface(ISymbol::kIid, symbol.ReleaseAndGetVoidAddressOf());
        win::UniqueBstr name;
        symbol->GetFullName(name.ReleaseAndGetAddressOf());
        event += "symbol " + win::BstrToAnsi(name.Get()).value_or("");
      }
    }
    events.push_back(event);
    if (on_event)
      on_event(id);
    if (auto it = numbers.find(id); it != numbers.end()) {
      result->vt = win::VT_I4;
      result->lVal = it->second;
    } else if (auto text = texts.find(id); text != texts.end()) {
      result->vt = win::VT_BSTR;
      result->bstrVal = win::AnsiToBstr(text->second);
    } else if (!silent) {
      result->vt = win::VT_I4;
      result->lVal = 0;
    }
    return S_OK;
  }

  std::vector<std::string> events;
  std::map<win::DISPID, LONG> numbers;
  std::map<win::DISPID, std::string> texts;
  bool silent = false;
  std::function<void(win::DISPID)> on_event;
};

// A symbol object of the host's own making, which the server cannot look into.
class ForeignSymbol : public win::ComObjectRoot, public win::DispatchImpl<ISymbol> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<ForeignSymbol, ISymbol>(),
        win::InterfaceEntryOf<ForeignSymbol, win::IDispatch, ISymbol>(),
        {}};
    return map;
  }
  HRESULT GetName(BSTR*) override { return win::E_NOTIMPL; }
  HRESULT GetIntegerValue(LONG*) override { return win::E_NOTIMPL; }
  HRESULT GetStringValue(BSTR*) override { return win::E_NOTIMPL; }
  HRESULT SetIntegerValue(LONG) override { return win::E_NOTIMPL; }
  HRESULT SetStringValue(BSTR) override { return win::E_NOTIMPL; }
  HRESULT GetFullName(BSTR*) override { return win::E_NOTIMPL; }
};

class ScriptServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("script_server_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    machine::CreateMachine(dir_, machine::MachineTraits{});
    machine::SetCurrentRoot(dir_);
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), S_OK);
    const std::string path = "Z:" VRNL_BINARY_DIR "/bin/Components/KYVScript.dll";
    win::HMODULE module = win::LoadLibrary(path.c_str());
    ASSERT_TRUE(module);
    auto register_server = reinterpret_cast<win::DllRegisterServerFunction>(
        win::GetProcAddress(module, "DllRegisterServer"));
    ASSERT_TRUE(register_server);
    ASSERT_EQ(register_server(), S_OK);

    const fs::path fixtures = fs::path(VRNL_SOURCE_DIR) / "fixtures" / "scripts";
    fs::create_directories(scripts() / "lib");
    fs::copy_file(fixtures / "Outlook.script", scripts() / "Outlook.script");
    fs::copy_file(fixtures / "lib" / "Paths.script", scripts() / "lib" / "Paths.script");

    win::CLSID clsid;
    ASSERT_EQ(win::CLSIDFromProgID(u"KYVScript.Script", &clsid), S_OK);
    ASSERT_EQ(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, IScript::kIid,
                                    script_.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ASSERT_EQ(
        script_->QueryInterface(IScriptEvaluator2::kIid, evaluator_.ReleaseAndGetVoidAddressOf()),
        S_OK);
    Set(&IScript::SetScriptFolder, u"C:\\Scripts");
    Set(&IScript::SetScriptName, u"Outlook");
    Set(&IScript::SetCompilerFolder, u"C:\\Compiled");
    fs::create_directories(dir_ / "drive_c" / "Compiled");

    win::ComObject<Sink>* sink = nullptr;
    ASSERT_EQ(win::ComObject<Sink>::CreateInstance(&sink), S_OK);
    sink_ = sink;
    ComPtr<win::IConnectionPointContainer> container;
    ASSERT_EQ(script_->QueryInterface(win::IID_IConnectionPointContainer,
                                      container.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ASSERT_EQ(container->FindConnectionPoint(IScriptEvents::kIid, point_.ReleaseAndGetAddressOf()),
              S_OK);
    ASSERT_EQ(point_->Advise(static_cast<IScriptEvents*>(sink), &cookie_), S_OK);
  }
  void TearDown() override {
    if (point_)
      point_->Unadvise(cookie_);
    point_.Reset();
    evaluator_.Reset();
    script_.Reset();
    sink_.Reset();
    win::CoUninitialize();
    fs::remove_all(dir_);
  }

  fs::path scripts() const { return dir_ / "drive_c" / "Scripts"; }
  Sink& sink() { return *static_cast<Sink*>(sink_.Get()); }

  void Set(HRESULT (IScript::*setter)(BSTR), std::u16string_view text) {
    win::UniqueBstr value = win::UniqueBstr::From(text);
    ASSERT_EQ((script_.Get()->*setter)(value.Get()), S_OK);
  }
  std::string Get(HRESULT (IScript::*getter)(BSTR*)) {
    win::UniqueBstr value;
    EXPECT_EQ((script_.Get()->*getter)(value.ReleaseAndGetAddressOf()), S_OK);
    return win::BstrToAnsi(value.Get()).value_or("(null)");
  }
  HRESULT Run(HRESULT (IScriptEvaluator::*run)(BSTR), std::u16string_view function) {
    win::UniqueBstr name = win::UniqueBstr::From(function);
    return (evaluator_.Get()->*run)(name.Get());
  }

  fs::path dir_;
  ComPtr<IScript> script_;
  ComPtr<IScriptEvaluator2> evaluator_;
  ComPtr<win::IUnknown> sink_;
  ComPtr<win::IConnectionPoint> point_;
  win::DWORD cookie_ = 0;
};

TEST_F(ScriptServerTest, EntriesRaiseTheirEventsWithArgumentsInOrder) {
  EXPECT_EQ(evaluator_->Detect(), S_OK);
  EXPECT_EQ(Run(&IScriptEvaluator::Store, u"StoreOutlook"), S_OK);
  EXPECT_EQ(Run(&IScriptEvaluator::Apply, u"ApplyOutlook"), S_OK);
  EXPECT_EQ(Run(&IScriptEvaluator::Validate, u"ValidateOutlook"), S_OK);
  EXPECT_EQ(sink().events,
            (std::vector<std::string>{
                "2:outlook.exe,HKCU\\Software\\Mail",
                "3:Outlook settings,StoreOutlook,ApplyOutlook,ValidateOutlook", "36:Outlook,pst",
                "1:HKCU\\Software\\Mail", "4:HKCU\\Software\\Mail,Profile",
                "10:HKCU\\Software\\Mail,HKCU\\Software\\Mail\\New", "23:HKCU\\Software\\Mail,1"}));

  sink().events.clear();
  EXPECT_EQ(evaluator_->GetOptions(), S_OK);
  EXPECT_EQ(sink().events.size(), 5u);

  // A sink that answers nothing makes every request fail.
  sink().events.clear();
  sink().silent = true;
  EXPECT_EQ(Run(&IScriptEvaluator::Validate, u"ValidateOutlook"), S_FALSE);
  EXPECT_EQ(sink().events.back(), "41:8,Outlook key missing");
  // An undefined entry runs nothing and is no success.
  EXPECT_EQ(Run(&IScriptEvaluator::Store, u"Nothing"), S_FALSE);
  EXPECT_EQ(sink().events.back(), "41:4,Nothing");
  EXPECT_EQ(Run(&IScriptEvaluator::Apply, u"StoreOutlook"), S_FALSE);
  EXPECT_EQ(sink().events.back(), "41:6,StoreOutlook");

  Set(&IScript::SetScriptName, u"Missing");
  EXPECT_EQ(evaluator_->Detect(), win::E_FAIL);
}

TEST_F(ScriptServerTest, RegistrationWritesBothClasses) {
  auto text = [](const std::string& path, const std::string& name = "") {
    win::RegistryKey key;
    if (key.Open(win::HKEY_CLASSES_ROOT, path, win::KEY_READ) != win::ERROR_SUCCESS)
      return std::string("(missing)");
    return key.ReadText(name).value_or("(no value)");
  };
  struct Case {
    const char* name;
    const char* clsid;
  } cases[] = {{"Script", "{60A30489-579D-492E-9A04-DD749A07C3C2}"},
               {"Symbol", "{B93BE788-A0D7-11D3-B0E0-00A0C9D54B25}"}};
  for (const Case& c : cases) {
    const std::string prog_id = std::string("KYVScript.") + c.name;
    const std::string description = std::string(c.name) + " Class";
    const std::string clsid_key = std::string("CLSID\\") + c.clsid;
    EXPECT_EQ(text(prog_id + ".1"), description);
    EXPECT_EQ(text(prog_id + ".1\\CLSID"), c.clsid);
    EXPECT_EQ(text(prog_id), description);
    EXPECT_EQ(text(prog_id + "\\CLSID"), c.clsid);
    EXPECT_EQ(text(prog_id + "\\CurVer"), prog_id + ".1");
    EXPECT_EQ(text(clsid_key), description);
    EXPECT_EQ(text(clsid_key + "\\ProgID"), prog_id + ".1");
    EXPECT_EQ(text(clsid_key + "\\VersionIndependentProgID"), prog_id);
    EXPECT_EQ(text(clsid_key + "\\InprocServer32", "ThreadingModel"), "Free");
    EXPECT_EQ(text(clsid_key + "\\TypeLib"), "{51965CFC-B029-4B3B-9E53-994622E183F5}");
  }
}

TEST_F(ScriptServerTest, NamesFoldersAndCompiledFiles) {
  EXPECT_EQ(Get(&IScript::GetScriptName), "Outlook");
  EXPECT_EQ(Get(&IScript::GetCompiledName), "Outlook.kyvsym");
  EXPECT_EQ(Get(&IScript::GetCompilerFolder), "C:\\Compiled");
  EXPECT_EQ(Get(&IScript::GetRawScriptExtension), "script");
  EXPECT_EQ(Get(&IScript::GetCompiledScriptExtension), "kyvsym");
  Set(&IScript::SetCompiledName, u"X.kyvsym");
  EXPECT_EQ(Get(&IScript::GetCompiledName), "X.kyvsym");
  Set(&IScript::SetScriptName, u"C:\\Scripts\\Outlook.script");
  EXPECT_EQ(Get(&IScript::GetCompiledName), "Outlook.kyvsym");

  LONG full = -1;
  EXPECT_EQ(evaluator_->CheckSyntax(), S_OK);
  EXPECT_TRUE(fs::exists(dir_ / "drive_c" / "Compiled" / "Outlook.kyvsym"));
  EXPECT_EQ(evaluator_->get_IsFullCompiled(&full), S_OK);
  EXPECT_EQ(full, 0);
  EXPECT_EQ(evaluator_->FullCompile(), S_OK);
  EXPECT_EQ(evaluator_->get_IsFullCompiled(&full), S_OK);
  EXPECT_EQ(full, 1);
  EXPECT_EQ(evaluator_->get_IsFullCompiled(nullptr), S_FALSE);
  // Only writing or reading a symbol file marks a table as fully compiled.
  EXPECT_EQ(script_->UseCompiler(0), S_OK);
  EXPECT_EQ(evaluator_->FullCompile(), S_OK);
  EXPECT_EQ(evaluator_->get_IsFullCompiled(&full), S_OK);
  EXPECT_EQ(full, 0);

  win::UniqueBstr dump = win::UniqueBstr::From(u"C:\\Scripts\\dump.txt");
  EXPECT_EQ(evaluator_->DumpSymbols(dump.Get()), S_OK);
  std::ifstream in(scripts() / "dump.txt");
  const std::string listing(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(listing.find(" : Outlook::Detection = DetectFunction\r\n"), std::string::npos);
  EXPECT_EQ(evaluator_->GetBreakPoints(), win::E_NOTIMPL);
}

TEST_F(ScriptServerTest, SymbolsAndEventAnswers) {
  ComPtr<ISymbol> symbol;
  win::UniqueBstr name = win::UniqueBstr::From(u"StoreOutlook");
  EXPECT_EQ(evaluator_->GetSymbol(name.Get(), 1, symbol.ReleaseAndGetAddressOf()), S_FALSE);
  EXPECT_FALSE(symbol);
  EXPECT_EQ(evaluator_->CheckSyntax(), S_OK);
  ASSERT_EQ(evaluator_->GetSymbol(name.Get(), 1, symbol.ReleaseAndGetAddressOf()), S_OK);
  win::UniqueBstr text;
  EXPECT_EQ(symbol->GetFullName(text.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(win::BstrToAnsi(text.Get()), "Outlook::StoreOutlook");
  LONG number = 0;
  EXPECT_EQ(symbol->GetIntegerValue(&number), win::E_NOINTERFACE);
  EXPECT_EQ(symbol->SetIntegerValue(3), win::E_NOINTERFACE);

  // While a run is in progress the handler sees the call's own table.
  sink().on_event = [&](win::DISPID id) {
    if (id != 1)
      return;
    win::UniqueBstr key = win::UniqueBstr::From(u"key");
    ComPtr<ISymbol> local;
    ASSERT_EQ(evaluator_->GetSymbol(key.Get(), 0, local.ReleaseAndGetAddressOf()), S_OK);
    win::UniqueBstr value;
    ASSERT_EQ(local->GetStringValue(value.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(win::BstrToAnsi(value.Get()), "HKCU\\Software\\Mail");
    EXPECT_EQ(local->SetStringValue(value.Get()), S_OK);
  };
  EXPECT_EQ(Run(&IScriptEvaluator::Store, u"StoreOutlook"), S_OK);
  sink().on_event = nullptr;

  // A symbol made through its class belongs to no table.
  ComPtr<ISymbol> loose;
  ASSERT_EQ(win::CoCreateInstance(kSymbolClsid, nullptr, win::CLSCTX_INPROC_SERVER, ISymbol::kIid,
                                  loose.ReleaseAndGetVoidAddressOf()),
            S_OK);
  EXPECT_EQ(loose->GetIntegerValue(&number), win::E_NOINTERFACE);
  EXPECT_EQ(loose->SetIntegerValue(42), S_OK);
  EXPECT_EQ(loose->GetIntegerValue(&number), S_OK);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(loose->GetFullName(text.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(win::BstrToAnsi(text.Get()), "");

  // The last sink that answers wins; one that answers nothing leaves the earlier answer.
  win::ComObject<Sink>* second = nullptr;
  ASSERT_EQ(win::ComObject<Sink>::CreateInstance(&second), S_OK);
  ComPtr<win::IUnknown> hold(static_cast<IScriptEvents*>(second));
  win::DWORD cookie = 0;
  ASSERT_EQ(point_->Advise(static_cast<IScriptEvents*>(second), &cookie), S_OK);
  second->numbers[23] = 1;
  EXPECT_EQ(Run(&IScriptEvaluator::Validate, u"ValidateOutlook"), S_FALSE);
  second->numbers.clear();
  second->silent = true;
  sink().numbers[23] = 1;
  EXPECT_EQ(Run(&IScriptEvaluator::Validate, u"ValidateOutlook"), S_FALSE);
  sink().numbers.clear();
  EXPECT_EQ(Run(&IScriptEvaluator::Validate, u"ValidateOutlook"), S_OK);
  EXPECT_EQ(second->events.back(), "23:HKCU\\Software\\Mail,1");
  EXPECT_EQ(point_->Unadvise(cookie), S_OK);
}

TEST_F(ScriptServerTest, CancelFromAnotherThreadEndsTheRun) {
  std::ofstream(scripts() / "Loop.script")
      << "StoreFunction Forever() { While (TRUE) { StoreKey(\"k\"); StoreKey(\"l\"); } }\n";
  Set(&IScript::SetScriptName, u"Loop");
  int count = 0;
  sink().on_event = [&](win::DISPID id) {
    if (id == 1 && (++count == 3 || count > 1000))
      std::thread([&] { evaluator_->Cancel(); }).join();
  };
  EXPECT_EQ(Run(&IScriptEvaluator::Store, u"Forever"), S_FALSE);
  EXPECT_EQ(count, 3);
}

TEST_F(ScriptServerTest, AnInstalledExecutorTakesTheRequestsInsteadOfTheSinks) {
  ComPtr<win::IUnknown> executor;
  RecordingExecutor* recording = RecordingExecutor::Create(executor);
  EXPECT_EQ(script_->SetExecutor(sink_.Get()), win::E_NOINTERFACE);
  ASSERT_EQ(script_->SetExecutor(executor.Get()), S_OK);
  ComPtr<win::IUnknown> installed;
  EXPECT_EQ(script_->GetExecutor(installed.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(installed.Get(), executor.Get());

  EXPECT_EQ(Run(&IScriptEvaluator::Store, u"StoreOutlook"), S_OK);
  EXPECT_EQ(recording->calls, (std::vector<RecordingExecutor::Call>{
                                  {"StoreKey", {"HKCU\\Software\\Mail"}},
                                  {"StoreValue", {"HKCU\\Software\\Mail", "Profile"}}}));
  EXPECT_TRUE(sink().events.empty());

  ASSERT_EQ(script_->SetExecutor(nullptr), S_OK);
  EXPECT_EQ(Run(&IScriptEvaluator::Store, u"StoreOutlook"), S_OK);
  EXPECT_EQ(sink().events.size(), 2u);
}

TEST_F(ScriptServerTest, TheScriptsOwnExecutorRaisesEvents) {
  ComPtr<IExecutor> executor;
  ASSERT_EQ(script_->QueryInterface(IExecutor::kIid, executor.ReleaseAndGetVoidAddressOf()), S_OK);
  win::UniqueBstr key = win::UniqueBstr::From(u"HKCU\\Key");
  sink().numbers[1] = 5;
  EXPECT_EQ(executor->StoreKey(key.Get()), 5);
  sink().texts[44] = "C:\\Windows\\System32";
  win::UniqueBstr path;
  EXPECT_EQ(executor->SystemPath(path.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(win::BstrToAnsi(path.Get()), "C:\\Windows\\System32");
  EXPECT_EQ(executor->SystemPath(nullptr), win::E_POINTER);
  EXPECT_EQ(executor->EnumKey(nullptr), win::E_POINTER);
  EXPECT_EQ(sink().events, (std::vector<std::string>{"1:HKCU\\Key", "44:"}));

  // Without sinks, numeric requests answer 1 and text requests nothing.
  point_->Unadvise(cookie_);
  point_.Reset();
  EXPECT_EQ(executor->StoreKey(key.Get()), 1);
  EXPECT_EQ(executor->SystemPath(path.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(path.Get(), nullptr);
  LONG platform = 0;
  EXPECT_EQ(executor->GetPlatform(0, &platform), S_OK);
  EXPECT_EQ(platform, 1);

  ComPtr<win::IDispatch> dispatch;
  EXPECT_EQ(script_->QueryInterface(win::IDispatch::kIid, dispatch.ReleaseAndGetVoidAddressOf()),
            win::E_NOINTERFACE);
}

TEST_F(ScriptServerTest, SymbolsPassedInMustBeTheServersOwn) {
  ComPtr<IExecutor> executor;
  ASSERT_EQ(script_->QueryInterface(IExecutor::kIid, executor.ReleaseAndGetVoidAddressOf()), S_OK);
  ComPtr<ISymbol> own;
  ASSERT_EQ(win::CoCreateInstance(kSymbolClsid, nullptr, win::CLSCTX_INPROC_SERVER, ISymbol::kIid,
                                  own.ReleaseAndGetVoidAddressOf()),
            S_OK);
  ComPtr<ISymbol> foreign;
  ASSERT_EQ(win::CreateComObject<ForeignSymbol>(nullptr, ISymbol::kIid,
                                                foreign.ReleaseAndGetVoidAddressOf()),
            S_OK);
  win::UniqueBstr path = win::UniqueBstr::From(u"HKCU\\Key");
  const std::function<HRESULT(ISymbol*)> calls[] = {
      [&](ISymbol* s) { return executor->BeginEnum(s, path.Get(), 0); },
      [&](ISymbol* s) { return executor->EnumKey(s); },
      [&](ISymbol* s) { return executor->EnumValue(s); },
      [&](ISymbol* s) { return executor->EnumFiles(s); },
      [&](ISymbol* s) { return executor->EnumDirectories(s); },
  };
  for (const auto& call : calls) {
    EXPECT_EQ(call(foreign.Get()), win::E_INVALIDARG);
    EXPECT_EQ(call(nullptr), win::E_POINTER);
    EXPECT_EQ(call(own.Get()), S_OK);
  }
  // Only the server's own objects reached the sinks.
  EXPECT_EQ(sink().events.size(), 5u);
}

TEST_F(ScriptServerTest, TheSharedTimeClassesAreExported) {
  const std::string path = "Z:" VRNL_BINARY_DIR "/bin/Components/KYVScript.dll";
  win::HMODULE module = win::LoadLibrary(path.c_str());
  ASSERT_TRUE(module);
  for (const char* name :
       {"_ZN7Talvora10SystemTimeC1ERKN3win8FILETIMEENS0_9ETimeTypeE",
        "_ZNK7Talvora10SystemTimegtERKS0_",
        "_ZNK7Talvora14SystemFileTime4TimeENS0_13EFileTimeTypeE",
        "_ZN7Talvora13AutoTimeStampC1ERNS_10SystemTimeE", "_ZN7Talvora13AutoTimeStampD1Ev"}) {
    EXPECT_TRUE(win::GetProcAddress(module, name)) << name;
  }
  win::FreeLibrary(module);
}

}  // namespace
}  // namespace kyvscript
