/*
 * Fills file and value lists with what the other machine reports. Load empties the list and sets
 * its path before ListRemotely is called, because the request is given only the list and has no
 * other source for the path. ListRemotely sends the request, blocks until the protocol has
 * completed and copies an error to the caller's status. The file list then applies the exclusions
 * held here to the entries received.
 */
#include "engine/storage/remote_lists.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/storage/remote_storage_protocol.h"

namespace {

// Asks for the listing through a protocol of its own and waits for its replies; the names of
// the file entries left out of it go to `refused`.
template <class List>
bool ListRemotely(List& list, ListStatus& status, std::vector<std::string>* refused = nullptr) {
  if (status.IsCancelled())
    return false;
  auto protocol = std::make_shared<RemoteStorageProtocol>(nullptr, StatusPtr());
  bool sent;
  // The branch is chosen at compile time, so each kind of list needs only its own request to
  // accept it.
  if constexpr (std::is_base_of_v<FileList, List>)
    sent = protocol->RequestFileList(list);
  else
    sent = protocol->RequestValueList(list);
  if (!sent)
    return false;
  protocol->WaitForCompletion();
  // Taken before the error check, so names refused by a listing that later failed are still
  // reported.
  if (refused)
    *refused = protocol->GetRefusedNames();
  const StatusPtr& result = protocol->GetStatus();
  // The protocol has a status of its own, so the error has to be carried over by hand.
  if (result->HasError()) {
    status.SetErrorCode(result->GetErrorCode());
    return false;
  }
  return !result->IsCancelled() && !status.IsCancelled();
}

}  // namespace

RemoteFileList::RemoteFileList(std::shared_ptr<LeftOutItems> left_out)
    : left_out_(std::move(left_out)) {}

bool RemoteFileList::Clone(std::unique_ptr<FileList>& list) const {
  auto clone = std::make_unique<RemoteFileList>(left_out_);
  ShareExclusions(*clone);
  list = std::move(clone);
  return true;
}

bool RemoteFileList::Load(ListStatus& status, const FilePath& path) {
  GetEntries().clear();
  SetPath(path);
  SetSorted(false);
  std::vector<std::string> refused;
  const bool listed = ListRemotely(*this, status, &refused);
  const std::string& folder = path.GetString();
  // Runs even for a failed listing. At the top level the name is the whole path; below it the
  // folder is put in front.
  if (left_out_) {
    for (const std::string& name : refused)
      left_out_->Add(folder.empty() ? name : folder + "\\" + name, false);
  }
  if (!listed)
    return false;
  for (FileKYV& entry : GetEntries()) {
    const std::string full =
        folder.empty() ? entry.GetName() : Path(folder, entry.GetName()).GetString();
    // The flag is only ever set here, so a mark already on a received entry is kept.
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
  // These three kinds can be asked for; another returns before anything is sent.
  if (kind != ValuePath::kRegistry && kind != ValuePath::kIni && kind != ValuePath::kEnvironment)
    return false;
  return ListRemotely(*this, status);
}
