// What registering the engine writes under HKEY_CLASSES_ROOT, and what unregistering removes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/module/tests/engine_client.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace engine_client {
namespace {

using EngineRegistrationTest = EngineClientTest;

constexpr char kClassKey[] = "CLSID\\{C313A386-DBC6-41F6-888A-7E4854A06C09}";

// The text of value `name` ("" for the default) of an HKCR key; none when key or value is missing.
std::optional<std::string> ClassesText(const std::string& key_path, const char* name = "") {
  // A null key pointer is never closed: when opening fails, the function returns before
  // RegCloseKey.
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, key_path.c_str(), 0, win::KEY_READ, &key) !=
      win::ERROR_SUCCESS)
    return std::nullopt;
  // The buffer is zeroed and the query is offered 511 of its 512 bytes, so the text is terminated
  // even if the stored value is not. A longer value makes the query fail and reads as none.
  char text[512] = {};
  win::DWORD size = sizeof(text) - 1;
  // A null name asks for the key's default value, which callers write as "".
  const win::LONG result = win::RegQueryValueEx(key, *name ? name : nullptr, nullptr, nullptr,
                                                reinterpret_cast<win::BYTE*>(text), &size);
  // Closed before the result is looked at, so both outcomes release the key.
  win::RegCloseKey(key);
  if (result != win::ERROR_SUCCESS)
    return std::nullopt;
  return std::string(text);
}

TEST_F(EngineRegistrationTest, TheEngineRegistersItsProgIdsClassAndTypeLibrary) {
  const std::string engine = Component("KYVEngineImpl");
  // This test replaces the registered engine and then unregisters it. The destructor puts the
  // engine with the test handlers back for later tests, also after a failed assertion.
  struct RegisterTestEngine {
    ~RegisterTestEngine() {
      EXPECT_TRUE(RunRegsvr32(VRNL_BINARY_DIR "/tests/Components/KYVEngineImpl.so"));
    }
  } restore;
  ASSERT_TRUE(RunRegsvr32(engine));
  // Repeated after each regsvr32 run, before this process reads the machine's registry.
  machine::SetCurrentRoot(machine_dir_);

  // The bare GUID, as the CLSID values hold it, without the key prefix in kClassKey.
  const std::string clsid = "{C313A386-DBC6-41F6-888A-7E4854A06C09}";
  struct Expected {
    std::string key;
    const char* name;
    std::string text;
  };
  // Two families of ProgIDs, KYVEngineImpl and XMLTester, lead to the same class.
  const Expected expected[] = {
      {"KYVEngineImpl.KYVEngine.1", "", "KYVEngine Class"},
      {"KYVEngineImpl.KYVEngine.1\\CLSID", "", clsid},
      {"KYVEngineImpl.KYVEngine", "", "KYVEngine Class"},
      {"KYVEngineImpl.KYVEngine\\CLSID", "", clsid},
      {"KYVEngineImpl.KYVEngine\\CurVer", "", "KYVEngineImpl.KYVEngine.1"},
      {"XMLTester.TalvoraXML.1", "", "TalvoraXML Class"},
      {"XMLTester.TalvoraXML.1\\CLSID", "", clsid},
      {kClassKey, "", "KYVEngine Class"},
      {std::string(kClassKey) + "\\ProgID", "", "KYVEngineImpl.KYVEngine.1"},
      {std::string(kClassKey) + "\\VersionIndependentProgID", "", "KYVEngineImpl.KYVEngine"},
      {std::string(kClassKey) + "\\InprocServer32", "ThreadingModel", "Free"},
      {std::string(kClassKey) + "\\TypeLib", "", "{E90A3FBE-20D2-416A-8ABD-19555FDD6195}"},
      {"TypeLib\\{E90A3FBE-20D2-416A-8ABD-19555FDD6195}\\1.0", "",
       "KYVEngineImpl 1.0 Type Library"},
  };
  // A missing key or value yields nullopt, which equals no text, so it fails here even if the
  // expected text were empty.
  for (const Expected& e : expected)
    EXPECT_EQ(ClassesText(e.key, e.name), e.text) << e.key << " " << e.name;
  const std::optional<std::string> server =
      ClassesText(std::string(kClassKey) + "\\InprocServer32");
  ASSERT_TRUE(server);
  // Only the tail of the path is compared, which leaves the folder above bin open.
  EXPECT_NE(server->find("bin\\Components\\KYVEngineImpl.dll"), std::string::npos) << *server;
  // Only the presence of this key matters, so it is opened and no value is read.
  win::HKEY programmable = nullptr;
  EXPECT_EQ(
      win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\Programmable").c_str(),
                        0, win::KEY_READ, &programmable),
      win::ERROR_SUCCESS);
  win::RegCloseKey(programmable);

  ASSERT_TRUE(RunRegsvr32(engine, true));
  machine::SetCurrentRoot(machine_dir_);
  // These test for absence: a key left behind with an empty default value would still give an
  // optional that holds "", and fail.
  EXPECT_FALSE(ClassesText("KYVEngineImpl.KYVEngine.1"));
  EXPECT_FALSE(ClassesText("XMLTester.TalvoraXML.1"));
  EXPECT_FALSE(ClassesText(kClassKey));
}

}  // namespace
}  // namespace engine_client
