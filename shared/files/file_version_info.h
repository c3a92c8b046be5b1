// The version resource of a file: its fixed versions, translations and string tables.
#ifndef SHARED_FILES_FILE_VERSION_INFO_H_
#define SHARED_FILES_FILE_VERSION_INFO_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/res/version.h"

class VersionTranslation {
 public:
  VersionTranslation(std::uint32_t language = 0, std::uint32_t code_page = 0)
      : language_(language), code_page_(code_page) {}
  bool IsValid() const { return code_page_ != 0; }
  std::uint32_t Language() const { return language_; }
  std::uint32_t CodePage() const { return code_page_; }
  // "%04x%04x": the name of the translation's string table.
  std::string Text() const;
  bool operator==(const VersionTranslation&) const = default;

 private:
  std::uint32_t language_;
  std::uint32_t code_page_;
};

class FileVersionInfo {
 public:
  enum ValueType { kNotFound = -1, kBinary = 0, kText = 1, kNumber = 2 };

  // An empty path stands for the running program's own file.
  explicit FileVersionInfo(const std::string& path = std::string());
  FileVersionInfo(const FileVersionInfo& other) = default;
  FileVersionInfo& operator=(const FileVersionInfo& other) = default;

  bool Load();
  const win::VS_FIXEDFILEINFO& GetFixedInfo() const { return fixed_; }
  // Most significant double word first.
  std::uint64_t GetFixedVersion(bool product) const;
  // "v5.1.0.1", or "v5.1" when the low double word is 0.
  std::string GetVersionText(bool product) const;
  const std::vector<VersionTranslation>& GetTranslations();
  VersionTranslation GetDefaultTranslation();
  std::vector<std::string> GetStringNames(const VersionTranslation& translation);
  std::string GetStringValue(const std::string& name,
                             const VersionTranslation& translation = VersionTranslation());
  std::vector<std::uint8_t> GetBinaryValue(
      const std::string& name,
      const VersionTranslation& translation = VersionTranslation());
  std::uint32_t GetNumberValue(const std::string& name,
                               const VersionTranslation& translation = VersionTranslation());
  int GetValueType(const std::string& name,
                   const VersionTranslation& translation = VersionTranslation());
  bool operator==(const FileVersionInfo& other) const;

 private:
  struct Entry {
    std::string name;
    bool text = false;
    std::vector<std::uint8_t> bytes;  // the text in the ANSI code page, or the binary value
  };
  void BuildTranslations();
  std::vector<Entry> Entries(const VersionTranslation& translation);
  std::optional<Entry> Find(const std::string& name, const VersionTranslation& translation);

  std::shared_ptr<const std::vector<std::uint8_t>> resource_;
  std::string path_;
  win::VS_FIXEDFILEINFO fixed_{};
  VersionTranslation default_translation_;
  std::optional<std::vector<VersionTranslation>> translations_;
  std::optional<std::pair<VersionTranslation, std::vector<std::string>>> names_;
};

#endif  // SHARED_FILES_FILE_VERSION_INFO_H_
