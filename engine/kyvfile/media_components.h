// The three exchangeable components of a media control: the format that lays the stream out
// (the segment group), the access that holds the file of the current medium, and the dialogue
// that names media and asks the user for them. Each component reaches the other two through the
// links the media control gives it when it wires them.
#ifndef ENGINE_KYVFILE_MEDIA_COMPONENTS_H_
#define ENGINE_KYVFILE_MEDIA_COMPONENTS_H_

#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace mfc {
class CFile;
class CFileException;
}  // namespace mfc

class IMediaAccess;
class IMediaCtrlUI;
class IMediaFormat;

// What every component holds of the others; empty until the media control wires them.
class MediaControlComponent {
 public:
  MediaControlComponent() = default;
  MediaControlComponent(const MediaControlComponent&) = default;
  MediaControlComponent& operator=(const MediaControlComponent&) = default;

  void Wire(IMediaAccess* access, IMediaCtrlUI* dialogue, IMediaFormat* format) {
    access_ = access;
    dialogue_ = dialogue;
    format_ = format;
  }
  IMediaAccess* Access() const { return access_; }
  IMediaCtrlUI* Dialogue() const { return dialogue_; }
  IMediaFormat* Format() const { return format_; }

 protected:
  ~MediaControlComponent() = default;

 private:
  IMediaAccess* access_ = nullptr;
  IMediaCtrlUI* dialogue_ = nullptr;
  IMediaFormat* format_ = nullptr;
};

// The file of the current medium. Positions are absolute positions in that file; seeking past
// its end extends it.
class IMediaAccess : public MediaControlComponent {
 public:
  virtual ~IMediaAccess() = default;
  // The bytes moved, possibly fewer than asked.
  virtual win::UINT Read(void* buffer, win::UINT length) = 0;
  virtual win::UINT Write(const void* data, win::UINT length) = 0;
  virtual bool Open(std::string_view file_name,
                    win::UINT open_flags,
                    mfc::CFileException* error) = 0;
  virtual void Close() = 0;
  // `from` is 0 (begin), 1 (current) or 2 (end); the new position.
  virtual win::ULONGLONG Seek(win::LONG offset, win::UINT from) = 0;
  virtual win::ULONGLONG Seek64(win::LONGLONG offset, win::UINT from) = 0;
  virtual void Flush() = 0;
  virtual std::string GetFilePath() const = 0;
  virtual std::string GetFileName() const = 0;
  virtual std::string GetFileTitle() const = 0;
  // The file object of the current medium; null when none is open.
  virtual mfc::CFile* GetFile() = 0;
  // Usable free bytes on the volume of `path`, or of the current file when `path` is null.
  virtual win::ULONGLONG GetFreeSpace(const std::string* path) = 0;
  virtual void SetLength(win::DWORD length) = 0;
  virtual win::ULONGLONG GetLength() = 0;
  virtual void Abort() = 0;
};

// Names the media of a set and asks the user for them.
class IMediaCtrlUI : public MediaControlComponent {
 public:
  virtual ~IMediaCtrlUI() = default;
  // Whether medium `n` is there to be opened: `must_exist` asks for an existing medium,
  // `is_new` for room for a new one.
  virtual bool AskForMedium(unsigned n, bool must_exist, bool is_new) = 0;
  // The file name of medium `n` (1 is the base path).
  virtual std::string GetMediumName(unsigned n) = 0;
  virtual void SetBasePath(std::string_view path) = 0;
  virtual win::UINT GetMode() const = 0;
  virtual void SetMode(win::UINT open_flags) = 0;
};

// The layout of the stream over the media.
class IMediaFormat : public MediaControlComponent {
 public:
  virtual ~IMediaFormat() = default;
  virtual win::UINT Read(void* buffer, win::UINT length) = 0;
  virtual win::UINT Write(const void* data, win::UINT length) = 0;
  // `whence` 0 (begin) or 1 (current); the new stream offset, or -1.
  virtual win::LONGLONG Seek(win::ULONGLONG offset, win::UINT whence) = 0;
  virtual void Flush() = 0;
  virtual bool Open(win::UINT open_flags) = 0;
  virtual void Close() = 0;
  // Opens and checks every medium after the current one.
  virtual bool VisitRemainingMedia() = 0;
  // The stream length.
  virtual win::ULONGLONG GetLength() = 0;
};

#endif  // ENGINE_KYVFILE_MEDIA_COMPONENTS_H_
