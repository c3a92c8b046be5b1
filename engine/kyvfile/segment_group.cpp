/*
 * Joins the segments of several media files into one stream: a read, write or seek works on the
 * current medium's segment table and moves to another medium when that one is used up. One medium
 * is open at a time. On leaving it, its header is flushed and its data length goes into the size
 * list, from which the next medium's first stream offset is summed. Every change of medium
 * therefore runs in the order leave, open, reset, new state, load or start. Closing a written set
 * stores the size list at the stream's end and the media count on medium 1.
 */
#include "engine/kyvfile/segment_group.h"

#include <algorithm>

#include "engine/kyvfile/segment.h"
#include "engine/kyvfile/segment_header.h"
#include "engine/kyvfile/segment_table.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win/error.h"

namespace {

using Header = SegmentGroupHeader;

// Covers the two lowest bits of the open flags, which hold the access mode; sharing and creation
// bits are ignored.
constexpr win::UINT kAccessMask = 3;
constexpr std::size_t kSizeEntry = 8;

// Stores the lowest byte first: 0x0102 becomes 02 01 followed by six zero bytes, whatever the byte
// order of the machine.
void StoreLong(unsigned char* bytes, std::uint64_t value) {
  for (std::size_t i = 0; i < kSizeEntry; ++i)
    bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Works from the highest byte down, so each shift makes room for the next lower one. The test `i--
// > 0` ends the loop before the unsigned index can be used below 0.
std::uint64_t LoadLong(const unsigned char* bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = kSizeEntry; i-- > 0;)
    value = value << 8 | bytes[i];
  return value;
}

}  // namespace

SegmentGroup::SegmentGroup(std::uint64_t limit, bool checksum_on)
    : limit_(limit), checksum_on_(checksum_on) {}

// Defined here because the header only forward-declares SegmentTable, and the unique_ptr needs the
// complete type to delete it.
SegmentGroup::~SegmentGroup() = default;

std::string SegmentGroup::MediumName(std::uint32_t n) const {
  if (Dialogue())
    return Dialogue()->GetMediumName(n);
  return Access() ? Access()->GetFilePath() : std::string();
}

void SegmentGroup::ThrowMediumError(std::uint32_t n, win::LONG error) const {
  mfc::AfxThrowFileException(mfc::CFileException::badSeek, error, MediumName(n));
}

// Must run right after the failed open, before another call changes the last error. A last error
// of 0 becomes -1, so the exception does not report success.
win::LONG SegmentGroup::OpenError() {
  const win::DWORD error = win::GetLastError();
  return error != 0 ? static_cast<win::LONG>(error) : -1;
}

// Absolute position on the current medium's file, headers included. StreamOffset is its
// counterpart in stream bytes, counted across media.
std::uint64_t SegmentGroup::MediumPosition() const {
  return group_start_ + header_length_ + (table_ ? table_->GetPosition() : 0);
}

std::uint64_t SegmentGroup::StreamOffset() const {
  return table_ ? table_->GetFirstOffset() + table_->GetDataPosition() : 0;
}

// A failed open leaves the group closed and without a table, so later reads and writes throw.
bool SegmentGroup::Open(win::UINT open_flags) {
  switch (open_flags & kAccessMask) {
    case mfc::CFile::modeRead:
      mode_ = kRead;
      break;
    case mfc::CFile::modeWrite:
      mode_ = kWrite;
      break;
    case mfc::CFile::modeReadWrite:
      mode_ = kReadWrite;
      break;
    default:
      return false;
  }
  current_ = 1;
  open_ = true;
  // Zeroed before Reset, which numbers a written set's first segment as last_segment_ + 1, here 1.
  last_segment_ = 0;
  media_count_ = 0;
  media_count_on_first_ = 0;
  sizes_.Clear();
  // Data in front of the group on medium 1 stays untouched: this position is where the group
  // starts, and OpenMedium returns to it whenever medium 1 is opened again.
  group_start_first_ = Access()->Seek64(0, mfc::CFile::current);
  Reset();
  NewMediumState(1);
  bool ok = false;
  if (mode_ == kWrite) {
    ok = StartMedium();
  } else if (ReadGroupHeader()) {
    // When the group header is valid but its segments do not load, the open fails; read-write mode
    // does not start a new group over it.
    ok = LoadSegments();
  } else if (mode_ == kReadWrite) {
    Reset();
    NewMediumState(1);
    Access()->Seek64(static_cast<win::LONGLONG>(group_start_first_), mfc::CFile::begin);
    ok = StartMedium();
  }
  if (!ok || !table_->Current()) {
    open_ = false;
    table_.reset();
    return false;
  }
  return true;
}

