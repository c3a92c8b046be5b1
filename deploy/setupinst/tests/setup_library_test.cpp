#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "deploy/setupinst/setup_exports.h"
#include "platform/res/resource.h"
#include "platform/ui/dialog_template.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/path_resolver.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/security_descriptor.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/waitable.h"
#include "shared/files/file_helpers.h"
#include "shared/files/tests/version_file.h"
#include "shared/paths/file_path.h"

namespace {

namespace fs = std::filesystem;

// The library is addressed by a Windows path on drive Z:, while the helper below keeps its host
// path because it is only used as the target of a program mapping.
const std::string kLibrary = "Z:" VRNL_BINARY_DIR "/bin/VarnellTanInst.dll";
const std::string kHelperHost = VRNL_BINARY_DIR "/tests/win_test_helper";
const std::string kHelper = "C:\\Program Files\\Test\\Helper.exe";
const std::string kProgramFolder = "C:\\Program Files\\Varnell Tan Pro";
const std::string kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Holds one loaded copy of the library per test, on a machine of its own. Tests reach the exports
// through Export, and prepare files with Write and registry values with SetText.
class SetupLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = win::LoadLibrary(kLibrary.c_str());
    ASSERT_NE(module_, nullptr) << win::GetLastError();
  }
  void TearDown() override {
    // The module is null when loading failed or when a test has already freed it, so it is not
    // freed twice.
    if (module_)
      win::FreeLibrary(module_);
  }

  template <class Function>
  Function* Export(const char* name) {
    // The caller names the signature, and nothing checks it against the library: it has to match
    // the declaration in setup_exports.h.
    auto* function = reinterpret_cast<Function*>(win::GetProcAddress(module_, name));
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  // The host file of a Windows path, its folders made.
  fs::path Host(const std::string& windows) {
    // Only the folder is resolved, since the file itself may not exist yet.
    // "C:\Setup\SetupCopy.so" splits into the folder "C:\Setup", which is made if needed, and the
    // name "SetupCopy.so", which is added to the host folder.
    auto at = windows.rfind('\\');
    std::string folder = windows.substr(0, at);
    EXPECT_TRUE(CreateFolderPath(folder)) << folder;
    return win::ResolvePath(folder)->host / windows.substr(at + 1);
  }
  void Write(const std::string& windows, const std::string& bytes) {
    // Opening the stream this way empties a file that is already there, so the bytes given are its
    // whole content.
    std::ofstream(Host(windows), std::ios::binary) << bytes;
  }

  // Creates the key with any missing parents, or opens it when it exists, so several values can be
  // put under one key by repeated calls.
  void SetText(win::HKEY root, const std::string& path, const char* name, const std::string& text) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
              win::ERROR_SUCCESS);
    // The size includes the ending null, as REG_SZ data should.
    ASSERT_EQ(win::RegSetValueEx(key, name, 0, win::REG_SZ,
                                 reinterpret_cast<const win::BYTE*>(text.c_str()),
                                 static_cast<win::DWORD>(text.size() + 1)),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
  }
  bool KeyExists(win::HKEY root, const std::string& path) {
    win::HKEY key = nullptr;
    // Asks for read access only, so a key whose deletion is denied but whose reading is allowed
    // still counts as existing.
    if (win::RegOpenKeyEx(root, path.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
      return false;
    win::RegCloseKey(key);
    return true;
  }

  // Built with the fixture, so it is in place before SetUp loads the library, and it outlives the
  // FreeLibrary in TearDown.
  win::testing::TestMachine machine_{machine::MachineTraits{}};
  win::HMODULE module_ = nullptr;
};

// A library file of the system folder: its version, no version block, or missing.
struct LibraryFile {
  enum Kind { kVersion, kNoBlock, kMissing } kind = kMissing;
  std::uint32_t ms = 0;
  std::uint32_t ls = 0;
};

// Packs the parts as the version block holds them, two to a 32-bit word: 6.0.8397.0 becomes ms
// 0x00060000 and ls 0x20CD0000.
LibraryFile Version(int a, int b, int c, int d) {
  return {LibraryFile::kVersion, static_cast<std::uint32_t>(a << 16 | b),
          static_cast<std::uint32_t>(c << 16 | d)};
}

TEST_F(SetupLibraryTest, NeededLibrariesAreComparedWithTheirFloors) {
  const LibraryFile no_block{LibraryFile::kNoBlock};
  const LibraryFile missing{LibraryFile::kMissing};
  struct Case {
    const char* what;
    LibraryFile msvcrt, mfc42, msxml3;
    int expected;
  } cases[] = {
      {"all at their floors", Version(6, 0, 8397, 0), Version(6, 0, 8447, 0),
       Version(8, 0, 5226, 0), 1},
      {"newer parts outweigh lower later ones", Version(7, 0, 0, 0), Version(6, 1, 0, 0),
       Version(8, 0, 5226, 1), 1},
      {"msvcrt just below", Version(6, 0, 8396, 65535), Version(6, 0, 8447, 0),
       Version(8, 0, 5226, 0), 0},
      {"mfc42 missing, msxml3 recent", Version(6, 0, 8397, 0), missing, Version(9, 0, 0, 0), 0},
      {"mfc42 missing, msxml3 missing", Version(6, 0, 8397, 0), missing, missing, 0},
      {"msxml3 without a version block", Version(6, 0, 8397, 0), Version(6, 0, 8447, 0), no_block,
       0},
  };
  auto needed = Export<int()>("NeededLibsUpToDate");
  auto libs = Export<int()>("LibsUpToDate");
  std::string system = FilePath::GetSystemDirectory().GetString();
  for (const auto& c : cases) {
    const std::pair<const char*, LibraryFile> files[] = {
        {"msvcrt.dll", c.msvcrt}, {"mfc42.dll", c.mfc42}, {"msxml3.dll", c.msxml3}};
    for (const auto& [name, file] : files) {
      std::string path = system + "\\" + name;
      // Clears what the previous case left. For a missing library nothing is written afterwards,
      // so this deletion is what sets up the case.
      win::DeleteFile(path.c_str());
      if (file.kind == LibraryFile::kVersion)
        Write(path, version_file::VersionFile(file.ms, file.ls));
      else if (file.kind == LibraryFile::kNoBlock)
        Write(path, "MZ no version here");
    }
    EXPECT_EQ(needed(), c.expected) << c.what;
    EXPECT_EQ(libs(), c.expected) << c.what;
  }
}

TEST_F(SetupLibraryTest, SignalCompletionWakesTheProcessWaitingOnTheEvent) {
  auto signal = Export<int()>("SignalCompletion");
  // No process has made the event yet, so there is nothing to open and the export reports 0.
  EXPECT_EQ(signal(), 0);

  ASSERT_TRUE(win::SetProgramMapping(kHelper, kHelperHost));
  // Manual-reset and initially unset: it stays set once the helper signals it, however late the
  // wait below begins.
  win::HANDLE ready = win::CreateEvent(nullptr, win::TRUE, win::FALSE, "WaiterReady");
  ASSERT_NE(ready, nullptr);
  std::string line = "\"" + kHelper + "\" await LibInstallerEvent WaiterReady";
  win::STARTUPINFO startup{};
  startup.cb = sizeof startup;
  win::PROCESS_INFORMATION info{};
  // CreateProcess may write into its command line, so it is given the string's own buffer rather
  // than a constant.
  ASSERT_TRUE(win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr,
                                 nullptr, &startup, &info));
  win::CloseHandle(info.hThread);
  // Signalling before the helper has its event would return 0 again, so the test first waits for
  // the helper to report that it is ready. The ten-second limit turns a stuck helper into a
  // failure rather than a hang.
  ASSERT_EQ(win::WaitForSingleObject(ready, 10000), win::WAIT_OBJECT_0);
  EXPECT_EQ(signal(), 1);
  ASSERT_EQ(win::WaitForSingleObject(info.hProcess, 10000), win::WAIT_OBJECT_0);
  // Starts at a failing value, so an exit code that could not be read does not pass for 0.
  win::DWORD code = 1;
  EXPECT_TRUE(win::GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 0u);
  win::CloseHandle(info.hProcess);
  win::CloseHandle(ready);
}

