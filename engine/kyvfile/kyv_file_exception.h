// The file error of the KYV file classes: CFileException's causes plus two of their own.
#ifndef ENGINE_KYVFILE_KYV_FILE_EXCEPTION_H_
#define ENGINE_KYVFILE_KYV_FILE_EXCEPTION_H_

#include "engine/storage/storage.h"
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

// A medium that the media layer could not use (a bad-seek error naming its file) is noted on
// `storage` as unreadable, with the system error of its file.
inline void NoteUnreadableMedium(Storage& storage, const mfc::CFileException& error) {
  if (error.m_cause == mfc::CFileException::badSeek && !error.m_strFileName.empty())
    storage.NoteUnreadableFile(error.m_strFileName, static_cast<win::DWORD>(error.m_lOsError));
}

#endif  // ENGINE_KYVFILE_KYV_FILE_EXCEPTION_H_