// Clears what belongs to one medium; sizes_ and media_count_ describe the whole set and survive.
// If the medium just left ended with segment 5, a new one starts at 6. For an existing medium,
// LoadState replaces the number with the stored one.
void SegmentGroup::Reset() {
  if (mode_ == kRead) {
    first_segment_ = 0;
    last_segment_ = 0;
  } else {
    // Segments are numbered across the whole set.
    first_segment_ = last_segment_ + 1;
  }
  header_.reset();
  table_.reset();
  group_start_ = 0;
  next_ = 0;
  dirty_ = false;
  header_length_ = 0;
  segment_count_ = 0;
  end_offset_ = 0;
  data_length_ = 0;
  size_table_offset_ = 0;
  size_table_segment_ = 0;
}

// The lengths of all earlier media must already be in sizes_: with 100 and 50 bytes on media 1 and
// 2, the table of medium 3 starts at stream offset 150.
void SegmentGroup::NewMediumState(std::uint32_t medium) {
  header_ = std::make_shared<SegmentGroupHeader>();
  table_ = std::make_unique<SegmentTable>(medium, limit_, sizes_.SumBefore(medium), checksum_on_,
                                          header_);
}

bool SegmentGroup::ReadGroupHeader() {
  const std::uint64_t previous_start = group_start_;
  group_start_ = Access()->Seek64(0, mfc::CFile::current);
  const std::size_t read = header_->ReadFrom(Access());
  // The medium number must match too, so callers set current_ first; a valid header from another
  // medium of the set is refused.
  if (!header_->IsValid(read) || header_->Word(Header::kMedium) != current_) {
    group_start_ = previous_start;
    return false;
  }
  LoadState();
  return true;
}

void SegmentGroup::LoadState() {
  next_ = header_->Word(Header::kNextMedium);
  const std::uint32_t count = header_->Word(Header::kMediaCount);
  if (current_ == 1)
    media_count_on_first_ = count;
  // Keeps the larger count, because a header may have been written before the count was known.
  // When Finish returns to medium 1, the count learnt on the last medium is not lost to an older
  // 0.
  media_count_ = std::max(media_count_, count);
  segment_count_ = header_->Word(Header::kSegmentCount);
  first_segment_ = header_->Word(Header::kFirstSegment);
  last_segment_ = header_->Word(Header::kLastSegment);
  end_offset_ = header_->Long(Header::kEndOffset);
  data_length_ = header_->Long(Header::kDataLength);
  size_table_offset_ = header_->Long(Header::kSizeTableOffsetLow);
  size_table_segment_ = header_->Word(Header::kSizeTableSegment);
  header_length_ = header_->size();
}

bool SegmentGroup::LoadSegments() {
  // A medium shorter than its header says was cut off: nothing of it is trusted.
  if (end_offset_ > Access()->GetLength() ||
      !table_->Load(Access(), group_start_ + header_length_)) {
    return false;
  }
  sizes_.Set(current_, table_->GetDataLength());
  return true;
}

// Only seeks past the header's place. The bytes are written by the first Flush, which dirty_
// guarantees will not skip them.
bool SegmentGroup::ReserveGroupHeader() {
  if (limit_ <= header_->size())
    return false;
  header_length_ = header_->size();
  StoreState();
  group_start_ = Access()->Seek64(0, mfc::CFile::current);
  dirty_ = true;
  return Access()->Seek64(static_cast<win::LONGLONG>(header_length_), mfc::CFile::current) ==
         group_start_ + header_length_;
}

// The segment is created without data so that the table has a current segment, which the callers
// check for before they accept the medium.
bool SegmentGroup::StartMedium() {
  win::UINT none = 0;
  if (!ReserveGroupHeader() ||
      !table_->CreateSegmentAt(MediumPosition(), Access(), nullptr, 0, &none)) {
    return false;
  }
  sizes_.Set(current_, 0);
  return true;
}