// The program's traces, and an "Uninst.exe" stand-in that records its arguments, takes a moment
// and, as its last act, writes a marker line.
class UninstallTest : public SetupLibraryTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because it loads the library and stops the test if that fails.
    SetupLibraryTest::SetUp();
    record_ = machine_.root() / "uninst.log";
    marker_ = machine_.root() / "uninst.done";
    auto script = machine_.root() / "uninst.sh";
    // "$*" joins the arguments with single spaces, so each run adds one line to the record. The
    // marker line follows 0.2 seconds later; a caller that did not wait for the process would come
    // back before it was written.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << record_.string()
                          << "'\nsleep 0.2\necho done >> '" << marker_.string() << "'\n";
    fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
    for (const char* program : {"C:\\Program Files\\Varnell Tan Pro\\Uninst.exe",
                                "C:\\Program Files\\Varnell Tan Tools\\Uninst.exe",
                                "C:\\Program Files\\Varnell Tan Scripts\\Uninst.exe"}) {
      // The program has to exist as a file, but its content does not matter: the mapping makes the
      // script run in its place.
      Write(program, "");
      ASSERT_TRUE(win::SetProgramMapping(program, script.string()));
    }
    // The lower-case "c.log" checks that "*.LOG" matches whatever the case, and "keep.txt" that
    // files outside the patterns survive.
    for (const char* name : {"a.TLG", "b.LOG", "c.log", "VRNLOptions.xml", "keep.txt"})
      Write(kProgramFolder + "\\" + name, "x");
    temp_options_ = FilePath(FilePath::GetTempDirectory(), "VRNLOptions.xml").GetString();
    documents_options_ = FilePath(FilePath::GetPersonalFolder(), "VRNLOptions.xml").GetString();
    Write(temp_options_, "x");
    Write(documents_options_, "x");
  }

  // Registers the program's folder, without which the removal deletes no files; tests that expect
  // deletions call it first.
  void SetAppPath() {
    SetText(win::HKEY_LOCAL_MACHINE,
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VarnellTanPro.exe", "Path",
            kProgramFolder);
  }
  void SetPackage(const std::string& key, const std::string& command) {
    SetText(win::HKEY_LOCAL_MACHINE, kUninstallKey + key, "UninstallString", command);
  }
  // A file that was never written gives an empty list, which is how a test sees that no
  // uninstaller ran.
  std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  // One line of arguments for each uninstaller started, in starting order.
  fs::path record_;
  // One line for each uninstaller that ran to its end.
  fs::path marker_;
  std::string temp_options_;
  std::string documents_options_;
};

