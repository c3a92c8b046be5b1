// The performance data block is read here at the offsets of the published layout, not through
// the library's own structures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/waitable.h"

namespace win {
namespace {

const std::string kHelperHost = VRNL_BINARY_DIR "/tests/win_test_helper";
// The path the machine's programs see. SetProgramMapping ties it to the host program above, so
// that starting it runs the helper.
const std::string kHelper = "C:\\Program Files\\Test\\Helper.exe";

machine::MachineTraits TraitsOf(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  traits.computer = "PERFPC";
  return traits;
}

// Reads a little-endian number. An offset past the end fails the test and gives 0 instead of
// reading outside the data. The top byte is widened to unsigned before the shift, since a value of
// 0x80 or more would otherwise reach the sign bit of an int.
DWORD U32(const std::vector<BYTE>& data, std::size_t offset) {
  EXPECT_LE(offset + 4, data.size());
  if (offset + 4 > data.size())
    return 0;
  return data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
         static_cast<DWORD>(data[offset + 3]) << 24;
}

// Stops at a null, after the given number of bytes, or at the end of the data. Only the low byte
// of each character is kept, which is enough for the plain ASCII names expected here.
std::string Utf16At(const std::vector<BYTE>& data, std::size_t offset, std::size_t bytes) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes && offset + i + 1 < data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(data[offset + i] | data[offset + i + 1] << 8);
    if (c == 0)
      break;
    text += static_cast<char>(c);
  }
  return text;
}

// The size of the vector on entry is the room offered. On success it shrinks to what was written,
// so a caller must size it anew before the next query; on failure it stays as it was.
LONG Query(const char* name, std::vector<BYTE>* data, DWORD* type = nullptr) {
  DWORD size = static_cast<DWORD>(data->size());
  LONG result = RegQueryValueEx(HKEY_PERFORMANCE_DATA, name, nullptr, type, data->data(), &size);
  if (result == ERROR_SUCCESS)
    data->resize(size);
  return result;
}

struct Instance {
  std::string name;
  DWORD id;
  DWORD parent;
};

// The instances of the first object with their "ID Process" (784) and "Creating Process ID"
// (1410) counters.
std::vector<Instance> ProcessInstances(const std::vector<BYTE>& data) {
  const std::size_t object = U32(data, 24);  // HeaderLength
  EXPECT_EQ(U32(data, object + 12), 230u);   // ObjectNameTitleIndex: "Process"
  const DWORD counters = U32(data, object + 32);
  std::size_t id_offset = 0;
  std::size_t parent_offset = 0;
  for (DWORD i = 0; i < counters; ++i) {
    // The counter definitions follow the object's header, 40 bytes each, so the third begins 80
    // bytes after the header's end.
    std::size_t definition = object + U32(data, object + 8) + i * 40;
    EXPECT_EQ(U32(data, definition), 40u);
    if (U32(data, definition + 4) == 784)
      id_offset = U32(data, definition + 36);
    if (U32(data, definition + 4) == 1410)
      parent_offset = U32(data, definition + 36);
  }
  // Counter offsets are taken from the start of an instance's counter block, whose first four
  // bytes hold its own length. So 0 can only mean that the counter was not found.
  EXPECT_NE(id_offset, 0u);
  std::vector<Instance> instances;
  std::size_t at = object + U32(data, object + 4);  // DefinitionLength
  const DWORD count = U32(data, object + 40);
  // The check against the end of the data stops the walk when a wrong length leads outside it.
  for (DWORD i = 0; i < count && at < data.size(); ++i) {
    const DWORD length = U32(data, at);
    // Each instance is a definition with its name, followed by its block of counter values. The
    // block has to start at a multiple of 8 from the start of the data.
    const std::size_t block = at + length;
    EXPECT_EQ(block % 8, 0u);
    instances.push_back({Utf16At(data, at + U32(data, at + 16), U32(data, at + 20)),
                         U32(data, block + id_offset), U32(data, block + parent_offset)});
    // The block's first number is its length including itself, which leads to the next instance.
    // After the last one the walk must land exactly on the end of the object.
    at = block + U32(data, block);
  }
  EXPECT_EQ(at, object + U32(data, object));  // TotalByteLength
  return instances;
}

