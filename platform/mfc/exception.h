// The exceptions of the archive and file classes, with MFC's cause numbers (they are logged and
// compared by number). Thrown by value, caught by reference.
#ifndef PLATFORM_MFC_EXCEPTION_H_
#define PLATFORM_MFC_EXCEPTION_H_

#include <exception>
#include <string>

#include "platform/win/types.h"

namespace mfc {

class CException : public std::exception {
 public:
  const char* what() const noexcept override;

 protected:
  explicit CException(std::string message) : message_(std::move(message)) {}

 private:
  std::string message_;
};

class CMemoryException : public CException {
 public:
  CMemoryException();
};

class CArchiveException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };

  explicit CArchiveException(int cause = none, std::string file_name = {});

  int m_cause;
  std::string m_strFileName;
};

class CFileException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, win::LONG os_error = -1, std::string file_name = {});

  // The cause that goes with a Win32 error number; genericException for any other.
  static int OsErrorToException(win::LONG os_error);
  [[noreturn]] static void ThrowOsError(win::LONG os_error, std::string file_name = {});

  int m_cause;
  win::LONG m_lOsError;
  std::string m_strFileName;
};

// A resource (a string, icon, dialog ...) that cannot be found or loaded.
class CResourceException : public CException {
 public:
  CResourceException();
};

// A failure already reported to the user (dialog data exchange stops with it).
class CUserException : public CException {
 public:
  CUserException();
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowArchiveException(int cause, std::string file_name = {});
[[noreturn]] void AfxThrowFileException(int cause,
                                        win::LONG os_error = -1,
                                        std::string file_name = {});

}  // namespace mfc

#endif  // PLATFORM_MFC_EXCEPTION_H_