void SegmentGroup::StoreState() {
  header_->SetWord(Header::kMedium, current_);
  header_->SetWord(Header::kNextMedium, next_);
  if (current_ == 1)
    media_count_on_first_ = media_count_;
  header_->SetWord(Header::kMediaCount, media_count_);
  header_->SetWord(Header::kSegmentCount, static_cast<std::uint32_t>(table_->Count()));
  header_->SetWord(Header::kFirstSegment, first_segment_);
  header_->SetWord(Header::kLastSegment, last_segment_);
  // An absolute file offset, prefix and header included, since LoadSegments compares it with the
  // length of the file.
  header_->SetLong(Header::kEndOffset, group_start_ + header_length_ + table_->GetTotalSize());
  header_->SetLong(Header::kDataLength, table_->GetDataLength());
  header_->SetLong(Header::kSizeTableOffsetLow, size_table_offset_);
  header_->SetWord(Header::kSizeTableSegment, size_table_segment_);
}

// Puts the access back where it was, so that writing the header does not disturb the position of
// the segment in use.
void SegmentGroup::WriteGroupHeader() {
  const win::ULONGLONG position = Access()->Seek64(0, mfc::CFile::current);
  Access()->Seek64(static_cast<win::LONGLONG>(group_start_), mfc::CFile::begin);
  StoreState();
  header_->WriteTo(Access());
  Access()->Seek64(static_cast<win::LONGLONG>(position), mfc::CFile::begin);
}

void SegmentGroup::Flush() {
  if (!table_)
    return;
  table_->FlushAll();
  if (!dirty_)
    return;
  // Numbers are inclusive: with first segment 6 and three segments the last is 8.
  last_segment_ = first_segment_ + static_cast<std::uint32_t>(table_->Count()) - 1;
  WriteGroupHeader();
  dirty_ = false;
  Access()->Flush();
}

// Flushing has to come before the table is cleared and the file closed. Until another medium has
// been opened the group counts as closed, so after a refused medium reads and writes throw.
void SegmentGroup::LeaveMedium() {
  Flush();
  if (table_)
    sizes_.Set(current_, table_->GetDataLength());
  if (open_) {
    table_->Clear();
    Access()->Close();
    open_ = false;
  }
}

void SegmentGroup::StartNextMedium() {
  const std::uint32_t previous_next = next_;
  if (next_ == 0) {
    // This medium's header will name its successor.
    dirty_ = true;
    next_ = current_ + 1;
  }
  LeaveMedium();
  const std::uint32_t n = current_ + 1;
  // Tests the old successor, because next_ has been set by now. A medium is new only if no length
  // is recorded for it and the current header named no successor; otherwise it is reopened and
  // loaded, not created over.
  const bool is_new = sizes_.Count() < n && previous_next == 0;
  if (!Dialogue() || !Dialogue()->AskForMedium(n, !is_new, is_new)) {
    next_ = previous_next;
    ThrowMediumError(n, kMediumRefused);
  }
  const win::UINT flags =
      is_new ? mfc::CFile::modeCreate | mfc::CFile::modeReadWrite : mfc::CFile::modeReadWrite;
  if (!Access()->Open(MediumName(n), flags, nullptr)) {
    next_ = previous_next;
    ThrowMediumError(n, OpenError());
  }
  open_ = true;
  win::SetLastError(win::ERROR_SUCCESS);
  // Relies on LeaveMedium having run: its flush brought last_segment_ up to date for the
  // numbering, and the length it recorded gives the new table its first offset.
  Reset();
  current_ = n;
  NewMediumState(n);
  const bool ok = is_new ? StartMedium() : ReadGroupHeader() && LoadSegments();
  if (!ok || !table_->Current()) {
    table_.reset();
    Access()->Close();
    open_ = false;
    current_ = n - 1;
    next_ = previous_next;
    ThrowMediumError(n, -1);
  }
}

// Goes to a medium that already exists, in any order, and never creates one. On return the group
// stands on medium n with its segments loaded; otherwise it throws and the group is closed.
void SegmentGroup::OpenMedium(std::uint32_t n) {
  const std::uint32_t previous_current = current_;
  const std::uint32_t previous_next = next_;
  LeaveMedium();
  if (!Dialogue() || !Dialogue()->AskForMedium(n, true, false))
    ThrowMediumError(n, kMediumRefused);
  // Outside read mode the file is opened for writing even for a plain seek, since leaving the
  // medium may rewrite its header.
  const win::UINT flags = mode_ == kRead ? mfc::CFile::modeRead | mfc::CFile::shareDenyWrite
                                         : mfc::CFile::modeReadWrite;
  if (!Access()->Open(MediumName(n), flags, nullptr))
    ThrowMediumError(n, OpenError());
  open_ = true;
  Reset();
  current_ = n;
  if (n == 1)
    Access()->Seek64(static_cast<win::LONGLONG>(group_start_first_), mfc::CFile::begin);
  NewMediumState(n);
  if (!ReadGroupHeader() || !LoadSegments() || !table_->Current()) {
    table_.reset();
    Access()->Close();
    open_ = false;
    current_ = previous_current;
    next_ = previous_next;
    ThrowMediumError(n, -1);
  }
}

