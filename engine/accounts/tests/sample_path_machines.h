// The two sample machines of the path-map tests, as the fixture script makes them: the source
// (SOURCE-PC, user Ann, a fixed data drive D: and a network drive F: on a share of its own) and
// the destination (DEST-PC, user Bob, a CD-ROM D:, a fixed E: and Program Files moved to
// E:\Programs). A test switches between them with UseSource and UseDestination; Store gives a
// map's "PthM" record.
#ifndef ENGINE_ACCOUNTS_TESTS_SAMPLE_PATH_MACHINES_H_
#define ENGINE_ACCOUNTS_TESTS_SAMPLE_PATH_MACHINES_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/accounts/path_map.h"
#include "platform/machine/machine_root.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/files/tests/sample_volumes.h"
#include "shared/files/volume_access.h"

namespace path_map_testing {

inline machine::MachineTraits Traits(const char* computer, const char* user) {
  machine::MachineTraits traits;
  traits.computer = computer;
  traits.user = user;
  return traits;
}

// The map's "PthM" record.
inline std::vector<win::BYTE> Store(PathMap& map) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    map.Serialize(archive);
    archive.Close();
  }
  std::vector<win::BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
  return bytes;
}

inline void SetText(win::HKEY root,
                    const std::string& key_path,
                    const std::string& name,
                    const std::string& text) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(root, key_path.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
            0);
  win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ,
                     reinterpret_cast<const win::BYTE*>(text.c_str()),
                     static_cast<win::DWORD>(text.size() + 1));
  win::RegCloseKey(key);
}

class SamplePathMachines {
 public:
  SamplePathMachines()
      : source_(Traits("SOURCE-PC", "Ann")), destination_(Traits("DEST-PC", "Bob")) {}

  // Call from SetUp (the helpers assert).
  void Build() {
    UseSource();
    sample_volumes::AddDrive(source_, 'D', machine::DriveType::kFixed, "DATA", "NTFS");
    sample_volumes::AddShare(source_, "Team", "Shared");
    ASSERT_TRUE(VolumeAccess(6).Connect("\\\\SOURCE-PC\\Team", nullptr, true));
    UseDestination();
    sample_volumes::AddDrive(destination_, 'D', machine::DriveType::kCdRom, "INSTALL_CD", "CDFS");
    sample_volumes::AddDrive(destination_, 'E', machine::DriveType::kFixed, "STORAGE", "NTFS");
    SetText(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
            "ProgramFilesDir", "E:\\Programs");
    UseSource();
  }

  void UseSource() const { machine::SetCurrentRoot(source_.root()); }
  void UseDestination() const { machine::SetCurrentRoot(destination_.root()); }

  const win::testing::TestMachine& source() const { return source_; }
  const win::testing::TestMachine& destination() const { return destination_; }

 private:
  win::testing::TestMachine source_;
  win::testing::TestMachine destination_;
};

}  // namespace path_map_testing

#endif  // ENGINE_ACCOUNTS_TESTS_SAMPLE_PATH_MACHINES_H_
