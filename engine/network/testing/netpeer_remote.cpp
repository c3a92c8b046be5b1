/*
 * Serves one machine's storage and scripts over a connection, or reads the other machine's and
 * prints the results as lines of text. Both sides first put the connection where the executor's
 * protocols look it up, then register an executor thread, and only then build the remote storage.
 * RemoteSource keeps the serving objects alive until it is stopped, while RunRemoteActions holds
 * its own on the stack and hands each action to a helper. The helpers return nothing: their
 * outcome is the printed text.
 */
#include "engine/network/testing/netpeer_remote.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <vector>

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/reconcile_scripts_process.h"
#include "engine/executor/script_protocol.h"
#include "engine/files/file_record.h"
#include "engine/network/connection.h"
#include "engine/network/testing/archive_hex.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/remote_storage.h"
#include "engine/storage/remote_storage_parameters.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "shared/paths/registry_value.h"

namespace netpeer {
namespace {

// Not owned: whoever passes the connection in keeps it alive for as long as the protocols may ask
// for it.
Connection* served_connection = nullptr;

Connection* ServedConnection() {
  return served_connection;
}

}  // namespace

namespace {

// Keeps empty parts in the middle but not after a last separator: "a||b" gives three parts, "a|"
// gives one and an empty text none. So "read-value|KEY|" has two fields and counts as an unknown
// action.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator))
    parts.push_back(part);
  return parts;
}

}  // namespace

void ForEachAction(const std::string& actions, const ActionRunner& run) {
  for (const std::string& action : Split(actions, ';')) {
    const std::vector<std::string> fields = Split(action, '|');
    // An empty action, as between the separators of "a;;b", has no fields and is skipped silently;
    // `run` can therefore rely on fields[0].
    if (!fields.empty() && !run(fields))
      Print("unknown " + action);
  }
}

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Output to a pipe is buffered in blocks, so without the flush a waiting reader would not see
  // the line yet.
  std::fflush(stdout);
}

namespace {

void List(const KYVConstIteratorPtr& container) {
  // -1 tells a container that was not found from an empty one, which prints "listed 0".
  if (!container || !container->IsValid()) {
    Print("listed -1");
    return;
  }
  int count = 0;
  for (KYVConstIteratorPtr child = container->GetChildren(); child->IsValid(); child->Next()) {
    char flags[16];
    std::snprintf(flags, sizeof flags, "%x", child->Get().GetFlags());
    Print("entry " + child->Get().GetName() + " " + flags);
    ++count;
  }
  Print("listed " + std::to_string(count));
}

}  // namespace

void ReadValue(RemoteStorage& storage, const std::string& key, const std::string& name) {
  auto entry = storage.GetValueCatalog()->FindValue(ValuePath(key), name, true, true);
  // Cleared after the lookup, so the number printed below comes from the seek or the read alone;
  // an entry that was not found prints "error 0".
  storage.GetStatus()->SetErrorCode(0);
  RegistryValue value;
  if (!entry->IsValid() || !storage.SeekRecord(entry) ||
      !storage.GetValueRecord()->Read(*storage.GetStatus(), value, false, nullptr, std::string())) {
    Print("error " + std::to_string(storage.GetStatus()->GetErrorCode()));
    return;
  }
  // The view is built from pointer and size because the data may hold zero bytes.
  Print("value " + std::to_string(value.GetType()) + " " +
        HexOf(std::string_view(reinterpret_cast<const char*>(value.GetData()), value.GetSize())));
}

namespace {

void ReadFile(RemoteStorage& storage,
              const std::string& folder,
              const std::string& name,
              const std::string& destination) {
  auto entry = storage.GetFileCatalog()->FindValue(FilePath(folder), name, true, true);
  storage.GetStatus()->SetErrorCode(0);
  // The cast is unchecked: it relies on the storage's file record being a FileRecord.
  auto* record = static_cast<FileRecord*>(storage.GetFileRecord());
  // The order matters: the storage is moved to the entry before the record reads from it, and a
  // failed step stops the ones after it.
  const bool applied =
      entry->IsValid() && storage.SeekRecord(entry) &&
      record->Apply(*storage.GetStatus(), FilePath(destination), FileKYV(entry->Get()));
  Print("applied " + std::to_string(applied ? 0 : storage.GetStatus()->GetErrorCode()));
}

// Reads the data of every file of the folder: "read FILES BYTES MICROSECONDS".
void ReadAll(RemoteStorage& storage, const std::string& folder) {
  // Taken before the lookup, so the time covers finding and listing the folder as well as reading
  // the data.
  const auto start = std::chrono::steady_clock::now();
  long long files = 0;
  long long bytes = 0;
  std::vector<std::uint8_t> buffer(1 << 20);
  auto container = storage.GetFileCatalog()->FindValue(FilePath(folder), "", true, false);
  if (container->IsValid()) {
    for (KYVConstIteratorPtr child = container->GetChildren(); child->IsValid(); child->Next()) {
      // Only direct children that carry a value are read; one that cannot be sought to is left out
      // of the file count.
      if (!child->Get().HasFlags(KYV::kValue) || !storage.SeekRecord(child))
        continue;
      // A read of 0 bytes ends the file; a short read just takes another pass.
      while (const std::uint32_t read =
                 storage.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())))
        bytes += read;
      ++files;
    }
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  Print("read " + std::to_string(files) + " " + std::to_string(bytes) + " " +
        std::to_string(elapsed.count()));
}

}  // namespace

