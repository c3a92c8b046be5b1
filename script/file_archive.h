// A script archive over a Win32 file. Opening an archive that is already open only counts, so
// that the lazy reads during a run reuse the handle the run keeps open.
#ifndef SCRIPT_FILE_ARCHIVE_H_
#define SCRIPT_FILE_ARCHIVE_H_

#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "script/script_archive.h"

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
  void Close();
  bool DeleteFile();
  int64_t GetLength();

  void Read(void* buffer, uint32_t count) override;
  void Write(const void* buffer, uint32_t count) override;
  int64_t Seek(int64_t distance, int origin) override;

  // The file's last-write time; zero when it cannot be opened.
  static uint64_t GetLastWriteTime(const std::string& path);

 private:
  std::string path_;
  win::HANDLE file_ = win::INVALID_HANDLE_VALUE;
  int open_count_ = 0;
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
