// The access side of a media control: the file of the current medium, its position and end, the
// bytes by which seeks past the end have grown it, and the usable free space of its volume, to
// which writes on removable media are trimmed.
#ifndef ENGINE_KYVFILE_QUOR_FILE_SPANNING_H_
#define ENGINE_KYVFILE_QUOR_FILE_SPANNING_H_

#include <memory>
#include <string>

#include "engine/kyvfile/media_components.h"

class QuorFile;

class QuorFileSpanning : public IMediaAccess {
 public:
  QuorFileSpanning();
  ~QuorFileSpanning() override;

  win::UINT Read(void* buffer, win::UINT length) override;
  // On removable media, CD-ROMs and floppies (and network volumes that are CD file systems) at
  // most the usable free space is written; a disk-full error always reaches the caller.
  win::UINT Write(const void* data, win::UINT length) override;
  bool Open(std::string_view file_name, win::UINT open_flags, mfc::CFileException* error) override;
  // A file written to reaches the disk before it is closed.
  void Close() override;
  win::ULONGLONG Seek(win::LONG offset, win::UINT from) override;
  win::ULONGLONG Seek64(win::LONGLONG offset, win::UINT from) override;
  // Nothing to do: the file is made durable when it is closed.
  void Flush() override;
  std::string GetFilePath() const override;
  std::string GetFileName() const override;
  std::string GetFileTitle() const override;
  mfc::CFile* GetFile() override;
  // Removable media and floppies keep 1024 bytes back, CD-ROMs five times the seek growth plus
  // 128 KB; fixed drives and RAM disks give all; an unknown volume nothing.
  win::ULONGLONG GetFreeSpace(const std::string* path) override;
  void SetLength(win::DWORD length) override;
  win::ULONGLONG GetLength() override;
  void Abort() override;

  int GetVolumeType() const { return volume_type_; }

 private:
  // Removable media and CD file systems, where writes are trimmed to the free space.
  bool TrimsWrites() const;
  bool IsCdFileSystem() const;

  std::unique_ptr<QuorFile> file_;
  int volume_type_ = 0;
  win::ULONGLONG position_ = 0;
  win::ULONGLONG end_ = 0;
  win::ULONGLONG seek_extension_ = 0;
  std::string file_system_;
  // The file was written since it was opened.
  bool written_ = false;
};

#endif  // ENGINE_KYVFILE_QUOR_FILE_SPANNING_H_
