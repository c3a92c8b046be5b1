// The requests about a KYV file: creating one on the source, loading one on the destination,
// checking its password, and reading its summary.
#ifndef WIZARD_DRIVER_REQUESTS_KYV_FILE_REQUESTS_H_
#define WIZARD_DRIVER_REQUESTS_KYV_FILE_REQUESTS_H_

#include <cstdint>
#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

class EncryptedString;

// "CreateKYVFile". Its properties go into the envelope in the order their setters are called.
class CreateKYVFileRequest : public MethodRequestPackage {
 public:
  CreateKYVFileRequest();

  bool IsRequestComplete() const override;

  void SetPath(const std::string& path);
  void SetMediaType(const std::string& media_type);
  void SetSpanningSizeKB(std::int32_t size);
  // Nothing is sent for a password without cipher bytes.
  void SetPassword(const EncryptedString& password);
  void SetTitle(const std::string& title);
  void SetDescription(const std::string& description);
  void SetVerify(bool verify);
  void SetModify(bool modify);
};

// "LoadKYVFile": the destination opens a KYV file to apply.
class LoadKYVFileRequest : public MethodRequestPackage {
 public:
  LoadKYVFileRequest();

  bool IsRequestComplete() const override;

  void SetPath(const std::string& path);
  // A password without cipher bytes is sent as an empty text.
  void SetPassword(const EncryptedString& password);
};

// "CheckStorageSecurity": whether the password opens the KYV file.
class CheckStorageSecurityRequest : public MethodRequestPackage {
 public:
  CheckStorageSecurityRequest();

  bool IsRequestComplete() const override;

  void SetPath(const std::string& path);
  // A password without cipher bytes is sent as an empty text.
  void SetPassword(const EncryptedString& password);
};

// "GetManifest": the summary a KYV file keeps in its header.
class GetFileSummaryRequest : public MethodRequestPackage {
 public:
  GetFileSummaryRequest();

  void SetKYVFilePath(const std::string& path);

  std::string GetTitle() const;
  std::string GetDescription() const;
  std::string GetComputerName() const;
  std::string GetDomain() const;
  std::string GetUserName() const;
  std::string GetCreationTime() const;
  // The counts are 0 when missing or not a number.
  std::int32_t GetNumDirectories() const;
  std::int32_t GetNumFiles() const;
  std::int32_t GetNumRegistryValues() const;
};

#endif  // WIZARD_DRIVER_REQUESTS_KYV_FILE_REQUESTS_H_
