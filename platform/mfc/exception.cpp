/*
 * Builds and throws the exceptions of the MFC layer. Constructors turn a cause and file name into
 * a message that what() returns, while the cause, file name and system error stay available as
 * fields. System error codes pass through OsErrorToException, which narrows them to a small set of
 * causes. The AfxThrow functions throw by value, so handlers catch by reference, as CArchive's
 * destructor does, and have nothing to delete.
 */
#include "platform/mfc/exception.h"

#include "platform/win/error.h"

namespace mfc {
namespace {

// The file name is added only when there is one: cause 3 with "a.dat" gives "file exception (cause
// 3): a.dat".
std::string Describe(const char* kind, int cause, const std::string& file_name) {
  std::string text = std::string(kind) + " (cause " + std::to_string(cause) + ")";
  if (!file_name.empty())
    text += ": " + file_name;
  return text;
}

}  // namespace

// The pointer is good only as long as the exception object lives.
const char* CException::what() const noexcept {
  return message_.c_str();
}

CMemoryException::CMemoryException() : CException("out of memory") {}

CResourceException::CResourceException() : CException("resource not found") {}

CUserException::CUserException() : CException("stopped by the user") {}

// The base is initialised first, so Describe reads file_name before the move into m_strFileName
// empties it.
CArchiveException::CArchiveException(int cause, std::string file_name)
    : CException(Describe("archive exception", cause, file_name)),
      m_cause(cause),
      m_strFileName(std::move(file_name)) {}

CFileException::CFileException(int cause, win::LONG os_error, std::string file_name)
    : CException(Describe("file exception", cause, file_name)),
      m_cause(cause),
      m_lOsError(os_error),
      m_strFileName(std::move(file_name)) {}

// Several system codes share one cause, so the way back is lost; m_lOsError keeps the exact code
// for those who need it. Codes not listed become genericException.
int CFileException::OsErrorToException(win::LONG os_error) {
  // The cast makes a negative code a large unsigned one, which ends in the default case.
  switch (static_cast<win::DWORD>(os_error)) {
    case win::NO_ERROR:
      return none;
    case win::ERROR_FILE_NOT_FOUND:
      return fileNotFound;
    case win::ERROR_PATH_NOT_FOUND:
    case win::ERROR_INVALID_DRIVE:
    case win::ERROR_INVALID_NAME:
    case win::ERROR_BAD_PATHNAME:
    case win::ERROR_FILENAME_EXCED_RANGE:
      return badPath;
    case win::ERROR_TOO_MANY_OPEN_FILES:
      return tooManyOpenFiles;
    case win::ERROR_ACCESS_DENIED:
    case win::ERROR_WRITE_PROTECT:
    case win::ERROR_NETWORK_ACCESS_DENIED:
      return accessDenied;
    case win::ERROR_INVALID_HANDLE:
      return invalidFile;
    case win::ERROR_CURRENT_DIRECTORY:
      return removeCurrentDir;
    case win::ERROR_CANNOT_MAKE:
      return directoryFull;
    case win::ERROR_SEEK:
    case win::ERROR_NEGATIVE_SEEK:
      return badSeek;
    case win::ERROR_NOT_READY:
    case win::ERROR_CRC:
    case win::ERROR_WRITE_FAULT:
    case win::ERROR_READ_FAULT:
    case win::ERROR_GEN_FAILURE:
    case win::ERROR_IO_DEVICE:
      return hardIO;
    case win::ERROR_SHARING_VIOLATION:
      return sharingViolation;
    case win::ERROR_LOCK_VIOLATION:
      return lockViolation;
    case win::ERROR_DISK_FULL:
    case win::ERROR_HANDLE_DISK_FULL:
      return diskFull;
    case win::ERROR_HANDLE_EOF:
      return endOfFile;
    default:
      return genericException;
  }
}

// Throws whatever the code is, even for NO_ERROR, which gives the cause `none`; callers must test
// for failure first.
void CFileException::ThrowOsError(win::LONG os_error, std::string file_name) {
  throw CFileException(OsErrorToException(os_error), os_error, std::move(file_name));
}

void AfxThrowMemoryException() {
  throw CMemoryException();
}

void AfxThrowResourceException() {
  throw CResourceException();
}

void AfxThrowUserException() {
  throw CUserException();
}

// CArchive::Throw comes here with the path of its file, or an empty name once the archive is
// closed or aborted.
void AfxThrowArchiveException(int cause, std::string file_name) {
  throw CArchiveException(cause, std::move(file_name));
}

// For callers that already know the cause: it is taken as given and not derived from os_error.
void AfxThrowFileException(int cause, win::LONG os_error, std::string file_name) {
  throw CFileException(cause, os_error, std::move(file_name));
}

}  // namespace mfc
