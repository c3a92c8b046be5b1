/*
 * Moves bytes between a CFile and memory through one buffer, and builds numbers, counted texts and
 * object graphs on top. While storing, current_ to limit_ is free room; while loading, it is data
 * fetched but not yet taken, which FillBuffer renews. WriteObject and WriteClass number what they
 * store in stored_, and ReadObject and ReadTag rebuild the same numbers in loaded_, so both sides
 * must take indexes in the same order. The file's own position runs ahead of or behind the
 * archive's until Flush or Close.
 */
#include "platform/mfc/archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win/codepage.h"

namespace mfc {
namespace {

// WriteValue and ReadValue copy the bytes of a value as they lie in memory, so the host's byte
// order is the file's.
static_assert(std::endian::native == std::endian::little, "archives are little-endian");

using win::BYTE;
using win::DWORD;
using win::UINT;
using win::WORD;

constexpr WORD kNullTag = 0;
// Followed by the schema, the name length and the name of a class met for the first time.
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
// Escape for an index that does not fit the short form: the full 32-bit tag follows. Short indexes
// stop at 0x7FFE, because 0x7FFF is this escape and 0x8000 | 0x7FFF would read as kNewClassTag.
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
// Keeps indexes well below bit 31, which kBigClassTag uses to tell a class from an object.
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;
constexpr UINT kMinBufferSize = 128;
// Class names longer than this are refused when read.
constexpr WORD kMaxClassName = 64;
// Long texts are read in chunks, so a bad length cannot make us allocate what is not there.
constexpr UINT kReadChunk = 64 * 1024;

}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int buffer_size, void* buffer)
    : file_(file),
      mode_(mode),
      buffer_size_(std::max<UINT>(static_cast<UINT>(std::max(buffer_size, 0)), kMinBufferSize)) {
  // A caller's buffer is used only from 128 bytes up. With a size of 64 it is left alone and the
  // archive allocates 128 bytes of its own.
  if (buffer && buffer_size >= static_cast<int>(kMinBufferSize)) {
    buffer_ = static_cast<BYTE*>(buffer);
  } else {
    own_buffer_ = std::make_unique<BYTE[]>(buffer_size_);
    buffer_ = own_buffer_.get();
  }
  current_ = buffer_;
  // Loading starts with nothing buffered, so the first read goes to the file; storing starts with
  // the whole buffer free.
  limit_ = IsLoading() ? buffer_ : buffer_ + buffer_size_;
  // Fills slot 0, the null reference, so that loaded_.size() starts equal to map_count_ and a tag
  // can index loaded_ directly.
  if (IsLoading())
    loaded_.push_back({nullptr, nullptr, 0});
}

CArchive::~CArchive() {
  // After Close or Abort file_ is null and nothing is left to do. With bNoFlushOnDelete, bytes
  // still buffered while storing are dropped unless Close was called first.
  if (file_ && !(mode_ & bNoFlushOnDelete)) {
    try {
      Close();
    } catch (const CException&) {
      // A destructor cannot report; callers that care call Close() themselves.
    }
  }
}

std::string CArchive::FileName() const {
  return file_ ? file_->GetFilePath() : std::string();
}

void CArchive::Throw(int cause) const {
  AfxThrowArchiveException(cause, FileName());
}

