#include "platform/win/shell_file_operation.h"

#include <cstring>
#include <string>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"

namespace win {
namespace {

// Removes `path` and, for a folder, everything below it; the first error, or 0.
DWORD DeleteTree(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError();
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributes(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return DeleteFile(path.c_str()) ? 0 : GetLastError();
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile((path + "\\*").c_str(), &found);
  DWORD error = 0;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0)
        continue;
      if (DWORD failed = DeleteTree(path + "\\" + found.cFileName); failed && !error)
        error = failed;
    } while (FindNextFile(find, &found));
    FindClose(find);
  }
  if (error)
    return error;
  return RemoveDirectory(path.c_str()) ? 0 : GetLastError();
}

}  // namespace

int SHFileOperation(SHFILEOPSTRUCT* operation) {
  if (!operation || !operation->pFrom)
    return static_cast<int>(ERROR_INVALID_PARAMETER);
  operation->fAnyOperationsAborted = FALSE;
  if (operation->wFunc != FO_DELETE)
    return static_cast<int>(ERROR_CALL_NOT_IMPLEMENTED);
  for (const char* path = operation->pFrom; *path; path += std::strlen(path) + 1) {
    std::string text(path);
    while (text.size() > 3 && (text.back() == '\\' || text.back() == '/'))
      text.pop_back();
    if (DWORD error = DeleteTree(text))
      return static_cast<int>(error);
  }
  return 0;
}

}  // namespace win
