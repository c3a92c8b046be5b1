#include "engine/files/linked_shell_folders.h"

#include <algorithm>

#include "platform/win/registry.h"
#include "platform/win/walk_links.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"

namespace {

// My Documents, Desktop, Templates, My Music, My Pictures and My Video, in the order in which
// they claim a folder that several of them lead to.
constexpr int kShellFolders[] = {5, 16, 21, 13, 39, 14};

bool SamePath(const std::string& a, const std::string& b) {
  return StringUtility::ToUpper(a) == StringUtility::ToUpper(b);
}

// "C:\" for "C:\users\ann"; empty for a path that is not drive-absolute.
std::string DriveRoot(const std::string& path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
    return std::string();
  return path.substr(0, 3);
}

}  // namespace

LinkedShellFolders::LinkedShellFolders() {
  for (int csidl : kShellFolders) {
    const std::string path = FilePath::GetSpecialFolder(csidl, win::HKEY_CURRENT_USER).GetString();
    const std::string root = DriveRoot(path);
    if (root.empty() || win::IsWalkedInto(path, root))
      continue;
    Folder folder{path, win::HostFolderKey(path)};
    if (folder.host_key.empty())
      continue;
    if (std::none_of(folders_.begin(), folders_.end(),
                     [&](const Folder& other) { return other.host_key == folder.host_key; }))
      folders_.push_back(std::move(folder));
  }
}

bool LinkedShellFolders::Enters(const std::string& folder, const std::string& walk_root) const {
  for (const Folder& shell_folder : folders_) {
    if (SamePath(folder, shell_folder.path))
      return true;
  }
  if (!win::IsWalkedInto(folder, walk_root))
    return false;
  if (folders_.empty())
    return true;
  const std::string key = win::HostFolderKey(folder);
  return std::none_of(folders_.begin(), folders_.end(),
                      [&](const Folder& other) { return other.host_key == key; });
}
