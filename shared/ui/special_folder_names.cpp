/*
 * Recognises pseudo paths by their prefix, compared through win::NamesEqual, and matches the rest
 * against four fixed names. IsSpecialFolderPath builds on GetSpecialFolderPathName, which gives an
 * empty name for other text.
 */
#include "shared/ui/special_folder_names.h"

#include "platform/win/file_name.h"

namespace {

constexpr std::string_view kPseudoPathPrefix = "\\\\SpecialFolder?";

}  // namespace

const std::array<std::string, 4>& SpecialFolderNames() {
  static const std::array<std::string, 4> names = {"Personal", "My Pictures", "My Music",
                                                   "My Video"};
  return names;
}

std::string GetSpecialFolderPathName(std::string_view path) {
  if (path.size() < kPseudoPathPrefix.size() ||
      !win::NamesEqual(path.substr(0, kPseudoPathPrefix.size()), kPseudoPathPrefix))
    return {};
  // A path that is the bare prefix gives an empty name, which IsSpecialFolderPath refuses.
  return std::string(path.substr(kPseudoPathPrefix.size()));
}

bool IsSpecialFolderPath(std::string_view path) {
  std::string name = GetSpecialFolderPathName(path);
  for (const std::string& known : SpecialFolderNames()) {
    if (!name.empty() && win::NamesEqual(name, known))
      return true;
  }
  return false;
}
