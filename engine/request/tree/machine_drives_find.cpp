/*
 * Wraps another find and adds one test, for drives. The constructor asks Windows once which
 * letters are the machine's own, and matching then uses that snapshot, so a drive mapped later is
 * not noticed.
 */
#include "engine/request/tree/machine_drives_find.h"

#include <string>

#include "engine/storage/file_kyv.h"
#include "platform/win/volumes.h"

namespace {

// The device prefix of a drive whose folder lies outside the machine.
constexpr std::string_view kHostFolderDevice = "\\??\\unix";

// The letter's index (0 for A:) of a path that starts with a drive; -1 for any other.
int DriveIndex(std::string_view path) {
  if (path.size() < 2 || path[1] != ':')
    return -1;
  // Clearing bit 0x20 folds case: 'c' (0x63) becomes 'C' (0x43), index 2. A digit such as '1'
  // becomes 0x11, falls outside the range and gives -1.
  const char letter = static_cast<char>(path[0] & ~0x20);
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

bool IsDriveType(int type) {
  switch (type) {
    case FileKYV::kRemovableDrive:
    case FileKYV::kFixedDrive:
    case FileKYV::kNetworkDrive:
    case FileKYV::kCdRomDrive:
    case FileKYV::kRamDisk:
    case FileKYV::kFloppyDrive:
      return true;
    default:
      return false;
  }
}

}  // namespace

MachineDrivesFind::MachineDrivesFind(const KYVFindPtr& find) : find_(find) {
  char device[1024];
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name{letter, ':'};
    const win::DWORD length = win::QueryDosDevice(name.c_str(), device, sizeof device);
    // A failed query returns 0, so a letter without a device is left out just like a host folder.
    machine_drives_[letter - 'A'] =
        length > 0 &&
        std::string_view(device).substr(0, kHostFolderDevice.size()) != kHostFolderDevice;
  }
}

bool MachineDrivesFind::IsOnMachineDrive(std::string_view path) const {
  const int index = DriveIndex(path);
  return index < 0 || machine_drives_[index];
}

bool MachineDrivesFind::Matches(const KYV& entry) const {
  if (find_ && !find_->Matches(entry))
    return false;
  const auto* file = dynamic_cast<const FileKYV*>(&entry);
  // The drive test is for entries named like "C:"; folders, files and longer names have already
  // passed the inner find and match.
  if (!file || !IsDriveType(file->GetType()) || file->GetName().size() != 2)
    return true;
  return IsOnMachineDrive(file->GetName());
}

KYVFindPtr MachineDrivesFind::Clone() const {
  // The copy shares the inner find until it is cloned too; otherwise a flag set on the clone would
  // also change the original.
  auto* clone = new MachineDrivesFind(*this);
  if (find_)
    clone->find_ = find_->Clone();
  return KYVFindPtr(clone);
}

bool MachineDrivesFind::IsContainersOnly() const {
  return find_ && find_->IsContainersOnly();
}

void MachineDrivesFind::SetContainersOnly(bool on) {
  if (find_)
    find_->SetContainersOnly(on);
}

bool MachineDrivesFind::IsSelectedOnly() const {
  return find_ && find_->IsSelectedOnly();
}

void MachineDrivesFind::SetSelectedOnly(bool on) {
  if (find_)
    find_->SetSelectedOnly(on);
}
