#include "shared/files/file_helpers.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/res/version.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/process.h"
#include "shared/files/volume_access.h"
#include "shared/paths/file_path.h"
#include "shared/time/system_information.h"

namespace {

std::string LowerExtension(const std::string& path) {
  std::string extension = FilePath(path).GetExtension();
  if (!extension.empty() && extension[0] == '.')
    extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

bool CreateFolderPath(const std::string& path) {
  if (path.size() == 2 && path[1] == ':')
    return true;
  FilePath folder(path);
  if (folder.GetKind() != FilePath::kUNC)
    folder.SetKind(FilePath::kDriveAbsolute);
  return folder.CreateDirectory();
}

bool PathExists(const std::string& path) {
  FilePath absolute(path);
  absolute.SetKind(FilePath::kDriveAbsolute);
  if (absolute.GetString().size() <= 3)
    return VolumeAccess(absolute.GetString()).Exists();
  return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

bool HasExecutableExtension(const std::string& path) {
  static const char* const kExtensions[] = {"exe", "com", "dll", "drv", "sys", "scr", "ocx", "cpl"};
  std::string extension = LowerExtension(path);
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char* known) { return extension == known; });
}

bool Is16BitExecutable(const std::string& path) {
  win::DWORD type = 0;
  if (win::GetBinaryType(path.c_str(), &type))
    return type == win::SCS_DOS_BINARY || type == win::SCS_WOW_BINARY ||
           type == win::SCS_OS216_BINARY;
  if (win::GetLastError() != win::ERROR_CALL_NOT_IMPLEMENTED)
    return false;
  win::VS_FIXEDFILEINFO info{};
  return HasExecutableExtension(path) && PathExists(path) && !GetFixedFileInfo(path, &info);
}

bool GetFixedFileInfo(const std::string& path, win::VS_FIXEDFILEINFO* info) {
  if (!info)
    return false;
  if (!SystemInformation::Instance().IsWindowsNT() && LowerExtension(path) == "sys")
    return false;
  win::DWORD handle = 0;
  win::DWORD size = win::GetFileVersionInfoSize(path.c_str(), &handle);
  if (size == 0)
    return false;
  std::vector<std::uint8_t> buffer(size + 1);
  if (!win::GetFileVersionInfo(path.c_str(), handle, size, buffer.data()))
    return false;
  void* value = nullptr;
  win::UINT length = 0;
  if (!win::VerQueryValue(buffer.data(), "\\", &value, &length) ||
      length < sizeof(win::VS_FIXEDFILEINFO))
    return false;
  *info = *static_cast<const win::VS_FIXEDFILEINFO*>(value);
  return true;
}

std::int64_t Seek64(win::HANDLE file, std::int64_t distance, win::DWORD move_method) {
  win::LONG high = static_cast<win::LONG>(distance >> 32);
  // A position of 0xFFFFFFFF is no failure; only a fresh error tells them apart.
  win::SetLastError(win::NO_ERROR);
  win::DWORD low =
      win::SetFilePointer(file, static_cast<win::LONG>(distance & 0xFFFFFFFF), &high, move_method);
  if (low == win::INVALID_SET_FILE_POINTER && win::GetLastError() != 0)
    return -1;
  return static_cast<std::int64_t>((std::uint64_t{static_cast<win::DWORD>(high)} << 32) | low);
}

std::int64_t GetLength64(win::HANDLE file) {
  win::DWORD high = 0;
  win::DWORD low = win::GetFileSize(file, &high);
  return static_cast<std::int64_t>((std::uint64_t{high} << 32) | low);
}