bool SegmentGroup::AllLengthsKnown() const {
  // A count of 0 means that the set is unfinished or its count has not been read yet.
  return media_count_ != 0 && sizes_.Count() >= media_count_ && sizes_.AllKnown();
}

// Writing on the last medium makes the stored count and size table out of date, so the count goes
// back to 0 and Finish writes them again. With a count of 3, a write on medium 3 clears it; one on
// medium 2 does not.
void SegmentGroup::NoteGrowth() {
  if (media_count_ != 0 && current_ >= media_count_)
    media_count_ = 0;
  sizes_.Set(current_, table_->GetDataLength());
  dirty_ = true;
}

// Returns fewer bytes than asked when the medium reaches its limit or takes no more; Write then
// carries on with the next medium.
win::UINT SegmentGroup::WriteIntoSegments(const unsigned char* data, win::UINT length) {
  win::UINT total = 0;
  while (total < length) {
    const std::uint64_t position = MediumPosition();
    if (position >= limit_)
      break;
    Segment* segment = table_->Current();
    win::UINT written = 0;
    // A new segment is made only behind the last one. A full segment with others after it means
    // existing data are being overwritten, so writing steps into the next one.
    if (!segment || (segment->IsFull() && table_->IsLast())) {
      if (!table_->CreateSegmentAt(position, Access(), data + total, length - total, &written))
        break;
    } else if (segment->IsFull()) {
      table_->Next();
      written = table_->Current()->Write(data + total, length - total);
    } else {
      written = segment->Write(data + total, length - total);
    }
    total += written;
    if (written == 0)
      break;
  }
  return total;
}

// Returns only when everything is written; otherwise it throws. If the current medium takes 300 of
// 1000 bytes, the other 700 go to the next. A length of 0 returns before any medium is changed.
win::UINT SegmentGroup::Write(const void* data, win::UINT length) {
  if (!open_)
    mfc::AfxThrowFileException(mfc::CFileException::genericException, -1, MediumName(current_));
  const auto* bytes = static_cast<const unsigned char*>(data);
  win::UINT total = 0;
  bool fresh_medium = false;
  while (true) {
    const win::UINT written = WriteIntoSegments(bytes + total, length - total);
    total += written;
    if (written > 0)
      NoteGrowth();
    if (total >= length)
      break;
    // A medium that cannot take a single byte would only be followed by more such media.
    if (fresh_medium && written == 0)
      ThrowMediumError(current_, -1);
    StartNextMedium();
    fresh_medium = true;
  }
  return total;
}

bool SegmentGroup::AtMediumDataEnd() const {
  const Segment* segment = table_->Current();
  return !segment || (table_->IsLast() && segment->IsAtDataEnd());
}

win::UINT SegmentGroup::ReadFromSegments(unsigned char* buffer, win::UINT length) {
  win::UINT total = 0;
  while (total < length) {
    Segment* segment = table_->Current();
    if (!segment)
      break;
    // Checked before reading, so that an exhausted or empty segment is passed over instead of
    // ending the read with 0 bytes.
    if (segment->IsAtDataEnd()) {
      if (!table_->Next())
        break;
      continue;
    }
    const win::UINT read = segment->Read(buffer + total, length - total);
    total += read;
    if (read == 0)
      break;
  }
  return total;
}

// A count below `length` means the end of the stream was reached, or a segment gave no more data.
// Changing media may throw after part of the buffer has been filled.
win::UINT SegmentGroup::Read(void* buffer, win::UINT length) {
  if (!open_)
    mfc::AfxThrowFileException(mfc::CFileException::genericException, -1, MediumName(current_));
  auto* bytes = static_cast<unsigned char*>(buffer);
  win::UINT total = 0;
  while (true) {
    total += ReadFromSegments(bytes + total, length - total);
    // Only a medium read to its end continues on the next one.
    if (total >= length || next_ == 0 || !AtMediumDataEnd())
      break;
    OpenMedium(next_);
  }
  return total;
}