TEST_F(UninstallTest, UninstallersRunInOrderAndAreWaitedForThenFilesGo) {
  SetAppPath();
  SetPackage("VarnellTanExamples", kProgramFolder + "\\Uninst.exe -fExamples.isu");
  SetPackage("VarnellTanTools", "C:\\Program Files\\Varnell Tan Tools\\Uninst.exe -fTools.isu");
  // The display name marks the tools package as installed on its own, so its uninstaller must not
  // appear in the record.
  SetText(win::HKEY_LOCAL_MACHINE, kUninstallKey + "VarnellTanTools", "DisplayName", "Tools");
  SetPackage("VarnellTanScripts",
             "C:\\Program Files\\Varnell Tan Scripts\\Uninst.exe -fScripts.isu");

  EXPECT_EQ(Export<int()>("UninstInitialize")(), 0);

  // The command line holds two spaces after "-a", one from the prefix and one from the uninstall
  // string; splitting and rejoining the arguments leaves one.
  EXPECT_EQ(Lines(record_), (std::vector<std::string>{"-a -fExamples.isu", "-a -fScripts.isu"}));
  // Read as soon as the export has returned, so two lines show that both runs had ended by then.
  EXPECT_EQ(Lines(marker_).size(), 2u);
  for (const char* name : {"a.TLG", "b.LOG", "c.log", "VRNLOptions.xml"})
    EXPECT_FALSE(PathExists(kProgramFolder + "\\" + name)) << name;
  EXPECT_TRUE(PathExists(kProgramFolder + "\\keep.txt"));
  EXPECT_FALSE(PathExists(temp_options_));
  EXPECT_FALSE(PathExists(documents_options_));
}

