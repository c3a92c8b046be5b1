#include "platform/win/find_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/file_metadata.h"
#include "platform/win/file_name.h"
#include "platform/win/file_time.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/path_resolver.h"

namespace win {
namespace {

namespace fs = std::filesystem;

class FindObject : public KernelObject {
 public:
  std::vector<WIN32_FIND_DATA> entries;
  std::size_t next = 0;
};

WIN32_FIND_DATA MakeEntry(const fs::path& host,
                          const std::string& name,
                          const FileMetadata& metadata) {
  WIN32_FIND_DATA data{};
  struct stat info {};
  ::stat(host.c_str(), &info);
  data.dwFileAttributes = metadata.attributes;
  if (S_ISDIR(info.st_mode)) {
    data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    data.nFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(info.st_size) >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.st_size);
  }
  struct stat link {};
  if (::lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    data.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (!data.dwFileAttributes)
    data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  data.ftCreationTime =
      FileTimeValue(metadata.creation) ? metadata.creation : FileTimeFromTimespec(info.st_mtim);
  data.ftLastAccessTime = FileTimeFromTimespec(info.st_atim);
  data.ftLastWriteTime = FileTimeFromTimespec(info.st_mtim);
  std::memcpy(data.cFileName, name.data(), std::min<std::size_t>(name.size(), MAX_PATH - 1));
  std::memcpy(data.cAlternateFileName, metadata.short_name.data(),
              std::min<std::size_t>(metadata.short_name.size(), 13));
  return data;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE FindFirstFile(const char* file_name, WIN32_FIND_DATA* find_data) {
  if (!file_name || !find_data)
    return Fail(ERROR_INVALID_PARAMETER);
  std::string_view given(file_name);
  if (given.empty() || given.ends_with('\\') || given.ends_with('/'))
    return Fail(ERROR_FILE_NOT_FOUND);
  auto resolved = ResolvePath(file_name, kAllowWildcards);
  if (!resolved)
    return INVALID_HANDLE_VALUE;
  if (resolved->windows.components.empty())
    return Fail(ERROR_FILE_NOT_FOUND);
  if (!resolved->parent_exists)
    return Fail(ERROR_PATH_NOT_FOUND);

  auto object = std::make_shared<FindObject>();
  const std::string& pattern = resolved->windows.components.back();
  fs::path folder = resolved->host.parent_path();
  if (pattern.find_first_of("*?") == std::string::npos) {
    if (!resolved->exists)
      return Fail(ERROR_FILE_NOT_FOUND);
    object->entries.push_back(MakeEntry(resolved->host, pattern, GetFileMetadata(resolved->host)));
  } else {
    if (resolved->windows.components.size() > 1) {
      FileMetadata here{};
      for (const char* dot : {".", ".."}) {
        if (MatchesWildcard(pattern, dot))
          object->entries.push_back(MakeEntry(folder, dot, here));
      }
    }
    std::vector<std::pair<std::string, WIN32_FIND_DATA>> found;
    for (const auto& [host_name, metadata] : GetFolderMetadata(folder)) {
      auto name = Utf8ToAnsi(host_name);
      if (!name || !IsValidFileName(*name) ||
          !(MatchesWildcard(pattern, *name) ||
            (!metadata.short_name.empty() && MatchesWildcard(pattern, metadata.short_name))))
        continue;
      found.emplace_back(FoldName(*name), MakeEntry(folder / host_name, *name, metadata));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, data] : found)
      object->entries.push_back(data);
  }
  if (object->entries.empty())
    return Fail(ERROR_FILE_NOT_FOUND);
  *find_data = object->entries[0];
  object->next = 1;
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(object);
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* find_data) {
  auto object = LookupHandleAs<FindObject>(find);
  if (!object)
    return FALSE;
  if (object->next >= object->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *find_data = object->entries[object->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!LookupHandleAs<FindObject>(find))
    return FALSE;
  return CloseHandle(find);
}

}  // namespace win