win::LONGLONG SegmentGroup::Seek(win::ULONGLONG offset, win::UINT whence) {
  if (!open_ || whence > mfc::CFile::current)
    ThrowMediumError(current_, -1);
  // The offset is unsigned, so a backward move relies on wrap-around: at position 100, an offset
  // of -10 passed as unsigned gives 90.
  const win::ULONGLONG target = whence == mfc::CFile::current ? StreamOffset() + offset : offset;
  std::uint64_t total = sizes_.Total();
  // Media are walked only while the lengths of the whole set are not known.
  while (target >= total && next_ != 0 && !AllLengthsKnown()) {
    // In a finished set, a target more than one medium away is found through the size table on the
    // last medium. With 1000 bytes known, all on the current medium, target 2500 reads the table,
    // while 1500 just opens the next medium.
    if (media_count_ != 0 && target >= total + sizes_.Get(current_)) {
      if (!ReadMediaSizeTable())
        return -1;
      total = sizes_.Total();
      break;
    }
    OpenMedium(next_);
    total = sizes_.Total();
  }
  if (target < total) {
    const std::uint32_t m = sizes_.FindMedium(target);
    if (m != current_) {
      // Before an unfinished set's last medium is left for an earlier one, the size table is
      // stored there; in other cases the call does nothing.
      if (!WriteMediaSizeTable(m))
        return -1;
      OpenMedium(m);
    }
    return table_->SeekTo(target) ? static_cast<win::LONGLONG>(target) : -1;
  }
  if (target == total) {
    const std::uint32_t m = std::max<std::uint32_t>(1, sizes_.Count());
    if (m != current_)
      OpenMedium(m);
    table_->Last();
    return static_cast<win::LONGLONG>(target);
  }
  return SeekBeyond(target);
}

// Grows the stream without writing data, segment by segment on the current medium. If the segment
// starts at 1000 and the target is 1500, it is asked for 500; should it stop at 300, a new segment
// starts at 1300 and is asked for 200.
win::LONGLONG SegmentGroup::SeekBeyond(win::ULONGLONG target) {
  if (mode_ == kRead)
    return -1;
  table_->Last();
  Segment* segment = table_->Current();
  std::uint64_t segment_start = StreamOffset() - segment->GetDataPosition();
  if (segment->Seek(static_cast<std::int64_t>(target - segment_start), mfc::CFile::begin) < 0)
    return -1;
  while (StreamOffset() < target) {
    win::UINT none = 0;
    const std::uint64_t position = group_start_ + header_length_ + table_->GetTotalSize();
    if (!table_->CreateSegmentAt(position, Access(), nullptr, 0, &none))
      return -1;
    segment = table_->Current();
    segment_start = StreamOffset();
    if (segment->Seek(static_cast<std::int64_t>(target - segment_start), mfc::CFile::begin) < 0)
      return -1;
  }
  NoteGrowth();
  return static_cast<win::LONGLONG>(target);
}

void SegmentGroup::Close() {
  if (!open_)
    mfc::AfxThrowFileException(mfc::CFileException::accessDenied, -1, MediumName(current_));
  // Finish comes before the flush because it may leave the media count to be written with the
  // current header. The access's file is not closed here.
  if (mode_ != kRead && !Finish())
    mfc::AfxThrowFileException(mfc::CFileException::accessDenied, -1, MediumName(current_));
  Flush();
  open_ = false;
  table_->Clear();
  table_.reset();
  media_count_ = 0;
  media_count_on_first_ = 0;
}

// Has two things to settle: the size table on the last medium and the media count in medium 1's
// header. Which medium is current decides the order, so that as few media as possible are asked
// for.
bool SegmentGroup::Finish() {
  if (!open_ || (media_count_ != 0 && media_count_on_first_ == media_count_))
    return true;
  const std::uint32_t n = sizes_.Count();
  if (current_ == 1) {
    dirty_ = true;
    if (media_count_ != 0)
      return true;
    if (n == 1)
      return WriteMediaSizeTable(0);
    // Leaving medium 1 writes the number of media into its header.
    media_count_ = n;
    OpenMedium(n);
    // Back to 0, as WriteMediaSizeTable returns at once for a set whose count is known.
    media_count_ = 0;
    return WriteMediaSizeTable(0);
  }
  if (current_ == n) {
    if (!WriteMediaSizeTable(0))
      return false;
  } else if (media_count_ == 0) {
    OpenMedium(n);
    if (!WriteMediaSizeTable(0))
      return false;
  }
  OpenMedium(1);
  // Opening medium 1 cleared the flag; without it the flush in Close would skip the header and the
  // count would not reach medium 1.
  dirty_ = true;
  return true;
}

