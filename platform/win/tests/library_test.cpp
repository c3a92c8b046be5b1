#include "platform/win/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win/error.h"
#include "platform/win/paths.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

using TextFunction = int (*)(const char*);
using CountFunction = int (*)();

class LibraryTest : public ::testing::Test {
 protected:
  testing::TestMachine machine_;
};

int LibraryProbe() {
  return 5;
}

TEST_F(LibraryTest, LoadsTheSharedLibraryOfADllNameAndCallsItsExport) {
  HMODULE module = LoadLibrary("TestExt.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto length = reinterpret_cast<TextFunction>(GetProcAddress(module, "TextLength"));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("four"), 4);
  EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  EXPECT_EQ(GetModuleHandle("testext.DLL"), module);
  char path[MAX_PATH];
  DWORD size = GetModuleFileName(module, path, MAX_PATH);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(std::string(path).substr(size - 12), "\\TestExt.dll");
  EXPECT_EQ(std::string(path).substr(0, 2), "Z:");
  // Loading again shares the module; it stays until the last FreeLibrary.
  EXPECT_EQ(LoadLibrary("TESTEXT"), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandle("TestExt.dll"), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandle("TestExt.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(module));
}

TEST_F(LibraryTest, WindowsPathLeadsToTheLibraryBesideIt) {
  std::string folder = "Z:" VRNL_BINARY_DIR "/tests";
  HMODULE module = LoadLibrary((folder + "/testext.DLL").c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(module, "TextLength"), nullptr);
  FreeLibrary(module);

  machine_.WriteFile(machine_.c() / "Tools" / "Plain.dll", "MZ not a library of this system");
  EXPECT_EQ(LoadLibrary("C:\\Tools\\Plain.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(LoadLibrary("C:\\Tools\\Other.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryTest, ShortNameOfALibraryLoadsIt) {
  std::filesystem::create_directories(machine_.c() / "Program Tools");
  std::filesystem::copy_file(VRNL_BINARY_DIR "/tests/TestExt.so",
                             machine_.c() / "Program Tools" / "Text Extension.so");
  char short_path[MAX_PATH];
  ASSERT_GT(GetShortPathName("C:\\Program Tools\\Text Extension.so", short_path, MAX_PATH), 0u);
  ASSERT_NE(std::string(short_path).find('~'), std::string::npos) << short_path;
  HMODULE module = LoadLibrary(short_path);
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(module, "TextLength"), nullptr);
  FreeLibrary(module);
}

TEST_F(LibraryTest, ShortBufferGetsTheNameCut) {
  char path[4] = "xxx";
  EXPECT_EQ(GetModuleFileName(nullptr, path, sizeof path), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(path), "Z:\\");
}

TEST_F(LibraryTest, MissingLibraryIsNotFound) {
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryTest, EachLibraryKeepsItsOwnCopyOfASingleton) {
  HMODULE first = LoadLibrary("SingletonA.dll");
  HMODULE second = LoadLibrary("SingletonB.dll");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto bump_first = reinterpret_cast<CountFunction>(GetProcAddress(first, "Bump"));
  auto bump_second = reinterpret_cast<CountFunction>(GetProcAddress(second, "Bump"));
  ASSERT_NE(bump_first, nullptr);
  ASSERT_NE(bump_second, nullptr);
  EXPECT_EQ(bump_first(), 1);
  EXPECT_EQ(bump_first(), 2);
  EXPECT_EQ(bump_second(), 1);
  // The static library's symbols are not exported, so no library can reach another's copy.
  EXPECT_EQ(GetProcAddress(first, "_ZN8win_test16SingletonCounterEv"), nullptr);
  FreeLibrary(first);
  FreeLibrary(second);
}

TEST_F(LibraryTest, BuiltInSystemLibraryGivesItsExports) {
  AddSystemExport("vrnltest32.dll", "Probe", reinterpret_cast<FARPROC>(&LibraryProbe));
  HMODULE module = LoadLibrary("VRNLTEST32");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetModuleHandle("vrnltest32.dll"), module);
  auto probe = reinterpret_cast<CountFunction>(GetProcAddress(module, "Probe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe(), 5);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_NE(GetModuleHandle("vrnltest32.dll"), nullptr);
}

TEST_F(LibraryTest, ModuleOfAnAddressIsFound) {
  HMODULE module = nullptr;
  ASSERT_TRUE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<const char*>(&LoadLibrary), &module));
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileName(module, path, MAX_PATH), 0u);
  EXPECT_NE(std::string(path).find("libvrnlwin.dll"), std::string::npos);
  HMODULE program = nullptr;
  static int local = 0;
  ASSERT_TRUE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<const char*>(&local), &program));
  EXPECT_EQ(program, GetModuleHandle(nullptr));
}

}  // namespace
}  // namespace win
