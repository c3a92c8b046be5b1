/*
 * Fills the list with the live machine's drives when the path is empty, and otherwise with the
 * entries of one folder. Load empties the list and records the path before it hands over to
 * LoadDrives or LoadFolder, which append an entry for each item found and mark it excluded from
 * its full path. Both loops stop as soon as the status is cancelled, and Load then answers false
 * whatever the loop returned.
 */
#include "engine/storage/local_file_list.h"

#include "engine/storage/file_titles.h"
#include "platform/res/version.h"
#include "platform/win/error.h"
#include "shared/files/file_helpers.h"
#include "shared/files/volume_access_iterator.h"
#include "shared/paths/folder_iterator.h"

namespace {

// The end of an enumeration that found nothing or ran out of entries.
bool IsNormalEnd(win::DWORD error) {
  return error == 0 || error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_NO_MORE_FILES;
}

}  // namespace

bool LocalFileList::Clone(std::unique_ptr<FileList>& list) const {
  auto clone = std::make_unique<LocalFileList>();
  ShareExclusions(*clone);
  list = std::move(clone);
  return true;
}

bool LocalFileList::Load(ListStatus& status, const FilePath& path) {
  GetEntries().clear();
  SetPath(path);
  SetSorted(false);
  bool loaded = path.IsEmpty() ? LoadDrives(status) : LoadFolder(status, path);
  return loaded && !status.IsCancelled();
}

bool LocalFileList::LoadDrives(ListStatus& status) {
  for (VolumeAccessIterator drive; drive.IsValid() && !status.IsCancelled(); drive.Next()) {
    VolumeAccess volume = drive.Current();
    std::string root = volume.Root();
    // The entry keeps the first two characters of the root, so "C:\" is listed as "C:", while the
    // exclusion below is looked up with the whole root.
    FileKYV entry(root.substr(0, 2), KYV::kPresent, GetVolumeType(volume),
                  FileKYV::kDirectoryAttribute, GetVolumeTitle(volume));
    entry.SetFlags(KYV::kExcluded, IsExcluded(root));
    GetEntries().push_back(std::move(entry));
  }
  return true;
}

bool LocalFileList::LoadFolder(ListStatus& status, const FilePath& path) {
  if (!PathExists(path.GetString())) {
    win::DWORD error = win::GetLastError();
    // A failed check can leave the last error at zero; a fixed code then stands in, so that a
    // refused folder still carries an error.
    status.SetErrorCode(error ? error : win::ERROR_PATH_NOT_FOUND);
    return false;
  }
  FolderIterator entries(path);
  for (; entries.IsValid() && !status.IsCancelled(); ++entries) {
    const win::WIN32_FIND_DATA& found = entries->GetFindData();
    std::string full_path = entries->GetFilePath().GetString();
    win::VS_FIXEDFILEINFO version{};
    // The tests run from left to right and stop at the first that fails, so the version resource
    // is read only for a non-directory with an executable extension that is not a 16-bit program.
    // When the reading fails the entry is built without a version and the listing goes on.
    bool with_version = !(found.dwFileAttributes & FileKYV::kDirectoryAttribute) &&
                        HasExecutableExtension(full_path) && !Is16BitExecutable(full_path) &&
                        GetFixedFileInfo(full_path, &version);
    FileKYV entry = with_version ? FileKYV(found, version) : FileKYV(found);
    entry.SetFlags(KYV::kPresent, true);
    entry.SetFlags(KYV::kExcluded, IsExcluded(full_path));
    GetEntries().push_back(std::move(entry));
  }
  // A failure in the middle of the folder fails the listing as one at its start does, so that
  // part of a folder is never taken for all of it.
  if (!status.IsCancelled() && !IsNormalEnd(entries.GetLastError().GetError())) {
    status.SetErrorCode(entries.GetLastError().GetError());
    return false;
  }
  return true;
}
