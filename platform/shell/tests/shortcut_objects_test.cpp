/*
 * Drives the shortcut objects as a client program does: they are created by class ID through the
 * COM runtime from the registered server library and used through their interfaces. A fixture
 * gives each test its own sample machine, whose drive C: is a folder on the host, so tests place
 * and inspect files there directly while the objects see Windows paths. Link files are saved and
 * loaded by separate objects or compared as raw bytes, so that what reached the disk is tested and
 * not just what an object remembers. The tests cover shell links, their targets with variables,
 * open modes and damaged files, and finally Internet shortcuts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/shell/shell_link.h"
#include "platform/shell/shell_link_data.h"
#include "platform/shell/tests/shell_registration.h"
#include "platform/win/codepage.h"
#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"

namespace win {
namespace {

class ShortcutObjectsTest : public ::testing::Test {
 protected:
  // The check sits here because a fatal assertion cannot be used in a constructor. Without a
  // registered server each creation below would fail with a less clear message.
  void SetUp() override { ASSERT_TRUE(machine_.registered()); }

  std::filesystem::path Host(const std::string& name) { return machine_.dir() / "drive_c" / name; }

  // A fatal assertion needs a void function, so a failure is only recorded here and the caller
  // receives a null pointer.
  template <class Interface>
  ComPtr<Interface> Create(const CLSID& clsid) {
    ComPtr<Interface> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, uuidof<Interface>(),
                               object.ReleaseAndGetVoidAddressOf()),
              S_OK);
    return object;
  }

  // Binary mode and the stream buffer keep each byte, including the zero bytes that link files are
  // full of.
  std::string ReadHost(const std::string& name) {
    std::stringstream text;
    text << std::ifstream(Host(name), std::ios::binary).rdbuf();
    return text.str();
  }

  // A shell link loaded from `file` for reading and writing; null when it does not load.
  ComPtr<IShellLinkA> Load(const std::string& file) {
    auto link = Create<IShellLinkA>(CLSID_ShellLink);
    ComPtr<IPersistFile> persist;
    if (!link || link->QueryInterface(persist.ReleaseAndGetAddressOf()) != S_OK ||
        persist->Load(AnsiToWide(file).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE) != S_OK)
      return {};
    return link;
  }

  // Saves without remembering the name, so the object's current file stays the one it was loaded
  // from and several copies can be written from one object.
  HRESULT SaveAs(IShellLinkA* link, const std::string& file) {
    ComPtr<IPersistFile> persist;
    HRESULT result = link->QueryInterface(persist.ReleaseAndGetAddressOf());
    return FAILED(result) ? result : persist->Save(AnsiToWide(file).c_str(), FALSE);
  }

  // The UTF-16 bytes of an ANSI text, as a link file holds them.
  static std::string Utf16Text(const std::string& text) {
    // The bytes go into a std::string, whose find takes zero bytes as ordinary ones; a C string
    // would end at the first.
    std::string bytes;
    for (char16_t c : AnsiToWide(text)) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  }

  // Serves the getters that share the signature of a buffer and its size. Any success code passes,
  // S_FALSE included.
  static std::string GetText(HRESULT (IShellLinkA::*get)(char*, int), IShellLinkA* link) {
    char buffer[260] = {};
    EXPECT_GE((link->*get)(buffer, 260), 0);
    return buffer;
  }

  // The interface pointers are locals of the test bodies, so they are released before this
  // member's destructor uninitializes COM and deletes the folder.
  shell_testing::ShellMachine machine_;
};

TEST_F(ShortcutObjectsTest, ShellLinkSavesLoadsChangesAndSavesAgain) {
  std::filesystem::create_directories(Host("Tools"));
  // The file has to exist for the Resolve further down to succeed.
  std::ofstream(Host("Tools/tool.exe")) << "x";
  auto link = Create<IShellLinkA>(CLSID_ShellLink);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->SetPath("C:\\Tools\\tool.exe"), S_OK);
  EXPECT_EQ(link->SetArguments("/a"), S_OK);
  EXPECT_EQ(link->SetWorkingDirectory("C:\\Tools"), S_OK);
  EXPECT_EQ(link->SetIconLocation("C:\\Tools\\tool.exe", -1), S_OK);
  // Takes the link file's path, not a relative one, and must come after SetPath, which clears the
  // relative path. From "C:\\Links" to the target this stores "..\\Tools\\tool.exe".
  EXPECT_EQ(link->SetRelativePath("C:\\Links\\tool.lnk", 0), S_OK);
  ComPtr<IPersistFile> file;
  ASSERT_EQ(link->QueryInterface(file.ReleaseAndGetAddressOf()), S_OK);
  std::u16string name = AnsiToWide("C:\\tool.lnk");
  ASSERT_EQ(file->Save(name.c_str(), TRUE), S_OK);

  // A second object knows nothing but the file, so the values below must have been saved and read
  // back.
  auto again = Create<IShellLinkA>(CLSID_ShellLink);
  ComPtr<IPersistFile> again_file;
  ASSERT_EQ(again->QueryInterface(again_file.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(again_file->Load(name.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK);
  char path[260] = {};
  EXPECT_EQ(again->GetPath(path, 260, nullptr, 0), S_OK);
  EXPECT_STREQ(path, "C:\\Tools\\tool.exe");
  EXPECT_EQ(GetText(&IShellLinkA::GetArguments, again.Get()), "/a");
  EXPECT_EQ(GetText(&IShellLinkA::GetWorkingDirectory, again.Get()), "C:\\Tools");
  int index = 0;
  EXPECT_EQ(again->GetIconLocation(path, 260, &index), S_OK);
  EXPECT_STREQ(path, "C:\\Tools\\tool.exe");
  EXPECT_EQ(index, -1);
  // The target exists, so Resolve returns before it looks at the relative path.
  EXPECT_EQ(again->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH | SLR_UPDATE), S_OK);

  ITEMIDLIST* id_list = nullptr;
  ASSERT_EQ(again->GetIDList(&id_list), S_OK);
  auto third = Create<IShellLinkA>(CLSID_ShellLink);
  EXPECT_EQ(third->SetIDList(id_list), S_OK);
  // Freed before `third` is asked for its path, so the object must have taken its own copy of the
  // items.
  CoTaskMemFree(id_list);
  EXPECT_EQ(third->GetPath(path, 260, nullptr, 0), S_OK);
  EXPECT_STREQ(path, "C:\\Tools\\tool.exe");

  EXPECT_EQ(again->SetArguments("/b \"C:\\x y\\z.txt\""), S_OK);
  EXPECT_EQ(again_file->IsDirty(), S_OK);
  // A null name writes to the file this object was loaded from.
  ASSERT_EQ(again_file->Save(nullptr, TRUE), S_OK);
  // Loading into the first object replaces all it held, so the new arguments can only come from
  // the file.
  ASSERT_EQ(file->Load(name.c_str(), STGM_READ), S_OK);
  EXPECT_EQ(GetText(&IShellLinkA::GetArguments, link.Get()), "/b \"C:\\x y\\z.txt\"");
}

TEST_F(ShortcutObjectsTest, GoldenLinkLoadsThroughTheObject) {
  std::filesystem::copy_file(VRNL_SOURCE_DIR "/platform/shell/tests/data/golden.lnk",
                             Host("golden.lnk"));
  auto link = Create<IShellLinkA>(CLSID_ShellLink);
  ComPtr<IPersistFile> file;
  ASSERT_EQ(link->QueryInterface(file.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(file->Load(AnsiToWide("C:\\golden.lnk").c_str(), STGM_READ), S_OK);
  char path[260] = {};
  EXPECT_EQ(link->GetPath(path, 260, nullptr, 0), S_OK);
  EXPECT_STREQ(path, "C:\\Tools\\tool.exe");
  EXPECT_EQ(GetText(&IShellLinkA::GetArguments, link.Get()), "/quiet \"D:\\Data\\in.txt\"");
  EXPECT_EQ(GetText(&IShellLinkA::GetWorkingDirectory, link.Get()), "C:\\Tools");
  int index = 0;
  EXPECT_EQ(link->GetIconLocation(path, 260, &index), S_OK);
  EXPECT_STREQ(path, "C:\\Windows\\system32\\shell32.dll");
  EXPECT_EQ(index, 3);
  int show = 0;
  EXPECT_EQ(link->GetShowCmd(&show), S_OK);
  EXPECT_EQ(show, 7);
  // The target does not exist on this machine.
  EXPECT_LT(link->Resolve(nullptr, SLR_NO_UI), 0);
}

// What a migration does to a link: load it, re-point it, save it. The saved bytes are read back.
TEST_F(ShortcutObjectsTest, ShellLinkKeepsWhatItReadAndDropsTheOldTarget) {
  std::filesystem::copy_file(VRNL_SOURCE_DIR "/platform/shell/tests/data/unicode.lnk",
                             Host("unicode.lnk"));
  const std::string original = ReadHost("unicode.lnk");
  auto link = Load("C:\\unicode.lnk");
  ASSERT_TRUE(link);
  EXPECT_EQ(GetText(&IShellLinkA::GetDescription, link.Get()), "Caf\xE9 ?");
  ASSERT_EQ(SaveAs(link.Get(), "C:\\same.lnk"), S_OK);
  // The description was handed out with a "?", yet the copy is identical, so the original Unicode
  // text passed through the object unharmed.
  EXPECT_EQ(ReadHost("same.lnk"), original);

  EXPECT_EQ(link->SetPath("C:\\New\\app.exe"), S_OK);
  // Both calls are needed to lose the old texts: SetPath drops the old target's block, and an icon
  // path without variables drops the icon's block.
  EXPECT_EQ(link->SetIconLocation("C:\\New\\app.exe", 0), S_OK);
  ASSERT_EQ(SaveAs(link.Get(), "C:\\moved.lnk"), S_OK);
  const std::string moved = ReadHost("moved.lnk");
  // The environment blocks hold an ANSI and a Unicode form of their text, so the old names are
  // searched for in both.
  for (const char* old : {"old.exe", "shell32.dll"}) {
    EXPECT_EQ(moved.find(old), std::string::npos) << old;
    EXPECT_EQ(moved.find(Utf16Text(old)), std::string::npos) << old;
  }
  // The search stops before the "?", because the file holds the real character there and not the
  // replacement.
  EXPECT_NE(moved.find(Utf16Text("Caf\xE9 ")), std::string::npos);
  auto data = ParseShellLink(std::vector<std::uint8_t>(moved.begin(), moved.end()));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->flags & (kHasExpString | kHasExpIcon), 0u);
  EXPECT_EQ(ExtraDataTarget(*data, kEnvironmentVariableBlock), std::nullopt);
  EXPECT_EQ(ExtraDataTarget(*data, kIconEnvironmentBlock), std::nullopt);
  EXPECT_EQ(data->name, "Caf\xE9 ?");
  auto again = Load("C:\\moved.lnk");
  char path[260] = {};
  EXPECT_EQ(again->GetPath(path, 260, nullptr, 0), S_OK);
  EXPECT_STREQ(path, "C:\\New\\app.exe");

  // A path with variables is kept as given beside its expansion.
  ASSERT_TRUE(SetEnvironmentVariable("VRNLAPPS", "C:\\Apps"));
  // The target is expanded when it is set, and C:\\Apps need not exist. The link info gets the
  // expansion, while the environment block keeps the text with its variable.
  EXPECT_EQ(again->SetPath("%VRNLAPPS%\\tool.exe"), S_OK);
  EXPECT_EQ(again->SetIconLocation("%VRNLAPPS%\\tool.ico", 1), S_OK);
  ASSERT_EQ(SaveAs(again.Get(), "C:\\variables.lnk"), S_OK);
  const std::string saved = ReadHost("variables.lnk");
  data = ParseShellLink(std::vector<std::uint8_t>(saved.begin(), saved.end()));
  ASSERT_TRUE(data);
  EXPECT_EQ(ShellLinkTargetPath(*data), "C:\\Apps\\tool.exe");
  EXPECT_EQ(ExtraDataTarget(*data, kEnvironmentVariableBlock), "%VRNLAPPS%\\tool.exe");
  EXPECT_EQ(ExtraDataTarget(*data, kIconEnvironmentBlock), "%VRNLAPPS%\\tool.ico");
  EXPECT_EQ(data->flags & (kHasExpString | kHasExpIcon), kHasExpString | kHasExpIcon);
}

// A link whose target is only in its environment-variable block answers it, expanded unless the
// raw path is asked for.
TEST_F(ShortcutObjectsTest, TargetOnlyInTheEnvironmentBlockIsAnswered) {
  std::filesystem::copy_file(VRNL_SOURCE_DIR "/platform/shell/tests/data/env_only.lnk",
                             Host("env_only.lnk"));
  auto link = Load("C:\\env_only.lnk");
  ASSERT_TRUE(link);
  char path[260] = {};
  // The link info and ID list give no target, so GetPath falls back to the block and expands it
  // with the sample machine's SystemRoot.
  EXPECT_EQ(link->GetPath(path, 260, nullptr, 0), S_OK);
  EXPECT_STREQ(path, "C:\\WINDOWS\\notepad.exe");
  EXPECT_EQ(link->GetPath(path, 260, nullptr, SLGP_RAWPATH), S_OK);
  EXPECT_STREQ(path, "%SystemRoot%\\notepad.exe");
  ASSERT_EQ(SaveAs(link.Get(), "C:\\copy.lnk"), S_OK);
  // Asking for the expanded path must not store it in the link, so the copy is still identical.
  EXPECT_EQ(ReadHost("copy.lnk"), ReadHost("env_only.lnk"));
}

TEST_F(ShortcutObjectsTest, ShellLinkRefusesMissingAndDamagedFiles) {
  std::ofstream(Host("bad.lnk")) << "not a link";
  auto link = Create<IShellLinkA>(CLSID_ShellLink);
  ComPtr<IPersistFile> file;
  ASSERT_EQ(link->QueryInterface(file.ReleaseAndGetAddressOf()), S_OK);
  // The two failures stay distinct: a file that cannot be opened gives the system error, one that
  // opens but does not parse gives E_FAIL.
  EXPECT_EQ(file->Load(AnsiToWide("C:\\missing.lnk").c_str(), STGM_READ),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(file->Load(AnsiToWide("C:\\bad.lnk").c_str(), STGM_READ), E_FAIL);
}

// Loading opens the file with the access and sharing of its mode: a reader gets at a read-only
// link and at one another program holds open for reading, an exclusive writer does not.
TEST_F(ShortcutObjectsTest, ShellLinkLoadOpensTheFileAsItsModeAsks) {
  auto saved = Create<IShellLinkA>(CLSID_ShellLink);
  // The target does not exist on this machine, which SetPath accepts; only the link file matters
  // here.
  ASSERT_EQ(saved->SetPath("C:\\Tools\\tool.exe"), S_OK);
  ComPtr<IPersistFile> saved_file;
  ASSERT_EQ(saved->QueryInterface(saved_file.ReleaseAndGetAddressOf()), S_OK);
  const std::u16string name = AnsiToWide("C:\\tool.lnk");
  ASSERT_EQ(saved_file->Save(name.c_str(), TRUE), S_OK);

  enum class Hold { kNothing, kReadOnly, kOpenForReading };
  const struct {
    Hold hold;
    DWORD mode;
    HRESULT expected;
  } cases[] = {
      {Hold::kNothing, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, S_OK},
      {Hold::kReadOnly, STGM_READ, S_OK},
      {Hold::kReadOnly, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
       HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {Hold::kOpenForReading, STGM_READ, S_OK},
      {Hold::kOpenForReading, STGM_READ | STGM_SHARE_DENY_WRITE, S_OK},
      {Hold::kOpenForReading, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
       HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)},
  };
  for (const auto& c : cases) {
    // The position in the table, taken from the element's address, names the failing case.
    SCOPED_TRACE(static_cast<int>(&c - cases));
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.hold == Hold::kReadOnly) {
      ASSERT_TRUE(SetFileAttributes("C:\\tool.lnk", FILE_ATTRIBUTE_READONLY));
    }
    // The holder shares reading only, so a later open that asks to write, or that refuses to share
    // with readers, collides with it.
    if (c.hold == Hold::kOpenForReading)
      holder = CreateFile("C:\\tool.lnk", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    auto link = Create<IShellLinkA>(CLSID_ShellLink);
    ComPtr<IPersistFile> file;
    ASSERT_EQ(link->QueryInterface(file.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(file->Load(name.c_str(), c.mode), c.expected);
    if (holder != INVALID_HANDLE_VALUE)
      CloseHandle(holder);
    // Makes the file writable again for the next case, after the holder has been closed.
    ASSERT_TRUE(SetFileAttributes("C:\\tool.lnk", FILE_ATTRIBUTE_NORMAL));
  }
}

TEST_F(ShortcutObjectsTest, InternetShortcutRoundTripKeepsTheRestOfTheFile) {
  std::ofstream(Host("site.url"), std::ios::binary)
      << "[InternetShortcut]\r\nURL=http://example.test/a\r\nIconIndex=2\r\nIconFile=C:\\i.ico\r\n"
         "[Other]\r\nKeep=1\r\n";
  auto locator = Create<IUniformResourceLocatorA>(CLSID_InternetShortcut);
  ComPtr<IPersistFile> file;
  ASSERT_EQ(locator->QueryInterface(file.ReleaseAndGetAddressOf()), S_OK);
  std::u16string name = AnsiToWide("C:\\site.url");
  ASSERT_EQ(file->Load(name.c_str(), STGM_READWRITE), S_OK);
  char* url = nullptr;
  ASSERT_EQ(locator->GetURL(&url), S_OK);
  EXPECT_STREQ(url, "http://example.test/a");
  // GetURL hands out task memory that the caller frees; the pointer is used again for the second
  // object below.
  CoTaskMemFree(url);
  ComPtr<IShellLinkA> link;
  // The same object also answers IShellLinkA, which gives access to the icon entries of the file.
  // Its ID list methods are not implemented, which is reported even for a null pointer.
  ASSERT_EQ(locator->QueryInterface(link.ReleaseAndGetAddressOf()), S_OK);
  char icon[260] = {};
  int index = 0;
  EXPECT_EQ(link->GetIconLocation(icon, 260, &index), S_OK);
  EXPECT_STREQ(icon, "C:\\i.ico");
  EXPECT_EQ(index, 2);
  EXPECT_EQ(link->GetIDList(nullptr), E_NOTIMPL);

  EXPECT_EQ(locator->SetURL("no-scheme.test", 0), URL_E_INVALID_SYNTAX);
  EXPECT_EQ(locator->SetURL("other.test/b", IURL_SETURL_FL_USE_DEFAULT_PROTOCOL), S_OK);
  ASSERT_EQ(file->Save(nullptr, TRUE), S_OK);

  std::stringstream text;
  text << std::ifstream(Host("site.url"), std::ios::binary).rdbuf();
  EXPECT_NE(text.str().find("URL=http://other.test/b"), std::string::npos) << text.str();
  // The save must rewrite only what the object manages; a section it does not know keeps its
  // header and its entry.
  EXPECT_NE(text.str().find("[Other]"), std::string::npos);
  EXPECT_NE(text.str().find("Keep=1"), std::string::npos);

  auto again = Create<IUniformResourceLocatorA>(CLSID_InternetShortcut);
  ComPtr<IPersistFile> again_file;
  ASSERT_EQ(again->QueryInterface(again_file.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(again_file->Load(name.c_str(), STGM_READ), S_OK);
  ASSERT_EQ(again->GetURL(&url), S_OK);
  EXPECT_STREQ(url, "http://other.test/b");
  CoTaskMemFree(url);
  // A missing file gives the same error as for shell links, even on an object that already holds a
  // loaded shortcut.
  EXPECT_EQ(again_file->Load(AnsiToWide("C:\\none.url").c_str(), STGM_READ),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace win
