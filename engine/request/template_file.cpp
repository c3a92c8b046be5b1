/*
 * Opens a template file, lays an archive over it and takes both down again. Open gives the file to
 * the base class before it attaches the archive, so that Release can clean up when attaching
 * fails.
 */
#include "engine/request/template_file.h"

#include <exception>
#include <memory>

#include "engine/request/template_file_media.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"

namespace {

constexpr int kArchiveBufferSize = 4096;

}  // namespace

TemplateFile::TemplateFile(std::string path, std::uint32_t wanted)
    : TObjectListFile(wanted), path_(std::move(path)) {}

TemplateFile::~TemplateFile() {
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor cannot report; the save reports through its own Close.
  }
}

bool TemplateFile::OpenForWriting() {
  return Open(true);
}

bool TemplateFile::OpenForReading() {
  return Open(false);
}

bool TemplateFile::Open(bool writing) {
  auto media = std::make_unique<TemplateFileMedia>();
  mfc::CFileException error;
  const win::UINT flags =
      writing ? mfc::CFile::modeCreate | mfc::CFile::modeWrite | mfc::CFile::typeBinary
              : mfc::CFile::modeRead | mfc::CFile::typeBinary;
  if (!media->Open(path_, flags, &error)) {
    // -1 means the exception carries no system error, so the thread's last error is used instead.
    SetError(error.m_lOsError != -1 ? static_cast<win::DWORD>(error.m_lOsError)
                                    : win::GetLastError());
    return false;
  }
  // Taken before the move empties media; the archive works on this pointer while the base class
  // owns the file.
  mfc::CFile* file = media.get();
  SetFile(std::move(media));
  // With bNoFlushOnDelete, destroying the archive writes nothing, so buffered data must be written
  // before Release.
  const win::UINT mode =
      (writing ? mfc::CArchive::store : mfc::CArchive::load) | mfc::CArchive::bNoFlushOnDelete;
  try {
    Attach(std::make_unique<mfc::CArchive>(file, mode, kArchiveBufferSize));
  } catch (const mfc::CFileException& thrown) {
    SetError(static_cast<win::DWORD>(thrown.m_lOsError));
    Release();
    return false;
  } catch (const mfc::CArchiveException&) {
    SetError(writing ? win::ERROR_WRITE_FAULT : win::ERROR_INVALID_DATA);
    Release();
    return false;
  }
  return true;
}

bool TemplateFile::Close() {
  try {
    TObjectListFile::Close();
  } catch (...) {
    // The file is let go before the exception travels on to the caller.
    Release();
    throw;
  }
  Release();
  return true;
}

// The archive must go first because it points to the file. Either may be null and is then skipped.
void TemplateFile::Release() {
  std::unique_ptr<mfc::CArchive> archive = TakeArchive();
  if (archive)
    archive->Abort();
  archive.reset();
  std::unique_ptr<mfc::CFile> file = TakeFile();
  if (!file)
    return;
  try {
    file->Close();
  } catch (const mfc::CException&) {
    // Abort closes the handle without throwing, so a failed close does not escape.
    file->Abort();
  }
}
