// The parameters of "CreateKYVFile" (path, media, password, title, description, verify and modify)
// and "LoadKYVFile" (path, password, verify).
#ifndef ENGINE_REQUEST_KYV_FILE_PARAMETER_INFOS_H_
#define ENGINE_REQUEST_KYV_FILE_PARAMETER_INFOS_H_

#include <cstdint>
#include <string>

#include "engine/request/parameter_info.h"
#include "engine/request/password_parameter_info.h"

class CreateKYVFileParameterInfo : public ParameterInfo {
 public:
  enum MediaType : std::int32_t {
    kDefaultMedia = 0,
    kSpanned = 2,
    kFlatFile = 3,
    kNotGiven = 4,
  };

  CreateKYVFileParameterInfo() : ParameterInfo(0) {}

  // Reading: "Path" (required); then "MediaType" when it comes ("Spanning", "FlatFile" or
  // "Default media"; another text leaves the media type not given; absent is default media) and
  // "SpanningSizeKB" when it comes (0 when absent); the password; "KYVFileTitle", "KYVFileDesc",
  // "Verify", "Modify" each when it comes. Writing puts the elements in that same order.
  void Serialize(XMLArchive& archive) override;
  // A path, a media type given, and no negative spanning size for spanned media.
  bool IsValid() const;

  std::int32_t GetMediaType() const { return media_type_; }
  std::int32_t GetSpanningSize() const { return spanning_size_; }
  const std::string& GetPath() const { return path_; }
  const EncryptedString& GetPassword() const { return password_.GetPassword(); }
  bool GetVerify() const { return verify_; }
  bool GetModify() const { return modify_; }
  const std::string& GetTitle() const { return title_; }
  const std::string& GetDescription() const { return description_; }

 private:
  std::int32_t media_type_ = kNotGiven;
  std::int32_t spanning_size_ = 0;
  std::string path_;
  PasswordParameterInfo password_;
  bool verify_ = false;
  bool modify_ = false;
  std::string title_;
  std::string description_;
};

class LoadKYVFileParameterInfo : public ParameterInfo {
 public:
  LoadKYVFileParameterInfo() : ParameterInfo(0) {}

  // "Path" (required), the password, "Verify" when it comes.
  void Serialize(XMLArchive& archive) override;
  bool IsValid() const { return !path_.empty(); }

  const std::string& GetPath() const { return path_; }
  const EncryptedString& GetPassword() const { return password_.GetPassword(); }
  bool GetVerify() const { return verify_; }

 private:
  std::string path_;
  PasswordParameterInfo password_;
  bool verify_ = false;
};

#endif  // ENGINE_REQUEST_KYV_FILE_PARAMETER_INFOS_H_
