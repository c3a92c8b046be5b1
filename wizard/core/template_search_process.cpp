/*
 * Tries a file name in each folder of a list, then in a default folder, and stops at the first
 * hit. Search cuts the list into entries; TryFolder expands an entry, turns it into a full path
 * and tests it. ExpandVariable cuts out the name between two percent signs and ResolveVariable
 * finds its value. The found path is written only on success.
 */
#include "wizard/core/template_search_process.h"

#include <algorithm>
#include <cctype>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "shared/files/volume_access.h"
#include "shared/paths/file_path.h"

namespace {

constexpr char kShellFolders[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr int kFirstDrive = 1;
constexpr int kLastDrive = 26;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Only spaces are cut, not tabs; a text of nothing but spaces becomes empty.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A text value of the shell folders key under `root`; false when there is none.
bool ReadShellFolder(win::HKEY root, const std::string& name, std::string& value) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(root, kShellFolders, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return false;
  win::DWORD type = 0;
  win::DWORD size = 0;
  // The first query passes no buffer and only learns type and size. A value of another type, such
  // as REG_EXPAND_SZ, counts as missing.
  bool found = win::RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) ==
                   win::ERROR_SUCCESS &&
               type == win::REG_SZ;
  if (found) {
    std::string data(size, '\0');
    found = win::RegQueryValueEx(key, name.c_str(), nullptr, &type,
                                 reinterpret_cast<win::BYTE*>(data.data()),
                                 &size) == win::ERROR_SUCCESS;
    // The size includes the terminating null, so the text is cut at the first null found.
    value = data.substr(0, data.find('\0'));
  }
  win::RegCloseKey(key);
  return found;
}

std::string FirstCdDriveRoot() {
  for (int drive = kFirstDrive; drive <= kLastDrive; ++drive) {
    VolumeAccess volume(drive);
    if (volume.Type() != VolumeAccess::kCdRom)
      continue;
    std::string root = volume.Root();
    // Without its backslash the root fits in front of the rest of an entry: "D:" and "\Setup" give
    // "D:\Setup".
    if (!root.empty() && root.back() == '\\')
      root.pop_back();
    return root;
  }
  return std::string();
}

}  // namespace

bool TemplateSearchProcess::Search() {
  std::size_t start = 0;
  // start may equal the size, so an empty list, or one that ends in ';', still yields an empty
  // entry.
  while (start <= search_list_.size()) {
    // After the last ';' find returns npos, which min turns into the end of the list.
    const std::size_t end = std::min(search_list_.find(';', start), search_list_.size());
    std::string entry = search_list_.substr(start, end - start);
    if (TryFolder(entry)) {
      found_path_ = entry;
      return true;
    }
    if (end == search_list_.size())
      break;
    start = end + 1;
  }
  std::string entry = default_folder_;
  if (!TryFolder(entry))
    return false;
  found_path_ = entry;
  return true;
}

bool TemplateSearchProcess::TryFolder(std::string& entry) const {
  FilePath path(FilePath(ExpandVariable(entry)), file_name_);
  path.SetKind(FilePath::kDriveAbsolute);
  entry = path.GetString();
  return win::GetFileAttributes(entry.c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

std::string TemplateSearchProcess::ExpandVariable(const std::string& entry) const {
  std::string text = Trim(entry);
  const std::size_t first = text.find('%');
  const std::size_t second = first == std::string::npos ? first : text.find('%', first + 1);
  // A variable needs two percent signs; "50% off" has one and comes back as it is.
  if (second == std::string::npos)
    return text;
  const std::string value = ResolveVariable(Lower(text.substr(first + 1, second - first - 1)));
  // The rest of the entry is dropped too: "%CDDRIVE%\x" without a CD drive gives "", not "\x",
  // which would mean the root of the current drive.
  if (value.empty())
    return std::string();
  return text.substr(0, first) + value + text.substr(second + 1);
}

std::string TemplateSearchProcess::ResolveVariable(const std::string& name) const {
  if (name.size() == 2 && name[1] == ':')
    return name;
  if (name == "cddrive")
    return FirstCdDriveRoot();
  if (name == "current")
    return default_folder_;
  std::string value;
  // The user's own folder wins over the machine's.
  if (ReadShellFolder(win::HKEY_CURRENT_USER, name, value) ||
      ReadShellFolder(win::HKEY_LOCAL_MACHINE, name, value))
    return value;
  // An unknown name stands for itself in lower case.
  return name;
}
