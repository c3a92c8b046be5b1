// The commands about a KYV file: load it to apply, check its password, create it, and read its
// summary.
#ifndef WIZARD_DRIVER_COMMANDS_KYV_FILE_COMMANDS_H_
#define WIZARD_DRIVER_COMMANDS_KYV_FILE_COMMANDS_H_

#include <cstdint>
#include <string>

#include "shared/crypto/encrypted_data.h"
#include "wizard/driver/commands/kyv_engine_driver_command.h"

class LoadKYVFileRequest;

using LoadKYVFileRequestPtr = ShareableReferenceCounterPtr<LoadKYVFileRequest>;

class LoadKYVFileCommand : public ApplyKYVFileDriverCommand {
 public:
  LoadKYVFileCommand(const KYVEngineDriverPtr& driver,
                     const std::string& path,
                     const EncryptedString& password);
  ~LoadKYVFileCommand() override;

  bool Execute(bool synchronous) override;
  // The package built by the last Execute; none before.
  LoadKYVFileRequestPtr GetRequest() const;

 private:
  KYVEngineDriverPtr driver_;
  std::string path_;
  EncryptedString password_;
  LoadKYVFileRequestPtr request_;
};

// Always waits for the reply.
class CheckStorageSecurityCommand : public ApplyKYVFileDriverCommand {
 public:
  CheckStorageSecurityCommand(const KYVEngineDriverPtr& driver,
                              const std::string& path,
                              const EncryptedString& password);

  bool Execute(bool synchronous) override;

 private:
  KYVEngineDriverPtr driver_;
  std::string path_;
  EncryptedString password_;
};

class CreateKYVFileDriverCommand : public KYVEngineDriverCommand {
 public:
  static constexpr char kSpanning[] = "Spanning";
  static constexpr char kFlatFile[] = "FlatFile";

  // No media type, title or description, spanning size 0, no password, verify and modify off.
  CreateKYVFileDriverCommand(const KYVEngineDriverPtr& driver, const std::string& path);
  CreateKYVFileDriverCommand(const KYVEngineDriverPtr& driver,
                             const std::string& path,
                             const std::string& media_type,
                             const EncryptedString& password);
  CreateKYVFileDriverCommand(const KYVEngineDriverPtr& driver,
                             const std::string& path,
                             const std::string& media_type,
                             std::int32_t spanning_size_kb,
                             const EncryptedString& password,
                             bool verify,
                             bool modify,
                             const std::string& title,
                             const std::string& description);

  // "MediaType" only when there is one, with "SpanningSizeKB" only for "Spanning" (exactly) and
  // a size above 0; "Password", "KYVFileTitle" and "KYVFileDesc" only when there are any;
  // "Verify" and "Modify" always.
  bool Execute(bool synchronous) override;
  void SetModify(bool modify) { modify_ = modify; }

 private:
  KYVEngineDriverPtr driver_;
  std::string path_;
  std::string media_type_;
  std::int32_t spanning_size_kb_ = 0;
  EncryptedString password_;
  bool verify_ = false;
  bool modify_ = false;
  std::string title_;
  std::string description_;
};

// Reads a KYV file's summary; always waits for the reply. After a successful Execute the members
// hold the reply; after a failed one they keep what they held.
class GetFileSummaryDriverCommand : public KYVEngineDriverCommand {
 public:
  // Not valid: no driver and no path.
  GetFileSummaryDriverCommand() = default;
  GetFileSummaryDriverCommand(const KYVEngineDriverPtr& driver, const std::string& path);

  bool Execute(bool synchronous) override;
  bool IsValid() const { return valid_; }

  const std::string& GetTitle() const { return title_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetComputerName() const { return computer_name_; }
  const std::string& GetDomain() const { return domain_; }
  const std::string& GetUserName() const { return user_name_; }
  const std::string& GetCreationTime() const { return creation_time_; }
  std::int32_t GetNumDirectories() const { return num_directories_; }
  std::int32_t GetNumFiles() const { return num_files_; }
  std::int32_t GetNumRegistryValues() const { return num_registry_values_; }

 private:
  KYVEngineDriverPtr driver_;
  std::string path_;
  bool valid_ = false;
  std::string title_;
  std::string description_;
  std::string computer_name_;
  std::string domain_;
  std::string user_name_;
  std::string creation_time_;
  std::int32_t num_directories_ = 0;
  std::int32_t num_files_ = 0;
  std::int32_t num_registry_values_ = 0;
};

#endif  // WIZARD_DRIVER_COMMANDS_KYV_FILE_COMMANDS_H_
