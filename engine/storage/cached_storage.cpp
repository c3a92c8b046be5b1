#include "engine/storage/cached_storage.h"

#include <cstdlib>
#include <limits>

#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/logs/log_manager.h"

namespace {

constexpr std::uint64_t kMaxLocation = std::numeric_limits<std::uint32_t>::max();
// The invalid-block error of a seek the cache cannot serve.
constexpr win::DWORD kInvalidBlock = 9;

}  // namespace

CachedStorage::CachedStorage(Storage& inner)
    : DecoratedStorage(inner), memory_(std::make_unique<mfc::CMemFile>(kGrowBytes)) {}

CachedStorage::~CachedStorage() = default;

std::uint64_t CachedStorage::GetLength() const {
  return memory_->GetLength();
}

KYVChangeIteratorPtr CachedStorage::AddIndex(int kind, const Path& container, const KYV& entry) {
  const std::uint64_t location = memory_->GetLength() & kMaxLocation;
  KYVChangeIteratorPtr change = AddCatalogEntry(kind, container, entry);
  if (change && change->IsValid())
    change->Get().SetDataLocation(location);
  return change;
}

bool CachedStorage::SeekRecord(const KYVConstIteratorPtr& entry) {
  Storage& inner = GetInner();
  if (inner.IsOpenForReading() && entry && entry->IsValid()) {
    const std::uint64_t location = entry->Get().GetDataLocation();
    // A record lies inside the cached records; a location past their end is damage.
    if (location <= kMaxLocation && location < memory_->GetLength()) {
      try {
        if (memory_->Seek(static_cast<win::LONGLONG>(location), mfc::CFile::begin) == location)
          return true;
      } catch (const mfc::CFileException& e) {
        ReportError(static_cast<win::DWORD>(e.m_lOsError));
        return false;
      }
    }
  }
  inner.GetStatus()->SetCancelled(true);
  inner.SetError(kInvalidBlock);
  // The run stops here: the event log says which item and why.
  if (LogManager* logs = LogManager::GetInstance(); logs && entry && entry->IsValid()) {
    logs->GetEventLog().Write(
        "\"" + entry->Get().GetName() + "\": " + SystemError(kInvalidBlock).Message(), 0);
  }
  return false;
}

std::int64_t CachedStorage::SeekTo(std::int64_t distance) {
  if (distance < std::numeric_limits<std::int32_t>::min() ||
      distance > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  try {
    memory_->Seek(distance, mfc::CFile::current);
  } catch (const mfc::CFileException& e) {
    ReportError(static_cast<win::DWORD>(e.m_lOsError));
    return 0;
  }
  return distance;
}

bool CachedStorage::Flush() {
  if (!GetInner().IsOpenForReading())
    memory_->Flush();
  return true;
}

std::uint32_t CachedStorage::Read(void* buffer, std::uint32_t count) {
  return memory_->Read(buffer, count);
}

bool CachedStorage::Write(const void* buffer, std::uint32_t count) {
  try {
    memory_->Write(buffer, count);
  } catch (const mfc::CFileException& e) {
    ReportError(static_cast<win::DWORD>(e.m_lOsError));
    return false;
  } catch (const mfc::CMemoryException&) {
    ReportError(win::ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

void CachedStorage::Save() {
  const std::uint64_t length = memory_->GetLength();
  std::uint8_t prefix[4];
  for (int i = 0; i < 4; ++i)
    prefix[i] = static_cast<std::uint8_t>(length >> (8 * i));
  std::unique_ptr<win::BYTE, decltype(&std::free)> block(memory_->Detach(), &std::free);
  memory_ = std::make_unique<mfc::CMemFile>(kGrowBytes);
  Storage& inner = GetInner();
  if (!inner.Write(prefix, sizeof prefix) ||
      (length > 0 && !inner.Write(block.get(), static_cast<std::uint32_t>(length)))) {
    throw mfc::CFileException(mfc::CFileException::diskFull);
  }
}

bool CachedStorage::Load() {
  Storage& inner = GetInner();
  std::uint8_t prefix[4];
  if (inner.Read(prefix, sizeof prefix) != sizeof prefix)
    throw mfc::CFileException(mfc::CFileException::endOfFile);
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i)
    length |= std::uint32_t{prefix[i]} << (8 * i);
  try {
    // The memory grows with the pieces that really come, not with a length from the file.
    memory_->SetLength(0);
    memory_->SeekToBegin();
    std::uint8_t piece[kLoadPiece];
    for (std::uint32_t left = length; left > 0;) {
      const std::uint32_t size = left < kLoadPiece ? left : kLoadPiece;
      if (inner.Read(piece, size) != size)
        throw mfc::CFileException(mfc::CFileException::endOfFile);
      memory_->Write(piece, size);
      left -= size;
    }
  } catch (const mfc::CMemoryException&) {
    return false;
  }
  return true;
}

void CachedStorage::ReportError(win::DWORD error) {
  if (error != win::ERROR_ACCESS_DENIED)
    GetInner().SetError(error);
}
