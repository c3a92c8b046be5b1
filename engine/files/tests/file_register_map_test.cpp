// The file register map on a sample machine: the suite's servers as registration wrote them,
// the look-ups by long, short and bare names, the values that never match, and the archive.
#include "engine/files/file_register_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/files/tests/filter_test_support.h"
#include "engine/files/tests/registry_machine.h"
#include "platform/mfc/archive.h"
#include "platform/win/error.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"

namespace {

using filter_testing::Bytes;

// The module of each class registered on the machine, by the module's upper-cased path, with
// the first class (in the registry's order) that names it.
std::map<std::string, std::string> RegisteredModules() {
  std::map<std::string, std::string> modules;
  win::HKEY classes = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID", 0, win::KEY_READ,
                        &classes) != win::ERROR_SUCCESS)
    return modules;
  char clsid[256];
  for (win::DWORD i = 0;; ++i) {
    win::DWORD length = sizeof clsid;
    if (win::RegEnumKeyEx(classes, i, clsid, &length, nullptr, nullptr, nullptr, nullptr) !=
        win::ERROR_SUCCESS)
      break;
    char path[1024] = {};
    win::LONG size = sizeof path;
    if (win::RegQueryValue(classes, (std::string(clsid) + "\\InprocServer32").c_str(), path,
                           &size) == win::ERROR_SUCCESS &&
        *path)
      modules.emplace(StringUtility::ToUpper(path), clsid);
  }
  win::RegCloseKey(classes);
  return modules;
}

// REG_EXPAND_SZ data as a registry file writes it.
std::string ExpandData(const std::string& text) {
  std::string data = "hex(2):";
  char byte[4];
  for (const char c : text) {
    std::snprintf(byte, sizeof byte, "%02x,", static_cast<unsigned char>(c));
    data += byte;
  }
  return data + "00";
}

class FileRegisterMapTest : public files_testing::RegistryMachineTest {
 protected:
  // Classes 1 to 7, as registry values name their servers.
  void RegisterSamples() {
    WriteMachineFile("drive_c/Program Files/Sample Editor/EdSpell.dll");
    const std::string clsid = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{0000000";
    Import(clsid + "1}\\InprocServer32]\r\n" +
           "@=\"C:\\\\Program Files\\\\Sample Editor\\\\EdSpell.dll\"\r\n" + clsid +
           "2}\\InprocServer32]\r\n@=\"helper.ax\"\r\n" + clsid +
           "3}\\InprocServer32]\r\n@=" + ExpandData("C:\\Tools\\expanded.dll") + "\r\n" + clsid +
           "4}\\InprocServer32]\r\n@=\"C:\\\\Tools\\\\readme.txt\"\r\n" + clsid +
           "5}\\InprocServer32]\r\n@=\"C:\\\\Tools\\\\shared.dll\"\r\n" + clsid +
           "6}\\InprocServer32]\r\n@=\"c:\\\\tools\\\\SHARED.DLL\"\r\n" + clsid +
           "7}\\LocalServer32]\r\n@=\"C:\\\\Tools\\\\server.exe -automation\"\r\n" + clsid +
           "7}\\InprocServer32]\r\n@=\"C:\\\\Tools\\\\proxy.dll\"\r\n");
  }
  void WriteMachineFile(const std::string& relative) {
    const auto host = dir_ / relative;
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host) << "stand-in";
  }
};

TEST_F(FileRegisterMapTest, TheSuiteServersAreFoundByTheirModulePathInAnyCase) {
  const auto modules = RegisteredModules();
  ASSERT_GE(modules.size(), 3u);
  QuorFileRegisterMap map;
  map.Fill(nullptr);
  for (const auto& [module, clsid] : modules) {
    const auto found = map.Find(StringUtility::ToLower(module), nullptr);
    ASSERT_NE(found, map.End()) << module;
    EXPECT_EQ(found->second, clsid) << module;
  }
}

