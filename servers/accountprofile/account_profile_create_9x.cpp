// Making Windows 9x profiles: from the default user's hive and the system's profile-reconciliation
// entries (Create), from a copy of a profile folder (Copy), or by taking a folder over (Take); and
// adding a shell folder to a profile through a reconciliation entry of its own.
#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "servers/accountprofile/account_profile.h"
#include "servers/accountprofile/profile_list.h"
#include "shared/paths/file_path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

using win::BSTR;
using win::HRESULT;

namespace {

constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kReconciliation[] = "ProfileReconciliation";
// CreateShellFolder puts the entries for programs and startup here, and CreateProfileFromDefaults
// applies this list after the first one.
constexpr char kSecondaryReconciliation[] = "SecondaryProfileReconciliation";
constexpr char kUserShellFoldersKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// Stands for the Windows folder at the start of a DefaultDir value, which keeps the entry free of
// a fixed drive and path.
constexpr char kWindowsFolderMark[] = "*windir";

// With root HKEY_USERS\Ann and name Shell Folders this gives
// HKEY_USERS\Ann\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders.
std::string ExplorerKey(const std::string& root, const char* name) {
  return root + "\\" + kCurrentVersion + "\\Explorer\\" + name;
}

// A REG_SZ value of `key`; nothing when missing or of another type.
std::optional<std::string> TextValue(const RegistryKey& key, const std::string& name) {
  // The search runs on a copy, which leaves the caller's const key alone. REG_EXPAND_SZ is
  // accepted as well as REG_SZ.
  RegistryKey copy(key);
  auto value = copy.FindValue(name);
  if (!value.IsValid() ||
      (value->GetType() != win::REG_SZ && value->GetType() != win::REG_EXPAND_SZ))
    return std::nullopt;
  return value->GetString();
}

// Splits at commas and semicolons and drops empty pieces, so "*.lnk;,*.pif" gives "*.lnk" and
// "*.pif". The semicolon added to the input flushes the last pattern. An empty string gives no
// patterns, and its entry then copies no files.
std::vector<std::string> SplitPatterns(const std::string& names) {
  std::vector<std::string> patterns;
  std::string pattern;
  for (char c : names + ";") {
    if (c == ',' || c == ';') {
      if (!pattern.empty())
        patterns.push_back(pattern);
      pattern.clear();
    } else {
      pattern += c;
    }
  }
  return patterns;
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// A user who already has a profile, or who is logged on, counts as success and nothing is made.
// That test comes before the MultiUserSystem one, so it holds even where profiles are switched
// off.
bool AccountProfile::CreateProfileStep() {
  Resolve9x();
  if (ExistingProfile() || LoggedAccount())
    return true;
  if (!MultiUserSystem()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  const std::string folder = MakeUniqueProfileFolder();
  if (folder.empty())
    return false;
  if (CreateProfileFromDefaults(folder))
    return true;
  // The undo inside CreateProfileFromDefaults can run before its ScopedHiveLoad goes out of scope.
  // This second call runs after that scope has ended.
  DiscardFolderTree(folder);
  return false;
}

// A null path is the one case that returns E_POINTER. Other refusals and failures return S_FALSE.
// An existing profile is no reason to refuse: the user's entry is then pointed at the new folder.
HRESULT AccountProfile::Copy(BSTR profile_folder_path) {
  if (!profile_folder_path)
    return win::E_POINTER;
  const std::string source = win::BstrToAnsi(profile_folder_path).value_or("");
  Resolve9x();
  if (LoggedAccount() || !MultiUserSystem()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return win::S_FALSE;
  }
  const std::string folder = MakeUniqueProfileFolder();
  if (folder.empty())
    return win::S_FALSE;
  // A shared profile is the Windows folder itself: the new profile is made from the defaults.
  const bool made = FilePath(source) == FilePath::GetWindowsDirectory()
                        ? CreateProfileFromDefaults(folder)
                        : Copy9x(source, folder);
  if (made)
    return win::S_OK;
  // Copy9x returns without its own undo when the source holds no hive, so the freshly made folder
  // has to be removed here.
  DiscardFolderTree(folder);
  return win::S_FALSE;
}

// Makes an existing folder the user's profile by writing the ProfileList entry alone; no files are
// copied or moved. MultiUserSystem is not asked, unlike in Copy.
HRESULT AccountProfile::Take(BSTR profile_folder_path) {
  if (!profile_folder_path)
    return win::E_POINTER;
  const std::string folder = win::BstrToAnsi(profile_folder_path).value_or("");
  // The default user, the logged-on user and the current user's folder are refused before anything
  // is read from the folder or written.
  if (IsDefaultUser() || LoggedAccount() || IsCurrentUserProfileFolder(folder)) {
    SetError(win::ERROR_ACCESS_DENIED);
    return win::S_FALSE;
  }
  if (!HoldsHive(folder))
    return win::S_FALSE;
  // Other users' entries on this folder go only once the folder is this user's.
  const std::vector<std::string> stale = FilePath(folder) == FilePath::GetWindowsDirectory()
                                             ? std::vector<std::string>()
                                             : StaleProfileEntries(folder);
  // The stale list was gathered above, before this write puts the user's own entry on the same
  // folder. For the Windows folder the list is empty, since several users may share it.
  if (!WriteProfileFolder(folder))
    return win::S_FALSE;
  // S_FALSE here means that clearing the other entries failed; the folder is already this user's
  // by then.
  return RemoveProfileListEntries(stale) ? win::S_OK : win::S_FALSE;
}

bool AccountProfile::WriteProfileFolder(const std::string& folder) {
  RegistryKey entry(ProfileKeyPath());
  // The || stops at the first failing call, so the error read below belongs to the call that
  // failed.
  if (!entry.Create(0, RegistryKey::kFullAccess) ||
      !entry.SetValue(RegistryValue(folder, profile_list::kFolderValueName, win::REG_SZ))) {
    SetError(static_cast<win::DWORD>(entry.GetLastError()));
    return false;
  }
  return true;
}

bool AccountProfile::Copy9x(const std::string& source, const std::string& target) {
  // Keeps the error of the failing step across the cleanup calls, which may set one of their own.
  // It returns false so that a step can end with return undo().
  const auto undo = [&] {
    const win::DWORD error = last_error_;
    RemoveProfileListEntry(KeyName());
    DiscardFolderTree(target);
    SetError(error);
    return false;
  };
  if (!HoldsHive(source))
    return false;
  // Three units: the folder copy, the entry and the shell folders.
  status_->SetRange(0, 3);
  if (!CopyFolderTree(source, target, "*.*", status_->CreateChildStatus(true)))
    return undo();
  status_->IncrementStatus();
  // From here on ProfileFolder answers with the target, so the step that follows works on the new
  // profile and not on the Windows folder.
  if (!WriteProfileFolder(target))
    return undo();
  status_->IncrementStatus();
  if (!RelocateShellFolders(source, target))
    return undo();
  status_->IncrementStatus();
  // A cancel that arrives during the last step is caught here and undone like a failure.
  if (status_->IsCancelled())
    return undo();
  return true;
}

bool AccountProfile::CreateProfileFromDefaults(const std::string& folder) {
  const auto undo = [&] {
    const win::DWORD error = last_error_;
    RemoveProfileListEntry(KeyName());
    DiscardFolderTree(folder);
    SetError(error);
    return false;
  };
  // The default user's hive is reached under HKEY_USERS and written through the registry into the
  // new folder, as that profile's hive file.
  FilePath hive_file(FilePath(folder), profile_list::kImageFileName);
  hive_file.SetKind(FilePath::kDriveAbsolute);
  RegistryKey defaults("HKEY_USERS\\" + profile_list::DefaultUserName());
  if (!defaults.Open(win::KEY_READ) || !defaults.SaveHive(hive_file.GetString())) {
    SetError(static_cast<win::DWORD>(defaults.GetLastError()));
    return undo();
  }
  // Has to come before the hive is loaded. Without the entry ProfileFolder falls back to the
  // Windows folder, the profile counts as shared, and LoadedKeyPath names the default user's hive,
  // so the writes below would land there.
  if (!WriteProfileFolder(folder))
    return undo();
  ScopedHiveLoad hive(*this);
  // ScopedHiveLoad hands back no result here, so the load is confirmed by asking for the key.
  if (!Loaded())
    return undo();
  const std::string root = LoadedKeyPath();
  RegistryKey shell_folders(ExplorerKey(root, "Shell Folders"));
  RegistryKey user_shell_folders(ExplorerKey(root, "User Shell Folders"));
  // Both keys must already be in the hive saved from the defaults; they are opened and not
  // created. Read access is enough, since ApplyReconciliationEntry opens its own handle for
  // writing.
  for (RegistryKey* key : {&shell_folders, &user_shell_folders}) {
    if (!key->Open(win::KEY_READ)) {
      SetError(static_cast<win::DWORD>(key->GetLastError()));
      return undo();
    }
  }
  // The entries of both lists are gathered before the first is applied, so the progress range is
  // known in advance.
  std::vector<RegistryKey> entries;
  for (const char* name : {kReconciliation, kSecondaryReconciliation}) {
    // The entries come from the current user's hive, not from the new one. A list that does not
    // open is passed over.
    RegistryKey list(std::string("HKEY_CURRENT_USER\\") + kCurrentVersion + "\\" + name);
    if (!list.Open(win::KEY_READ))
      continue;
    for (auto entry = list.BeginSubKeys(); entry.IsValid(); ++entry)
      entries.emplace_back(list, entry.GetCurrentName());
  }
  status_->SetRange(0, static_cast<std::int32_t>(entries.size()));
  for (RegistryKey& entry : entries) {
    if (status_->IsCancelled())
      return undo();
    // An entry that does not open is skipped but still counted as progress.
    if (entry.Open(win::KEY_READ) &&
        !ApplyReconciliationEntry(entry, shell_folders, user_shell_folders, folder,
                                  status_->CreateChildStatus(true)))
      return undo();
    status_->IncrementStatus();
  }
  // The new hive must carry a reconciliation list of its own. It can come here only from the
  // default user's hive, so defaults without one fail the whole creation.
  RegistryKey own_list(root + "\\" + kCurrentVersion + "\\" + kReconciliation);
  if (!own_list.Open(win::KEY_READ)) {
    SetError(static_cast<win::DWORD>(own_list.GetLastError()));
    return undo();
  }
  if (status_->IsCancelled())
    return undo();
  return true;
}

bool AccountProfile::ApplyReconciliationEntry(const RegistryKey& entry,
                                              const RegistryKey& shell_folders,
                                              const RegistryKey& user_shell_folders,
                                              const std::string& profile_folder,
                                              const StatusPtr& status) {
  const auto default_dir = TextValue(entry, "DefaultDir");
  const auto names = TextValue(entry, "Name");
  const auto reg_value = TextValue(entry, "RegValue");
  const auto local_file = profile_list::ReadPathValue(entry.GetKey(), "LocalFile", profile_folder);
  // An entry without a value name or a local folder has nothing to set up and is passed over as
  // done.
  if (!reg_value || !local_file)
    return !status->IsCancelled();
  // With the profile folder C:\Windows\Profiles\Ann and LocalFile "Desktop" this is
  // C:\Windows\Profiles\Ann\Desktop.
  const std::string local = FilePath(FilePath(profile_folder), *local_file).GetString();
  if (!CreateFolderPath(local))
    return false;
  // Files are copied when the entry has both a source folder and patterns. Otherwise the folder is
  // made and recorded without them.
  if (default_dir && names) {
    std::string source = *default_dir;
    // The mark is 7 characters long, so "*windir\Desktop" keeps "\Desktop" and becomes
    // C:\Windows\Desktop when Windows is in C:\Windows.
    const std::size_t mark = std::string(kWindowsFolderMark).size();
    if (source.size() >= mark &&
        win::NamesEqual(std::string_view(source).substr(0, mark), kWindowsFolderMark))
      source = FilePath::GetWindowsDirectory().GetString() + source.substr(mark);
    // A source that is the target folder itself is left alone, which avoids copying files onto
    // themselves.
    if (FilePath(source) != FilePath(local)) {
      const std::vector<std::string> patterns = SplitPatterns(*names);
      status->SetRange(0, static_cast<std::int32_t>(patterns.size()));
      // CopyFolderTree takes one pattern at a time, so the source is walked once for each pattern.
      for (const std::string& pattern : patterns) {
        status->SetStatusText("+" + source);
        if (!CopyFolderTree(source, local, pattern, status->CreateChildStatus(true)))
          return false;
        status->IncrementStatus();
      }
    }
  }
  const std::string& key_path = entry.GetName();
  // An empty RegValue means that the entry's own key name is the value name: a path ending in
  // "\Desktop" gives "Desktop". Without a backslash rfind returns npos, npos + 1 wraps to 0, and
  // the whole name is used.
  const std::string value_name =
      reg_value->empty() ? key_path.substr(key_path.rfind('\\') + 1) : *reg_value;
  for (const RegistryKey* key : {&shell_folders, &user_shell_folders}) {
    // Opens a separate handle with write access, because the caller may hold the key for reading
    // only.
    RegistryKey target(key->GetKey(), win::KEY_SET_VALUE);
    if (!target.IsOpen() || !target.SetValue(RegistryValue(local, value_name, win::REG_SZ))) {
      SetError(static_cast<win::DWORD>(target.GetLastError()));
      return false;
    }
  }
  return !status->IsCancelled();
}

HRESULT AccountProfile::CreateShellFolder(BSTR value_name_text, BSTR folder_name_text) {
  // Lower case lets the comparisons below match however the caller wrote the name. It also becomes
  // the name of the entry's key. A null name is treated as empty.
  const std::string value_name =
      Lower(value_name_text ? win::BstrToAnsi(value_name_text).value_or("") : "");
  std::string folder_name = folder_name_text ? win::BstrToAnsi(folder_name_text).value_or("") : "";
  ScopedHiveLoad hive(*this);
  if (!Loaded())
    return win::S_FALSE;
  const bool start_menu_child = value_name == "programs" || value_name == "startup";
  const bool start_menu = start_menu_child || value_name == "start menu";
  // Programs and startup keep their relative path, such as "Start Menu\Programs", because they lie
  // inside another shell folder. For other names the last component is kept, so "C:\Data\Desktop"
  // becomes "Desktop".
  if (!start_menu_child)
    folder_name = FilePath(folder_name).GetLastComponent();
  const std::string root = LoadedKeyPath();
  const std::string windows = FilePath::GetWindowsDirectory().GetString();

  RegistryKey shell_folders(ExplorerKey(root, "Shell Folders"));
  RegistryKey user_shell_folders(ExplorerKey(root, "User Shell Folders"));
  for (RegistryKey* key : {&shell_folders, &user_shell_folders}) {
    // Missing keys are created here, whereas CreateProfileFromDefaults fails without them.
    if (!key->Create(0, RegistryKey::kFullAccess)) {
      SetError(static_cast<win::DWORD>(key->GetLastError()));
      return win::S_FALSE;
    }
  }
  // The profile's present shell folder is the source of the files. Without one it is the folder of
  // that name under Windows.
  const std::string default_folder =
      TextValue(shell_folders, value_name)
          .value_or(FilePath(FilePath(windows), folder_name).GetString());

  RegistryKey entry(root + "\\" + kCurrentVersion + "\\" +
                    (start_menu_child ? kSecondaryReconciliation : kReconciliation) + "\\" +
                    value_name);
  // An existing entry is applied as it stands; the caller's folder name does not change its
  // values.
  if (entry.Exists()) {
    if (!entry.Open(win::KEY_READ)) {
      SetError(static_cast<win::DWORD>(entry.GetLastError()));
      return win::S_FALSE;
    }
  } else {
    // For "Start Menu\Programs" CentralFile is "Programs" while LocalFile keeps the whole relative
    // path. The start menu folders take shortcut files, and other folders take everything.
    std::vector<RegistryValue> values = {
        RegistryValue(FilePath(folder_name).GetLastComponent(), "CentralFile", win::REG_SZ),
        RegistryValue(folder_name, "LocalFile", win::REG_SZ),
        RegistryValue(win::DWORD{1}, "MustBeRelative"),
        RegistryValue(start_menu ? "*.lnk;*.pif;*.url" : "*.*", "Name", win::REG_SZ),
        RegistryValue(kUserShellFoldersKey, "RegKey", win::REG_SZ),
        RegistryValue(value_name, "RegValue", win::REG_SZ),
    };
    // Without DefaultDir, ApplyReconciliationEntry copies nothing, so a source folder that does
    // not exist leads to an empty shell folder instead of a failed copy.
    if (win::GetFileAttributes(default_folder.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
      // With Windows in C:\Windows, C:\Windows\Desktop is stored as "*windir\Desktop", which
      // ApplyReconciliationEntry turns back into the same path. The Windows folder itself and
      // folders outside it are stored in full.
      const bool in_windows = default_folder.size() > windows.size() &&
                              default_folder.compare(0, windows.size(), windows) == 0;
      values.emplace_back(
          in_windows ? kWindowsFolderMark + default_folder.substr(windows.size()) : default_folder,
          "DefaultDir", win::REG_SZ);
    }
    if (start_menu_child)
      values.emplace_back("Start Menu", "ParentKey", win::REG_SZ);
    if (!entry.Create(0, RegistryKey::kFullAccess)) {
      SetError(static_cast<win::DWORD>(entry.GetLastError()));
      return win::S_FALSE;
    }
    for (const RegistryValue& value : values) {
      if (!entry.SetValue(value)) {
        SetError(static_cast<win::DWORD>(entry.GetLastError()));
        return win::S_FALSE;
      }
    }
  }
  // Applies the entry to this profile at once, using the object's own Status instead of a child.
  return ApplyReconciliationEntry(entry, shell_folders, user_shell_folders, ProfileFolder(),
                                  status_)
             ? win::S_OK
             : win::S_FALSE;
}