void CArchive::CheckStoring() const {
  if (!IsStoring())
    Throw(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const {
  if (!IsLoading())
    Throw(CArchiveException::writeOnly);
}

// Small writes gather in the buffer. One that does not fit flushes it first, which keeps the bytes
// in order; then a block of at least the buffer's size goes straight to the file, and a smaller
// one starts the emptied buffer.
void CArchive::Write(const void* data, UINT count) {
  CheckStoring();
  if (!file_)
    Throw(CArchiveException::genericException);
  // Nothing to write may come without a buffer.
  if (count == 0)
    return;
  UINT room = static_cast<UINT>(limit_ - current_);
  if (count <= room) {
    std::memcpy(current_, data, count);
    current_ += count;
    return;
  }
  Flush();
  if (count >= buffer_size_) {
    file_->Write(data, count);
    return;
  }
  std::memcpy(current_, data, count);
  current_ += count;
}

// Slides the unread bytes to the front, then reads until at least `wanted` are buffered or the
// file ends. `wanted` must not exceed buffer_size_: a full buffer would ask the file for 0 bytes,
// and the 0 it returns would be taken for the end.
void CArchive::FillBuffer(UINT wanted) {
  UINT unread = static_cast<UINT>(limit_ - current_);
  if (unread && current_ != buffer_)
    std::memmove(buffer_, current_, unread);
  current_ = buffer_;
  limit_ = buffer_ + unread;
  while (!at_end_ && static_cast<UINT>(limit_ - buffer_) < wanted) {
    UINT got = file_->Read(limit_, buffer_size_ - static_cast<UINT>(limit_ - buffer_));
    if (got == 0)
      at_end_ = true;
    limit_ += got;
  }
}

UINT CArchive::Read(void* data, UINT count) {
  CheckLoading();
  if (!file_)
    Throw(CArchiveException::genericException);
  auto* out = static_cast<BYTE*>(data);
  UINT done = 0;
  while (done < count) {
    if (current_ == limit_) {
      UINT rest = count - done;
      // With the buffer drained, a large remainder goes directly to the caller's memory. For 10000
      // bytes with 100 buffered of 4096, 100 are copied and 9900 are asked of the file. The
      // at_end_ test is what stops the loop from coming back here forever once the file returns 0.
      if (rest >= buffer_size_ && !at_end_) {
        UINT got = file_->Read(out + done, rest);
        if (got == 0)
          at_end_ = true;
        done += got;
        continue;
      }
      FillBuffer(std::min(rest, buffer_size_));
      if (current_ == limit_)
        break;
    }
    UINT take = std::min(count - done, static_cast<UINT>(limit_ - current_));
    std::memcpy(out + done, current_, take);
    current_ += take;
    done += take;
  }
  return done;
}

void CArchive::ReadExactly(void* data, UINT count) {
  if (Read(data, count) != count)
    Throw(CArchiveException::endOfFile);
}

void CArchive::Flush() {
  if (!file_)
    return;
  if (IsStoring()) {
    if (current_ != buffer_) {
      UINT used = static_cast<UINT>(current_ - buffer_);
      // Reset before the write, so that if the file throws, a later Close, such as the
      // destructor's, does not write the same bytes again.
      current_ = buffer_;
      file_->Write(buffer_, used);
    }
    return;
  }
  if (current_ != limit_) {
    // The file is ahead by what was buffered but not taken: with 100 bytes unread it moves back
    // 100, to the place the archive's reader has reached.
    file_->Seek(-static_cast<win::LONGLONG>(limit_ - current_), CFile::current);
    current_ = limit_ = buffer_;
  }
  // The caller may seek next: an end met before says nothing about the new place.
  at_end_ = false;
}

void CArchive::Close() {
  Flush();
  file_ = nullptr;
}

// Lets go of the file without flushing, so bytes still buffered are not written.
void CArchive::Abort() {
  file_ = nullptr;
}

void CArchive::WriteString(std::string_view text) {
  Write(text.data(), static_cast<UINT>(text.size()));
}

bool CArchive::ReadString(std::string& text) {
  CheckLoading();
  text.clear();
  bool any = false;
  for (;;) {
    if (current_ == limit_) {
      FillBuffer(1);
      if (current_ == limit_)
        return any;
    }
    // Set by any character, even a lone LF, so an empty line returns true with empty text while
    // the end of the file returns false. A last line without LF also returns true.
    any = true;
    char c = static_cast<char>(*current_++);
    if (c == '\n') {
      if (!text.empty() && text.back() == '\r')
        text.pop_back();
      return true;
    }
    text.push_back(c);
  }
}

// The 16-bit form stops at 0xFFFD because 0xFFFE there marks UTF-16 text for the reader. A length
// of 300 is written as FF 2C 01, and 65534 already takes the 32-bit form.
CArchive& CArchive::operator<<(std::string_view text) {
  std::size_t length = text.size();
  if (length < 0xFF) {
    *this << static_cast<BYTE>(length);
  } else if (length < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
  } else if (length < 0xFFFFFFFF) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(0xFFFFFFFF)
          << static_cast<std::uint64_t>(length);
  }
  for (std::size_t done = 0; done < length;) {
    UINT chunk_size = static_cast<UINT>(std::min<std::size_t>(length - done, 0x40000000));
    Write(text.data() + done, chunk_size);
    done += chunk_size;
  }
  return *this;
}

CArchive& CArchive::operator>>(std::string& text) {
  std::uint64_t length = 0;
  UINT char_size = 1;
  // At most two rounds: one for the UTF-16 marker and one for the length. UTF-16 text of 300 units
  // starts FF FE FF, then FF 2C 01, and 600 bytes follow.
  for (int marker = 0; marker < 2; ++marker) {
    BYTE small;
    *this >> small;
    if (small < 0xFF) {
      length = small;
      break;
    }
    WORD medium;
    *this >> medium;
    if (medium == 0xFFFE) {
      // Marks a UTF-16 text; its length follows in the same forms.
      if (char_size == 2)
        Throw(CArchiveException::genericException);
      char_size = 2;
      continue;
    }
    if (medium < 0xFFFF) {
      length = medium;
      break;
    }
    DWORD large;
    *this >> large;
    length = large;
    if (large == 0xFFFFFFFF)
      *this >> length;
    break;
  }
  std::string bytes;
  std::uint64_t total = length * char_size;
  // Keeps length * 2 within 64 bits; a greater length throws before `total` is used.
  if (length > (std::uint64_t{1} << 62))
    Throw(CArchiveException::endOfFile);
  while (bytes.size() < total) {
    std::size_t chunk_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(total - bytes.size(), kReadChunk));
    std::size_t at = bytes.size();
    // Grows by one chunk at a time, so a damaged length ends in endOfFile after at most one chunk
    // more than the file holds.
    bytes.resize(at + chunk_size);
    ReadExactly(bytes.data() + at, static_cast<UINT>(chunk_size));
  }
  if (char_size == 1) {
    text = std::move(bytes);
    return *this;
  }
  std::u16string wide(static_cast<std::size_t>(length), u'\0');
  std::memcpy(wide.data(), bytes.data(), bytes.size());
  auto ansi = win::WideToAnsi(wide);
  if (!ansi)
    Throw(CArchiveException::genericException);
  text = std::move(*ansi);
  return *this;
}