TEST_F(FileRegisterMapTest, LookUpsByPathShortPathAndBareName) {
  RegisterSamples();
  char short_path[260] = {};
  ASSERT_GT(win::GetShortPathName("C:\\Program Files\\Sample Editor\\EdSpell.dll", short_path,
                                  sizeof short_path),
            0u);
  ASSERT_NE(std::string(short_path).find('~'), std::string::npos) << short_path;

  QuorFileRegisterMap map;
  map.Fill(nullptr);
  struct Case {
    std::string path;
    const char* clsid;  // null: not found
  } cases[] = {
      {"c:\\program files\\sample editor\\edspell.DLL", "{00000001}"},
      {short_path, "{00000001}"},
      {"D:\\Anywhere\\Helper.AX", "{00000002}"},
      {"helper.ax", "{00000002}"},
      {"C:\\Tools\\expanded.dll", nullptr},     // REG_EXPAND_SZ is skipped
      {"C:\\Tools\\readme.txt", nullptr},       // not a server file name
      {"C:\\TOOLS\\Shared.dll", "{00000005}"},  // the first of two classes
      {"C:\\Tools\\server.exe", nullptr},       // the value's arguments stay in its key
      {"C:\\Tools\\proxy.dll", "{00000007}"},
      {"C:\\Tools\\other.dll", nullptr},
  };
  for (const auto& c : cases) {
    const auto found = map.Find(c.path, nullptr);
    if (!c.clsid) {
      EXPECT_EQ(found, map.End()) << c.path;
      continue;
    }
    ASSERT_NE(found, map.End()) << c.path;
    EXPECT_EQ(found->second, c.clsid) << c.path;
  }
  // The text file is in the map all the same, and the server's value stands as it is.
  EXPECT_EQ(map.GetEntries().count("C:\\TOOLS\\README.TXT"), 1u);
  EXPECT_EQ(map.GetEntries().count("C:\\TOOLS\\SERVER.EXE -AUTOMATION"), 1u);

  // A map that holds entries is not read again.
  Import(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{00000008}\\InprocServer32]\r\n"
      "@=\"C:\\\\Tools\\\\late.dll\"\r\n");
  map.Fill(nullptr);
  EXPECT_EQ(map.Find("C:\\Tools\\late.dll", nullptr), map.End());
}

TEST_F(FileRegisterMapTest, TheServerReadsTheSameRegistry) {
  RegisterSamples();
  QuorFileRegisterMap local;
  local.Fill(nullptr);
  QuorFileRegisterMap served;
  served.Fill(client_.get());
  EXPECT_EQ(served.GetEntries(), local.GetEntries());
  EXPECT_NE(served.Find("C:\\Tools\\proxy.dll", client_.get()), served.End());

  // Every call goes to the server: one that refuses to open keys leaves the map empty.
  InjectError("RegOpenKey", win::ERROR_ACCESS_DENIED);
  QuorFileRegisterMap refused;
  refused.Fill(client_.get());
  EXPECT_TRUE(refused.IsEmpty());
}

TEST_F(FileRegisterMapTest, APathTheServerCannotResolveIsNoKey) {
  RegisterSamples();
  InjectError("ResolvePath", win::ERROR_FILE_NOT_FOUND);
  QuorFileRegisterMap map;
  map.Fill(client_.get());
  // Only the bare name needs no resolving; no unresolved path stands for all the others.
  EXPECT_EQ(map.GetEntries(), (FileRegisterMap::Entries{{"HELPER.AX", "{00000002}"}}));
  EXPECT_EQ(map.Find("C:\\Tools\\proxy.dll", client_.get()), map.End());
  EXPECT_EQ(map.Find("C:\\Tools\\unknown.dll", client_.get()), map.End());
}

TEST_F(FileRegisterMapTest, TheArchiveHoldsThePairsInKeyOrder) {
  Bytes unordered;
  filter_testing::PutLong(unordered, 2);
  for (const char* text : {"C:\\Z.DLL", "{2}", "C:\\A.DLL", "{1}"})
    filter_testing::PutText(unordered, text);
  QuorFileRegisterMap map;
  filter_testing::Load(unordered, [&](mfc::CArchive& a) { map.Serialize(a); });
  Bytes ordered;
  filter_testing::PutLong(ordered, 2);
  for (const char* text : {"C:\\A.DLL", "{1}", "C:\\Z.DLL", "{2}"})
    filter_testing::PutText(ordered, text);
  EXPECT_EQ(filter_testing::Store([&](mfc::CArchive& a) { map.Serialize(a); }), ordered);

  // An empty map is filled from this machine's registry before it is written.
  QuorFileRegisterMap empty;
  const Bytes filled = filter_testing::Store([&](mfc::CArchive& a) { empty.Serialize(a); });
  QuorFileRegisterMap local;
  local.Fill(nullptr);
  ASSERT_FALSE(local.IsEmpty());
  EXPECT_EQ(empty.GetEntries(), local.GetEntries());
  QuorFileRegisterMap read;
  filter_testing::Load(filled, [&](mfc::CArchive& a) { read.Serialize(a); });
  EXPECT_EQ(read.GetEntries(), local.GetEntries());

  // A count larger than the archive: the reader throws and keeps the pairs read.
  Bytes cut;
  filter_testing::PutLong(cut, 1000000);
  for (const char* text : {"C:\\A.DLL", "{1}", "C:\\B.DLL"})
    filter_testing::PutText(cut, text);
  EXPECT_NE(filter_testing::ReadCause(cut, [&](mfc::CArchive& a) { read.Serialize(a); }), 0);
  EXPECT_EQ(read.GetEntries(), (FileRegisterMap::Entries{{"C:\\A.DLL", "{1}"}}));
}

}  // namespace
