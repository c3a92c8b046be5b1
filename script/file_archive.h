// A script archive over a Win32 file. Opening an archive that is already open only counts, so
// that the lazy reads during a run reuse the handle the run keeps open. Writes are gathered in
// a buffer and reach the file in large blocks: a seek, a read, Flush or Close writes them out.
#ifndef SCRIPT_FILE_ARCHIVE_H_
#define SCRIPT_FILE_ARCHIVE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "script/script_archive.h"

namespace Talvora {
class SystemFileTime;
}

namespace script {

class FileArchive : public ScriptArchive {
 public:
  enum class Mode { kRead, kWrite };

  explicit FileArchive(std::string path);
  ~FileArchive() override;

  const std::string& GetPath() const { return path_; }
  bool IsOpen() const { return file_ != win::INVALID_HANDLE_VALUE; }
  // Reading shares reads and needs an existing file; writing creates the file afresh. False
  // when no file could be opened (GetLastError tells why).
  bool Open(Mode mode);
  // Writes out what is buffered; throws as Write does.
  void Flush();
  // Buffered data that cannot be written then is lost: call Flush first to learn of it.
  void Close();
  bool DeleteFile();
  int64_t GetLength();

  void Read(void* buffer, uint32_t count) override;
  void Write(const void* buffer, uint32_t count) override;
  int64_t Seek(int64_t distance, int origin) override;

  // The file's creation, last-access and last-write times; all zero when it cannot be opened.
  static Talvora::SystemFileTime GetFileTimes(const std::string& path);

 private:
  static constexpr size_t kBufferSize = 64 * 1024;

  std::string path_;
  win::HANDLE file_ = win::INVALID_HANDLE_VALUE;
  int open_count_ = 0;
  // Written bytes not yet in the file, and the file position they start at.
  std::vector<uint8_t> pending_;
  int64_t pending_position_ = 0;
};

// Keeps an archive open for its lifetime.
class FileArchiveOpenScope {
 public:
  FileArchiveOpenScope(FileArchive& archive, FileArchive::Mode mode)
      : archive_(archive), opened_(archive.Open(mode)) {}
  FileArchiveOpenScope(const FileArchiveOpenScope&) = delete;
  FileArchiveOpenScope& operator=(const FileArchiveOpenScope&) = delete;
  ~FileArchiveOpenScope() {
    if (opened_)
      archive_.Close();
  }
  bool IsOpen() const { return opened_; }

 private:
  FileArchive& archive_;
  bool opened_;
};

}  // namespace script

#endif  // SCRIPT_FILE_ARCHIVE_H_
