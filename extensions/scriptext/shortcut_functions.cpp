// What a shortcut file points at, for the script. The link is read only, with shared reading, so
// a read-only or open shortcut is read too and never changed.
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "shared/files/shortcut_file.h"

namespace {

std::string TrimSpaceAndQuotes(const std::string& text) {
  const char* const kTrimmed = " \t\r\n\"";
  size_t start = text.find_first_not_of(kTrimmed);
  if (start == std::string::npos)
    return "";
  return text.substr(start, text.find_last_not_of(kTrimmed) - start + 1);
}

std::string TextAfterLastBackslash(const std::string& text, bool whole_when_none) {
  size_t last = text.rfind('\\');
  if (last == std::string::npos)
    return whole_when_none ? text : "";
  return text.substr(last + 1);
}

}  // namespace

KYV_SCRIPT_EXPORT int GetShortcutInfo(const char* path) {
  extension::DeleteResult("ShortcutInfo");
  std::string target, arguments, folder;
  if (path && *path) {
    ShortcutFile link(FilePath(path), true);
    if (link.Load()) {
      target = link.GetTargetPath();
      arguments = TrimSpaceAndQuotes(link.GetArguments());
      folder = link.GetWorkingDirectory();
    }
  }
  extension::WriteResult("ShortcutInfo", "LinkPath", target);
  extension::WriteResult("ShortcutInfo", "LinkLeaf", TextAfterLastBackslash(target, true));
  extension::WriteResult("ShortcutInfo", "Arguments", arguments);
  extension::WriteResult("ShortcutInfo", "ArgLeaf", TextAfterLastBackslash(arguments, false));
  extension::WriteResult("ShortcutInfo", "StartIn", folder);
  return 0;
}
