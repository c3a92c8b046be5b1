// The file error of the KYV file classes: CFileException's causes plus two of their own.
#ifndef ENGINE_KYVFILE_KYV_FILE_EXCEPTION_H_
#define ENGINE_KYVFILE_KYV_FILE_EXCEPTION_H_

#include "platform/mfc/exception.h"

class KYVFileException : public mfc::CFileException {
 public:
  enum {
    // The KYV header is missing or not acceptable.
    badKYVHeader = 15,
    // The user stopped at a medium prompt.
    mediumPromptStopped = 16,
  };

  KYVFileException() : CFileException(none, -1) {}
};

#endif  // ENGINE_KYVFILE_KYV_FILE_EXCEPTION_H_
