#include "platform/com/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/com/com_object.h"

namespace win {
namespace {

class MemoryStream : public ComObjectRoot, public IStream {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<MemoryStream, IUnknown, IStream>(),
                                         InterfaceEntryOf<MemoryStream, ISequentialStream>(),
                                         InterfaceEntryOf<MemoryStream, IStream>(),
                                         {}};
    return map;
  }
  static constexpr bool kLocksModule = false;

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer && count)
      return STG_E_INVALIDPOINTER;
    const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::size_t taken = std::min<std::size_t>(count, available);
    if (taken)
      std::memcpy(buffer, bytes_.data() + position_, taken);
    position_ += taken;
    if (read)
      *read = static_cast<ULONG>(taken);
    return S_OK;
  }

  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written)
      *written = 0;
    if (!buffer && count)
      return STG_E_INVALIDPOINTER;
    if (position_ > kMaxSize - count)
      return STG_E_MEDIUMFULL;
    if (bytes_.size() < position_ + count)
      bytes_.resize(position_ + count);
    if (count)
      std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    if (written)
      *written = count;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(bytes_.size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // A place before the start is refused; one past the end is kept (a write there grows the
    // stream).
    if (move.QuadPart < -base || move.QuadPart > static_cast<LONGLONG>(kMaxSize) - base)
      return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::size_t>(base + move.QuadPart);
    if (position)
      position->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > kMaxSize)
      return STG_E_MEDIUMFULL;
    bytes_.resize(static_cast<std::size_t>(size.QuadPart));
    return S_OK;
  }

  HRESULT CopyTo(IStream* target,
                 ULARGE_INTEGER count,
                 ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    if (!target)
      return STG_E_INVALIDPOINTER;
    const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const auto taken =
        static_cast<ULONG>(std::min<ULONGLONG>({count.QuadPart, available, kMaxSize}));
    ULONG put = 0;
    const HRESULT hr = target->Write(bytes_.data() + position_, taken, &put);
    position_ += taken;
    if (read)
      read->QuadPart = taken;
    if (written)
      written->QuadPart = put;
    return hr;
  }

  // Memory has no transaction: every write is final.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT Stat(void*, DWORD) override { return E_NOTIMPL; }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

 private:
  // A stream is written in ULONG counts; keep its size within one.
  static constexpr std::size_t kMaxSize = std::numeric_limits<ULONG>::max();

  std::vector<unsigned char> bytes_;
  std::size_t position_ = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL, IStream** stream) {
  if (!stream)
    return E_INVALIDARG;
  *stream = nullptr;
  if (global)
    return E_INVALIDARG;
  return CreateComObject<MemoryStream>(nullptr, IID_IStream, reinterpret_cast<void**>(stream));
}

}  // namespace win
