// The parameters of a storage kept in a file of this machine: its path, whether it is opened to
// be read, the media kind it is written in, its password (kept encrypted) and the title and
// description of the KYV file.
#ifndef ENGINE_KYVFILE_LOCAL_STORAGE_PARAMETERS_H_
#define ENGINE_KYVFILE_LOCAL_STORAGE_PARAMETERS_H_

#include <cstdint>
#include <string>

#include "engine/storage/storage_parameters.h"
#include "shared/crypto/encrypted_data.h"

class LocalStorageParameters : public StorageParameters {
 public:
  enum MediaKind : std::int32_t {
    kSegmented = 0,
    kSegmentedAndSpanned = 1,
    kPlain = 2,
  };
  // The mode of a storage opened to be read.
  static constexpr int kReadMode = 1;

  LocalStorageParameters(const std::string& path,
                         int mode,
                         Log* log,
                         std::int32_t media_kind,
                         const EncryptedString& password,
                         const std::string& title,
                         const std::string& description);
  LocalStorageParameters(const LocalStorageParameters&) = default;
  LocalStorageParameters& operator=(const LocalStorageParameters&) = default;

  std::int32_t GetMediaKind() const { return media_kind_; }
  std::string GetPath() const { return path_; }
  void SetPath(const std::string& path) { path_ = path; }
  void SetMediaKind(std::int32_t media_kind) { media_kind_ = media_kind; }
  bool IsOpenForReading() const { return open_for_reading_; }
  const EncryptedString& GetPassword() const { return password_; }
  void SetPassword(const EncryptedString& password) { password_ = password; }
  const std::string& GetTitle() const { return title_; }
  const std::string& GetDescription() const { return description_; }
  void SetTitle(const std::string& title) { title_ = title; }
  void SetDescription(const std::string& description) { description_ = description; }

 private:
  std::int32_t media_kind_;
  std::string path_;
  bool open_for_reading_;
  EncryptedString password_;
  std::string title_;
  std::string description_;
};

// A storage reached over HTTP: the local part in segmented form without password, title or
// description, and five texts and a number of its own.
class HttpStorageParameters : public LocalStorageParameters {
 public:
  HttpStorageParameters(const std::string& path,
                        int mode,
                        Log* log,
                        const std::string& text1,
                        const std::string& text2,
                        const std::string& text3,
                        const std::string& text4,
                        const std::string& text5,
                        std::int32_t number);

  // `index` 0 to 4.
  const std::string& GetText(int index) const { return texts_[index]; }
  std::int32_t GetNumber() const { return number_; }

 private:
  std::string texts_[5];
  std::int32_t number_;
};

#endif  // ENGINE_KYVFILE_LOCAL_STORAGE_PARAMETERS_H_
