#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"
#include "servers/security/kyv_security_interfaces.h"

namespace {

using win::ComPtr;
using win::HRESULT;

// The program the test runs as: Settings.xml lies beside it, on each test's own machine.
constexpr char kProgramImage[] = "C:\\Program Files\\Varnell Tan\\VarnellTanPro.exe";
constexpr char kNewFile[] = "<xml><Commandline></Commandline></xml>";
// What the parser writes before the document when it saves the file.
const std::string kSavedStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteHostFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A BSTR argument passed by address, freed at the end of the scope.
class Argument {
 public:
  explicit Argument(const char* text = nullptr) : value_(text ? win::AnsiToBstr(text) : nullptr) {}
  Argument(const Argument&) = delete;
  Argument& operator=(const Argument&) = delete;
  ~Argument() { win::SysFreeString(value_); }

  win::BSTR* Address() { return &value_; }
  win::BSTR Get() const { return value_; }
  std::string Ansi() const { return win::BstrToAnsi(value_).value_or("?"); }

 protected:
  win::BSTR value_;
};

// The caller key, passed afresh with each call; afterwards, what came back.
class Key : public Argument {
 public:
  win::BSTR* Pass() {
    win::SysFreeString(value_);
    value_ = win::WideToBstr(kSecurityCallerKey);
    return &value_;
  }
  bool Answered() const {
    return win::BstrView(value_) == std::u16string_view(kSecurityComponentKey);
  }
};

class SecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vrnl-security-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    machine::CreateMachine(dir_, machine::MachineTraits{});
    machine::SetCurrentRoot(dir_);
    std::filesystem::create_directories(dir_ / "drive_c" / "Program Files" / "Varnell Tan");
    std::filesystem::create_directories(dir_ / "drive_c" / "Scripts");
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    for (const char* server : {"VrnlXmlParser.dll", "KYVSecurity.dll"}) {
      const std::string path = std::string("Z:" VRNL_BINARY_DIR "/bin/Components/") + server;
      win::HMODULE module = win::LoadLibrary(path.c_str());
      ASSERT_TRUE(module) << server;
      auto entry = reinterpret_cast<win::DllRegisterServerFunction>(
          win::GetProcAddress(module, "DllRegisterServer"));
      ASSERT_TRUE(entry && entry() == win::S_OK) << server;
    }
  }

  void TearDown() override {
    win::CoUninitialize();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path SettingsFile() const {
    return dir_ / "drive_c" / "Program Files" / "Varnell Tan" / "Settings.xml";
  }
  void WriteScript(const std::string& name, const std::string& text) {
    WriteHostFile(dir_ / "drive_c" / "Scripts" / name, text);
  }

  ComPtr<IScriptChecksum> NewChecksum() {
    ComPtr<IScriptChecksum> checksum;
    EXPECT_EQ(win::CoCreateInstance(CLSID_ScriptChecksum, nullptr, win::CLSCTX_INPROC_SERVER,
                                    IScriptChecksum::kIid, checksum.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    Key key;
    Argument folder("C:\\Scripts\\");
    EXPECT_EQ(checksum->SetScriptPath(folder.Address(), key.Pass()), win::S_OK);
    return checksum;
  }
  ComPtr<ICommandLine> NewCommandLine() {
    ComPtr<ICommandLine> line;
    EXPECT_EQ(win::CoCreateInstance(CLSID_CommandLine, nullptr, win::CLSCTX_INPROC_SERVER,
                                    ICommandLine::kIid, line.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    return line;
  }

  HRESULT Add(IScriptChecksum* checksum, const char* name) {
    Key key;
    Argument text(name);
    const HRESULT hr = checksum->AddScript(text.Address(), key.Pass());
    EXPECT_TRUE(key.Answered());
    return hr;
  }
  int Approval(IScriptChecksum* checksum, const char* name) {
    Key key;
    Argument text(name);
    int code = 0;
    EXPECT_EQ(checksum->IsScriptApproved(text.Address(), &code, key.Pass()), win::S_OK);
    EXPECT_TRUE(key.Answered());
    return code;
  }
  std::string CommandLineText(ICommandLine* line, HRESULT expected = win::S_OK) {
    Key key;
    Argument text;
    EXPECT_EQ(line->GetCommandLine(text.Address(), key.Pass()), expected);
    return text.Ansi();
  }

  std::filesystem::path dir_;
};

TEST_F(SecurityTest, NewSettingsFileHoldsOnlyAnEmptyCommandLine) {
  ComPtr<ICommandLine> line = NewCommandLine();
  EXPECT_EQ(ReadHostFile(SettingsFile()), kNewFile);
  EXPECT_EQ(CommandLineText(line.Get()), "");
  ComPtr<IScriptChecksum> checksum = NewChecksum();
  Key key;
  win::LONG end = 0;
  EXPECT_EQ(checksum->EndOfScripts(&end, key.Pass()), win::S_OK);
  EXPECT_EQ(end, 1);
}

TEST_F(SecurityTest, CallerKeyIsCheckedAndAnswered) {
  ComPtr<ICommandLine> line = NewCommandLine();
  Argument text;
  Argument wrong("Qs4RvLx8Tn2WkP6Z");
  EXPECT_EQ(line->GetCommandLine(text.Address(), wrong.Address()), win::E_INVALIDARG);
  EXPECT_EQ(wrong.Get(), nullptr);
  Argument none;
  EXPECT_EQ(line->GetCommandLine(text.Address(), none.Address()), win::E_INVALIDARG);
  Key key;
  EXPECT_EQ(line->GetCommandLine(text.Address(), key.Pass()), win::S_OK);
  EXPECT_TRUE(key.Answered());
}

TEST_F(SecurityTest, CommandLineIsStoredEncipheredAndReadByANewObject) {
  const std::string stored = "/Mode:Expert";
  {
    ComPtr<ICommandLine> line = NewCommandLine();
    Key key;
    Argument text(stored.c_str());
    EXPECT_EQ(line->SetCommandLine(text.Address(), key.Pass()), win::S_OK);
    EXPECT_TRUE(key.Answered());
  }
  // 12 bytes: the prefix "12.000000" padded to 16, then two DES blocks as 32 letters.
  const std::string file = ReadHostFile(SettingsFile());
  const std::string open = kSavedStart + "<xml><Commandline>12.0000000000000";
  ASSERT_EQ(file.rfind(open, 0), 0u) << file;
  const std::string letters = file.substr(open.size(), 32);
  EXPECT_EQ(letters.find_first_not_of("KYVSECURITAMPLDH"), std::string::npos) << file;
  EXPECT_EQ(file.substr(open.size() + 32), "</Commandline></xml>\r\n");
  EXPECT_EQ(CommandLineText(NewCommandLine().Get()), stored);
}

TEST_F(SecurityTest, ApprovalComparesTheStoredChecksum) {
  WriteScript("Setup.scr", "script one");
  WriteScript("Other.scr", "script two");
  ComPtr<IScriptChecksum> checksum = NewChecksum();
  ASSERT_EQ(Add(checksum.Get(), "Setup.scr"), win::S_OK);
  EXPECT_EQ(Add(checksum.Get(), "Missing.scr"), win::E_FAIL);
  ASSERT_EQ(Add(checksum.Get(), "Gone.scr"), win::E_FAIL);
  WriteScript("Gone.scr", "there for a while");
  ASSERT_EQ(Add(checksum.Get(), "Gone.scr"), win::S_OK);
  std::filesystem::remove(dir_ / "drive_c" / "Scripts" / "Gone.scr");

  struct Case {
    const char* name;
    int code;
  } const cases[] = {
      {"Setup.scr", 1},   // unchanged
      {"SETUP.SCR", 1},   // names compare without case
      {"Other.scr", -1},  // no entry
      {"Gone.scr", -2},   // entry, but no file
      {"Nothing.scr", -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Approval(checksum.Get(), c.name), c.code) << c.name;

  WriteScript("Setup.scr", "script onE");
  EXPECT_EQ(Approval(NewChecksum().Get(), "Setup.scr"), -1);
}

// Only a stored entry grants every script; asking for that name grants nothing.
TEST_F(SecurityTest, BlanketApprovalComesOnlyFromAStoredEntry) {
  WriteScript("All_Scripts_Are_Valid", "any text");
  WriteScript("Setup.scr", "script one");
  ComPtr<IScriptChecksum> checksum = NewChecksum();
  EXPECT_EQ(Approval(checksum.Get(), "All_Scripts_Are_Valid"), -1);
  EXPECT_EQ(Approval(checksum.Get(), "Setup.scr"), -1);

  ASSERT_EQ(Add(checksum.Get(), "All_Scripts_Are_Valid"), win::S_OK);
  ComPtr<IScriptChecksum> later = NewChecksum();
  EXPECT_EQ(Approval(later.Get(), "Setup.scr"), 1);
  EXPECT_EQ(Approval(later.Get(), "Missing.scr"), -2);
}

TEST_F(SecurityTest, CursorWalksRemovesAndStopsAtTheEnd) {
  WriteScript("a.scr", "a");
  WriteScript("b.scr", "b");
  ComPtr<IScriptChecksum> checksum = NewChecksum();
  for (const char* name : {"a.scr", "b.scr", "a.scr"})
    ASSERT_EQ(Add(checksum.Get(), name), win::S_OK);
  auto current = [&](HRESULT expected) {
    Key key;
    Argument name("untouched");
    EXPECT_EQ(checksum->GetScript(name.Address(), key.Pass()), expected);
    return name.Ansi();
  };
  Key key;
  EXPECT_EQ(checksum->FirstScript(key.Pass()), win::S_OK);
  EXPECT_EQ(current(win::S_OK), "a.scr");
  EXPECT_EQ(checksum->RemoveScript(key.Pass()), win::S_OK);
  EXPECT_EQ(current(win::S_OK), "b.scr");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(checksum->NextScript(key.Pass()), win::S_OK);
  win::LONG end = 0;
  EXPECT_EQ(checksum->EndOfScripts(&end, key.Pass()), win::S_OK);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(current(win::S_FALSE), "untouched");
  EXPECT_EQ(checksum->RemoveScript(key.Pass()), win::S_FALSE);
  // The file kept the removal: a new object sees two entries.
  ComPtr<IScriptChecksum> later = NewChecksum();
  EXPECT_EQ(later->FirstScript(key.Pass()), win::S_OK);
  EXPECT_EQ(later->NextScript(key.Pass()), win::S_OK);
  EXPECT_EQ(later->EndOfScripts(&end, key.Pass()), win::S_OK);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(later->NextScript(key.Pass()), win::S_OK);
  EXPECT_EQ(later->EndOfScripts(&end, key.Pass()), win::S_OK);
  EXPECT_EQ(end, 1);
}

// A settings file that is there but unusable keeps every approval it holds: the objects report
// the settings unavailable and the file is not rewritten.
TEST_F(SecurityTest, UnusableSettingsFileIsKept) {
  for (const char* text : {"<xml><Commandline>", "<xml><Script/></xml>"}) {
    WriteHostFile(SettingsFile(), text);
    ComPtr<ICommandLine> line = NewCommandLine();
    Key key;
    Argument command;
    EXPECT_EQ(line->GetCommandLine(command.Address(), key.Pass()), win::E_ABORT);
    EXPECT_EQ(ReadHostFile(SettingsFile()), text);
  }
}

TEST_F(SecurityTest, ValueWithoutCipherLettersReadsAsTheEmptyText) {
  for (const char* value : {"5.00000000000000", "5.0", ""}) {
    WriteHostFile(SettingsFile(),
                  std::string("<xml><Commandline>") + value + "</Commandline></xml>");
    EXPECT_EQ(CommandLineText(NewCommandLine().Get()), "") << value;
  }
}

void SetCipherKey(const void* bytes, win::DWORD size) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Talvora Systems\\KYVSecurity",
                                0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  win::RegSetValueEx(key, "SettingsKey", 0, win::REG_BINARY, static_cast<const win::BYTE*>(bytes),
                     size);
  win::RegCloseKey(key);
}

// The cipher key is a setting of the machine; without it the built-in key is used.
TEST_F(SecurityTest, CipherKeyComesFromTheMachineSetting) {
  auto store = [&](const char* text) {
    ComPtr<ICommandLine> line = NewCommandLine();
    Key key;
    Argument value(text);
    EXPECT_EQ(line->SetCommandLine(value.Address(), key.Pass()), win::S_OK);
    return ReadHostFile(SettingsFile());
  };
  const std::string with_default = store("abc");
  EXPECT_EQ(with_default, kSavedStart +
                              "<xml><Commandline>3.00000000000000"
                              "MTIDDVLRVRYSERYR"
                              "</Commandline></xml>\r\n");
  const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SetCipherKey(bytes, sizeof bytes);
  const std::string with_setting = store("abc");
  EXPECT_NE(with_setting, with_default);
  EXPECT_EQ(CommandLineText(NewCommandLine().Get()), "abc");

  // A setting that is no 8-byte key leaves the settings unavailable rather than misread.
  SetCipherKey(bytes, 4);
  CommandLineText(NewCommandLine().Get(), win::E_ABORT);
  EXPECT_EQ(ReadHostFile(SettingsFile()), with_setting);
}

win::VARIANT ByReference(win::BSTR* text) {
  win::VARIANT argument;
  win::VariantInit(&argument);
  argument.vt = win::VT_BYREF | win::VT_BSTR;
  argument.pbstrVal = text;
  return argument;
}

win::VARIANT ByReference(win::LONG* number) {
  win::VARIANT argument;
  win::VariantInit(&argument);
  argument.vt = win::VT_BYREF | win::VT_I4;
  argument.plVal = number;
  return argument;
}

// A late-binding client: finds a member by name and calls it through IDispatch::Invoke with the
// given arguments and the caller key last, each by reference.
class LateBound {
 public:
  explicit LateBound(win::IDispatch* object) : object_(object) {}

  win::DISPID Id(const char16_t* name) {
    win::LPOLESTR names[] = {const_cast<win::LPOLESTR>(name)};
    win::DISPID id = win::DISPID_UNKNOWN;
    EXPECT_EQ(object_->GetIDsOfNames(win::GUID_NULL, names, 1, 0, &id), win::S_OK);
    return id;
  }

  HRESULT Call(const char16_t* name, std::vector<win::VARIANT> arguments) {
    Key key;
    arguments.push_back(ByReference(key.Pass()));
    std::reverse(arguments.begin(), arguments.end());
    win::DISPPARAMS params{arguments.data(), nullptr, static_cast<win::UINT>(arguments.size()), 0};
    const HRESULT hr = object_->Invoke(Id(name), win::GUID_NULL, 0, win::DISPATCH_METHOD, &params,
                                       nullptr, nullptr, nullptr);
    if (win::SUCCEEDED(hr)) {
      EXPECT_TRUE(key.Answered());
    }
    return hr;
  }

 private:
  win::IDispatch* object_;
};

// Both interfaces are dual: every method is reached by name, with dispatch ids from 1 in the
// order of the methods, its texts and numbers passed in and out by reference.
TEST_F(SecurityTest, EveryMethodAnswersThroughLateBinding) {
  ComPtr<ICommandLine> line = NewCommandLine();
  LateBound late_line(line.Get());
  EXPECT_EQ(late_line.Id(u"GetCommandLine"), 1);
  EXPECT_EQ(late_line.Id(u"SETCOMMANDLINE"), 2);
  Argument stored("/Mode:Expert");
  EXPECT_EQ(late_line.Call(u"SetCommandLine", {ByReference(stored.Address())}), win::S_OK);
  Argument read("replaced");
  EXPECT_EQ(late_line.Call(u"GetCommandLine", {ByReference(read.Address())}), win::S_OK);
  EXPECT_EQ(read.Ansi(), "/Mode:Expert");

  WriteScript("a.scr", "a");
  ComPtr<IScriptChecksum> checksum = NewChecksum();
  LateBound late(checksum.Get());
  const char16_t* const names[] = {u"IsScriptApproved", u"SetScriptPath", u"AddScript",
                                   u"FirstScript",      u"NextScript",    u"EndOfScripts",
                                   u"RemoveScript",     u"GetScript"};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(late.Id(names[i]), i + 1);
  Argument folder("C:\\Scripts\\");
  EXPECT_EQ(late.Call(u"SetScriptPath", {ByReference(folder.Address())}), win::S_OK);
  Argument script("a.scr");
  EXPECT_EQ(late.Call(u"AddScript", {ByReference(script.Address())}), win::S_OK);
  win::LONG code = 0;
  EXPECT_EQ(late.Call(u"IsScriptApproved", {ByReference(script.Address()), ByReference(&code)}),
            win::S_OK);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(late.Call(u"FirstScript", {}), win::S_OK);
  Argument current("untouched");
  EXPECT_EQ(late.Call(u"GetScript", {ByReference(current.Address())}), win::S_OK);
  EXPECT_EQ(current.Ansi(), "a.scr");
  win::LONG end = 1;
  EXPECT_EQ(late.Call(u"EndOfScripts", {ByReference(&end)}), win::S_OK);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(late.Call(u"RemoveScript", {}), win::S_OK);
  EXPECT_EQ(late.Call(u"NextScript", {}), win::S_OK);
  EXPECT_EQ(late.Call(u"EndOfScripts", {ByReference(&end)}), win::S_OK);
  EXPECT_EQ(end, 1);

  // A text passed by value cannot carry an answer back; a missing argument is no call.
  win::ScopedVariant by_value;
  by_value->vt = win::VT_BSTR;
  by_value->bstrVal = win::AnsiToBstr("a.scr");
  EXPECT_EQ(late.Call(u"AddScript", {*by_value.Get()}), win::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(late.Call(u"AddScript", {}), win::DISP_E_BADPARAMCOUNT);
}

}  // namespace

// The settings file lies beside the program: the tests run as a program of the test machine.
int main(int argc, char** argv) {
  if (!std::getenv("VRNL_SECURITY_TEST_HOST")) {
    ::setenv("VRNL_SECURITY_TEST_HOST", "1", 1);
    ::setenv("VRNL_IMAGE", kProgramImage, 1);
    ::execv("/proc/self/exe", argv);
    return 127;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
