// The script state's comparison of this machine's compiled scripts with the other machine's.
#include <algorithm>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/script_protocol.h"
#include "engine/files/file_check_sum.h"
#include "engine/network/owned_event.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "platform/win/files.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"
#include "shared/time/system_time.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kComparingScriptsString = 9542;
constexpr win::UINT kEnumeratingScriptsString = 9543;

bool UsesDateForCompare() {
  OptionsManager* options = OptionsManager::GetInstance();
  // Without an options manager the answer is false, and write times then play no part in the
  // comparison.
  return options && options->GetBoolOption(option_names::kUseDateForScriptCompare);
}

void DumpList(Log* log, const ScriptInformationList& list) {
  for (const ScriptInformation& entry : list)
    entry.Dump(log);
}

}  // namespace

bool ExecutorScriptState::CollectScriptInformation(ScriptInformationList& list,
                                                   const StatusPtr& status,
                                                   const std::string& pattern) const {
  if (status)
    status->SetStatusLabelText(kEnumeratingScriptsString);
  const std::string& extension = GetCompiledScriptExtension();
  const std::string mask = pattern.empty() ? "*.*" : pattern;
  bool found = false;
  for (const std::string& folder : {GetApplicationScriptsFolder(), GetSystemScriptsFolder()}) {
    // The loop condition tests for a cancel before each entry, so a cancel in the first folder
    // also ends the second folder's walk at its start. Entries appended by then stay in the list.
    for (FolderIterator it(FilePath(FilePath(folder), mask), false);
         it.IsValid() && !(status && status->IsCancelled()); ++it) {
      const win::WIN32_FIND_DATAA& data = it->GetFindData();
      if (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
        continue;
      const std::string name = it->GetFileName();
      // Upper-casing is done on the file's side alone, so the match ignores case only while the
      // expected extension is itself in upper case.
      if (StringUtility::ToUpper(FilePath(name).GetExtension()) != extension)
        continue;
      std::uint32_t checksum = 0;
      // A file whose checksum can't be computed is still listed, with checksum 0, so it takes part
      // in the comparison instead of vanishing from it.
      if (!ComputeFileCheckSum(it->GetFilePath().GetString(), checksum))
        checksum = 0;
      const win::SYSTEMTIME written =
          Talvora::SystemTime(data.ftLastWriteTime, Talvora::SystemTime::kUtc);
      list.emplace_back(name, data.nFileSizeLow, data.nFileSizeHigh, written, checksum);
      if (status) {
        status->SetStatusText(name);
        status->IncrementStatus();
      }
      found = true;
    }
  }
  return found;
}

int ExecutorScriptState::CountScriptFiles() const {
  int files = 0;
  for (const std::string& folder : {GetApplicationScriptsFolder(), GetSystemScriptsFolder()}) {
    for (FolderIterator it(FilePath(FilePath(folder), "*.*"), false); it.IsValid(); ++it) {
      if (!(it->GetFindData().dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY))
        ++files;
    }
  }
  // Each compiled script advances the status twice: once when it is collected and once when it is
  // compared. The count takes in files of other extensions too, so it is an upper bound for these
  // steps: 10 files, 4 of them compiled, give a range of 20 for 8 steps.
  return 2 * files;
}

void ExecutorScriptState::CompareScripts(const StatusPtr& status) {
  server_scripts_.clear();
  client_scripts_.clear();
  CollectScriptInformation(client_scripts_, status, std::string());
  // After a cancel the other machine isn't asked. The server list then stays empty, and the
  // matching loop below leaves the client list as it is.
  if (!status || !status->IsCancelled()) {
    StatusPtr child = status ? status->CreateChildStatus(true) : StatusPtr();
    ScriptProtocol protocol(child);
    OwnedEvent received;
    NetworkCommand completion(received.Get());
    // The list is handed over together with the completion, so it is read only after the wait. A
    // request that returns false is not waited for.
    if (protocol.RequestAllScripts(&completion, server_scripts_))
      completion.Wait();
    if (status) {
      status->RemoveChildStatus();
      // The child status has been detached by now, so its error is fetched through the protocol
      // and copied to the caller's status.
      if (protocol.GetStatus()->HasError())
        status->SetErrorCode(protocol.GetStatus()->GetErrorCode());
    }
  }
  Log* log = ExecutorLogs::GetLog(ExecutorLogs::kDebugLog);
  // The lines below go straight to the log and not through ExecutorLogs::Write, so the thread's
  // suspension has to be tested here.
  const bool logging = log && log->IsActive() && !ExecutorLogs::AreSuspended();
  if (logging) {
    log->Write(FormatString("Server script information %i entries",
                            static_cast<int>(server_scripts_.size())),
               0);
    DumpList(log, server_scripts_);
    log->Write(FormatString("Client script information %i entries",
                            static_cast<int>(client_scripts_.size())),
               0);
    DumpList(log, client_scripts_);
  }
  if (status)
    status->SetStatusLabelText(kComparingScriptsString);
  const bool with_time = UsesDateForCompare();
  // Matches are removed one for one: server A, B and client A, C end as server B and client C, and
  // two equal client entries use up two server entries. The iterator advances by hand because
  // erase already returns the next entry; a further step would skip one.
  for (auto client = client_scripts_.begin(); client != client_scripts_.end();) {
    if (status) {
      status->IncrementStatus();
      status->SetStatusText(client->GetDisplayName());
    }
    auto server = std::find_if(
        server_scripts_.begin(), server_scripts_.end(), [&](const ScriptInformation& entry) {
          return with_time ? entry.EqualsWithTime(*client) : entry.EqualsWithoutTime(*client);
        });
    if (server == server_scripts_.end()) {
      ++client;
      continue;
    }
    server_scripts_.erase(server);
    client = client_scripts_.erase(client);
  }
  if (logging && (!server_scripts_.empty() || !client_scripts_.empty())) {
    log->Write("\nThe following scripts were different", 0);
    log->Write("Server scripts:", 0);
    DumpList(log, server_scripts_);
    log->Write("\nClient scripts:", 0);
    DumpList(log, client_scripts_);
    log->Write("\n", 0);
  }
}
