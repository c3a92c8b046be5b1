// IStream: a seekable stream of bytes, as persistence interfaces (IPersistStreamInit) read and
// write. The runtime's own streams keep their bytes in memory.
#ifndef PLATFORM_COM_STREAM_H_
#define PLATFORM_COM_STREAM_H_

#include "platform/com/unknown.h"

namespace win {

// Origins of IStream::Seek.
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

struct ISequentialStream : IUnknown {
  static constexpr IID kIid = MakeGuid("0C733A30-2A1C-11CE-ADE5-00AA0044773D");
  // Reads up to `count` bytes from the seek pointer; fewer (S_OK) at the end of the stream.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  // Writes at the seek pointer, growing the stream as needed.
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
  static constexpr IID kIid = MakeGuid("0000000C-0000-0000-C000-000000000046");
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  // Copies up to `count` bytes from this stream's seek pointer to `target`'s.
  virtual HRESULT CopyTo(IStream* target,
                         ULARGE_INTEGER count,
                         ULARGE_INTEGER* read,
                         ULARGE_INTEGER* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT Stat(void* statistics, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** stream) = 0;

 protected:
  ~IStream() = default;
};

inline constexpr const IID& IID_ISequentialStream = ISequentialStream::kIid;
inline constexpr const IID& IID_IStream = IStream::kIid;

// A new, empty stream over a memory block that grows as it is written. Only a null `global` is
// taken (the runtime has no global memory blocks to wrap): E_INVALIDARG otherwise.
HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL delete_on_release, IStream** stream);

}  // namespace win

#endif  // PLATFORM_COM_STREAM_H_
