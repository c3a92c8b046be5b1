// ScriptInformation: what two machines compare of one compiled script before a Real-Time
// migration: its file name (upper-cased for the comparison, and as found on disk), size, last
// write time and checksum.
#ifndef ENGINE_EXECUTOR_SCRIPT_INFORMATION_H_
#define ENGINE_EXECUTOR_SCRIPT_INFORMATION_H_

#include <cstdint>
#include <list>
#include <string>

#include "platform/win/types.h"

class Log;

class ScriptInformation {
 public:
  ScriptInformation(const std::string& name,
                    std::uint32_t size_low,
                    std::uint32_t size_high,
                    const win::SYSTEMTIME& last_modified,
                    std::uint32_t checksum);
  ScriptInformation(const ScriptInformation&) = default;
  ScriptInformation& operator=(const ScriptInformation&) = default;
  virtual ~ScriptInformation() = default;

  // Same upper-cased name, size, last write time and checksum.
  bool EqualsWithTime(const ScriptInformation& other) const;
  // The same without the time.
  bool EqualsWithoutTime(const ScriptInformation& other) const;
  // "script NAME" at level 0, then the size, time and checksum at level 3.
  void Dump(Log* log) const;

  const std::string& GetName() const { return name_; }
  const std::string& GetDisplayName() const { return display_name_; }
  std::uint64_t GetSize() const { return size_; }
  const win::SYSTEMTIME& GetLastModified() const { return last_modified_; }
  std::uint32_t GetChecksum() const { return checksum_; }

 private:
  std::string name_;
  std::string display_name_;
  std::uint64_t size_;
  win::SYSTEMTIME last_modified_;
  std::uint32_t checksum_;
};

using ScriptInformationList = std::list<ScriptInformation>;

// The extension of compiled scripts as the script engine names it, upper-cased; "KYVSYM" when
// the engine cannot be created. Asked once per process.
const std::string& GetCompiledScriptExtension();

#endif  // ENGINE_EXECUTOR_SCRIPT_INFORMATION_H_
