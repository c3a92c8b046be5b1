/*
 * Looks up a constant table to translate between a special folder's key, shell folder id, pseudo
 * path and title. Each lookup scans the table from the start and answers an unknown input with
 * zero, an empty string or false. The path helpers work on the text alone, while titles come from
 * the engine's strings and one check reads the registry.
 */
#include "engine/storage/special_folders.h"

#include <array>
#include <cstdlib>

#include "engine/storage/engine_strings.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"

namespace {

struct SpecialFolder {
  const char* key;
  int csidl;
};

constexpr std::array<SpecialFolder, 4> kSpecialFolders = {{
    {"Personal", 5},
    {"My Pictures", 39},
    {"My Music", 13},
    {"My Video", 14},
}};

constexpr char kPseudoPathPrefix[] = "\\\\SpecialFolder?";

// The row of the key, or the end.
const SpecialFolder* FindKey(const std::string& key) {
  for (const SpecialFolder& folder : kSpecialFolders) {
    if (key == folder.key)
      return &folder;
  }
  return nullptr;
}

const SpecialFolder* FindCsidl(int csidl) {
  for (const SpecialFolder& folder : kSpecialFolders) {
    if (csidl == folder.csidl)
      return &folder;
  }
  return nullptr;
}

// Each row owns two consecutive strings, its own title and then the owner format, so row order is
// tied to string order. "My Music" is row 2: its title is base + 4, its owner format base + 5. The
// folder must be a reference into the table, not a copy, because the row number comes from pointer
// subtraction.
win::UINT TitleString(const SpecialFolder& folder, bool owner) {
  return kSpecialFolderTitleStrings + 2 * static_cast<win::UINT>(&folder - kSpecialFolders.data()) +
         (owner ? 1 : 0);
}

}  // namespace

int GetSpecialFolderCsidl(const std::string& key) {
  const SpecialFolder* folder = FindKey(key);
  return folder ? folder->csidl : 0;
}

std::string GetSpecialFolderKey(int csidl) {
  const SpecialFolder* folder = FindCsidl(csidl);
  return folder ? folder->key : std::string();
}

std::string GetSpecialFolderPseudoPath(int csidl) {
  const SpecialFolder* folder = FindCsidl(csidl);
  return folder ? MakeSpecialFolderPath(folder->key) : std::string();
}

std::string MakeSpecialFolderPath(const std::string& key) {
  return kPseudoPathPrefix + key;
}

std::string GetSpecialFolderKeyOfPath(const std::string& pseudo_path) {
  std::size_t mark = pseudo_path.find('?');
  if (mark == std::string::npos)
    return std::string();
  std::size_t end = pseudo_path.find('\\', mark + 1);
  // For "\\SpecialFolder?Personal\Letters" the mark is at 15 and the end at 24, so 8 characters
  // are taken: "Personal". Without a later backslash, npos as the count takes the rest.
  return pseudo_path.substr(mark + 1, end == std::string::npos ? end : end - mark - 1);
}

// Without a '?' the whole text is parsed. Text that does not begin with a number gives 0, which a
// caller cannot tell from a real 0.
int GetSpecialFolderIndex(const std::string& special_folder_name) {
  return std::atoi(special_folder_name.substr(0, special_folder_name.find('?')).c_str());
}

std::string GetSpecialFolderName(const std::string& special_folder_name) {
  std::size_t mark = special_folder_name.find('?');
  return mark == std::string::npos ? std::string() : special_folder_name.substr(mark + 1);
}

std::string GetSpecialFolderTitle(const std::string& key, bool owner) {
  const SpecialFolder* folder = FindKey(key);
  return folder ? LoadEngineString(TitleString(*folder, owner)) : std::string();
}

std::string GetSpecialFolderKeyOfTitle(const std::string& title) {
  for (const SpecialFolder& folder : kSpecialFolders) {
    // The empty check keeps an empty title from matching a title string that loads empty.
    if (!title.empty() && title == LoadEngineString(TitleString(folder, false)))
      return folder.key;
  }
  return std::string();
}

bool IsSpecialFolderTitle(const std::string& text) {
  return !GetSpecialFolderKeyOfTitle(text).empty();
}

bool IsSpecialFolderPseudoPath(const std::string& text) {
  for (const SpecialFolder& folder : kSpecialFolders) {
    if (text == MakeSpecialFolderPath(folder.key))
      return true;
  }
  return false;
}

std::string GetPathRoot(const std::string& path) {
  // The search starts behind a leading double backslash, which would otherwise end the root at
  // once. "C:\Temp" gives "C:".
  std::size_t from = path.starts_with("\\\\") ? 2 : 0;
  return path.substr(0, path.find('\\', from));
}

bool IsInSpecialFolder(const std::string& path) {
  return IsSpecialFolderPseudoPath(GetPathRoot(path));
}

bool IsShellFolderDefined(const std::string& key) {
  RegistryKey folders(
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  return folders.Open(win::KEY_READ) && folders.FindValue(key).IsValid();
}
