/*
 * Fills a list of KYV entries from a machine reached through a DatabaseAccessClient. Load empties
 * the list, then branches on the path: an empty path probes the drive letters, another path
 * enumerates one folder. Both loops watch the ListStatus and can answer true after a cancel, so
 * Load checks the status once more before it reports success. Folder failures go through
 * ReportListingError, which can also stop the storage.
 */
#include "engine/storage/database_file_list.h"

#include <cstdio>
#include <string>

#include "engine/storage/database_access_client.h"
#include "engine/storage/database_list_errors.h"
#include "platform/res/version.h"
#include "platform/win/error.h"
#include "platform/win/find_file.h"
#include "platform/win/volumes.h"
#include "shared/files/file_helpers.h"

namespace {

int DriveTypeCode(win::UINT drive_type) {
  switch (drive_type) {
    case win::DRIVE_REMOVABLE:
      return FileKYV::kRemovableDrive;
    case win::DRIVE_FIXED:
      return FileKYV::kFixedDrive;
    case win::DRIVE_REMOTE:
      return FileKYV::kNetworkDrive;
    case win::DRIVE_CDROM:
      return FileKYV::kCdRomDrive;
    case win::DRIVE_RAMDISK:
      return FileKYV::kRamDisk;
    default:
      return FileKYV::kNoType;
  }
}

// A folder that is missing or empty at the start of its listing.
bool IsEmptyFolder(win::DWORD error) {
  return error == win::ERROR_PATH_NOT_FOUND || error == win::ERROR_NO_MORE_FILES ||
         error == win::ERROR_FILE_NOT_FOUND;
}

}  // namespace

DataBaseFileList::DataBaseFileList(DatabaseAccessClient* client, Storage* storage)
    : client_(client), with_versions_(client && client->GetCapability(6)), storage_(storage) {}

bool DataBaseFileList::Clone(std::unique_ptr<FileList>& list) const {
  auto clone = std::make_unique<DataBaseFileList>(client_, storage_);
  // The constructor has just asked the server again; copying the flag makes the clone record
  // versions exactly as its source does.
  clone->with_versions_ = with_versions_;
  ShareExclusions(*clone);
  list = std::move(clone);
  return true;
}

bool DataBaseFileList::Load(ListStatus& status, const FilePath& path) {
  GetEntries().clear();
  SetPath(path);
  SetSorted(false);
  if (!client_)
    return false;
  bool loaded = path.IsEmpty() ? LoadDrives(status) : LoadFolder(status, path);
  return loaded && !status.IsCancelled();
}

bool DataBaseFileList::LoadDrives(ListStatus& status) {
  for (char letter = 'A'; letter <= 'Z' && !status.IsCancelled(); ++letter) {
    char root[4] = {letter, ':', '\\', '\0'};
    win::UINT drive_type = client_->GetDriveType(root);
    if (drive_type == win::DRIVE_UNKNOWN || drive_type == win::DRIVE_NO_ROOT_DIR)
      continue;
    // Two characters are kept: the root "C:\" gives the entry "C:", which is also the text matched
    // against the exclusions.
    std::string name(root, 2);
    FileKYV entry(name, KYV::kPresent, DriveTypeCode(drive_type), FileKYV::kDirectoryAttribute);
    entry.SetFlags(KYV::kExcluded, IsExcluded(name));
    GetEntries().push_back(std::move(entry));
  }
  return true;
}

bool DataBaseFileList::LoadFolder(ListStatus& status, const FilePath& path) {
  win::WIN32_FIND_DATA found{};
  win::LONG_PTR find = client_->FindFirstFile(FilePath(path, "*.*").GetString(), &found);
  if (find == -1) {
    win::DWORD error = client_->GetLastError().GetError();
    if (IsEmptyFolder(error))
      return true;
    ReportListingError(status, storage_, error);
    return false;
  }
  // A cancel that ends the loop while entries remain leaves this true, and the error below is then
  // 0; it turns false only when FindNextFile fails.
  bool more = true;
  for (; more && !status.IsCancelled(); more = client_->FindNextFile(find, &found)) {
    std::string name = found.cFileName;
    if (name == "." || name == "..")
      continue;
    FilePath full_path(path, name);
    win::VS_FIXEDFILEINFO version{};
    // Short-circuiting keeps server calls down: a version is asked for only when the entry is a
    // file with an executable extension. If that call fails, the entry is built without a version.
    bool with_version =
        with_versions_ && !(found.dwFileAttributes & FileKYV::kDirectoryAttribute) &&
        HasExecutableExtension(name) && client_->GetFileVersion(full_path.GetString(), &version);
    FileKYV entry = with_version ? FileKYV(found, version) : FileKYV(found);
    entry.SetFlags(KYV::kPresent | KYV::kDataWritten, true);
    entry.SetDataLocation(KYV::kLiveData);
    entry.SetFlags(KYV::kExcluded, IsExcluded(full_path.GetString()));
    GetEntries().push_back(std::move(entry));
  }
  // Only running out of entries ends a folder: part of a folder is never taken for all of it.
  win::DWORD error = more ? 0 : client_->GetLastError().GetError();
  // Closing must wait until the enumeration's error has been read, as this call could replace the
  // client's last error.
  client_->FindClose(find);
  if (error != 0 && error != win::ERROR_NO_MORE_FILES) {
    ReportListingError(status, storage_, error);
    // Entries listed before the failure stay in the list, so callers must go by the result.
    return false;
  }
  return true;
}