TEST(PerformanceDataTest, ProcessObjectListsTheMachinesPrograms) {
  testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  ASSERT_TRUE(SetProgramMapping(kHelper, kHelperHost));
  // Created before the child starts, so the name on its command line already exists. It is a
  // manual-reset event and starts unset.
  HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, "vrnl-perf-stop");
  // The quotes keep the blank in "Program Files" from splitting the program's path. The text is a
  // modifiable string because CreateProcess takes a non-const command line.
  std::string line = "\"" + kHelper + "\" wait vrnl-perf-stop";
  PROCESS_INFORMATION child{};
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &child));

  // 64 bytes cannot hold the block, and the call must say so instead of returning part of it.
  std::vector<BYTE> data(64);
  EXPECT_EQ(Query("230", &data), ERROR_MORE_DATA);
  data.assign(65536, 0);
  DWORD type = 0;
  ASSERT_EQ(Query("230", &data, &type), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(Utf16At(data, 0, 8), "PERF");
  EXPECT_EQ(U32(data, 20), data.size());                             // TotalByteLength
  EXPECT_EQ(U32(data, 28), 1u);                                      // NumObjectTypes
  EXPECT_EQ(Utf16At(data, U32(data, 84), U32(data, 80)), "PERFPC");  // system name

  auto instances = ProcessInstances(data);
  // At least Idle, this process, the child and _Total.
  ASSERT_GE(instances.size(), 4u);
  EXPECT_EQ(instances.front().name, "Idle");
  EXPECT_EQ(instances.front().id, 0u);
  EXPECT_EQ(instances.back().name, "_Total");
  bool found_child = false;
  bool found_self = false;
  for (const auto& instance : instances) {
    if (instance.id == child.dwProcessId) {
      found_child = true;
      // The name comes without folder and extension, and the parent is this process, which started
      // the child.
      EXPECT_EQ(instance.name, "Helper");
      EXPECT_EQ(instance.parent, GetCurrentProcessId());
    }
    found_self = found_self || instance.id == GetCurrentProcessId();
  }
  EXPECT_TRUE(found_child);
  EXPECT_TRUE(found_self);

  // "Global" holds the object too; other names ask for objects this machine does not report.
  data.assign(65536, 0);
  ASSERT_EQ(Query("Global", &data), ERROR_SUCCESS);
  EXPECT_EQ(U32(data, 28), 1u);
  data.assign(65536, 0);
  // An object this machine does not report is no error: the query succeeds with a header that
  // counts no objects.
  ASSERT_EQ(Query("Costly", &data), ERROR_SUCCESS);
  EXPECT_EQ(U32(data, 28), 0u);
  EXPECT_EQ(RegCloseKey(HKEY_PERFORMANCE_DATA), ERROR_SUCCESS);

  // Lets the child finish and waits for it, so that it does not outlive the machine it runs on.
  SetEvent(stop);
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  CloseHandle(stop);
}

// The names of the counters sit where programs read them: index and name texts in turn.
TEST(PerformanceDataTest, CounterNamesOnNTAndNoPerformanceDataOn9x) {
  {
    // The inner block ends this machine before the Windows 98 one below is built.
    testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE,
                           "software\\microsoft\\windows nt\\currentversion\\perflib\\009", 0,
                           KEY_READ, &key),
              ERROR_SUCCESS);
    std::vector<char> text(4096);
    DWORD size = static_cast<DWORD>(text.size());
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueEx(key, "Counters", nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                              &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_MULTI_SZ);
    const std::string counters(text.data(), size);
    // Built by count, since a std::string made from the literal "\0" would be empty.
    const std::string nul(1, '\0');
    // The nulls on both sides make index and name match as whole strings, so an index such as 1230
    // would not pass for 230.
    EXPECT_NE(counters.find(nul + "230" + nul + "Process" + nul), std::string::npos);
    EXPECT_NE(counters.find(nul + "784" + nul + "ID Process" + nul), std::string::npos);
    // One null ends the last name and one ends the list.
    EXPECT_EQ(counters.substr(counters.size() - 2), nul + nul);
  }
  testing::TestMachine machine(TraitsOf(machine::OsVersion::kWin98));
  std::vector<BYTE> data(65536);
  // On Windows 98 the performance key is no valid handle at all, and the registry key with the
  // counter names is missing too.
  EXPECT_EQ(Query("230", &data), ERROR_INVALID_HANDLE);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE,
                         "software\\microsoft\\windows nt\\currentversion\\perflib\\009", 0,
                         KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace win
