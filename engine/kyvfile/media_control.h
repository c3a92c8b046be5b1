// A file object whose bytes go through the three components of a media control: the format (when
// one is wired) lays the stream out over the media, the access holds the file of the current
// medium, the dialogue names media and asks for them.
#ifndef ENGINE_KYVFILE_MEDIA_CONTROL_H_
#define ENGINE_KYVFILE_MEDIA_CONTROL_H_

#include <string>

#include "engine/kyvfile/media_components.h"
#include "shared/files/talvora_file.h"

class MediaControl : public TalvoraFile, public MediaControlComponent {
 public:
  MediaControl() = default;

  win::UINT Read(void* buffer, win::UINT count) override;
  void Write(const void* buffer, win::UINT count) override;
  // Through the format: the new stream offset, all ones for a target it cannot reach.
  win::ULONGLONG Seek(win::LONGLONG offset, win::UINT from) override;
  win::ULONGLONG Seek64(win::LONGLONG offset, win::UINT from) override;
  win::ULONGLONG GetPosition() const override;
  // The stream length, the media size table included.
  win::ULONGLONG GetLength() const override;
  win::ULONGLONG GetLength64() override;
  // Only without a format.
  void SetLength(win::ULONGLONG length) override;
  void Flush() override;
  // Closes the format, then the medium.
  void Close() override;
  // Closes the medium only; the format stays open.
  void Abort() override;
  bool IsOpen() const override { return open_; }
  // Opens and checks every later medium of the set.
  bool VerifyChecksum() override;
  // Room on the volume of the file for more stream bytes, less the margin, a hundredth of the
  // position and 1 MiB on fixed (and large network) drives; no bound on removable media, CD-ROMs
  // and floppies, where the spanning access trims writes itself. `reason` is 112.
  win::ULONGLONG GetFreeSpace(SystemError* reason,
                              win::ULONGLONG size_limit,
                              win::DWORD margin_kb) override;

  const std::string& GetFileTitle() const { return file_title_; }

 protected:
  // The file is open on the access's current medium; its names are taken from there.
  void MarkOpen();

 private:
  void MarkClosed();

  bool open_ = false;
  std::string file_title_;
};

#endif  // ENGINE_KYVFILE_MEDIA_CONTROL_H_
