#include "shared/process/kyv_security_clients.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/guid.h"
#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"

namespace {

// A checksum object that approves everything but answers with a key of its own choosing.
class ChecksumDouble : public win::ComObjectRoot, public win::DispatchImpl<IScriptChecksum> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<ChecksumDouble, IScriptChecksum>(),
        win::InterfaceEntryOf<ChecksumDouble, win::IDispatch, IScriptChecksum>(),
        {}};
    return map;
  }

  win::HRESULT IsScriptApproved(win::BSTR*, win::INT* code, win::BSTR* key) override {
    *code = 1;
    return Answer(key);
  }
  win::HRESULT SetScriptPath(win::BSTR*, win::BSTR* key) override { return Answer(key); }
  win::HRESULT AddScript(win::BSTR*, win::BSTR* key) override { return Answer(key); }
  win::HRESULT FirstScript(win::BSTR* key) override { return Answer(key); }
  win::HRESULT NextScript(win::BSTR* key) override { return Answer(key); }
  win::HRESULT EndOfScripts(win::LONG* end, win::BSTR* key) override {
    *end = 0;
    return Answer(key);
  }
  win::HRESULT RemoveScript(win::BSTR* key) override { return Answer(key); }
  win::HRESULT GetScript(win::BSTR* name, win::BSTR* key) override {
    win::SysFreeString(*name);
    *name = win::AnsiToBstr("Answered.script");
    return Answer(key);
  }

  std::u16string answer_key = kSecurityComponentKey;
  std::u16string received_key;

 private:
  win::HRESULT Answer(win::BSTR* key) {
    received_key = std::u16string(win::BstrView(*key));
    win::SysFreeString(*key);
    *key = win::WideToBstr(answer_key);
    return win::S_OK;
  }
};

class KYVSecurityClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(win::ComObject<ChecksumDouble>::CreateInstance(&double_), win::S_OK);
    keep_ = static_cast<IScriptChecksum*>(double_);
  }

  win::ComObject<ChecksumDouble>* double_ = nullptr;
  win::ComPtr<IScriptChecksum> keep_;
};

TEST_F(KYVSecurityClientsTest, VerifiedAnswersAreTakenOver) {
  SecurityScriptChecksum client(keep_.Get());
  int code = 0;
  EXPECT_EQ(client.IsScriptApproved("Mail.script", code), win::S_OK);
  EXPECT_EQ(code, kScriptApproved);
  EXPECT_EQ(double_->received_key, std::u16string(kSecurityCallerKey));
  std::string name = "before";
  EXPECT_EQ(client.GetScript(name), win::S_OK);
  EXPECT_EQ(name, "Answered.script");
}

TEST_F(KYVSecurityClientsTest, AnswerWithAnotherKeyIsRefusedAndChangesNothing) {
  double_->answer_key = u"0000000000000000";
  SecurityScriptChecksum client(keep_.Get());
  int code = -7;
  EXPECT_EQ(client.IsScriptApproved("Mail.script", code), win::E_FAIL);
  EXPECT_EQ(code, -7);
  bool end = true;
  EXPECT_EQ(client.EndOfScripts(end), win::E_FAIL);
  EXPECT_TRUE(end);
  std::string name = "before";
  EXPECT_EQ(client.GetScript(name), win::E_FAIL);
  EXPECT_EQ(name, "before");
  EXPECT_FALSE(client.IsApproved("C:\\Scripts", "Mail.script"));
}

TEST(KYVSecurityClientsMissingTest, UnregisteredComponentAbortsEveryCall) {
  win::testing::TestMachine machine;
  ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
  {
    SecurityScriptChecksum checksum;
    EXPECT_FALSE(checksum.IsCreated());
    int code = 5;
    EXPECT_EQ(checksum.IsScriptApproved("Mail.script", code), win::E_ABORT);
    EXPECT_EQ(code, 5);
    SecurityCommandLine line;
    std::string text = "kept";
    EXPECT_EQ(line.GetCommandLine(text), win::E_ABORT);
    EXPECT_EQ(text, "kept");
  }
  win::CoUninitialize();
}

TEST(KYVSecurityClientsMissingTest, CreationAnsweringFalseLeavesTheClientNotCreated) {
  win::testing::TestMachine machine;
  ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
  const std::string server = "Z:" VRNL_TEST_MODULES_DIR "/VrnlCreationFalseServer.dll";
  win::HKEY key = nullptr;
  ASSERT_EQ(
      win::RegCreateKeyEx(
          win::HKEY_CLASSES_ROOT,
          ("CLSID\\" + win::GuidToString(CLSID_ScriptChecksum) + "\\InprocServer32").c_str(), 0,
          nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
      win::ERROR_SUCCESS);
  win::RegSetValueEx(key, "", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(server.c_str()),
                     static_cast<win::DWORD>(server.size() + 1));
  win::RegCloseKey(key);
  {
    SecurityScriptChecksum checksum;
    EXPECT_FALSE(checksum.IsCreated());
    int code = 5;
    EXPECT_EQ(checksum.IsScriptApproved("Mail.script", code), win::E_ABORT);
    EXPECT_EQ(code, 5);
  }
  win::CoUninitialize();
}

}  // namespace