void CArchive::WriteCount(win::DWORD_PTR count) {
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else if (count < 0xFFFFFFFF) {
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(0xFFFFFFFF)
          << static_cast<std::uint64_t>(count);
  }
}

// Mirrors WriteCount: each all-ones value means that a wider one follows. 65535 itself is
// therefore stored as FFFF and then 32 bits.
win::DWORD_PTR CArchive::ReadCount() {
  WORD small;
  *this >> small;
  if (small != 0xFFFF)
    return small;
  DWORD large;
  *this >> large;
  if (large != 0xFFFFFFFF)
    return large;
  std::uint64_t huge;
  *this >> huge;
  return static_cast<win::DWORD_PTR>(huge);
}

// Hands out the next index of the numbering shared by classes and objects. While loading, each
// call is paired with a push to loaded_, which keeps slot and index equal.
DWORD CArchive::NextIndex() {
  if (map_count_ >= kMaxMapCount)
    Throw(CArchiveException::badIndex);
  return map_count_++;
}

// Writes a short reference for a class already numbered, else its full description. The first
// class gets index 1, so its next use is the single word 0x8001. With full class records the map
// is neither searched nor filled.
void CArchive::WriteClass(const CRuntimeClass* runtime_class) {
  CheckStoring();
  auto found = full_class_records_ ? stored_.end() : stored_.find(runtime_class);
  if (found != stored_.end()) {
    if (found->second < kBigObjectTag)
      *this << static_cast<WORD>(kClassTag | found->second);
    else
      *this << kBigObjectTag << (kBigClassTag | found->second);
    return;
  }
  std::string_view name = runtime_class->m_lpszClassName;
  // A class that could never be read back is refused before anything is written.
  if (!runtime_class->IsSerializable() || name.size() >= kMaxClassName)
    Throw(CArchiveException::badClass);
  *this << kNewClassTag << static_cast<WORD>(runtime_class->m_wSchema)
        << static_cast<WORD>(name.size());
  Write(name.data(), static_cast<UINT>(name.size()));
  if (!full_class_records_)
    stored_.emplace(runtime_class, NextIndex());
}