// `m` is the medium about to be visited, or 0 to write the table regardless of it. Nothing is done
// unless the set is unfinished and its last medium is current.
bool SegmentGroup::WriteMediaSizeTable(std::uint32_t m) {
  if (media_count_ != 0 || m >= current_ || current_ != sizes_.Count())
    return true;
  dirty_ = true;
  table_->Last();
  // Segment number and offset go into this medium's header, where ReadMediaSizeTable looks for the
  // start of the table.
  size_table_segment_ = static_cast<std::uint32_t>(table_->CurrentNumber());
  size_table_offset_ = table_->Current()->GetDataPosition();
  const std::uint32_t begun = current_;
  const std::uint64_t table_start = StreamOffset();
  unsigned char entry[kSizeEntry];
  // The entries are stream data and lengthen the medium as they are written. With lengths 100, 50
  // and 30, medium 3 has grown to 46 when its own entry is due; adding 8 stores 54, which is 30
  // plus three entries.
  for (std::uint32_t i = 1; i <= sizes_.Count(); ++i) {
    // The last entry counts its own bytes.
    StoreLong(entry, sizes_.Get(i) + (i == sizes_.Count() ? kSizeEntry : 0));
    if (Write(entry, kSizeEntry) != kSizeEntry)
      ThrowMediumError(current_, -1);
  }
  // Set after the entries, since each Write goes through NoteGrowth, which clears a count that the
  // current medium has reached.
  media_count_ = begun;
  if (current_ != begun) {
    // The table ran onto a new medium, so the entries written before it are out of date; the
    // lengths no longer change when they are written again in place.
    Seek(table_start, mfc::CFile::begin);
    for (std::uint32_t i = 1; i <= sizes_.Count(); ++i) {
      StoreLong(entry, sizes_.Get(i));
      if (Write(entry, kSizeEntry) != kSizeEntry)
        ThrowMediumError(current_, -1);
    }
    media_count_ = begun;
  }
  return true;
}

bool SegmentGroup::ReadMediaSizeTable() {
  if (media_count_ != current_)
    OpenMedium(media_count_);
  // Segment numbers in the header count from 1, so 0 means that no table was recorded.
  if (size_table_segment_ == 0 || size_table_segment_ > table_->Count())
    ThrowMediumError(current_, -1);
  table_->First();
  for (std::uint32_t k = 1; k < size_table_segment_; ++k)
    table_->Next();
  if (table_->Current()->Seek(static_cast<std::int64_t>(size_table_offset_), mfc::CFile::begin) <
      0) {
    ThrowMediumError(current_, -1);
  }
  unsigned char entry[kSizeEntry];
  // The table has no stored entry count: it runs to the end of the stream, and a partial entry
  // there is an error.
  for (std::uint32_t i = 1;; ++i) {
    const win::UINT read = Read(entry, kSizeEntry);
    if (read == 0)
      break;
    if (read != kSizeEntry)
      ThrowMediumError(current_, -1);
    sizes_.Set(i, LoadLong(entry));
  }
  // This medium may have been opened while earlier lengths were unknown, which made its first
  // offset too small; it is summed again from the complete list.
  table_->SetFirstOffset(sizes_.SumBefore(current_));
  return true;
}

win::ULONGLONG SegmentGroup::GetLength() {
  if (sizes_.Count() < media_count_) {
    // Taken before the table is read, as that moves to the last medium; the seek afterwards
    // returns to the old position, reopening its medium if needed.
    const win::ULONGLONG offset = StreamOffset();
    if (!ReadMediaSizeTable())
      return 0;
    Seek(offset, mfc::CFile::begin);
  }
  return sizes_.Total();
}

// Opening a medium also checks its header and loads its segments, so true means that each
// remaining one could be read. With no known count nothing is visited. The old position is not
// restored, and after false the group is closed.
bool SegmentGroup::VisitRemainingMedia() {
  try {
    for (std::uint32_t n = current_ + 1; n <= media_count_; ++n)
      OpenMedium(n);
  } catch (const mfc::CFileException&) {
    return false;
  }
  return true;
}
