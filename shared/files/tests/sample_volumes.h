// Drives and shares of a test machine, for the tests of volumes and of what lists them.
#ifndef SHARED_FILES_TESTS_SAMPLE_VOLUMES_H_
#define SHARED_FILES_TESTS_SAMPLE_VOLUMES_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/machine/drive_table.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"

namespace sample_volumes {

// A drive of its own folder, with its type, label and file system.
inline void AddDrive(const win::testing::TestMachine& machine,
                     char letter,
                     machine::DriveType type,
                     const char* label,
                     const char* file_system) {
  auto folder = machine.root() / (std::string("drive_") + letter);
  std::filesystem::create_directories(folder);
  machine.Link(static_cast<char>(letter | 0x20), folder);
  machine::DriveRecord record;
  record.letter = letter;
  record.type = type;
  record.label = label;
  record.file_system = file_system;
  machine::SetDriveRecord(machine.root(), record);
}

// Shares the folder C:\<folder> under `name`.
inline void AddShare(const win::testing::TestMachine& machine,
                     const char* name,
                     const std::string& folder) {
  std::filesystem::create_directories(machine.c() / folder);
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                                "SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares", 0,
                                nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  std::string data = "Path=C:\\" + folder + '\0' + '\0';
  win::RegSetValueEx(key, name, 0, win::REG_MULTI_SZ,
                     reinterpret_cast<const win::BYTE*>(data.data()),
                     static_cast<win::DWORD>(data.size()));
  win::RegCloseKey(key);
}

}  // namespace sample_volumes

#endif  // SHARED_FILES_TESTS_SAMPLE_VOLUMES_H_
