/*
 * Turns stored arguments into KYV file requests and hands them to the driver through
 * DeliverToDriver, whose result decides what Execute returns. Each Execute builds a new package,
 * so nothing set on an earlier one carries over. Loading and creating follow the caller's choice
 * of sending or queuing, while the password check and the summary are sent synchronously whatever
 * the caller asks. Loading keeps its package for the caller, and the summary copies the reply out
 * of its package into the command.
 */
#include "wizard/driver/commands/kyv_file_commands.h"

#include "wizard/driver/requests/kyv_file_requests.h"

LoadKYVFileCommand::LoadKYVFileCommand(const KYVEngineDriverPtr& driver,
                                       const std::string& path,
                                       const EncryptedString& password)
    : driver_(driver), path_(path), password_(password) {}

// Defined here, where LoadKYVFileRequest is a complete type; the header only declares it.
LoadKYVFileCommand::~LoadKYVFileCommand() = default;

bool LoadKYVFileCommand::Execute(bool synchronous) {
  LoadKYVFileRequestPtr request(new LoadKYVFileRequest);
  request->SetPath(path_);
  request->SetPassword(password_);
  // Kept before delivery, so GetRequest returns this package even when the delivery fails. The
  // next Execute replaces it.
  request_ = request;
  return DeliverToDriver(driver_, request, synchronous);
}

LoadKYVFileRequestPtr LoadKYVFileCommand::GetRequest() const {
  return request_;
}

CheckStorageSecurityCommand::CheckStorageSecurityCommand(const KYVEngineDriverPtr& driver,
                                                         const std::string& path,
                                                         const EncryptedString& password)
    : driver_(driver), path_(path), password_(password) {}

// The argument is ignored: a queued check would only tell that it was queued, not how it ended.
bool CheckStorageSecurityCommand::Execute(bool) {
  ShareableReferenceCounterPtr<CheckStorageSecurityRequest> request(
      new CheckStorageSecurityRequest);
  request->SetPath(path_);
  request->SetPassword(password_);
  return DeliverToDriver(driver_, request, true);
}

CreateKYVFileDriverCommand::CreateKYVFileDriverCommand(const KYVEngineDriverPtr& driver,
                                                       const std::string& path)
    : driver_(driver), path_(path) {}

// Leaves the spanning size at 0, so "Spanning" given here goes out without a size.
CreateKYVFileDriverCommand::CreateKYVFileDriverCommand(const KYVEngineDriverPtr& driver,
                                                       const std::string& path,
                                                       const std::string& media_type,
                                                       const EncryptedString& password)
    : driver_(driver), path_(path), media_type_(media_type), password_(password) {}

CreateKYVFileDriverCommand::CreateKYVFileDriverCommand(const KYVEngineDriverPtr& driver,
                                                       const std::string& path,
                                                       const std::string& media_type,
                                                       std::int32_t spanning_size_kb,
                                                       const EncryptedString& password,
                                                       bool verify,
                                                       bool modify,
                                                       const std::string& title,
                                                       const std::string& description)
    : driver_(driver),
      path_(path),
      media_type_(media_type),
      spanning_size_kb_(spanning_size_kb),
      password_(password),
      verify_(verify),
      modify_(modify),
      title_(title),
      description_(description) {}

bool CreateKYVFileDriverCommand::Execute(bool synchronous) {
  ShareableReferenceCounterPtr<CreateKYVFileRequest> request(new CreateKYVFileRequest);
  request->SetPath(path_);
  if (!media_type_.empty()) {
    request->SetMediaType(media_type_);
    // "Spanning" with 650 sends both values; "FlatFile" with 650, or "Spanning" with 0, sends the
    // media type alone.
    if (media_type_ == kSpanning && spanning_size_kb_ > 0)
      request->SetSpanningSizeKB(spanning_size_kb_);
  }
  request->SetPassword(password_);
  if (!title_.empty())
    request->SetTitle(title_);
  if (!description_.empty())
    request->SetDescription(description_);
  request->SetVerify(verify_);
  request->SetModify(modify_);
  return DeliverToDriver(driver_, request, synchronous);
}

// Valid tells only that arguments were given: with a null driver IsValid is still true and Execute
// returns false.
GetFileSummaryDriverCommand::GetFileSummaryDriverCommand(const KYVEngineDriverPtr& driver,
                                                         const std::string& path)
    : driver_(driver), path_(path), valid_(true) {}

bool GetFileSummaryDriverCommand::Execute(bool) {
  ShareableReferenceCounterPtr<GetFileSummaryRequest> request(new GetFileSummaryRequest);
  request->SetKYVFilePath(path_);
  // Sent synchronously because the getters below read the reply from the request at once.
  // Returning here on failure leaves the results of an earlier run untouched.
  if (!DeliverToDriver(driver_, request, true))
    return false;
  title_ = request->GetTitle();
  description_ = request->GetDescription();
  computer_name_ = request->GetComputerName();
  domain_ = request->GetDomain();
  user_name_ = request->GetUserName();
  creation_time_ = request->GetCreationTime();
  num_directories_ = request->GetNumDirectories();
  num_files_ = request->GetNumFiles();
  num_registry_values_ = request->GetNumRegistryValues();
  return true;
}
