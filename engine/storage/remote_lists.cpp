#include "engine/storage/remote_lists.h"

#include "engine/storage/remote_storage_protocol.h"

namespace {

// Asks for the listing through a protocol of its own and waits for its replies.
template <class List>
bool ListRemotely(List& list, ListStatus& status) {
  if (status.IsCancelled())
    return false;
  auto protocol = std::make_shared<RemoteStorageProtocol>(nullptr, StatusPtr());
  bool sent;
  if constexpr (std::is_base_of_v<FileList, List>)
    sent = protocol->RequestFileList(list);
  else
    sent = protocol->RequestValueList(list);
  if (!sent)
    return false;
  protocol->WaitForCompletion();
  const StatusPtr& result = protocol->GetStatus();
  if (result->HasError()) {
    status.SetErrorCode(result->GetErrorCode());
    return false;
  }
  return !result->IsCancelled() && !status.IsCancelled();
}

}  // namespace

bool RemoteFileList::Clone(std::unique_ptr<FileList>& list) const {
  auto clone = std::make_unique<RemoteFileList>();
  ShareExclusions(*clone);
  list = std::move(clone);
  return true;
}

bool RemoteFileList::Load(ListStatus& status, const FilePath& path) {
  GetEntries().clear();
  SetPath(path);
  SetSorted(false);
  if (!ListRemotely(*this, status))
    return false;
  const std::string& folder = path.GetString();
  for (FileKYV& entry : GetEntries()) {
    const std::string full =
        folder.empty() ? entry.GetName() : Path(folder, entry.GetName()).GetString();
    if (IsExcluded(full))
      entry.SetFlags(KYV::kExcluded, true);
  }
  return true;
}

bool RemoteValueList::Clone(std::unique_ptr<ValueList>& list) const {
  auto clone = std::make_unique<RemoteValueList>();
  ShareExclusions(*clone);
  list = std::move(clone);
  return true;
}

bool RemoteValueList::Load(ListStatus& status, const ValuePath& path) {
  GetEntries().clear();
  SetPath(path);
  SetSorted(false);
  const int kind = path.GetKind();
  if (kind != ValuePath::kRegistry && kind != ValuePath::kIni && kind != ValuePath::kEnvironment)
    return false;
  return ListRemotely(*this, status);
}
