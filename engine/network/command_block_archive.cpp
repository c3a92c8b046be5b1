/*
 * Lays an in-memory file and an archive over part of a block's buffer, and after storing turns the
 * file position back into the block's size word.
 */
#include "engine/network/command_block_archive.h"

#include <algorithm>

#include "engine/network/command_block.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"

CommandBlockArchive::CommandBlockArchive(CommandBlock* block,
                                         std::uint8_t* position,
                                         win::UINT mode) {
  Attach(block, position, mode);
}

CommandBlockArchive::~CommandBlockArchive() {
  if (archive_->IsStoring()) {
    // The archive is opened with bNoFlushOnDelete, so without this call the bytes still buffered
    // would be missing from the position read next.
    archive_->Flush();
    const auto written = static_cast<std::int32_t>(file_->GetPosition());
    // With size 500 and offset 36, 464 bytes are available; writing 100 gives 36 + 100 + 128 =
    // 264.
    block_->SetSize((block_->GetSize() - available_) + written + kArchiveBufferSize);
  }
  // The archive points at the file, so it goes first.
  archive_.reset();
  file_.reset();
}

void CommandBlockArchive::Attach(CommandBlock* block, std::uint8_t* position, win::UINT mode) {
  block_ = block;
  const std::int64_t offset = position - block->GetBuffer();
  available_ = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(block->GetSize() - offset, 0, block->GetLength() - offset));
  file_ = std::make_unique<mfc::CMemFile>(position, static_cast<win::UINT>(available_), 0);
  archive_ = std::make_unique<mfc::CArchive>(file_.get(), mode | mfc::CArchive::bNoFlushOnDelete,
                                             kArchiveBufferSize);
}

std::int32_t CommandBlockArchive::GetRemaining() {
  archive_->Flush();
  return available_ - static_cast<std::int32_t>(file_->GetPosition()) - kArchiveBufferSize;
}