TEST_F(UninstallTest, ToolsWithoutDisplayNameRunAndOtherUninstallersAreNotStarted) {
  SetAppPath();
  // The string names no "Uninst.exe", so the package is skipped, and the removal still goes on to
  // the tools package.
  SetPackage("VarnellTanExamples", kProgramFolder + "\\Remove.exe -fExamples.isu");
  SetPackage("VarnellTanTools", "C:\\Program Files\\Varnell Tan Tools\\Uninst.exe -fTools.isu");

  EXPECT_EQ(Export<int()>("UninstInitialize")(), 0);

  EXPECT_EQ(Lines(record_), (std::vector<std::string>{"-a -fTools.isu"}));
  EXPECT_EQ(Lines(marker_).size(), 1u);
}

// Neither the App Paths entry nor any package is registered here, so every step of the removal
// finds nothing to do and the files from SetUp all stay.
TEST_F(UninstallTest, WithoutTheProgramPathNoFileIsDeleted) {
  EXPECT_EQ(Export<int()>("UninstInitialize")(), 0);

  EXPECT_TRUE(Lines(record_).empty());
  for (const char* name : {"a.TLG", "b.LOG", "VRNLOptions.xml"})
    EXPECT_TRUE(PathExists(kProgramFolder + "\\" + name)) << name;
  EXPECT_TRUE(PathExists(temp_options_));
  EXPECT_TRUE(PathExists(documents_options_));
}

const std::string kMaker = "Software\\Talvora Systems";
const std::string kProgram = kMaker + "\\Varnell Tan Pro";

// The library's own file version is 4.0, so the "4.0" keys are the ones to go. Each root keeps a
// different neighbour, which shows how far up the cleaning climbs in each.
TEST_F(SetupLibraryTest, UninstUnInitializeRemovesTheSettingsOfThisVersion) {
  for (win::HKEY root : {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE}) {
    SetText(root, kProgram + "\\4.0", "Folder", "C:\\Data");
    SetText(root, kProgram + "\\4.0\\Settings\\Pages", "Last", "3");
    // The product key has a value but no sub-key, and a value does not keep a key from being
    // removed.
    SetText(root, kMaker + "\\Varnell Tan", "Installed", "1");
  }
  // Keeps the maker's key in the user's root, while the program key there loses its only sub-key
  // and goes.
  SetText(win::HKEY_CURRENT_USER, kMaker + "\\Other Product\\1.0", "Name", "kept");
  // An older version's key keeps the program key in the machine's root, and through it the maker's
  // key.
  SetText(win::HKEY_LOCAL_MACHINE, kProgram + "\\3.0", "Name", "kept");

  EXPECT_EQ(Export<int()>("UninstUnInitialize")(), 0);

  EXPECT_FALSE(KeyExists(win::HKEY_CURRENT_USER, kProgram));
  EXPECT_FALSE(KeyExists(win::HKEY_CURRENT_USER, kMaker + "\\Varnell Tan"));
  EXPECT_TRUE(KeyExists(win::HKEY_CURRENT_USER, kMaker + "\\Other Product\\1.0"));
  EXPECT_FALSE(KeyExists(win::HKEY_LOCAL_MACHINE, kProgram + "\\4.0"));
  EXPECT_TRUE(KeyExists(win::HKEY_LOCAL_MACHINE, kProgram + "\\3.0"));
  EXPECT_FALSE(KeyExists(win::HKEY_LOCAL_MACHINE, kMaker + "\\Varnell Tan"));
}

TEST_F(SetupLibraryTest, EmptiedParentsGoUpToTheMakersKey) {
  SetText(win::HKEY_LOCAL_MACHINE, kProgram + "\\4.0", "Folder", "C:\\Data");
  // The maker's key holds a value of its own, yet it goes once its last sub-key has gone; the key
  // above it is never touched.
  SetText(win::HKEY_LOCAL_MACHINE, kMaker, "Maker", "Talvora");

  EXPECT_EQ(Export<int()>("UninstUnInitialize")(), 0);

  EXPECT_FALSE(KeyExists(win::HKEY_LOCAL_MACHINE, kMaker));
  EXPECT_TRUE(KeyExists(win::HKEY_LOCAL_MACHINE, "Software"));
}

