// CMemFile: a file in memory, either growing in steps of `grow_bytes` or fixed to a caller's
// buffer (grow_bytes 0), where writing past the end throws CMemoryException.
#ifndef PLATFORM_MFC_MEM_FILE_H_
#define PLATFORM_MFC_MEM_FILE_H_

#include "platform/mfc/file.h"

namespace mfc {

class CMemFile : public CFile {
 public:
  explicit CMemFile(win::UINT grow_bytes = 1024);
  // Over the caller's buffer, which the file never frees. With grow_bytes 0 the file is the whole
  // buffer and cannot grow; else it starts empty and moves to memory of its own when it grows.
  CMemFile(win::BYTE* buffer, win::UINT size, win::UINT grow_bytes = 0);
  ~CMemFile() override;

  void Attach(win::BYTE* buffer, win::UINT size, win::UINT grow_bytes = 0);
  // Gives up the memory: the caller's buffer, or memory of the file's own that the caller frees
  // with std::free. The file is empty afterwards.
  win::BYTE* Detach();

  win::UINT Read(void* buffer, win::UINT count) override;
  void Write(const void* buffer, win::UINT count) override;
  win::ULONGLONG Seek(win::LONGLONG offset, win::UINT from) override;
  win::ULONGLONG GetPosition() const override { return position_; }
  win::ULONGLONG GetLength() const override { return length_; }
  void SetLength(win::ULONGLONG length) override;
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }
  bool IsOpen() const override { return true; }

 private:
  void Grow(std::size_t needed);
  void Release();

  win::BYTE* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  win::UINT grow_bytes_;
  bool owned_ = false;
};

}  // namespace mfc

#endif  // PLATFORM_MFC_MEM_FILE_H_
