/*
 * Turns typed setters into named request properties, and reply properties into typed getters, for
 * four engine methods. A request gets its method name at construction and the setters then add to
 * it; where a path is required, IsRequestComplete stays false until SetPath has been called.
 */
#include "wizard/driver/requests/kyv_file_requests.h"

#include "engine/dispatch/request_names.h"

using namespace request_names;

CreateKYVFileRequest::CreateKYVFileRequest() : MethodRequestPackage(kCreateKYVFile) {}

// The path alone is required; media type, spanning size, password, texts and flags may be left
// unset.
bool CreateKYVFileRequest::IsRequestComplete() const {
  return HasMethod() && HasRequestValue(kPath);
}

void CreateKYVFileRequest::SetPath(const std::string& path) {
  AddText(kPath, path);
}

void CreateKYVFileRequest::SetMediaType(const std::string& media_type) {
  AddText(kMediaType, media_type);
}

// No range check here; a zero or negative size is handed on to AddInteger.
void CreateKYVFileRequest::SetSpanningSizeKB(std::int32_t size) {
  AddInteger(kSpanningSizeKB, size);
}

void CreateKYVFileRequest::SetPassword(const EncryptedString& password) {
  AddPassword(password, false);
}

void CreateKYVFileRequest::SetTitle(const std::string& title) {
  AddText(kKYVFileTitle, title);
}

void CreateKYVFileRequest::SetDescription(const std::string& description) {
  AddText(kKYVFileDesc, description);
}

void CreateKYVFileRequest::SetVerify(bool verify) {
  AddBoolean(kVerify, verify);
}

void CreateKYVFileRequest::SetModify(bool modify) {
  AddBoolean(kModify, modify);
}

LoadKYVFileRequest::LoadKYVFileRequest() : MethodRequestPackage(kLoadKYVFile) {}

bool LoadKYVFileRequest::IsRequestComplete() const {
  return HasMethod() && HasRequestValue(kPath);
}

void LoadKYVFileRequest::SetPath(const std::string& path) {
  AddText(kPath, path);
}

// The flag is what differs from CreateKYVFileRequest: true here sends an empty password as empty
// text, false there leaves it out.
void LoadKYVFileRequest::SetPassword(const EncryptedString& password) {
  AddPassword(password, true);
}

CheckStorageSecurityRequest::CheckStorageSecurityRequest()
    : MethodRequestPackage(kCheckStorageSecurity) {}

bool CheckStorageSecurityRequest::IsRequestComplete() const {
  return HasMethod() && HasRequestValue(kPath);
}

void CheckStorageSecurityRequest::SetPath(const std::string& path) {
  AddText(kPath, path);
}

void CheckStorageSecurityRequest::SetPassword(const EncryptedString& password) {
  AddPassword(password, true);
}

// IsRequestComplete is not overridden, so this class itself does not insist on a path. The
// property is kKYVFilePath, not the kPath of the requests above.
GetFileSummaryRequest::GetFileSummaryRequest() : MethodRequestPackage(kGetManifest) {}

void GetFileSummaryRequest::SetKYVFilePath(const std::string& path) {
  AddText(kKYVFilePath, path);
}

std::string GetFileSummaryRequest::GetTitle() const {
  return GetReplyText(kKYVFileTitle);
}

std::string GetFileSummaryRequest::GetDescription() const {
  return GetReplyText(kKYVFileDesc);
}

std::string GetFileSummaryRequest::GetComputerName() const {
  return GetReplyText(kKYVFileCompName);
}

std::string GetFileSummaryRequest::GetDomain() const {
  return GetReplyText(kKYVFileDomain);
}

std::string GetFileSummaryRequest::GetUserName() const {
  return GetReplyText(kKYVFileUsername);
}

std::string GetFileSummaryRequest::GetCreationTime() const {
  return GetReplyText(kKYVFileCreationTime);
}

// 0 stands in for a missing count, so it cannot be told from a file that holds no directories; the
// same goes for the two counts below.
std::int32_t GetFileSummaryRequest::GetNumDirectories() const {
  return GetReplyInteger(kKYVFileNumDirectories, 0);
}

std::int32_t GetFileSummaryRequest::GetNumFiles() const {
  return GetReplyInteger(kKYVFileNumFiles, 0);
}

std::int32_t GetFileSummaryRequest::GetNumRegistryValues() const {
  return GetReplyInteger(kKYVFileNumRegVal, 0);
}
