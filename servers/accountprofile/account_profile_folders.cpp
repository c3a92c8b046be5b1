// Profile folders and ProfileList entries as both builds make, copy and remove them: folder trees
// with two passes (count, then work) so that the Status range is known before the work starts,
// unique profile folder names, and the shell-folder paths of a copied profile.
#include <cstdio>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "servers/accountprofile/account_profile.h"
#include "servers/accountprofile/profile_list.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"
#include "shared/paths/wild_card_string.h"

namespace {

// Relative to the root of a user's hive: RelocateShellFolders puts LoadedKeyPath() before it and
// the name of one of the two shell-folder keys after it.
constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";

// Windows refuses to delete read-only files and folders, so the delete paths call this first. A
// path whose attributes can't be read is left alone, and the delete that follows reports the
// reason.
void ClearAttributes(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES)
    return;
  // Other bits survive: read-only, hidden and archive (0x23) become archive (0x20). Read-only
  // alone (0x01) becomes 0, and FILE_ATTRIBUTE_NORMAL is written in its place, as that is the
  // value Windows defines for no attributes.
  const win::DWORD kept = attributes & ~(win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN |
                                         win::FILE_ATTRIBUTE_SYSTEM);
  if (kept != attributes)
    win::SetFileAttributes(path.c_str(), kept ? kept : win::FILE_ATTRIBUTE_NORMAL);
}

// A link is removed itself; what it points at is not this profile's.
bool RemoveLink(const std::string& path, win::DWORD attributes) {
  ClearAttributes(path);
  // A link to a folder carries the directory bit and needs RemoveDirectory; a link to a file needs
  // DeleteFile. The caller passes the attributes it has already read, and ClearAttributes doesn't
  // touch the directory bit.
  return (attributes & win::FILE_ATTRIBUTE_DIRECTORY) ? win::RemoveDirectory(path.c_str())
                                                      : win::DeleteFile(path.c_str());
}

