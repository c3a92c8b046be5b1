// Reads arbitrary bytes as one medium of a segment store, with block checksums verified: the group
// header, the segments and blocks, the stream, seeks inside it and its length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/kyvfile/media_components.h"
#include "engine/kyvfile/segment_group.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"

namespace {

// The medium as bytes in memory; a seek past the end extends it with zeros.
class MemoryMedium : public IMediaAccess {
 public:
  MemoryMedium(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}

  win::UINT Read(void* buffer, win::UINT length) override {
    const std::size_t count = std::min<std::size_t>(length, bytes_.size() - position_);
    if (count)
      std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<win::UINT>(count);
  }
  win::UINT Write(const void*, win::UINT) override { return 0; }
  bool Open(std::string_view, win::UINT, mfc::CFileException*) override { return true; }
  void Close() override {}
  win::ULONGLONG Seek(win::LONG offset, win::UINT from) override { return Seek64(offset, from); }
  win::ULONGLONG Seek64(win::LONGLONG offset, win::UINT from) override {
    const win::LONGLONG base = from == mfc::CFile::begin ? 0
                               : from == mfc::CFile::current
                                   ? static_cast<win::LONGLONG>(position_)
                                   : static_cast<win::LONGLONG>(bytes_.size());
    const win::LONGLONG target = base + offset;
    // Nothing a sound medium of this size asks for lies this far out.
    if (target < 0 || target > static_cast<win::LONGLONG>(bytes_.size()) + (1 << 20))
      mfc::AfxThrowFileException(mfc::CFileException::badSeek);
    position_ = static_cast<std::size_t>(target);
    if (position_ > bytes_.size())
      bytes_.resize(position_);
    return position_;
  }
  void Flush() override {}
  std::string GetFilePath() const override { return "A:\\fuzz.kyv"; }
  std::string GetFileName() const override { return "fuzz.kyv"; }
  std::string GetFileTitle() const override { return "fuzz"; }
  mfc::CFile* GetFile() override { return nullptr; }
  win::ULONGLONG GetFreeSpace(const std::string*) override { return 0; }
  void SetLength(win::DWORD) override {}
  win::ULONGLONG GetLength() override { return bytes_.size(); }
  void Abort() override {}

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryMedium medium(data, size);
  SegmentGroup group(~std::uint64_t{0}, true);
  group.Wire(&medium, nullptr, &group);
  try {
    if (!group.Open(mfc::CFile::modeRead))
      return 0;
    std::vector<std::uint8_t> buffer(4096);
    while (group.Read(buffer.data(), static_cast<win::UINT>(buffer.size())) > 0) {
    }
    const win::ULONGLONG length = group.GetLength();
    group.Seek(length / 2, mfc::CFile::begin);
    group.Read(buffer.data(), static_cast<win::UINT>(buffer.size()));
    group.Seek(length, mfc::CFile::begin);
    group.Close();
  } catch (const mfc::CException&) {
  }
  return 0;
}
