#include "platform/mfc/mem_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/mfc/exception.h"

namespace mfc {

CMemFile::CMemFile(win::UINT grow_bytes) : grow_bytes_(grow_bytes) {}

CMemFile::CMemFile(win::BYTE* buffer, win::UINT size, win::UINT grow_bytes)
    : grow_bytes_(grow_bytes) {
  Attach(buffer, size, grow_bytes);
}

CMemFile::~CMemFile() {
  Release();
}

void CMemFile::Release() {
  if (owned_)
    std::free(data_);
  data_ = nullptr;
  capacity_ = length_ = position_ = 0;
  owned_ = false;
}

void CMemFile::Attach(win::BYTE* buffer, win::UINT size, win::UINT grow_bytes) {
  Release();
  data_ = buffer;
  capacity_ = buffer ? size : 0;
  grow_bytes_ = grow_bytes;
  length_ = grow_bytes == 0 ? capacity_ : 0;
}

win::BYTE* CMemFile::Detach() {
  win::BYTE* data = data_;
  data_ = nullptr;
  owned_ = false;
  Release();
  return data;
}

void CMemFile::Close() {
  Release();
}

void CMemFile::Grow(std::size_t needed) {
  if (needed <= capacity_)
    return;
  if (grow_bytes_ == 0)
    AfxThrowMemoryException();
  std::size_t steps = (needed + grow_bytes_ - 1) / grow_bytes_;
  if (steps > std::numeric_limits<std::size_t>::max() / grow_bytes_)
    AfxThrowMemoryException();
  std::size_t capacity = steps * grow_bytes_;
  win::BYTE* data;
  if (owned_) {
    data = static_cast<win::BYTE*>(std::realloc(data_, capacity));
  } else {
    data = static_cast<win::BYTE*>(std::malloc(capacity));
    if (data && length_)
      std::memcpy(data, data_, length_);
  }
  if (!data)
    AfxThrowMemoryException();
  data_ = data;
  capacity_ = capacity;
  owned_ = true;
}

win::UINT CMemFile::Read(void* buffer, win::UINT count) {
  if (position_ >= length_)
    return 0;
  std::size_t take = std::min<std::size_t>(count, length_ - position_);
  std::memcpy(buffer, data_ + position_, take);
  position_ += take;
  return static_cast<win::UINT>(take);
}

void CMemFile::Write(const void* buffer, win::UINT count) {
  if (count == 0)
    return;
  std::size_t end = position_ + count;
  Grow(end);
  if (position_ > length_)
    std::memset(data_ + length_, 0, position_ - length_);
  std::memcpy(data_ + position_, buffer, count);
  position_ = end;
  length_ = std::max(length_, end);
}

win::ULONGLONG CMemFile::Seek(win::LONGLONG offset, win::UINT from) {
  // Integer arithmetic: catalogs seek millions of times, and a floating-point sum costs more than
  // the copy that follows it.
  auto base = static_cast<win::LONGLONG>(from == begin ? 0 : from == current ? position_ : length_);
  win::LONGLONG position = 0;
  if (from > end || __builtin_add_overflow(base, offset, &position) || position < 0)
    AfxThrowFileException(CFileException::badSeek, -1, GetFilePath());
  position_ = static_cast<std::size_t>(position);
  return position_;
}

void CMemFile::SetLength(win::ULONGLONG length) {
  Grow(static_cast<std::size_t>(length));
  if (length > length_)
    std::memset(data_ + length_, 0, static_cast<std::size_t>(length) - length_);
  length_ = static_cast<std::size_t>(length);
  position_ = std::min(position_, length_);
}

}  // namespace mfc