// A sub-key that cannot be opened for deletion is passed over once: its siblings go, it and its
// parents stay, and the walk ends.
TEST_F(SetupLibraryTest, KeyThatCannotBeDeletedIsPassedOverAndItsParentsStay) {
  // The names put one deletable sub-key on each side of the locked one. With Alpha gone, Locked
  // sits at index 0 and stays, the index moves to 1, Zulu is deleted there, and the walk ends with
  // one survivor.
  for (const char* name : {"\\Alpha", "\\Locked", "\\Zulu"})
    SetText(win::HKEY_CURRENT_USER, kProgram + "\\4.0" + name, "Name", "x");
  win::HKEY key = nullptr;
  // Opened with full access while that is still granted; this handle is then used to change the
  // key's access list.
  ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, (kProgram + "\\4.0\\Locked").c_str(), 0,
                              win::KEY_ALL_ACCESS, &key),
            win::ERROR_SUCCESS);
  auto everyone = *win::SidFromText("S-1-1-0");
  std::vector<win::BYTE> acl_buffer(256);
  auto* acl = reinterpret_cast<win::ACL*>(acl_buffer.data());
  win::InitializeAcl(acl, static_cast<win::DWORD>(acl_buffer.size()), win::ACL_REVISION);
  // The removal opens keys with KEY_ALL_ACCESS, which includes the right denied here, so that open
  // fails. Entries are weighed in order, so the denial stands before the grant.
  win::AddAccessDeniedAce(acl, win::ACL_REVISION, win::KEY_SET_VALUE, everyone.data());
  // Reading stays allowed, so KeyExists can still find the key afterwards.
  win::AddAccessAllowedAce(acl, win::ACL_REVISION, win::KEY_READ, everyone.data());
  win::SECURITY_DESCRIPTOR descriptor{};
  win::InitializeSecurityDescriptor(&descriptor, win::SECURITY_DESCRIPTOR_REVISION);
  // The descriptor only points to the list, so `acl_buffer` has to live until the security has
  // been set.
  win::SetSecurityDescriptorDacl(&descriptor, win::TRUE, acl, win::FALSE);
  ASSERT_EQ(win::RegSetKeySecurity(key, win::DACL_SECURITY_INFORMATION, &descriptor),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);

  // The result is 0 although keys were left behind; only the registry shows what stayed.
  EXPECT_EQ(Export<int()>("UninstUnInitialize")(), 0);

  EXPECT_FALSE(KeyExists(win::HKEY_CURRENT_USER, kProgram + "\\4.0\\Alpha"));
  EXPECT_FALSE(KeyExists(win::HKEY_CURRENT_USER, kProgram + "\\4.0\\Zulu"));
  EXPECT_TRUE(KeyExists(win::HKEY_CURRENT_USER, kProgram + "\\4.0\\Locked"));
  EXPECT_TRUE(KeyExists(win::HKEY_CURRENT_USER, kMaker));
}

TEST_F(SetupLibraryTest, VersionRenameAndDownloadSite) {
  auto version = Export<int(char*)>("GetKYVVersionString");
  char text[32] = {};
  EXPECT_EQ(version(text), 1);
  EXPECT_STREQ(text, "4.0");
  EXPECT_EQ(version(nullptr), 0);

  auto rename = Export<int(const char*, const char*)>("RenameDirectory");
  Write("C:\\Old Folder\\file.txt", "x");
  EXPECT_EQ(rename("C:\\Old Folder", "C:\\New Folder"), 1);
  // The file inside has moved along, so the folder was renamed whole rather than made anew.
  EXPECT_TRUE(PathExists("C:\\New Folder\\file.txt"));
  EXPECT_FALSE(PathExists("C:\\Old Folder"));
  EXPECT_EQ(rename("C:\\Missing Folder", "C:\\Other Folder"), 0);
  EXPECT_FALSE(PathExists("C:\\Other Folder"));

  auto site = Export<int(const char*)>("GotoScriptDownloadSite");
  ASSERT_TRUE(win::SetProgramMapping(kHelper, kHelperHost));
  EXPECT_EQ(site(kHelper.c_str()), -1);
  // Neither the file nor a program for its kind exists, so the launch fails and the result is 0
  // instead of -1.
  EXPECT_EQ(site("C:\\nothing\\here.unknownkind"), 0);
  EXPECT_EQ(site(nullptr), 0);
}

