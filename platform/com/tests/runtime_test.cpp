#include "platform/com/runtime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/com_error.h"
#include "platform/com/com_ptr.h"
#include "platform/com/marshal.h"
#include "platform/com/registrar.h"
#include "platform/com/registry_key.h"
#include "platform/com/tests/test_interfaces.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"

namespace win::testing {
namespace {

using CreateByProgId = HRESULT (*)(const char16_t*, ICounter**);

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("com_runtime_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    machine::CreateMachine(dir_, machine::MachineTraits{});
    machine::SetCurrentRoot(dir_);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    std::filesystem::remove_all(dir_);
  }

  static HRESULT CallServer(const char* entry_name) {
    HMODULE module = LoadLibrary("VrnlComServer.dll");
    EXPECT_TRUE(module);
    auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, entry_name));
    EXPECT_TRUE(entry);
    return entry ? entry() : E_FAIL;
  }

  static std::optional<std::string> DefaultText(const std::string& path) {
    RegistryKey key;
    if (key.Open(HKEY_CLASSES_ROOT, path, KEY_READ) != ERROR_SUCCESS)
      return std::nullopt;
    return key.ReadText("");
  }

  int RunRegsvr32(const std::string& arguments) {
    std::string command = "VRNL_MACHINE='" + dir_.string() + "' '" VRNL_REGSVR32 "' " + arguments +
                          " > /dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir_;
};

TEST_F(RuntimeTest, RegisteredServerIsCreatedByProgIdFromAnotherLibrary) {
  ASSERT_EQ(CallServer("DllRegisterServer"), S_OK);
  std::string clsid_key = "CLSID\\" + GuidToString(kCounterClsid);
  auto server = DefaultText(clsid_key + "\\InprocServer32");
  ASSERT_TRUE(server);
  EXPECT_EQ(server->substr(server->size() - 18), "\\VrnlComServer.dll");
  RegistryKey inproc;
  ASSERT_EQ(inproc.Open(HKEY_CLASSES_ROOT, clsid_key + "\\InprocServer32", KEY_READ),
            ERROR_SUCCESS);
  EXPECT_EQ(inproc.ReadText("ThreadingModel"), "Free");
  EXPECT_EQ(DefaultText(clsid_key + "\\Programmable"), std::nullopt);  // A key without value.
  RegistryKey programmable;
  EXPECT_EQ(programmable.Open(HKEY_CLASSES_ROOT, clsid_key + "\\Programmable", KEY_READ),
            ERROR_SUCCESS);
  EXPECT_EQ(DefaultText("TypeLib\\{5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A0FF}\\1.0"),
            "VrnlTest 1.0 Type Library");

  HMODULE client = LoadLibrary("VrnlComClient.dll");
  ASSERT_TRUE(client);
  auto create = reinterpret_cast<CreateByProgId>(GetProcAddress(client, "CreateCounterByProgId"));
  ASSERT_TRUE(create);
  for (const char16_t* prog_id : {u"VrnlTest.Counter.1", u"VrnlTest.Counter"}) {
    ComPtr<ICounter> counter;
    ASSERT_EQ(create(prog_id, counter.ReleaseAndGetAddressOf()), S_OK);
    LONG total = 0;
    ASSERT_EQ(counter->Add(2, nullptr, &total), S_OK);
    EXPECT_EQ(total, 2);
    ComPtr<IMarshal> marshal;
    EXPECT_EQ(counter.As(&marshal), S_OK);  // Answered by the aggregated marshaler.
    ComPtr<IUnknown> a, b;
    ASSERT_EQ(counter.As(&a), S_OK);
    ASSERT_EQ(marshal.As(&b), S_OK);
    EXPECT_EQ(a, b);
  }
  auto can_unload = reinterpret_cast<DllCanUnloadNowFunction>(
      GetProcAddress(GetModuleHandle("VrnlComServer.dll"), "DllCanUnloadNow"));
  ASSERT_TRUE(can_unload);
  {
    ComPtr<ICounter> held;
    ASSERT_EQ(create(u"VrnlTest.Counter", held.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
  }
  EXPECT_EQ(can_unload(), S_OK);

  LPOLESTR prog_id = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(kCounterClsid, &prog_id), S_OK);
  EXPECT_EQ(std::u16string(prog_id), u"VrnlTest.Counter.1");
  CoTaskMemFree(prog_id);
  LPOLESTR clsid_text = nullptr;
  ASSERT_EQ(StringFromCLSID(kCounterClsid, &clsid_text), S_OK);
  EXPECT_EQ(std::u16string(clsid_text), u"{5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A003}");
  CoTaskMemFree(clsid_text);

  ASSERT_EQ(CallServer("DllUnregisterServer"), S_OK);
  ComPtr<ICounter> counter;
  EXPECT_EQ(CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, ICounter::kIid,
                             counter.ReleaseAndGetVoidAddressOf()),
            REGDB_E_CLASSNOTREG);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(u"VrnlTest.Counter", &clsid), CO_E_CLASSSTRING);
  RegistryKey classes;
  EXPECT_EQ(classes.Open(HKEY_CLASSES_ROOT, "CLSID", KEY_READ), ERROR_SUCCESS);  // NoRemove.
  EXPECT_EQ(DefaultText("TypeLib\\{5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A0FF}\\1.0"), std::nullopt);
}

