#include "shared/files/component_folder_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/runtime.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/path_resolver.h"
#include "platform/win/process.h"
#include "platform/win/tests/test_machine.h"
#include "shared/process/talvora_status_interface.h"
#include "shared/request/talvora_xml_buffer_interface.h"

namespace {

namespace fs = std::filesystem;
using Talvora::ComponentFolderAccess;

const fs::path kBuild = VRNL_BINARY_DIR;

// C:\Grell\Components on a sample machine with nothing registered: copies of two built servers
// (one with its extension in capitals), a library without the registration entry point, a
// sub-folder and a text file whose name holds "ocx".
class ComponentFolderAccessTest : public ::testing::Test {
 protected:
  ComponentFolderAccessTest() : machine_(machine::MachineTraits{}) {}

  void SetUp() override {
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    components_ = machine_.c() / "Grell" / "Components";
    fs::create_directories(components_ / "Sub.dll");
  }
  void TearDown() override { win::CoUninitialize(); }

  void FillComponents() {
    const fs::path servers = kBuild / "bin" / "Components";
    fs::copy_file(servers / "TalvoraXMLBufferImpl.so", components_ / "TalvoraXMLBufferImpl.so");
    fs::copy_file(servers / "TalvoraStatusImpl.so", components_ / "TalvoraStatusImpl.SO");
    fs::copy_file(kBuild / "tests" / "VrnlComNoEntry.so", components_ / "NoEntry.dll");
    std::ofstream(components_ / "notes.ocx.txt") << "not a library\n";
  }

  // Makes the system folder hold "regsvr32.exe", run as `host`.
  void InstallTool(const fs::path& host) {
    const std::string tool = FilePath(FilePath::GetSystemDirectory(), "regsvr32.exe").GetString();
    auto resolved = win::ResolvePath(tool);
    ASSERT_TRUE(resolved);
    std::ofstream(resolved->host) << "MZ";
    ASSERT_TRUE(win::SetProgramMapping(tool, host.string()));
  }

  // A stand-in tool that writes its arguments, one a line, and exits with `exit_code`.
  fs::path RecordingTool(int exit_code) {
    const fs::path script = machine_.root() / "record-regsvr32.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << Record().string()
                          << "'\nexit " << exit_code << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  fs::path Record() const { return machine_.root() / "record.txt"; }
  std::string Recorded() const {
    std::ifstream in(Record());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static bool Creatable(const win::CLSID& clsid) {
    win::IUnknown* object = nullptr;
    if (win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, win::IID_IUnknown,
                              reinterpret_cast<void**>(&object)) != win::S_OK)
      return false;
    object->Release();
    return true;
  }

  FilePath Folder() const { return FilePath("C:\\Grell\\Components"); }

  win::testing::TestMachine machine_;
  fs::path components_;
};

TEST_F(ComponentFolderAccessTest, InProcessRegistersEveryServerAndGoesOnAfterAFailure) {
  FillComponents();
  ComponentFolderAccess access(Folder());
  EXPECT_FALSE(Creatable(CLSID_TalvoraXMLBuffer));
  // The library without the entry point fails without setting an error.
  EXPECT_FALSE(access.Register(false, ComponentFolderAccess::kInProcess));
  EXPECT_EQ(access.GetLastError(), 0u);
  EXPECT_TRUE(Creatable(CLSID_TalvoraXMLBuffer));
  EXPECT_TRUE(Creatable(CLSID_TalvoraStatus));

  EXPECT_FALSE(access.Register(true, ComponentFolderAccess::kInProcess));
  EXPECT_FALSE(Creatable(CLSID_TalvoraXMLBuffer));
  EXPECT_FALSE(Creatable(CLSID_TalvoraStatus));
}

TEST_F(ComponentFolderAccessTest, EmptyMissingAndUnknownMode) {
  ComponentFolderAccess empty(Folder());
  EXPECT_TRUE(empty.Register(false, ComponentFolderAccess::kInProcess));
  EXPECT_EQ(empty.GetLastError(), 0u);
  EXPECT_TRUE(empty.Register(false, ComponentFolderAccess::kRegistrationTool));

  ComponentFolderAccess missing(FilePath("C:\\Grell\\Missing"));
  EXPECT_FALSE(missing.Register(false, ComponentFolderAccess::kInProcess));
  EXPECT_EQ(missing.GetLastError(), win::ERROR_FILE_NOT_FOUND);

  FillComponents();
  ComponentFolderAccess unknown(Folder());
  EXPECT_FALSE(unknown.Register(false, 2));
  EXPECT_EQ(unknown.GetLastError(), win::ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Creatable(CLSID_TalvoraXMLBuffer));
}

TEST_F(ComponentFolderAccessTest, ToolGetsEachLibrarySilentlyInQuotes) {
  FillComponents();
  ComponentFolderAccess access(Folder());
  // Without the tool every library fails.
  EXPECT_TRUE(ComponentFolderAccess::FindRegistrationTool().IsEmpty());
  EXPECT_FALSE(access.Register(false, ComponentFolderAccess::kRegistrationTool));
  EXPECT_FALSE(fs::exists(Record()));

  InstallTool(RecordingTool(0));
  EXPECT_EQ(ComponentFolderAccess::FindRegistrationTool(),
            FilePath(FilePath::GetSystemDirectory(), "regsvr32.exe"));
  EXPECT_TRUE(access.Register(false, ComponentFolderAccess::kRegistrationTool));
  const std::string registered = Recorded();
  for (const char* library : {"TalvoraXMLBufferImpl.so", "TalvoraStatusImpl.SO", "NoEntry.dll"})
    EXPECT_NE(registered.find("/s\nC:\\Grell\\Components\\" + std::string(library) + "\n"),
              std::string::npos)
        << library;
  EXPECT_EQ(registered.find("notes"), std::string::npos);
  EXPECT_EQ(registered.find("Sub.dll"), std::string::npos);

  fs::remove(Record());
  EXPECT_TRUE(access.Register(true, ComponentFolderAccess::kRegistrationTool));
  EXPECT_NE(Recorded().find("/u\n/s\nC:\\Grell\\Components\\NoEntry.dll\n"), std::string::npos);

  // A tool that exits with an error fails the library.
  InstallTool(RecordingTool(5));
  EXPECT_FALSE(access.Register(false, ComponentFolderAccess::kRegistrationTool));
  EXPECT_EQ(access.GetLastError(), win::ERROR_UNKNOWN_COMPONENT);
}

TEST_F(ComponentFolderAccessTest, ThePlatformToolRegistersTheServers) {
  FillComponents();
  InstallTool(kBuild / "bin" / "regsvr32");
  ComponentFolderAccess access(Folder());
  // The library without the entry point makes the tool exit with an error.
  EXPECT_FALSE(access.Register(false, ComponentFolderAccess::kRegistrationTool));
  EXPECT_EQ(access.GetLastError(), win::ERROR_UNKNOWN_COMPONENT);
  EXPECT_TRUE(Creatable(CLSID_TalvoraXMLBuffer));
  EXPECT_TRUE(Creatable(CLSID_TalvoraStatus));
}

}  // namespace
