/*
 * Wraps the COM calls to the guided-migration server, turning failed HRESULTs into ComException
 * and BSTRs into strings. An ordinary call takes one path: Server or Server2 yields the interface
 * or throws, the call runs, and Check throws on failure. Creation and the making for a list of
 * applications differ, as they leave the server's result in last_result_ for the caller to look
 * at. FavrikMigration2 also holds a second interface of the same object, and its own calls need
 * that pointer.
 */
#include "engine/settings/favrik_migration.h"

#include "engine/settings/installed_application.h"
#include "engine/settings/installed_application_interfaces.h"
#include "engine/storage/database_access_client.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "shared/errors/com_exception.h"
#include "shared/process/talvora_status_interface.h"

namespace {

constexpr char kMakeScripts[] = "FavrikMigration::MakeScripts";
constexpr char kCancel[] = "FavrikMigration::Cancel";
constexpr char kGetStatus[] = "FavrikMigration::GetStatus";
constexpr char kMultiUser[] = "FavrikMigration::MultiUser";
constexpr char kScriptsDirectory[] = "FavrikMigration::ScriptsDirectory";
constexpr char kConstructor2[] = "FavrikMigration2::FavrikMigration2";
constexpr char kMakeScripts2[] = "FavrikMigration2::MakeScripts";
constexpr char kRulesDocument[] = "FavrikMigration2::RulesDocument";
constexpr char kApplicationOption[] = "FavrikMigration2::GetApplicationOptionString";
constexpr char kSettingsOption[] = "FavrikMigration2::GetSettingsOptionString";
constexpr char kUnknownOption[] = "FavrikMigration2::GetUnknownOptionString";

// A text that cannot be converted comes back as an empty string, so callers cannot tell it from an
// empty answer. The BSTR stays owned by `text`.
std::string TakeText(win::UniqueBstr& text) {
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

}  // namespace

FavrikMigration::FavrikMigration(bool create) {
  if (create)
    FavrikMigration::Create();
}

FavrikMigration::FavrikMigration(IFavrikMigration* server) : server_(server) {}

FavrikMigration::FavrikMigration(const FavrikMigration& other) = default;
FavrikMigration& FavrikMigration::operator=(const FavrikMigration& other) = default;
FavrikMigration::~FavrikMigration() = default;

// Throws before the server is called and leaves last_result_ alone; the E_POINTER is seen only in
// the exception.
IFavrikMigration& FavrikMigration::Server(const char* operation) const {
  if (!server_)
    throw ComException(0, operation, win::E_POINTER);
  return *server_;
}

void FavrikMigration::Check(win::HRESULT result, const char* operation) {
  // A success is not stored, so last_result_ still holds whatever an earlier call left there.
  if (win::FAILED(result)) {
    last_result_ = result;
    throw ComException(0, operation, result);
  }
}

void FavrikMigration::Create() {
  // The class is loaded in process, so COM must already be initialized on the calling thread. A
  // failure is only stored, and server_ then stays empty.
  last_result_ =
      win::CoCreateInstance(kFavrikMigrationClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                            IFavrikMigration::kIid, server_.ReleaseAndGetVoidAddressOf());
}

bool FavrikMigration::IsCreated() const {
  return static_cast<bool>(server_);
}

bool FavrikMigration::MakeScripts() {
  Check(Server(kMakeScripts).MakeScripts(), kMakeScripts);
  // Cancellation is not a failure of the call, so the status is asked for it afterwards; GetStatus
  // can throw here although the making succeeded.
  const StatusPtr status = GetStatus();
  return !status || !status->IsCancelled();
}

void FavrikMigration::Cancel() {
  Check(Server(kCancel).Cancel(), kCancel);
}

void FavrikMigration::MakeScripts(const StatusPtr& status) {
  IFavrikMigration& server = Server(kMakeScripts);
  // Holds the reference for the length of the call; without a status it stays null, and the server
  // gets null.
  win::ComPtr<win::IUnknown> unknown;
  if (status)
    status->GetCOMUnknown(unknown.ReleaseAndGetAddressOf());
  Check(server.MakeScriptsWithStatus(unknown.Get()), kMakeScripts);
}

StatusPtr FavrikMigration::GetStatus() {
  win::ComPtr<win::IUnknown> unknown;
  const win::HRESULT result = Server(kGetStatus).GetStatus(unknown.ReleaseAndGetAddressOf());
  Check(result, kGetStatus);
  win::ComPtr<ITalvoraStatus> status;
  // A failed query is reported with the get's own result.
  if (!unknown || win::FAILED(unknown->QueryInterface(ITalvoraStatus::kIid,
                                                      status.ReleaseAndGetVoidAddressOf()))) {
    last_result_ = result;
    throw ComException(0, kGetStatus, result);
  }
  return StatusPtr(new Status(status.Get()));
}

bool FavrikMigration::GetMultiUser() {
  win::LONG multi_user = 0;
  Check(Server(kMultiUser).GetMultiUser(&multi_user), kMultiUser);
  // Only 1 counts as true: a VARIANT_TRUE, which is -1, would read as false.
  return multi_user == 1;
}

void FavrikMigration::SetMultiUser(bool multi_user) {
  Check(Server(kMultiUser).SetMultiUser(multi_user ? 1 : 0), kMultiUser);
}

std::string FavrikMigration::GetScriptsDirectory() {
  win::UniqueBstr folder;
  Check(Server(kScriptsDirectory).GetScriptsDirectory(folder.ReleaseAndGetAddressOf()),
        kScriptsDirectory);
  return TakeText(folder);
}

void FavrikMigration::SetScriptsDirectory(const std::string& folder) {
  // The caller keeps ownership of a BSTR passed in, so `text` frees it after the call, also when
  // Check throws.
  win::UniqueBstr text(win::AnsiToBstr(folder));
  Check(Server(kScriptsDirectory).SetScriptsDirectory(text.Get()), kScriptsDirectory);
}

// The base constructor has already tried to make the server, so Create normally just queries the
// second interface; if that first attempt failed, it tries once more. Without `create`, server2_
// stays empty and IsCreated is false.
FavrikMigration2::FavrikMigration2(bool create) : FavrikMigration(true) {
  if (create)
    FavrikMigration2::Create();
}

FavrikMigration2::FavrikMigration2(IFavrikMigration* server) : FavrikMigration(server) {
  FavrikMigration2::Create();
}

FavrikMigration2::FavrikMigration2(IFavrikMigration2* server) : server2_(server) {
  if (!server)
    return;
  const win::HRESULT result =
      server->QueryInterface(IFavrikMigration::kIid, server_.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(result)) {
    last_result_ = result;
    throw ComException(0, kConstructor2, result);
  }
}

FavrikMigration2::FavrikMigration2(const FavrikMigration2& other) = default;
FavrikMigration2& FavrikMigration2::operator=(const FavrikMigration2& other) = default;
FavrikMigration2::~FavrikMigration2() = default;

void FavrikMigration2::Create() {
  // Fills in only what is missing, so calling Create again on a complete wrapper changes nothing,
  // last_result_ included.
  if (!server_)
    FavrikMigration::Create();
  if (server_ && !server2_)
    CreateSecond();
}

void FavrikMigration2::CreateSecond() {
  last_result_ =
      server_->QueryInterface(IFavrikMigration2::kIid, server2_.ReleaseAndGetVoidAddressOf());
}

bool FavrikMigration2::IsCreated() const {
  // A server that answers only for the first interface counts as not created, although the base
  // class's calls can still reach it.
  return FavrikMigration::IsCreated() && server2_;
}

IFavrikMigration2& FavrikMigration2::Server2(const char* operation) const {
  if (!server2_)
    throw ComException(0, operation, win::E_POINTER);
  return *server2_;
}

bool FavrikMigration2::MakeScripts(InstalledApplicationIterator applications,
                                   const DatabaseAccessClient* client) {
  IFavrikMigration2& server = Server2(kMakeScripts2);
  win::ComPtr<IInstalledApplicationIterator> iterator = applications.GetInterface();
  win::ComPtr<win::IUnknown> iterator_unknown;
  if (!iterator || win::FAILED(iterator->QueryInterface(
                       win::IID_IUnknown, iterator_unknown.ReleaseAndGetVoidAddressOf())))
    throw ComException(0, kMakeScripts2, win::E_FAIL);
  // Stays null without a client or without its interface, which the server takes as no database;
  // an interface that fails the query throws instead.
  win::ComPtr<win::IUnknown> database;
  if (client && client->HasInterface() &&
      win::FAILED(client->GetInterface()->QueryInterface(win::IID_IUnknown,
                                                         database.ReleaseAndGetVoidAddressOf())))
    throw ComException(0, kMakeScripts2, win::E_FAIL);
  // Unlike the calls that go through Check, a failure here is returned as false with its HRESULT
  // kept; a success is stored too.
  last_result_ = server.MakeApplicationScripts(iterator_unknown.Get(), database.Get());
  return win::SUCCEEDED(last_result_);
}

std::string FavrikMigration2::GetRulesDocument() {
  win::UniqueBstr document;
  Check(Server2(kRulesDocument).GetRulesDocument(document.ReleaseAndGetAddressOf()),
        kRulesDocument);
  return TakeText(document);
}

void FavrikMigration2::SetRulesDocument(const std::string& document) {
  win::UniqueBstr text(win::AnsiToBstr(document));
  Check(Server2(kRulesDocument).SetRulesDocument(text.Get()), kRulesDocument);
}

std::string FavrikMigration2::GetApplicationOptionString() {
  win::UniqueBstr text;
  Check(Server2(kApplicationOption).GetApplicationOptionString(text.ReleaseAndGetAddressOf()),
        kApplicationOption);
  return TakeText(text);
}

std::string FavrikMigration2::GetSettingsOptionString() {
  win::UniqueBstr text;
  Check(Server2(kSettingsOption).GetSettingsOptionString(text.ReleaseAndGetAddressOf()),
        kSettingsOption);
  return TakeText(text);
}

std::string FavrikMigration2::GetUnknownOptionString(const std::string& application_path) {
  win::UniqueBstr path(win::AnsiToBstr(application_path));
  win::UniqueBstr text;
  Check(Server2(kUnknownOption).GetUnknownOptionString(path.Get(), text.ReleaseAndGetAddressOf()),
        kUnknownOption);
  return TakeText(text);
}
