#include "platform/mfc/file.h"

#include "platform/mfc/exception.h"
#include "platform/mfc/host_file.h"
#include "platform/win/error.h"

namespace mfc {

CFile::CFile() = default;

CFile::CFile(std::string_view file_name, win::UINT open_flags) {
  CFileException error;
  if (!Open(file_name, open_flags, &error))
    throw error;
}

CFile::~CFile() = default;

bool CFile::Open(std::string_view file_name, win::UINT open_flags, CFileException* error) {
  Abort();
  std::string full_path;
  win::DWORD result =
      HostFile::Open(file_name, open_flags & ~(typeText | typeBinary), &file_, &full_path);
  if (result != win::ERROR_SUCCESS) {
    if (error) {
      *error = CFileException(CFileException::OsErrorToException(static_cast<win::LONG>(result)),
                              static_cast<win::LONG>(result), std::string(file_name));
    }
    return false;
  }
  path_ = std::move(full_path);
  return true;
}

void CFile::ThrowError(win::DWORD error) const {
  CFileException::ThrowOsError(static_cast<win::LONG>(error), path_);
}

win::UINT CFile::Read(void* buffer, win::UINT count) {
  if (!file_)
    ThrowError(win::ERROR_INVALID_HANDLE);
  win::UINT read = 0;
  if (win::DWORD error = file_->Read(buffer, count, &read))
    ThrowError(error);
  return read;
}

void CFile::Write(const void* buffer, win::UINT count) {
  if (!file_)
    ThrowError(win::ERROR_INVALID_HANDLE);
  if (win::DWORD error = file_->Write(buffer, count))
    ThrowError(error);
}

win::ULONGLONG CFile::Seek(win::LONGLONG offset, win::UINT from) {
  if (!file_)
    ThrowError(win::ERROR_INVALID_HANDLE);
  win::ULONGLONG position = 0;
  if (win::DWORD error = file_->Seek(offset, from, &position))
    ThrowError(error);
  return position;
}

win::ULONGLONG CFile::GetPosition() const {
  if (!file_)
    ThrowError(win::ERROR_INVALID_HANDLE);
  win::ULONGLONG position = 0;
  if (win::DWORD error = file_->Seek(0, current, &position))
    ThrowError(error);
  return position;
}

win::ULONGLONG CFile::GetLength() const {
  if (!file_)
    ThrowError(win::ERROR_INVALID_HANDLE);
  win::ULONGLONG length = 0;
  if (win::DWORD error = file_->GetLength(&length))
    ThrowError(error);
  return length;
}

void CFile::SetLength(win::ULONGLONG length) {
  if (!file_)
    ThrowError(win::ERROR_INVALID_HANDLE);
  if (win::DWORD error = file_->SetLength(length))
    ThrowError(error);
}

void CFile::Flush() {
  if (!file_)
    return;
  if (win::DWORD error = file_->Flush())
    ThrowError(error);
}

void CFile::Close() {
  file_.reset();
}

void CFile::Abort() {
  file_.reset();
}

bool CFile::IsOpen() const {
  return file_ != nullptr;
}

win::HANDLE CFile::GetHandle() const {
  return file_ ? file_->handle() : win::INVALID_HANDLE_VALUE;
}

std::string CFile::GetFileName() const {
  std::size_t slash = path_.find_last_of('\\');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

}  // namespace mfc