TEST_F(SetupLibraryTest, StringsAreLentWhileTheLibraryIsLoadedByItsName) {
  auto load = Export<void(unsigned, char*)>("LoadInstString");
  // Filled with a marker character, so that the text and its ending null must come from the
  // export, and an untouched buffer can be told apart.
  std::vector<char> buffer(kInstStringBufferSize, '#');
  load(40001, buffer.data());
  EXPECT_STREQ(buffer.data(), "Varnell Tan Pro");
  load(40030, buffer.data());
  EXPECT_STREQ(buffer.data(), "The Varnell Tan installation is complete.");

  // The same code loaded under another name finds no "VarnellTanInst.dll" in the process.
  win::FreeLibrary(module_);
  // Cleared at once, so that TearDown does not free the old handle if a step below stops the test.
  module_ = nullptr;
  // The copy is stored as ".so" and loaded as ".dll", the same pairing as the built library and
  // the path in `kLibrary`.
  fs::copy_file(VRNL_BINARY_DIR "/bin/VarnellTanInst.so", Host("C:\\Setup\\SetupCopy.so"),
                fs::copy_options::overwrite_existing);
  module_ = win::LoadLibrary("C:\\Setup\\SetupCopy.dll");
  ASSERT_NE(module_, nullptr) << win::GetLastError();
  auto other = Export<void(unsigned, char*)>("LoadInstString");
  std::vector<char> untouched(kInstStringBufferSize, '#');
  other(40001, untouched.data());
  // The whole buffer is compared, not just its start, so even a single null written by the export
  // would fail the test.
  EXPECT_EQ(untouched, std::vector<char>(kInstStringBufferSize, '#'));
}

// Reads a dialog from the library's resources; an absent one gives nothing, which the callers'
// ASSERT_TRUE turns into a failure before any field is read.
std::optional<ui::DialogTemplate> Dialog(win::HMODULE module, win::WORD id) {
  auto bytes = win::LoadResourceBytes(module, win::MAKEINTRESOURCE(id), win::RT_DIALOG);
  if (!bytes)
    return std::nullopt;
  return ui::ParseDialogTemplate(bytes->data(), bytes->size());
}

// Writes the controls in template order, one entry each, so a single comparison covers their ids,
// classes, texts and order. A line break inside a control's text is kept and spreads that entry
// over several lines.
std::string Controls(const ui::DialogTemplate& dialog) {
  std::ostringstream out;
  for (const auto& item : dialog.items)
    out << item.id << ' ' << item.class_name << ' ' << item.text << '\n';
  return out.str();
}

TEST_F(SetupLibraryTest, DialogsCarryTheSetupProgramsControls) {
  // Text of the static control 1200, which both dialogs carry.
  const std::string picture = "@10550,10551;1;1;0,128,128;0,128,128";
  auto complete = Dialog(module_, 29000);
  ASSERT_TRUE(complete);
  EXPECT_EQ(complete->caption, "Setup Complete");
  EXPECT_EQ(complete->cx, 315);
  EXPECT_EQ(complete->cy, 204);
  EXPECT_EQ(complete->font_face, "MS Sans Serif");
  EXPECT_EQ(Controls(*complete),
            "1200 Static " + picture +
                "\n29008 Static Setup has finished installing %p on your computer.\n\nChoose the "
                "options you want below.\n29002 Button Check1\n29003 Button Check2\n29004 Button "
                "Check3\n29009 Static Click Finish to complete Setup.\n65535 Static \n29010 Button "
                "Finish\n29001 Button < &Back\n");
  // Relies on the order compared just above, where the Back button, 29001, comes last.
  EXPECT_TRUE(complete->items.back().style & 0x08000000);  // the Back button is disabled

  auto components = Dialog(module_, 30000);
  ASSERT_TRUE(components);
  EXPECT_EQ(components->caption, "Select Components");
  EXPECT_EQ(components->font_face, "Helv");
  EXPECT_EQ(Controls(*components),
            "30100 Button Option One\n30101 Button Option Two\n30102 Button Option Three\n30103 "
            "Button Option Four\n1200 Static " +
                picture +
                "\n30130 Static To install a component, click the check box next to it.  If the "
                "check box is clear, that component will not be installed.\n30131 Static \n1300 "
                "Static \n1 Button &Next >\n12 Button < &Back\n9 Button Cancel\n");
}

}  // namespace
