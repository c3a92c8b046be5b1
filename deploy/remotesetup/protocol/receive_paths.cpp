/*
 * Maps the paths a connecting side names to local ones below the receive folder, or to none. Both
 * mappers accept only a confined relative path, join it to the folder and then check the length of
 * the result.
 */
#include "deploy/remotesetup/protocol/receive_paths.h"

#include <string_view>

#include "platform/win/types.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/confined_path.h"
#include "shared/paths/file_path.h"

namespace {

// A path Windows can open: shorter than MAX_PATH with its terminating zero.
std::optional<std::string> Openable(std::string path) {
  if (path.size() >= win::MAX_PATH)
    return std::nullopt;
  return path;
}

}  // namespace

std::string GetReceiveFolder() {
  return FilePath(FilePath::GetTempDirectory(), "Tethra").GetString();
}

std::optional<std::string> GetReceivePath(const std::string& root,
                                          const std::string& listed,
                                          const std::string& receive_folder) {
  // The size test comes first so that indexing at the root's length stays inside the listed path.
  // With the root C:\Setup, c:\setup\data\a.cab leaves data\a.cab, while C:\Setup2\a.cab fails at
  // the separator.
  if (root.empty() || listed.size() <= root.size() + 1 || listed[root.size()] != '\\' ||
      StringUtility::CompareNoCase(std::string_view(listed).substr(0, root.size()), root) != 0) {
    return std::nullopt;
  }
  const std::string remainder = listed.substr(root.size() + 1);
  if (!IsConfinedRelativePath(remainder))
    return std::nullopt;
  return Openable(receive_folder + "\\" + remainder);
}

std::optional<std::string> GetLaunchPath(const std::string& receive_folder,
                                         const std::string& launch_file) {
  if (!IsConfinedRelativePath(launch_file))
    return std::nullopt;
  return Openable(receive_folder + "\\" + launch_file);
}
