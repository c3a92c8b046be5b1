// The desktop folder parsing paths of the machine into ID lists, the paths of ID lists, and the
// task allocator the lists live in.
#include "platform/shell/shell_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/shell/link_support.h"
#include "platform/shell/shell_link_data.h"
#include "platform/shell/tests/shell_registration.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"

namespace win {
namespace {

TEST(ShellFolderTest, PathsParseIntoIDListsAndBack) {
  // Has to exist before the shell calls below, because its constructor selects the machine root
  // and initializes COM.
  shell_testing::ShellMachine machine;
  std::filesystem::create_directories(machine.dir() / "drive_c" / "Program Files" / "Editor");
  std::ofstream(machine.dir() / "drive_c" / "Program Files" / "Editor" / "edit.exe") << "x";

  ComPtr<IMalloc> allocator;
  ASSERT_EQ(SHGetMalloc(allocator.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IShellFolder> desktop;
  ASSERT_EQ(SHGetDesktopFolder(desktop.ReleaseAndGetAddressOf()), S_OK);

  struct Case {
    const char* path;
    HRESULT result;
  } cases[] = {
      {"C:\\Program Files\\Editor\\edit.exe", S_OK},
      {"C:\\Program Files\\Editor", S_OK},
      {"C:\\Program Files\\Editor\\missing.exe", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"\\\\SERVER\\Share\\tool.exe", E_INVALIDARG},
      {"Editor\\edit.exe", E_INVALIDARG},
  };
  for (const Case& c : cases) {
    // A modifiable copy, since ParseDisplayName takes a non-const text pointer.
    std::u16string name = AnsiToWide(c.path);
    ITEMIDLIST* id_list = nullptr;
    ULONG eaten = 0;
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, name.data(), &eaten, &id_list, nullptr),
              c.result)
        << c.path;
    // The filler shows that a failed conversion empties the buffer and does not just leave it
    // alone.
    char path[MAX_PATH] = "unchanged";
    if (c.result != S_OK) {
      EXPECT_EQ(id_list, nullptr) << c.path;
      // The failed parse left the list null, so this also checks that a null list is refused.
      EXPECT_FALSE(SHGetPathFromIDList(id_list, path)) << c.path;
      EXPECT_STREQ(path, "") << c.path;
      continue;
    }
    // `eaten` counts UTF-16 units, and a successful parse consumes the whole name.
    EXPECT_EQ(eaten, name.size()) << c.path;
    // The shell's list must hold the same items as the one the link code builds for this path,
    // because both end up in link files.
    EXPECT_EQ(ReadIDList(id_list), PathIDList(c.path)) << c.path;
    EXPECT_TRUE(SHGetPathFromIDList(id_list, path)) << c.path;
    EXPECT_STREQ(path, c.path);
    // The list belongs to the caller and goes back to the task allocator.
    allocator->Free(id_list);
  }

  // A list of the computer alone names no file system path.
  auto computer = PathIDList("C:\\x");
  // The first item is the computer; cutting the list to it removes the drive and file items that
  // make up a path.
  computer->resize(1);
  ITEMIDLIST* id_list = TaskMemoryIDList(*computer);
  char path[MAX_PATH] = "unchanged";
  EXPECT_FALSE(SHGetPathFromIDList(id_list, path));
  EXPECT_STREQ(path, "");
  allocator->Free(id_list);
}

}  // namespace
}  // namespace win