void CArchive::WriteObject(const CObject* object) {
  CheckStoring();
  if (!object) {
    *this << kNullTag;
    return;
  }
  auto found = full_class_records_ ? stored_.end() : stored_.find(object);
  if (found != stored_.end()) {
    if (found->second < kBigObjectTag)
      *this << static_cast<WORD>(found->second);
    else
      *this << kBigObjectTag << found->second;
    return;
  }
  // The class takes its index before the object, as in ReadObject. For a first object the class is
  // 1 and the object 2; a second object of that class is 3.
  WriteClass(object->GetRuntimeClass());
  // Numbered before Serialize, so an object that is reached again from its own contents is written
  // as a reference instead of recursing without end.
  if (!full_class_records_)
    stored_.emplace(object, NextIndex());
  const_cast<CObject*>(object)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadTag(const CRuntimeClass* requested,
                                       UINT* schema,
                                       DWORD* object_tag) {
  WORD tag;
  *this >> tag;
  DWORD full_tag;
  if (tag == kBigObjectTag)
    *this >> full_tag;
  else
    full_tag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);
  if (!(full_tag & kBigClassTag)) {
    *object_tag = full_tag;
    return nullptr;
  }
  const CRuntimeClass* runtime_class;
  if (tag == kNewClassTag) {
    WORD stored_schema;
    WORD length;
    *this >> stored_schema >> length;
    if (length >= kMaxClassName)
      Throw(CArchiveException::badClass);
    char name[kMaxClassName];
    ReadExactly(name, length);
    runtime_class = CRuntimeClass::FromName(std::string_view(name, length));
    if (!runtime_class)
      Throw(CArchiveException::badClass);
    // A differing schema is accepted only for a class marked VERSIONABLE_SCHEMA, which can then
    // ask GetObjectSchema which layout it is reading.
    if (runtime_class->m_wSchema != stored_schema &&
        !(runtime_class->m_wSchema & VERSIONABLE_SCHEMA))
      Throw(CArchiveException::badSchema);
    if (!full_class_records_) {
      NextIndex();
      // Keeps the schema from the file, not that of the running class, since later references to
      // this class take it from here.
      loaded_.push_back({runtime_class, nullptr, stored_schema});
    }
    *schema = stored_schema;
  } else {
    // Every record describes its class in full: a reference to an earlier one is damage.
    if (full_class_records_)
      Throw(CArchiveException::badIndex);
    DWORD index = full_tag & ~kBigClassTag;
    // Slot 0 is the null reference, and a slot without a class belongs to an object; neither can
    // stand for a class.
    if (index == 0 || index >= loaded_.size() || !loaded_[index].runtime_class)
      Throw(CArchiveException::badIndex);
    runtime_class = loaded_[index].runtime_class;
    *schema = loaded_[index].schema;
  }
  if (requested && !runtime_class->IsDerivedFrom(requested))
    Throw(CArchiveException::badClass);
  return runtime_class;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema) {
  CheckLoading();
  UINT stored_schema = 0;
  DWORD object_tag = 0;
  const CRuntimeClass* runtime_class = ReadTag(requested, &stored_schema, &object_tag);
  // An object reference or a null where a class belongs.
  if (!runtime_class)
    Throw(CArchiveException::badIndex);
  if (schema)
    *schema = stored_schema;
  return runtime_class;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
  CheckLoading();
  UINT schema = 0;
  DWORD object_tag = 0;
  const CRuntimeClass* runtime_class = ReadTag(requested, &schema, &object_tag);
  if (!runtime_class) {
    if (object_tag == 0)
      return nullptr;
    if (full_class_records_ || object_tag >= loaded_.size())
      Throw(CArchiveException::badIndex);
    // Gives the same pointer as the first read, so callers sharing an object must agree on who
    // deletes it. The archive holds plain pointers: objects already read must live while later
    // references may name them.
    CObject* object = loaded_[object_tag].object;
    if (!object)
      Throw(CArchiveException::badIndex);
    if (requested && !object->IsKindOf(requested))
      Throw(CArchiveException::badClass);
    return object;
  }
  std::unique_ptr<CObject> object(runtime_class->CreateObject());
  if (!object)
    AfxThrowMemoryException();
  // The slot is remembered by number, because nested objects read during Serialize may make
  // loaded_ grow and move.
  std::size_t slot = loaded_.size();
  if (!full_class_records_) {
    // Entered before Serialize so that references back to this object from within its own data
    // resolve, and at the same point where WriteObject numbers it.
    NextIndex();
    loaded_.push_back({nullptr, object.get(), schema});
  }
  // Objects read within this one set their own schema; the outer value is put back afterwards, on
  // failure too.
  UINT outer_schema = object_schema_;
  object_schema_ = schema;
  try {
    object->Serialize(*this);
  } catch (...) {
    // The unique_ptr destroys the half-read object on the way out; clearing the slot makes later
    // references throw badIndex instead of returning a dead pointer.
    if (!full_class_records_)
      loaded_[slot].object = nullptr;
    object_schema_ = outer_schema;
    throw;
  }
  object_schema_ = outer_schema;
  // Ownership passes to the caller here.
  return object.release();
}

// Takes an index without any bytes in the file, so the loading code must call it at the same point
// of the sequence as the storing code, or later references name the wrong entries.
void CArchive::MapObject(const CObject* object) {
  if (IsStoring()) {
    if (object && !stored_.contains(object))
      stored_.emplace(object, NextIndex());
    return;
  }
  NextIndex();
  loaded_.push_back({nullptr, const_cast<CObject*>(object), 0});
}

UINT CArchive::GetObjectSchema() {
  return std::exchange(object_schema_, static_cast<UINT>(-1));
}

}  // namespace mfc
