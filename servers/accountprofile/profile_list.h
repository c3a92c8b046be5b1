// The profile store as the account-profile server reads it: the ProfileList key, the machine-wide
// profile names and folders, and paths kept in registry values. On the Windows NT family the
// entries are named by SID, on Windows 9x by user name.
#ifndef SERVERS_ACCOUNTPROFILE_PROFILE_LIST_H_
#define SERVERS_ACCOUNTPROFILE_PROFILE_LIST_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace profile_list {

#if defined(VRNL_ACCOUNT_PROFILE_9X)
inline constexpr char kKeyPath[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
inline constexpr char kImageFileName[] = "User.dat";
#else
inline constexpr char kKeyPath[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
inline constexpr char kImageFileName[] = "NTUser.dat";
#endif
inline constexpr char kFolderValueName[] = "ProfileImagePath";

// Read once per process.
const std::string& AllUsersName();
const std::string& DefaultUserName();
const std::string& ProfilesFolder();

// A value holding a path: REG_SZ as it stands; REG_EXPAND_SZ with a leading "%USERPROFILE%"
// replaced by `profile_folder` and the rest expanded from the environment. Nothing for a missing
// value or another type.
std::optional<std::string> ReadPathValue(win::HKEY key,
                                         const std::string& name,
                                         const std::string& profile_folder);
// The raw bytes of a REG_BINARY value.
std::optional<std::vector<win::BYTE>> ReadBinaryValue(win::HKEY key, const std::string& name);

// `path` with its leading folder `from` replaced by `to`; nothing when `path` is not `from` or
// inside it. Whole components are compared, ignoring case: "C:\\Profiles\\Bob" is not a
// beginning of "C:\\Profiles\\Bobby".
std::optional<std::string> RebasePath(const std::string& path,
                                      const std::string& from,
                                      const std::string& to);

// The profile folder of every entry, by key name.
std::vector<std::pair<std::string, std::string>> EntryFolders();

// Whether deleting `folder` as the profile of entry `key_name` would reach beyond that profile:
// a drive root, the Windows, system or program folders, the profiles folder, the all-users or
// default-user profile, or a folder another entry uses (or one holding it).
bool FolderIsGuarded(const std::string& folder, const std::string& key_name);

}  // namespace profile_list

#endif  // SERVERS_ACCOUNTPROFILE_PROFILE_LIST_H_
