// The data of a registry, INI or environment value in a storage, little-endian: type, length L,
// L data bytes, a continuation word (written 0) and, when the storage verifies checksums, the
// checksum of the data. INI and environment values are kept as REG_SZ. On the live machine
// nothing is written: values are read from the machine itself.
#ifndef ENGINE_STORAGE_VALUE_RECORD_H_
#define ENGINE_STORAGE_VALUE_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>

#include "engine/storage/kyv_record.h"

class EnvironmentValue;
class IniValue;
class RegistryKey;
class RegistryValue;

class ValueRecord : public KYVRecord {
 public:
  using KYVRecord::KYVRecord;

  // The largest value data stored or applied: "Max allowed value size (Kb)" times 1024, read once
  // per process; 0 when the option is unset, which means no limit.
  static std::uint64_t GetSizeLimit();
  // Reads the option again on the next GetSizeLimit (a new options file).
  static void ResetSizeLimit();

  // Reads one record and checks its length, a continuation of 0 and, with `check_checksum` on a
  // storage that verifies checksums, its checksum.
  bool Verify(Status& status, bool check_checksum) override;
  // Reads the record into `value` (its name stays); a REG_SZ or REG_EXPAND_SZ of length 0 gets
  // its terminator. On the live machine the value is read from the machine.
  virtual bool Read(Status& status,
                    RegistryValue& value,
                    bool map,
                    Log* log,
                    const std::string& delimiters);

  bool StoreRegistryValue(Status& status,
                          const RegistryValue& value,
                          bool map,
                          const std::string& delimiters);
  bool StoreIniValue(Status& status, IniValue& value, bool map, const std::string& delimiters);
  bool StoreEnvironmentValue(Status& status,
                             EnvironmentValue& value,
                             bool map,
                             const std::string& delimiters);

  // Writes the stored value into `key` under `name_override`, else under the stored name.
  bool ApplyRegistryValue(Status& status,
                          RegistryKey& key,
                          const std::string& stored_name,
                          const std::optional<std::string>& name_override,
                          bool map,
                          Log* log,
                          const std::string& delimiters);
  // A stored REG_SZ into the INI file; any other type fails without writing.
  bool ApplyIniValue(Status& status,
                     IniValue& value,
                     bool map,
                     Log* log,
                     const std::string& delimiters);
  // A stored REG_SZ or REG_EXPAND_SZ into the environment; any other type fails without writing.
  bool ApplyEnvironmentValue(Status& status,
                             EnvironmentValue& value,
                             bool map,
                             Log* log,
                             const std::string& delimiters);
  // Sets the INI value's text from a stored REG_SZ.
  bool ReadIniText(Status& status,
                   IniValue& value,
                   bool map,
                   Log* log,
                   const std::string& delimiters);

 private:
  // Reads the length and the data in pieces, so a length from a damaged file or a peer costs no
  // more memory than the bytes that really come.
  bool ReadData(std::uint32_t length, std::string& data);
};

#endif  // ENGINE_STORAGE_VALUE_RECORD_H_
