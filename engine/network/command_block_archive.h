// An MFC archive over a block's payload, from a position to the end of the block's buffer. It
// never grows the block: running past the end fails inside the archive.
#ifndef ENGINE_NETWORK_COMMAND_BLOCK_ARCHIVE_H_
#define ENGINE_NETWORK_COMMAND_BLOCK_ARCHIVE_H_

#include <cstdint>
#include <memory>

#include "platform/win/types.h"

class CommandBlock;
namespace mfc {
class CArchive;
class CMemFile;
}  // namespace mfc

class CommandBlockArchive {
 public:
  static constexpr std::int32_t kArchiveBufferSize = 128;

  // `position` points into the block's buffer; `mode` is CArchive::store or CArchive::load.
  CommandBlockArchive(CommandBlock* block, std::uint8_t* position, win::UINT mode);
  CommandBlockArchive(const CommandBlockArchive&) = delete;
  CommandBlockArchive& operator=(const CommandBlockArchive&) = delete;
  // When storing, flushes and sets the block's size word to the position's offset plus the
  // bytes written plus the archive's buffer size.
  ~CommandBlockArchive();

  mfc::CArchive& archive() { return *archive_; }
  // Flushes, then the bytes still free less the archive's buffer size.
  std::int32_t GetRemaining();

 private:
  void Attach(CommandBlock* block, std::uint8_t* position, win::UINT mode);

  CommandBlock* block_ = nullptr;
  std::int32_t available_ = 0;
  std::unique_ptr<mfc::CMemFile> file_;
  std::unique_ptr<mfc::CArchive> archive_;
};

#endif  // ENGINE_NETWORK_COMMAND_BLOCK_ARCHIVE_H_
