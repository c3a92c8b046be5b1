/*
 * Works out how far the storage's file may grow and moves its position. RefreshSizeLimit takes the
 * path from the object GetFile() returns, turns that volume's file system into a file-size limit,
 * and passes the limit and the margin option back to the same file object, which answers with the
 * limit to keep and its reason. Until it has run, GetSizeLimit() gives 0.
 */
#include "engine/kyvfile/local_storage.h"

#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "platform/mfc/file.h"
#include "platform/win/volumes.h"
#include "shared/errors/string_utility.h"
#include "shared/files/talvora_file.h"
#include "shared/files/volume_access.h"
#include "shared/time/operating_system_info.h"

namespace {

// What a volume's file system allows a file to grow to.
enum FileSystemKind { kUnasked = 0, kFat = 1, kFat32 = 2, kNtfs = 3 };

constexpr win::ULONGLONG kMegabyte = 1048576;

std::int32_t IntOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options ? options->GetIntOption(name) : 0;
}

FileSystemKind KindOf(const std::string& path) {
  VolumeAccess volume(path);
  std::string root = volume.Root();
  // GetVolumeInformation wants a root that ends in a backslash, and a network share needs one as
  // much as a drive does.
  if (root.empty() || root.back() != '\\')
    root.push_back('\\');
  char name[9] = {};  // at most 8 characters
  if (!win::GetVolumeInformation(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name,
                                 sizeof name)) {
    return kUnasked;
  }
  // Tested before the name, so a network volume on Windows 9x counts as FAT even when it reports
  // NTFS.
  if (OperatingSystemInfo().Is9x() && volume.Type() == VolumeAccess::kRemote)
    return kFat;
  if (StringUtility::CompareNoCase(name, "NTFS") == 0)
    return kNtfs;
  if (StringUtility::CompareNoCase(name, "FAT32") == 0)
    return kFat32;
  return kFat;
}

}  // namespace

LocalStorage::~LocalStorage() = default;

std::int32_t LocalStorage::GetCompressionUsage() {
  return IntOption(option_names::kCompressionUsage);
}

win::ULONGLONG LocalStorage::GetFileSystemSizeLimit(const std::string& path) {
  switch (KindOf(path)) {
    case kNtfs:
      return ~win::ULONGLONG{0};
    case kFat32:
      // Widened to 64 bits before multiplying: an option of 4096 gives 4294967296 - 2 =
      // 4294967294, where a 32-bit product would overflow.
      return static_cast<win::ULONGLONG>(
          static_cast<std::int64_t>(IntOption(option_names::kMaxFAT32FileSizeMb)) * kMegabyte - 2);
    default:
      return static_cast<win::ULONGLONG>(
          static_cast<std::int64_t>(IntOption(option_names::kMaxFATFileSizeMb)) * kMegabyte - 1);
  }
}

win::ULONGLONG LocalStorage::RefreshSizeLimit() {
  TalvoraFile* file = GetFile();
  const win::ULONGLONG file_system_limit = GetFileSystemSizeLimit(file->GetFilePath());
  const auto margin = static_cast<win::DWORD>(IntOption(option_names::kFreeDiskSafetyMarginKb));
  size_limit_ = file->GetFreeSpace(&reason_, file_system_limit, margin);
  return size_limit_;
}

win::ULONGLONG LocalStorage::GetPosition() {
  return GetFile()->Seek64(0, mfc::CFile::current);
}

win::ULONGLONG LocalStorage::SeekFile(win::LONGLONG offset, win::UINT from) {
  return GetFile()->Seek64(offset, from);
}
