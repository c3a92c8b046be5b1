// The format side of a media control: the segment store presented as one seekable stream, laid
// over medium 1 (the file the caller opened, after its prefix) and the span files that continue
// it. Decides when a medium is full, asks the dialogue side for the next one, keeps the data
// length of every medium and, when a written set is closed, stores that table at the end of the
// stream and the number of media on medium 1.
#ifndef ENGINE_KYVFILE_SEGMENT_GROUP_H_
#define ENGINE_KYVFILE_SEGMENT_GROUP_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/kyvfile/media_components.h"
#include "engine/kyvfile/media_size_table.h"

class SegmentGroupHeader;
class SegmentTable;

class SegmentGroup : public IMediaFormat {
 public:
  // The system error carried by the file exception when the user refused a medium.
  static constexpr win::LONG kMediumRefused = -2;

  // `limit`: the largest file a medium may become; with `checksum_on` blocks carry checksums and
  // are verified when read.
  SegmentGroup(std::uint64_t limit, bool checksum_on);
  ~SegmentGroup() override;

  // Reading and writing a closed group throw CFileException generic; a medium that cannot be
  // had or is not valid throws badSeek naming its file (system error kMediumRefused when the
  // user refused it, the error of its open when its file did not open).
  win::UINT Read(void* buffer, win::UINT length) override;
  win::UINT Write(const void* data, win::UINT length) override;
  // Whence 2 and a closed group throw badSeek. Past the end the stream grows (not in read mode).
  win::LONGLONG Seek(win::ULONGLONG offset, win::UINT whence) override;
  void Flush() override;
  // At the access's position: reads the group there (read access), starts a new one (write
  // access), or either (read-write). Access value 3 fails.
  bool Open(win::UINT open_flags) override;
  // Completes a written set, then flushes. A closed group, or a set that cannot be completed,
  // throws accessDenied.
  void Close() override;
  bool VisitRemainingMedia() override;
  // The stream length, the media size table included.
  win::ULONGLONG GetLength() override;

  bool IsOpen() const { return open_; }
  std::uint32_t CurrentMedium() const { return current_; }

 private:
  enum Mode { kRead = 1, kWrite = 2, kReadWrite = 3 };

  void Reset();
  void NewMediumState(std::uint32_t medium);
  bool ReadGroupHeader();
  void LoadState();
  bool LoadSegments();
  bool ReserveGroupHeader();
  // A reserved header and the first segment with its empty block.
  bool StartMedium();
  void StoreState();
  void WriteGroupHeader();
  // Closes the current medium, keeping its data length.
  void LeaveMedium();
  void StartNextMedium();
  void OpenMedium(std::uint32_t n);
  win::UINT WriteIntoSegments(const unsigned char* data, win::UINT length);
  win::UINT ReadFromSegments(unsigned char* buffer, win::UINT length);
  bool AtMediumDataEnd() const;
  win::LONGLONG SeekBeyond(win::ULONGLONG target);
  bool Finish();
  bool WriteMediaSizeTable(std::uint32_t m);
  bool ReadMediaSizeTable();
  // The set is finished and the data length of each of its media is at hand.
  bool AllLengthsKnown() const;
  // Written data changed the length of the current medium.
  void NoteGrowth();

  std::uint64_t MediumPosition() const;
  std::uint64_t StreamOffset() const;
  std::string MediumName(std::uint32_t n) const;
  [[noreturn]] void ThrowMediumError(std::uint32_t n, win::LONG error) const;
  // The system error of a medium's file that did not open, -1 without one.
  static win::LONG OpenError();

  std::uint64_t limit_;
  bool checksum_on_;
  Mode mode_ = kRead;
  bool open_ = false;
  bool dirty_ = false;
  std::uint64_t group_start_first_ = 0;
  std::uint64_t group_start_ = 0;
  std::uint64_t header_length_ = 0;
  std::uint32_t current_ = 0;
  std::uint32_t next_ = 0;
  std::uint32_t media_count_ = 0;
  std::uint32_t media_count_on_first_ = 0;
  std::uint32_t segment_count_ = 0;
  std::uint32_t first_segment_ = 0;
  std::uint32_t last_segment_ = 0;
  std::uint64_t end_offset_ = 0;
  std::uint64_t data_length_ = 0;
  std::uint64_t size_table_offset_ = 0;
  std::uint32_t size_table_segment_ = 0;
  std::shared_ptr<SegmentGroupHeader> header_;
  std::unique_ptr<SegmentTable> table_;
  MediaSizeTable sizes_;
};

#endif  // ENGINE_KYVFILE_SEGMENT_GROUP_H_
