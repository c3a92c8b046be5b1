#include "engine/storage/kyv_record.h"

#include "engine/accounts/path_map.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/logs/log.h"
#include "shared/process/status.h"

namespace {

constexpr win::DWORD kNotSent = 0xFFFFFFFF;

}  // namespace

KYVRecord::KYVRecord(Storage& storage) : storage_(storage) {}

KYVRecord::~KYVRecord() = default;

void KYVRecord::SetApplyPathMap(const PathMapPtr& map) {
  apply_map_ = map;
}

void KYVRecord::SetReadPathMap(const PathMapPtr& map) {
  read_map_ = map;
}

void KYVRecord::SetStorePathMap(const PathMapPtr& map) {
  store_map_ = map;
}

bool KYVRecord::Verify(Status& /*status*/, bool /*check_checksum*/) {
  return true;
}

bool KYVRecord::ApplyErrorRule(Status& status,
                               Side side,
                               const std::string& item_name,
                               Log* log,
                               bool invalid_data_row) const {
  const win::DWORD error = status.GetErrorCode();
  bool cleared = false;
  switch (error) {
    case win::ERROR_INVALID_DATA:
      if (invalid_data_row) {
        const std::string text = "\"" + item_name + "\": " + SystemError(error).Message();
        if (log)
          log->Write(text, 0);
        if (Log* storage_log = storage_.GetLog(); storage_log && storage_log != log)
          storage_log->Write(text, 0);
        // The rest of the run goes on; the item still counts against its result.
        if (side == Side::kApply)
          storage_.GetLeftOutItems()->Add(item_name, true);
        cleared = true;
      }
      break;
    case win::ERROR_SUCCESS:
    case win::ERROR_ACCESS_DENIED:
      cleared = true;
      break;
    case kNotSent:
      cleared = side == Side::kStore;
      break;
    case win::ERROR_FILE_NOT_FOUND:
    case win::ERROR_PATH_NOT_FOUND:
    case win::ERROR_READ_FAULT:
      cleared = side == Side::kApply;
      break;
    default:
      break;
  }
  if (cleared)
    status.SetErrorCode(0);
  return cleared;
}

bool KYVRecord::WriteWord(std::uint32_t word) const {
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
  return storage_.Write(bytes, sizeof bytes);
}

bool KYVRecord::ReadWord(std::uint32_t& word) const {
  std::uint8_t bytes[4];
  if (storage_.Read(bytes, sizeof bytes) != sizeof bytes)
    return false;
  word = 0;
  for (int i = 0; i < 4; ++i)
    word |= std::uint32_t{bytes[i]} << (8 * i);
  return true;
}
