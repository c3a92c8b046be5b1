#include "engine/storage/value_record.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/accounts/path_map.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/mappable_value.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/crypto/check_sum.h"
#include "shared/paths/environment_value.h"
#include "shared/paths/ini_value.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"
#include "shared/process/status.h"

namespace {

// The data is read in pieces of at most this many bytes.
constexpr std::uint32_t kReadPiece = 65536;

std::mutex size_limit_mutex;
std::optional<std::uint64_t> size_limit;

bool IsText(std::uint32_t type) {
  return type == win::REG_SZ || type == win::REG_EXPAND_SZ;
}

// The value with every drive path in its data mapped; unchanged without a map.
RegistryValue Mapped(const RegistryValue& value,
                     const PathMapPtr& map,
                     const std::string& delimiters) {
  if (!map || !value.HasData())
    return value;
  return MappableValue::Create(value, *map, delimiters, false)->ToRegistryValue();
}

}  // namespace

std::uint64_t ValueRecord::GetSizeLimit() {
  std::lock_guard lock(size_limit_mutex);
  if (!size_limit) {
    OptionsManager* options = OptionsManager::GetInstance();
    const std::int32_t kb =
        options ? options->GetIntOption(option_names::kMaxAllowedValueSizeKb) : 0;
    size_limit = kb > 0 ? static_cast<std::uint64_t>(kb) * 1024 : 0;
  }
  return *size_limit;
}

void ValueRecord::ResetSizeLimit() {
  std::lock_guard lock(size_limit_mutex);
  size_limit.reset();
}

namespace {

bool IsOverLimit(std::uint64_t length) {
  const std::uint64_t limit = ValueRecord::GetSizeLimit();
  return limit != 0 && length > limit;
}

}  // namespace

bool ValueRecord::ReadData(std::uint32_t length, std::string& data) {
  data.clear();
  std::uint64_t left = length;
  while (left > 0) {
    const std::uint32_t size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kReadPiece));
    const std::size_t at = data.size();
    data.resize(at + size);
    if (GetStorage().Read(data.data() + at, size) != size)
      return false;
    left -= size;
  }
  return true;
}

bool ValueRecord::Verify(Status& status, bool check_checksum) {
  std::uint32_t type = 0;
  std::uint32_t length = 0;
  if (!ReadWord(type) || !ReadWord(length))
    return false;
  if (IsOverLimit(length)) {
    status.SetErrorCode(win::ERROR_INVALID_DATA);
    return false;
  }
  std::string data;
  std::uint32_t continuation = 0;
  if (!ReadData(length, data) || !ReadWord(continuation) || continuation != 0)
    return false;
  if (check_checksum && GetStorage().GetVerifyChecksums()) {
    std::uint32_t sum = 0;
    if (!ReadWord(sum))
      return false;
    if (sum != CheckSum::Compute(data.data(), data.size(), 0)) {
      status.SetErrorCode(win::ERROR_INVALID_DATA);
      return false;
    }
  }
  return !status.HasError();
}

bool ValueRecord::Read(Status& status,
                       RegistryValue& value,
                       bool map,
                       Log* log,
                       const std::string& delimiters) {
  if (GetStorage().CanEnumerateRegistry())
    return GetStorage().ReadRecordValue(value) && !status.HasError();
  std::uint32_t type = 0;
  std::uint32_t length = 0;
  if (!ReadWord(type) || !ReadWord(length))
    return ApplyErrorRule(status, Side::kApply, value.GetName(), log);
  // A stored length over the limit: the value is logged and left out.
  if (IsOverLimit(length)) {
    status.SetErrorCode(win::ERROR_INVALID_DATA);
    ApplyErrorRule(status, Side::kApply, value.GetName(), log);
    return false;
  }
  std::string data;
  std::uint32_t continuation = 0;
  // A record that ends before its length is invalid data; no value is made of it.
  if (!ReadData(length, data) || !ReadWord(continuation)) {
    if (!status.HasError())
      status.SetErrorCode(win::ERROR_INVALID_DATA);
    ApplyErrorRule(status, Side::kApply, value.GetName(), log);
    return false;
  }
  if (continuation != 0)
    GetStorage().SeekTo(continuation);
  if (data.empty() && IsText(type))
    data.push_back('\0');
  value = RegistryValue(type, reinterpret_cast<const win::BYTE*>(data.data()),
                        static_cast<win::DWORD>(data.size()), value.GetName());
  if (map)
    value = Mapped(value, GetReadPathMap(), delimiters);
  return !status.HasError();
}