// False for a plain file at the path as well. CreateFolderPath uses that to reject a file standing
// where a folder is wanted, and CopyFolderTree uses the opposite answer to reject a folder
// standing where a file is wanted.
bool FolderExists(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool AccountProfile::RemoveProfileListEntry(const std::string& key_name) {
  RegistryKey list{std::string(profile_list::kKeyPath)};
  // DELETE is asked for together with read access because a subkey is removed through this handle.
  // Only a denied open counts as a failure; after another open error the entry is taken as gone.
  if (!list.Open(win::KEY_READ | win::DELETE)) {
    SetError(list.GetLastError() == static_cast<win::LONG>(win::ERROR_ACCESS_DENIED)
                 ? win::ERROR_ACCESS_DENIED
                 : 0);
    return last_error_ == 0;
  }
  list.DeleteSubKey(key_name);
  // An entry that is not there is as good as removed.
  const auto error = static_cast<win::DWORD>(list.GetLastError());
  SetError(error == win::ERROR_FILE_NOT_FOUND ? 0 : error);
  return last_error_ == 0;
}

bool AccountProfile::LoadHiveFile() {
  const std::string hive =
      FilePath(FilePath(ProfileFolder()), profile_list::kImageFileName).GetString();
  // Tested before LoadHive, so that a missing or unreachable hive file reports its own file error
  // and nothing is mounted under HKEY_USERS.
  if (win::GetFileAttributes(hive.c_str()) == win::INVALID_FILE_ATTRIBUTES)
    return FailWithThreadError();
  RegistryKey key(RegistryKey(win::HKEY_USERS), KeyName());
  if (!key.LoadHive(hive)) {
    SetError(static_cast<win::DWORD>(key.GetLastError()));
    return false;
  }
  // A count of 1 marks the hive as mounted by this object, the one state in which UnloadOwnHive
  // really unloads it.
  load_count_ = 1;
  SetError(0);
  return true;
}

bool AccountProfile::UnloadOwnHive() {
  // With a count of 0 or -1 the hive is not this object's to unload, so the count is just reset.
  // If unloading fails the count stays at 1 and the call can be repeated.
  if (load_count_ == 1) {
    RegistryKey key(RegistryKey(win::HKEY_USERS), KeyName());
    if (!key.UnloadHive()) {
      SetError(static_cast<win::DWORD>(key.GetLastError()));
      return false;
    }
  }
  load_count_ = 0;
  SetError(0);
  return true;
}

bool AccountProfile::DeleteProfileFolder(const std::string& key_name) {
  // A mounted hive keeps its file in the profile folder open, so deletion would stop halfway
  // through the tree.
  if (Loaded()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  // The entry names the folder; one that reaches beyond this profile is not wiped.
  const std::string folder = ProfileFolder();
  if (profile_list::FolderIsGuarded(folder, key_name)) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  // The folder goes before its ProfileList entry. If the deletion fails or is cancelled, the entry
  // still names what is left and a later call can carry on.
  if (!DeleteFolderTree(folder, status_))
    return false;
  return RemoveProfileListEntry(key_name);
}

bool AccountProfile::RemoveProfileListEntries(const std::vector<std::string>& key_names) {
  // Stops at the first entry that can't be removed; entries before it stay removed.
  for (const std::string& key_name : key_names) {
    if (!RemoveProfileListEntry(key_name))
      return false;
  }
  return true;
}

bool AccountProfile::DeleteFolderTree(const std::string& folder, const StatusPtr& status) {
  const win::DWORD attributes = win::GetFileAttributes(folder.c_str());
  // A folder that isn't there counts as deleted. Access denied is different: the folder may well
  // exist, so the work goes on and the real delete calls decide.
  if (attributes == win::INVALID_FILE_ATTRIBUTES &&
      win::GetLastError() != win::ERROR_ACCESS_DENIED) {
    SetError(0);
    return true;
  }
  if (attributes != win::INVALID_FILE_ATTRIBUTES &&
      (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT))
    return RemoveLink(folder, attributes) || FailWithThreadError();
  std::int32_t count = 0;
  // Only direct entries are counted. A folder with 3 files and a subfolder of 10 files gets the
  // range 0 to 4 here, and the subfolder's 10 steps run in a child Status of their own.
  for (FolderIterator entries{FilePath(folder)}; entries.IsValid(); ++entries)
    ++count;
  status->SetRange(0, count);
  for (FolderIterator entries{FilePath(folder)}; entries.IsValid(); ++entries) {
    const std::string path = entries->GetFilePath().GetString();
    status->SetStatusText("-" + path);
    const win::DWORD entry_attributes = entries->GetFindData().dwFileAttributes;
    // Tested before the directory bit, since a junction carries both. Taken as a plain directory,
    // it would be entered and the files of the folder it points at would be deleted.
    if (entry_attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!RemoveLink(path, entry_attributes))
        return FailWithThreadError();
    } else if (entry_attributes & win::FILE_ATTRIBUTE_DIRECTORY) {
      if (!DeleteFolderTree(path, status->CreateChildStatus(true)))
        return false;
    } else {
      ClearAttributes(path);
      if (!win::DeleteFile(path.c_str()))
        return FailWithThreadError();
    }
    status->IncrementStatus();
    // Cancelling leaves the folder partly deleted and returns false without setting an error, so
    // callers can't rely on the last error alone to explain a false result.
    if (status->IsCancelled())
      return false;
  }
  // Comes last because RemoveDirectory takes only an empty folder, and not a read-only one.
  ClearAttributes(folder);
  if (!win::RemoveDirectory(folder.c_str()))
    return FailWithThreadError();
  SetError(0);
  return !status->IsCancelled();
}

void AccountProfile::DiscardFolderTree(const std::string& folder) {
  // The error that made the clean-up necessary is put back at the end, so the caller reports that
  // one and not the outcome of the deletion, which is ignored.
  const win::DWORD error = last_error_;
  StatusPtr caller_status = status_;
  // A private Status: the caller's, perhaps cancelled, neither moves nor stops the clean-up.
  status_ = StatusPtr(new Status(0, 100));
  DeleteFolderTree(folder, status_);
  status_ = caller_status;
  SetError(error);
}

bool AccountProfile::CreateFolderPath(const std::string& path) {
  if (win::CreateDirectory(path.c_str(), nullptr))
    return true;
  win::DWORD error = win::GetLastError();
  if (error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND) {
    const FilePath parent = FilePath(path).GetParent();
    // Comparing the parent with the path ends the recursion at a root that is its own parent.
    if (!parent.IsEmpty() && parent.GetString() != path && CreateFolderPath(parent.GetString())) {
      if (win::CreateDirectory(path.c_str(), nullptr))
        return true;
      error = win::GetLastError();
    } else {
      return false;
    }
  }
  // A folder that exists already, perhaps made by someone else in the meantime, is as good as a
  // new one; a file of that name is an error.
  if (error == win::ERROR_ALREADY_EXISTS && FolderExists(path))
    return true;
  SetError(error);
  return false;
}

bool AccountProfile::CopyFolderTree(const std::string& source,
                                    const std::string& target,
                                    const std::string& pattern,
                                    const StatusPtr& status) {
  const WildCardString wanted(pattern);
  // Both passes use this one test, so the range matches the number of steps. Folders pass whatever
  // the pattern says: it filters only the files at the top level, as the recursion below continues
  // with "*.*".
  const auto counts = [&](const FolderIterator::Results& entry) {
    return (entry.GetFindData().dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) ||
           wanted.Matches(entry.GetFileName());
  };
  std::int32_t count = 0;
  for (FolderIterator entries{FilePath(source)}; entries.IsValid(); ++entries)
    count += counts(*entries) ? 1 : 0;
  status->SetRange(0, count);
  for (FolderIterator entries{FilePath(source)}; entries.IsValid(); ++entries) {
    if (status->IsCancelled())
      return false;
    if (!counts(*entries))
      continue;
    const std::string from = entries->GetFilePath().GetString();
    const std::string to = FilePath(FilePath(target), entries->GetFileName()).GetString();
    status->SetStatusText("+" + from);
    const win::DWORD attributes = entries->GetFindData().dwFileAttributes;
    if (attributes & win::FILE_ATTRIBUTE_DIRECTORY) {
      if (!CreateFolderPath(to) ||
          !CopyFolderTree(from, to, "*.*", status->CreateChildStatus(true)))
        return false;
      // Set after the contents are copied. The directory bit is dropped because SetFileAttributes
      // can't set it; a folder with no other attribute gets FILE_ATTRIBUTE_NORMAL.
      const win::DWORD kept = attributes & ~win::FILE_ATTRIBUTE_DIRECTORY;
      win::SetFileAttributes(to.c_str(), kept ? kept : win::FILE_ATTRIBUTE_NORMAL);
    } else if (!win::CopyFile(from.c_str(), to.c_str(), true)) {
      // A file that is there already is kept, not overwritten.
      const win::DWORD error = win::GetLastError();
      // An existing file counts as copied, but a folder occupying the file's name is still
      // reported as an error.
      if ((error != win::ERROR_FILE_EXISTS && error != win::ERROR_ALREADY_EXISTS) ||
          FolderExists(to)) {
        SetError(error);
        return false;
      }
    }
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}

std::string AccountProfile::MakeUniqueProfileFolder() {
  std::string folder = FilePath(FilePath(ProfilesFolder()), NewProfileFolderName()).GetString();
  if (win::GetFileAttributes(folder.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
    const std::string base = folder;
    // If ann.SALES is taken, ann.SALES.000 is tried, then ann.SALES.001 and so on. Three digits
    // are a minimum width: number 1000 gives .1000, and the largest int still fits the buffer.
    for (int number = 0;; ++number) {
      char suffix[16];
      std::snprintf(suffix, sizeof(suffix), ".%03d", number);
      folder = base + suffix;
      if (win::GetFileAttributes(folder.c_str()) == win::INVALID_FILE_ATTRIBUTES)
        break;
    }
  }
  // The folder is created here, not just named, so that the name is taken when the caller gets it.
  // An empty result means that creation failed.
  if (!CreateFolderPath(folder))
    return {};
  return folder;
}

bool AccountProfile::HoldsHive(const std::string& folder) {
  const std::string hive = FilePath(FilePath(folder), profile_list::kImageFileName).GetString();
  if (win::GetFileAttributes(hive.c_str()) != win::INVALID_FILE_ATTRIBUTES)
    return true;
  return FailWithThreadError();
}

bool AccountProfile::RelocateShellFolders(const std::string& source, const std::string& target) {
  // Keeps the hive mounted for the length of this function. Loaded() then tells whether there is a
  // hive to work on, whoever mounted it.
  ScopedHiveLoad hive(*this);
  if (!Loaded())
    return false;
  for (const char* name : {"Shell Folders", "User Shell Folders"}) {
    RegistryKey key(LoadedKeyPath() + "\\" + kShellFoldersKey + "\\" + name);
    if (!key.Open(win::KEY_READ | win::KEY_CREATE_SUB_KEY | win::KEY_SET_VALUE))
      continue;
    for (auto value = key.BeginValues(); value.IsValid(); ++value) {
      if (value->GetType() != win::REG_SZ && value->GetType() != win::REG_EXPAND_SZ)
        continue;
      // RebasePath gives no value for a path it doesn't move, and such a value stays as it is. A
      // moved path is stored as REG_SZ, whichever of the two types it had.
      auto moved = profile_list::RebasePath(value->GetString(), source, target);
      if (!moved)
        continue;
      if (!key.SetValue(RegistryValue(*moved, value->GetName(), win::REG_SZ))) {
        SetError(static_cast<win::DWORD>(key.GetLastError()));
        return false;
      }
    }
  }
  return true;
}

// Finds entries of other accounts that name the same folder. Its own entry is left out, so the
// result can go to RemoveProfileListEntries without losing the current profile's entry.
std::vector<std::string> AccountProfile::StaleProfileEntries(const std::string& folder) {
  const std::string own = KeyName();
  std::vector<std::string> stale;
  for (const auto& [key_name, entry_folder] : profile_list::EntryFolders()) {
    if (!win::NamesEqual(key_name, own) && FilePath(entry_folder) == FilePath(folder))
      stale.push_back(key_name);
  }
  return stale;
}

bool AccountProfile::IsCurrentUserProfileFolder(const std::string& folder) {
  win::ComObject<AccountProfile>* caller = nullptr;
  // If the object can't be made, the folder is reported as the current user's, which is the
  // cautious answer for a caller about to change or delete it.
  if (win::FAILED(win::ComObject<AccountProfile>::CreateInstance(&caller)))
    return true;
  win::ComPtr<win::IUnknown> held(caller->GetControllingUnknown());
  // A new object has no identity set, and on NT Identifier() then falls back to the user of the
  // caller's token, so its ProfileFolder() is the caller's own.
  return FilePath(static_cast<AccountProfile*>(caller)->ProfileFolder()) == FilePath(folder);
}