void CompareScripts(ExecutorThread& executor) {
  StatusPtr status(new Status(0, 100));
  ReconcileScriptsProcess process(&executor, status);
  bool succeeded = false;
  if (process.Initialize())
    succeeded = process.Execute();
  // Runs even when Initialize failed, in which case Execute was skipped and the result stays 0.
  process.Finish();
  // The process leaves its differences in the executor's script state, so they are read from there
  // and printed whatever the result.
  ExecutorScriptState& scripts = executor.GetScriptState();
  for (const ScriptInformation& entry : scripts.GetServerScripts())
    Print("script server " + entry.GetDisplayName());
  for (const ScriptInformation& entry : scripts.GetClientScripts())
    Print("script client " + entry.GetDisplayName());
  Print("scripts " + std::to_string(succeeded ? 1 : 0));
}

// The executor is declared first and so destroyed last, after the storage and the script protocol.
struct RemoteSource::State {
  ExecutorThread executor{ExecutorThread::NextNumber()};
  std::unique_ptr<RemoteStorage> storage;
  ScriptProtocol scripts;
};

// Defined here, like the destructor, because the header only declares State and unique_ptr needs
// the complete type to delete it.
RemoteSource::RemoteSource() = default;

RemoteSource::~RemoteSource() {
  Stop();
}

void RemoteSource::Stop() {
  // Makes a second call do nothing, such as the destructor's after an explicit Stop.
  if (!state_)
    return;
  // The protocol and the storage go first, while the executor is still registered as the current
  // one.
  state_->scripts.Cancel();
  state_->storage.reset();
  state_.reset();
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
}

bool RemoteSource::Start(Connection* connection) {
  served_connection = connection;
  SetExecutorConnectionSource(&ServedConnection);
  state_ = std::make_unique<State>();
  ExecutorThreadManager::GetInstance().SetExecutorThread(&state_->executor);
  state_->storage =
      std::make_unique<RemoteStorage>(RemoteStorageParameters(RemoteStorageParameters::kSource));
  // Scripts are advertised only once the storage exists. On failure the state is kept, and Stop or
  // the destructor clears it.
  return state_->storage->Create() && state_->scripts.Advertise();
}

void RunRemoteActions(Connection* connection, const std::string& actions) {
  served_connection = connection;
  SetExecutorConnectionSource(&ServedConnection);
  ExecutorThread executor(ExecutorThread::NextNumber());
  ExecutorThreadManager::GetInstance().SetExecutorThread(&executor);
  RemoteStorage storage{RemoteStorageParameters(RemoteStorageParameters::kDestination)};
  if (!storage.Open()) {
    Print("error " + std::to_string(storage.GetStatus()->GetErrorCode()));
    return;
  }
  // Answering false makes ForEachAction print the action as unknown. That also happens to a known
  // verb with the wrong number of fields, such as "list-files" without a folder; "scripts" accepts
  // any number.
  ForEachAction(actions, [&](const std::vector<std::string>& fields) {
    const std::string& verb = fields[0];
    if (verb == "list-values" && fields.size() == 2)
      List(storage.GetValueCatalog()->FindValue(ValuePath(fields[1]), "", true, false));
    else if (verb == "list-files" && fields.size() == 2)
      List(storage.GetFileCatalog()->FindValue(FilePath(fields[1]), "", true, false));
    else if (verb == "read-value" && fields.size() == 3)
      ReadValue(storage, fields[1], fields[2]);
    else if (verb == "read-file" && fields.size() == 4)
      ReadFile(storage, fields[1], fields[2], fields[3]);
    else if (verb == "read-all" && fields.size() == 2)
      ReadAll(storage, fields[1]);
    else if (verb == "scripts")
      CompareScripts(executor);
    else
      return false;
    return true;
  });
  // Closed while the executor is still registered.
  storage.Close();
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
}

}  // namespace netpeer
