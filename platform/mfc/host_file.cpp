#include "platform/mfc/host_file.h"

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/paths.h"

namespace mfc {
namespace {

constexpr win::UINT kModeWrite = 0x0001;
constexpr win::UINT kModeReadWrite = 0x0002;
constexpr win::UINT kShareMask = 0x0070;
constexpr win::UINT kShareDenyWrite = 0x0020;
constexpr win::UINT kShareDenyRead = 0x0030;
constexpr win::UINT kShareDenyNone = 0x0040;
constexpr win::UINT kModeCreate = 0x1000;
constexpr win::UINT kModeNoTruncate = 0x2000;

win::DWORD LastError() {
  win::DWORD error = win::GetLastError();
  return error ? error : win::ERROR_GEN_FAILURE;
}

}  // namespace

win::DWORD HostFile::Open(std::string_view path,
                          win::UINT open_flags,
                          std::unique_ptr<HostFile>* file,
                          std::string* full_path) {
  std::string name(path);
  win::DWORD access = win::GENERIC_READ;
  if (open_flags & kModeReadWrite)
    access = win::GENERIC_READ | win::GENERIC_WRITE;
  else if (open_flags & kModeWrite)
    access = win::GENERIC_WRITE;
  win::DWORD share = 0;
  switch (open_flags & kShareMask) {
    case kShareDenyWrite:
      share = win::FILE_SHARE_READ;
      break;
    case kShareDenyRead:
      share = win::FILE_SHARE_WRITE;
      break;
    case kShareDenyNone:
      share = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE;
      break;
    default:
      break;
  }
  win::DWORD creation = win::OPEN_EXISTING;
  if (open_flags & kModeCreate)
    creation = (open_flags & kModeNoTruncate) ? win::OPEN_ALWAYS : win::CREATE_ALWAYS;
  win::HANDLE handle = win::CreateFile(name.c_str(), access, share, nullptr, creation,
                                       win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == win::INVALID_HANDLE_VALUE)
    return LastError();
  file->reset(new HostFile(handle));
  char full[win::MAX_PATH * 4];
  win::DWORD length = win::GetFullPathName(name.c_str(), sizeof full, full, nullptr);
  *full_path = length && length < sizeof full ? std::string(full, length) : name;
  return win::ERROR_SUCCESS;
}

HostFile::~HostFile() {
  win::CloseHandle(handle_);
}

win::DWORD HostFile::Read(void* buffer, win::UINT count, win::UINT* read) {
  win::DWORD done = 0;
  if (!win::ReadFile(handle_, buffer, count, &done, nullptr))
    return LastError();
  *read = done;
  return win::ERROR_SUCCESS;
}

win::DWORD HostFile::Write(const void* buffer, win::UINT count) {
  win::DWORD done = 0;
  if (!win::WriteFile(handle_, buffer, count, &done, nullptr))
    return LastError();
  return done == count ? win::ERROR_SUCCESS : win::ERROR_DISK_FULL;
}

win::DWORD HostFile::Seek(win::LONGLONG offset, win::UINT from, win::ULONGLONG* position) {
  win::LARGE_INTEGER distance;
  distance.QuadPart = offset;
  win::LARGE_INTEGER result;
  if (!win::SetFilePointerEx(handle_, distance, &result, from))
    return LastError();
  *position = static_cast<win::ULONGLONG>(result.QuadPart);
  return win::ERROR_SUCCESS;
}

win::DWORD HostFile::GetLength(win::ULONGLONG* length) const {
  win::LARGE_INTEGER size;
  if (!win::GetFileSizeEx(handle_, &size))
    return LastError();
  *length = static_cast<win::ULONGLONG>(size.QuadPart);
  return win::ERROR_SUCCESS;
}

win::DWORD HostFile::SetLength(win::ULONGLONG length) {
  win::ULONGLONG position = 0;
  if (win::DWORD error = Seek(0, 1, &position))
    return error;
  win::ULONGLONG ignored = 0;
  if (win::DWORD error = Seek(static_cast<win::LONGLONG>(length), 0, &ignored))
    return error;
  if (!win::SetEndOfFile(handle_))
    return LastError();
  return Seek(static_cast<win::LONGLONG>(position < length ? position : length), 0, &ignored);
}

win::DWORD HostFile::Flush() {
  return win::FlushFileBuffers(handle_) ? win::ERROR_SUCCESS : LastError();
}

}  // namespace mfc