TEST_F(RuntimeTest, ServerFailuresGiveWindowsErrors) {
  auto point_at = [](const GUID& clsid, const std::string& library) {
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\InprocServer32"),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueEx(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                      static_cast<DWORD>(library.size() + 1)),
        ERROR_SUCCESS);
  };
  constexpr GUID kMissing = MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A010");
  constexpr GUID kNoEntry = MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A011");
  constexpr GUID kWrongClass = MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A012");
  point_at(kMissing, "C:\\Program Files\\Nothing\\Missing.dll");
  point_at(kNoEntry, "VrnlComNoEntry.dll");
  point_at(kWrongClass, "VrnlComServer.dll");
  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(kMissing, nullptr, CLSCTX_SERVER, IID_IUnknown,
                             object.ReleaseAndGetVoidAddressOf()),
            HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(CoCreateInstance(kNoEntry, nullptr, CLSCTX_SERVER, IID_IUnknown,
                             object.ReleaseAndGetVoidAddressOf()),
            CO_E_ERRORINDLL);
  EXPECT_EQ(CoCreateInstance(kWrongClass, nullptr, CLSCTX_SERVER, IID_IUnknown,
                             object.ReleaseAndGetVoidAddressOf()),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(CoCreateInstance(MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A013"), nullptr,
                             CLSCTX_SERVER, IID_IUnknown, object.ReleaseAndGetVoidAddressOf()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
}

TEST_F(RuntimeTest, ErrorInfoTravelsInComError) {
  ASSERT_EQ(CallServer("DllRegisterServer"), S_OK);
  ComPtr<ICounter> counter;
  ASSERT_EQ(CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, ICounter::kIid,
                             counter.ReleaseAndGetVoidAddressOf()),
            S_OK);
  HRESULT hr = counter->put_Value(-1);
  ASSERT_EQ(hr, E_INVALIDARG);
  try {
    _com_issue_errorex(hr, counter.Get(), ICounter::kIid);
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Error(), E_INVALIDARG);
    EXPECT_EQ(error.Description(), u"negative");
    EXPECT_EQ(error.Source(), u"Counter");
    EXPECT_EQ(error.Guid(), ICounter::kIid);
    EXPECT_EQ(error.ErrorMessage(), "negative");
  }
  EXPECT_EQ(_com_error(CONNECT_E_ADVISELIMIT).ErrorMessage(), "IDispatch error #1");
  EXPECT_EQ(_com_error(E_FAIL).ErrorMessage(), "Unknown error 0x80004005");
}

TEST_F(RuntimeTest, Regsvr32RegistersAndUnregisters) {
  // The program is elsewhere, so the libraries are named by full paths (through drive Z:).
  const std::string tests = "'Z:" VRNL_BINARY_DIR "/tests/";
  EXPECT_EQ(RunRegsvr32("/s " + tests + "VrnlComServer.dll'"), 0);
  machine::SetCurrentRoot(dir_);
  EXPECT_TRUE(DefaultText("CLSID\\" + GuidToString(kCounterClsid) + "\\InprocServer32"));
  EXPECT_EQ(RunRegsvr32("/u /s " + tests + "VrnlComServer.dll'"), 0);
  EXPECT_FALSE(DefaultText("CLSID\\" + GuidToString(kCounterClsid)));
  EXPECT_EQ(RunRegsvr32("/s " + tests + "Missing.dll'"), 3);
  EXPECT_EQ(RunRegsvr32("/s " + tests + "VrnlComNoEntry.dll'"), 4);
  EXPECT_EQ(RunRegsvr32(""), 1);
}

// Unregistering takes away the type library keys that registering made, up to the TypeLib key
// itself when nothing else is left in it, and leaves any other library's keys alone.
TEST_F(RuntimeTest, Regsvr32UnregisteringLeavesNoEmptyTypeLibraryKeys) {
  const std::string server = "'Z:" VRNL_BINARY_DIR "/tests/VrnlComServer.dll'";
  const std::string other = "TypeLib\\{0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F0}\\2.0";
  for (const bool other_library : {false, true}) {
    if (other_library) {
      RegistryKey key;
      ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, other), ERROR_SUCCESS);
    }
    EXPECT_EQ(RunRegsvr32("/s " + server), 0);
    EXPECT_EQ(RunRegsvr32("/u /s " + server), 0);
    machine::SetCurrentRoot(dir_);
    RegistryKey type_libraries;
    EXPECT_EQ(type_libraries.Open(HKEY_CLASSES_ROOT, "TypeLib", KEY_READ) == ERROR_SUCCESS,
              other_library);
    EXPECT_FALSE(DefaultText("TypeLib\\{5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A0FF}"));
    RegistryKey kept;
    EXPECT_EQ(kept.Open(HKEY_CLASSES_ROOT, other, KEY_READ) == ERROR_SUCCESS, other_library);
  }
}

TEST_F(RuntimeTest, InitializationCountsAndRefusesAnotherModel) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
}

TEST(RegistrarTest, BadScriptsWriteNothing) {
  for (const char* script :
       {"HKCR { Key = s 'unterminated }", "HKXX { Key }", "HKCR { Key = q 'x' }",
        "HKCR { Key = s '%UNKNOWN%' }", "HKCR { Key = d 0x1FFFFFFFF }", "HKCR { val = s 'x' }",
        "HKCR { Key { }"})
    EXPECT_EQ(RegisterScript(script, {}), DISP_E_EXCEPTION) << script;
}

}  // namespace
}  // namespace win::testing
