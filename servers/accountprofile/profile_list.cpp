/*
 * Reads profile names, folders and values out of the ProfileList key and decides whether a folder
 * may be deleted as one profile. Values come through QueryValue, which hands back type and bytes;
 * its callers accept only the types they can use and otherwise give nothing or a default.
 * FolderIsGuarded sets its target against the system folders and those from EntryFolders, after
 * Comparable has put them all into one form. The machine-wide names and the profiles folder are
 * computed at first use and kept, so a running process does not see later changes to them.
 */
#include "servers/accountprofile/profile_list.h"

#include <utility>

#include "platform/win/environment.h"
#include "platform/win/file_name.h"
#include "platform/win/registry.h"
#include "shared/paths/file_path.h"
#include "shared/paths/registry_key.h"

namespace profile_list {

namespace {

// Asks twice: without a buffer for the size, then with one of that size. A value that grows in
// between makes the second call fail, and the caller gets nothing, as for a missing value.
std::optional<std::pair<win::DWORD, std::vector<win::BYTE>>> QueryValue(win::HKEY key,
                                                                        const std::string& name) {
  win::DWORD type = 0;
  win::DWORD size = 0;
  if (win::RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) != 0)
    return std::nullopt;
  std::vector<win::BYTE> data(size);
  if (win::RegQueryValueEx(key, name.c_str(), nullptr, &type, data.data(), &size) != 0)
    return std::nullopt;
  data.resize(size);
  return std::make_pair(type, std::move(data));
}

// Registry text may or may not carry its terminating zero, so the text ends at the first zero or
// at the end of the data.
std::string TextOf(const std::vector<win::BYTE>& data) {
  std::string text(data.begin(), data.end());
  if (auto end = text.find('\0'); end != std::string::npos)
    text.resize(end);
  return text;
}

std::string Expand(const std::string& text) {
  win::DWORD size = win::ExpandEnvironmentStrings(text.c_str(), nullptr, 0);
  if (size == 0)
    return text;
  std::string expanded(size, '\0');
  size = win::ExpandEnvironmentStrings(text.c_str(), expanded.data(), size);
  // The count includes the terminating zero: "C:\WINDOWS\x" needs 13 and is cut to its 12
  // characters. A failed second call gives an empty text, a failed first one the text unexpanded.
  expanded.resize(size ? size - 1 : 0);
  return expanded;
}

#if !defined(VRNL_ACCOUNT_PROFILE_9X)
// A name kept in a ProfileList value, or its default when absent or not REG_SZ.
std::string ReadName(const char* value, const char* default_name) {
  RegistryKey key{std::string(kKeyPath)};
  if (key.Open(win::KEY_READ)) {
    auto found = QueryValue(key.GetKey(), value);
    if (found && found->first == win::REG_SZ)
      return TextOf(found->second);
  }
  return default_name;
}
#endif

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The folder as a comparable absolute text, without a trailing separator.
std::string Comparable(const std::string& folder) {
  FilePath path(folder);
  path.SetKind(FilePath::kDriveAbsolute);
  path.Normalize();
  std::string text = Lower(path.GetString());
  for (char& c : text) {
    if (c == '/')
      c = '\\';
  }
  // Three characters are a drive root: "c:\temp\" loses its separator, "c:\" keeps it.
  while (text.size() > 3 && text.back() == '\\')
    text.pop_back();
  return text;
}

// `inner` is `outer` or lies inside it.
bool Within(const std::string& inner, const std::string& outer) {
  if (outer.empty())
    return false;
  // The comparison is exact, so both texts must have been through Comparable.
  if (inner == outer)
    return true;
  // The separator keeps "c:\p\bobby" out of "c:\p\bob". A root already ends in one, and a second
  // would match nothing.
  const std::string prefix = outer.back() == '\\' ? outer : outer + "\\";
  return inner.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

#if defined(VRNL_ACCOUNT_PROFILE_9X)
const std::string& AllUsersName() {
  static const std::string name = "All Users";
  return name;
}

const std::string& DefaultUserName() {
  static const std::string name = ".Default";
  return name;
}

const std::string& ProfilesFolder() {
  static const std::string folder =
      FilePath(FilePath::GetWindowsDirectory(), "Profiles").GetString();
  return folder;
}
#else
const std::string& AllUsersName() {
  static const std::string name = ReadName("AllUsersProfile", "All Users");
  return name;
}

const std::string& DefaultUserName() {
  static const std::string name = ReadName("DefaultUserProfile", "Default User");
  return name;
}

const std::string& ProfilesFolder() {
  static const std::string folder = [] {
    RegistryKey key{std::string(kKeyPath)};
    if (key.Open(win::KEY_READ | win::KEY_CREATE_SUB_KEY | win::KEY_SET_VALUE)) {
      if (auto path = ReadPathValue(key.GetKey(), "ProfilesDirectory", ""))
        return *path;
    }
    return FilePath(FilePath::GetWindowsDirectory(), "Profiles").GetString();
  }();
  return folder;
}
#endif

std::optional<std::string> ReadPathValue(win::HKEY key,
                                         const std::string& name,
                                         const std::string& profile_folder) {
  auto found = QueryValue(key, name);
  if (!found)
    return std::nullopt;
  std::string text = TextOf(found->second);
  if (found->first == win::REG_SZ)
    return text;
  if (found->first != win::REG_EXPAND_SZ)
    return std::nullopt;
  static constexpr std::string_view kUserProfile = "%USERPROFILE%";
  // The environment names the profile of the account running this process, so the leading part
  // comes from the caller instead: with "C:\P\Ann", "%userprofile%\Desktop" gives
  // "C:\P\Ann\Desktop".
  if (text.size() >= kUserProfile.size() &&
      win::NamesEqual(std::string_view(text).substr(0, kUserProfile.size()), kUserProfile))
    return profile_folder + Expand(text.substr(kUserProfile.size()));
  return Expand(text);
}

std::optional<std::vector<win::BYTE>> ReadBinaryValue(win::HKEY key, const std::string& name) {
  auto found = QueryValue(key, name);
  if (!found || found->first != win::REG_BINARY)
    return std::nullopt;
  return std::move(found->second);
}

std::optional<std::string> RebasePath(const std::string& path,
                                      const std::string& from,
                                      const std::string& to) {
  std::string_view base = from;
  while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
    base.remove_suffix(1);
  if (base.empty() || path.size() < base.size() ||
      !win::NamesEqual(std::string_view(path).substr(0, base.size()), base))
    return std::nullopt;
  const std::string rest = path.substr(base.size());
  // With `from` "C:\P\Bob\" the base is 8 characters long; "C:\P\Bob\Desktop" leaves "\Desktop",
  // which goes behind `to` as it stands, so `to` should not end in a separator.
  if (!rest.empty() && rest.front() != '\\' && rest.front() != '/')
    return std::nullopt;
  return to + rest;
}

std::vector<std::pair<std::string, std::string>> EntryFolders() {
  std::vector<std::pair<std::string, std::string>> folders;
  RegistryKey list{std::string(kKeyPath)};
  if (!list.Open(win::KEY_READ))
    return folders;
  char name[256];
  for (win::DWORD index = 0;; ++index) {
    // The call overwrites the length with that of the name found, so it is set anew for each
    // entry.
    win::DWORD length = sizeof(name);
    if (win::RegEnumKeyEx(list.GetKey(), index, name, &length, nullptr, nullptr, nullptr,
                          nullptr) != 0)
      break;
    RegistryKey entry(list, std::string(name, length));
    if (!entry.Open(win::KEY_READ))
      continue;
    if (auto folder = ReadPathValue(entry.GetKey(), kFolderValueName, ""))
      folders.emplace_back(std::string(name, length), *folder);
  }
  return folders;
}

bool FolderIsGuarded(const std::string& folder, const std::string& key_name) {
  if (folder.empty())
    return true;
  const std::string target = Comparable(folder);
  if (target.size() <= 3 || (FilePath(folder).IsUNC() && FilePath(folder).GetDepth() <= 2))
    return true;
  const std::string profiles = Comparable(ProfilesFolder());
  const std::string system_folders[] = {
      Comparable(FilePath::GetWindowsDirectory().GetString()),
      Comparable(FilePath::GetSystemDirectory().GetString()),
      Comparable(FilePath::GetProgramFilesFolder().GetString()),
      profiles,
      Comparable(FilePath(FilePath(ProfilesFolder()), AllUsersName()).GetString()),
      Comparable(FilePath(FilePath(ProfilesFolder()), DefaultUserName()).GetString()),
  };
  for (const std::string& system_folder : system_folders) {
    // Only a target that is or holds a system folder is refused here: "c:\documents and settings"
    // is, but "c:\documents and settings\ann", which lies inside it, passes.
    if (Within(system_folder, target))
      return true;
  }
  for (const auto& [other_key, other_folder] : EntryFolders()) {
    // Without this skip a profile's own entry would guard it, and no listed profile could be
    // deleted.
    if (win::NamesEqual(other_key, key_name))
      continue;
    const std::string other = Comparable(other_folder);
    if (Within(other, target))
      return true;
  }
  return false;
}

}  // namespace profile_list