bool ValueRecord::StoreRegistryValue(Status& status,
                                     const RegistryValue& value,
                                     bool map,
                                     const std::string& delimiters) {
  SetWritten(false);
  if (IsOverLimit(value.GetSize())) {
    status.SetErrorCode(win::ERROR_INVALID_DATA);
    return ApplyErrorRule(status, Side::kStore, value.GetName(), GetStorage().GetLog());
  }
  const RegistryValue stored = map ? Mapped(value, GetStorePathMap(), delimiters) : value;
  if (GetStorage().CanEnumerateRegistry())
    return !status.HasError();
  if (!WriteWord(stored.GetType()) || !WriteWord(stored.GetSize()) ||
      (stored.GetSize() > 0 && !GetStorage().Write(stored.GetData(), stored.GetSize()))) {
    return false;
  }
  bool tail_written = WriteWord(0);
  if (tail_written && GetStorage().GetVerifyChecksums())
    tail_written = WriteWord(CheckSum::Compute(stored.GetData(), stored.GetSize(), 0));
  if (!tail_written)
    return ApplyErrorRule(status, Side::kStore, value.GetName(), GetStorage().GetLog());
  SetWritten(true);
  return !status.HasError();
}

bool ValueRecord::StoreIniValue(Status& status,
                                IniValue& value,
                                bool map,
                                const std::string& delimiters) {
  return StoreRegistryValue(status, RegistryValue(value.GetString(), value.GetKey(), win::REG_SZ),
                            map, delimiters);
}

bool ValueRecord::StoreEnvironmentValue(Status& status,
                                        EnvironmentValue& value,
                                        bool map,
                                        const std::string& delimiters) {
  return StoreRegistryValue(status, RegistryValue(value.GetString(), value.GetName(), win::REG_SZ),
                            map, delimiters);
}

bool ValueRecord::ApplyRegistryValue(Status& status,
                                     RegistryKey& key,
                                     const std::string& stored_name,
                                     const std::optional<std::string>& name_override,
                                     bool map,
                                     Log* log,
                                     const std::string& delimiters) {
  RegistryValue value(win::REG_NONE, nullptr, 0, stored_name);
  if (!Read(status, value, false, log, delimiters))
    return false;
  if (map) {
    value = Mapped(value, GetApplyPathMap(), delimiters);
    if (!name_override && GetApplyPathMap()) {
      std::string name = value.GetName();
      MappableValue::MapText(name, *GetApplyPathMap(), delimiters, false);
      value.SetName(name);
    }
  }
  if (name_override)
    value.SetName(*name_override);
  // A value without data (an empty REG_NONE) is a value all the same.
  if (!key.SetValue(value)) {
    status.SetErrorCode(static_cast<win::DWORD>(key.GetLastError()));
    return ApplyErrorRule(status, Side::kApply, value.GetName(), log);
  }
  return !status.HasError();
}

bool ValueRecord::ApplyIniValue(Status& status,
                                IniValue& value,
                                bool map,
                                Log* log,
                                const std::string& delimiters) {
  RegistryValue stored(win::REG_NONE, nullptr, 0, value.GetKey());
  if (!Read(status, stored, false, log, delimiters))
    return false;
  if (stored.GetType() != win::REG_SZ)
    return false;
  if (map)
    stored = Mapped(stored, GetApplyPathMap(), delimiters);
  if (!stored.HasData())
    return !status.HasError();
  value.SetString(stored.GetString());
  return !status.HasError();
}

bool ValueRecord::ApplyEnvironmentValue(Status& status,
                                        EnvironmentValue& value,
                                        bool map,
                                        Log* log,
                                        const std::string& delimiters) {
  RegistryValue stored(win::REG_NONE, nullptr, 0, value.GetName());
  if (!Read(status, stored, false, log, delimiters))
    return false;
  if (!IsText(stored.GetType()))
    return false;
  if (map)
    stored = Mapped(stored, GetApplyPathMap(), delimiters);
  if (!stored.HasData())
    return !status.HasError();
  if (!value.SetString(stored.GetString())) {
    status.SetErrorCode(SystemError::Last().GetError());
    return ApplyErrorRule(status, Side::kApply, value.GetName(), log);
  }
  return !status.HasError();
}

bool ValueRecord::ReadIniText(Status& status,
                              IniValue& value,
                              bool map,
                              Log* log,
                              const std::string& delimiters) {
  RegistryValue stored(win::REG_NONE, nullptr, 0, value.GetKey());
  if (!Read(status, stored, map, log, delimiters))
    return false;
  if (stored.GetType() == win::REG_SZ && stored.HasData())
    value.SetString(stored.GetString());
  return !status.HasError();
}
