/*
 * Copies environment variables between the live environment and the storage, and answers
 * existence, value, change and enumeration requests. All but the enumerations first go through
 * Prepare, which leaves the root and variable name in members that the private helpers read, so
 * one storer handles one request at a time. Storing adds a catalog entry and then writes the
 * record; applying finds the entry, seeks its record and lets the record write the live variable.
 * An empty name after Prepare makes both walk the whole root, moving name_ from variable to
 * variable.
 */
#include "engine/executor/environment_storer.h"

#include "engine/executor/executor_logs.h"
#include "engine/executor/value_storer_support.h"
#include "engine/storage/storage.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "engine/storage/value_record.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/paths/environment_value.h"
#include "shared/paths/registry_value.h"
#include "shared/ui/resource_helpers.h"

using value_storers::OrNewStatus;

// One named enumeration: the root it walks, whether from the catalog, and the names it still has
// to give once the first request collected them.
struct EnvironmentEnumeration {
  EnvironmentEnumeration(EnvironmentPath root, bool from_catalog)
      : root(std::move(root)), from_catalog(from_catalog) {}

  EnvironmentPath root;
  bool from_catalog;
  bool started = false;
  // A snapshot: variables added or deleted between two requests do not change what the enumeration
  // gives.
  std::vector<std::string> names;
  std::size_t next = 0;
};

namespace {

EnvironmentPath RootOf(const EnvironmentPath& path) {
  return EnvironmentPath(path.GetRoot());
}

}  // namespace

EnvironmentStorer::EnvironmentStorer(Storage& storage)
    : Storer(storage),
      root_(EnvironmentPath::kAutoexecRoot, std::string()),
      user_key_(EnvironmentValue::GetUserEnvironmentKeyPath()) {}

// Defined here because the header only declares EnvironmentEnumeration, and the map's unique_ptrs
// need the complete type to delete it.
EnvironmentStorer::~EnvironmentStorer() {
  EndAllEnumerations();
}

// A given name wins over the one in the path: a path naming TEMP with the name TMP yields TMP. If
// both are empty, name_ stays empty and stands for the whole root.
void EnvironmentStorer::Prepare(const EnvironmentPath& path, const std::string& name) {
  root_ = RootOf(path);
  name_ = name.empty() ? path.GetName() : name;
}

// Since user variables are filed under the key currently set, changing that key between a store
// and a lookup changes the container that is searched.
ValuePath EnvironmentStorer::Container(const EnvironmentPath& root) const {
  if (root.GetRootKind() == EnvironmentPath::kUserRoot)
    return ValuePath(user_key_.GetString());
  return ValuePath(root.GetString());
}

EnvironmentValue EnvironmentStorer::MakeValue(const EnvironmentPath& root,
                                              const std::string& name) const {
  EnvironmentValue value(EnvironmentPath(root.GetString(), name));
  value.SetUserEnvironmentKey(user_key_);
  return value;
}

// Collecting the names first lets callers such as Delete change the environment without disturbing
// a running iterator.
std::vector<std::string> EnvironmentStorer::LiveNames(const EnvironmentPath& root) const {
  std::vector<std::string> names;
  for (EnvironmentValue::Iterator variable(root, user_key_); variable.IsValid(); ++variable)
    names.push_back(variable->GetName());
  return names;
}

// Gives the variable's entry, or the root's own entry when there is no name. The result can be
// null or not valid, so callers test both.
KYVConstIteratorPtr EnvironmentStorer::FindEntry() const {
  ValueCatalogPtr catalog = GetStorage().GetValueCatalog();
  if (!catalog)
    return KYVConstIteratorPtr();
  if (!name_.empty())
    return catalog->FindValue(Container(root_), name_, true, true);
  return catalog->Find(Container(root_), 0, true, true);
}

bool EnvironmentStorer::Store(const StatusPtr& given,
                              const EnvironmentPath& path,
                              const std::string& name,
                              bool mapped,
                              const std::string& delimiters) {
  StatusPtr status = OrNewStatus(given);
  if (!Exists(false, path, name))
    return false;
  Prepare(path, name);
  // Must be fixed here, because the walk below overwrites name_ with each variable.
  whole_level_ = name_.empty();
  mapped_ = mapped;
  delimiters_ = delimiters;
  if (!whole_level_)
    return StoreVariable(status) && !status->IsCancelled();
  // The first callback does more than build a text: it puts the variable into name_, which
  // StoreVariable reads in the second. The two therefore have to run in this order for each name.
  const bool stored = value_storers::StoreEach(
      status, LiveNames(root_),
      [this](const std::string& variable) {
        name_ = variable;
        return value_storers::ItemStatusText(root_.GetString(), name_);
      },
      [this](const StatusPtr& child) { return StoreVariable(child); });
  name_.clear();
  return stored;
}

bool EnvironmentStorer::StoreVariable(const StatusPtr& status) {
  const std::uint32_t flags = mapped_ ? KYV::kValue | ValueKYV::kMapped : KYV::kValue;
  const ValuePath container = Container(root_);
  KYVChangeIteratorPtr entry =
      value_storers::AddEntry(GetStorage(), container, ValueKYV(name_, flags, delimiters_));
  if (!entry || !entry->IsValid())
    return value_storers::Fail(*status, win::ERROR_NOT_ENOUGH_MEMORY);
  // An entry that needs no data skips the record and still counts as stored.
  if (value_storers::NeedsData(entry->Get())) {
    value_storers::EventLogContext context(container.GetString());
    ValueRecord* record = GetStorage().GetValueRecord();
    EnvironmentValue value = MakeValue(root_, name_);
    if (!record || !record->StoreEnvironmentValue(*status, value, mapped_, delimiters_))
      return false;
    // Marked only after the record confirms the write, so a failed store does not leave an entry
    // that claims to have data.
    if (record->IsWritten())
      entry->Get().SetFlags(KYV::kDataWritten, true);
  }
  return !status->IsCancelled();
}

bool EnvironmentStorer::Apply(const StatusPtr& given,
                              const EnvironmentPath& path,
                              const std::string& name,
                              const EnvironmentPath& destination,
                              const std::string& new_name,
                              bool mapped,
                              const std::string& delimiters,
                              bool short_path) {
  StatusPtr status = OrNewStatus(given);
  destination_ = destination;
  new_name_ = new_name;
  moving_ = !destination.IsEmpty();
  Prepare(path, name);
  KYVConstIteratorPtr entry = FindEntry();
  if (!entry || !entry->IsValid())
    return false;
  whole_level_ = name_.empty();
  mapped_ = mapped;
  short_path_ = short_path;
  delimiters_ = delimiters;
  // A value entry is applied by itself; any other entry is taken as the root's, and its value
  // children are applied one by one.
  if (entry->Get().HasFlags(KYV::kValue))
    return ApplyVariable(status, entry) && !status->IsCancelled();
  for (KYVConstIteratorPtr child =
           entry->GetChildren(KYVFindPtr(new KYVFind(KYV::kValue, KYV::kValue, "*")));
       child && child->IsValid(); child->Next()) {
    if (status->IsCancelled())
      return false;
    name_ = child->Get().GetName();
    status->SetStatusText(value_storers::ItemStatusText(root_.GetString(), name_));
    // A variable that cannot be written does not stop the others.
    ApplyVariable(OrNewStatus(status->GetChildStatus()), child);
    status->IncrementStatus();
  }
  name_.clear();
  // The root's entry is marked only for an apply in place; a move leaves the marks alone, so the
  // variables can still be applied in place later.
  if (!moving_)
    value_storers::MarkApplied(entry);
  return !status->IsCancelled();
}

// An entry that is not applicable, or is already applied in place, counts as success and writes
// nothing. With a destination the applied mark is ignored, so each such call writes again.
bool EnvironmentStorer::ApplyVariable(const StatusPtr& status, const KYVConstIteratorPtr& entry) {
  if (!entry->Get().IsApplicable(true))
    return !status->IsCancelled();
  value_storers::UpdateMappedEntry(entry, mapped_, delimiters_, short_path_);
  if (!moving_ && entry->Get().HasFlags(KYV::kApplied))
    return !status->IsCancelled();
  // The record has to be positioned on this entry before ApplyEnvironmentValue uses it.
  if (!GetStorage().SeekRecord(entry))
    return false;
  std::string name = entry->Get().GetName();
  EnvironmentPath root = root_;
  if (moving_) {
    root = RootOf(destination_);
    // For a single variable the new name wins, then the destination's own name, then the stored
    // one: stored A with destination name B and new name C is written as C, without a new name as
    // B. For a whole root the stored names are kept, since one common name would make the
    // variables overwrite each other.
    if (!whole_level_ && !new_name_.empty())
      name = new_name_;
    else if (!whole_level_ && !destination_.GetName().empty())
      name = destination_.GetName();
  }
  EnvironmentValue value = MakeValue(root, name);
  ValueRecord* record = GetStorage().GetValueRecord();
  if (!record ||
      !record->ApplyEnvironmentValue(*status, value, mapped_,
                                     ExecutorLogs::GetLog(ExecutorLogs::kEventLog), delimiters_)) {
    return false;
  }
  if (!moving_)
    value_storers::MarkApplied(entry);
  return !status->IsCancelled();
}

// Also leaves root_ and name_ set to the request. Without a name, a live root exists when it holds
// at least one variable.
bool EnvironmentStorer::Exists(bool from_catalog,
                               const EnvironmentPath& path,
                               const std::string& name) {
  Prepare(path, name);
  if (value_storers::UsesCatalog(from_catalog)) {
    KYVConstIteratorPtr entry = FindEntry();
    return entry && entry->IsValid() && entry->Get().HasFlags(KYV::kPresent);
  }
  if (!name_.empty())
    return MakeValue(root_, name_).Exists();
  return EnvironmentValue::Iterator(root_, user_key_).IsValid();
}

std::string EnvironmentStorer::RetrieveValue(const StatusPtr& status,
                                             const EnvironmentPath& path,
                                             const std::string& name,
                                             bool from_catalog) {
  Prepare(path, name);
  if (status)
    status->SetStatusText(value_storers::ItemStatusText(root_.GetString(), name_));
  if (!value_storers::UsesCatalog(from_catalog))
    return MakeValue(root_, name_).GetString();
  KYVConstIteratorPtr entry = FindEntry();
  ValueRecord* record = GetStorage().GetValueRecord();
  if (!entry || !entry->IsValid() || !entry->Get().IsApplicable(true) || !record ||
      !GetStorage().SeekRecord(entry)) {
    return std::string();
  }
  RegistryValue stored(win::REG_NONE, nullptr, 0, name_);
  // The read gets a status of its own, so its progress and errors do not reach the caller's
  // status, which may be null here.
  Status read_status(0, 100);
  // Only the two string types have a text to return; data of another type gives an empty string,
  // just as a failed read does.
  if (!record->Read(read_status, stored, false, nullptr, std::string()) ||
      (stored.GetType() != win::REG_SZ && stored.GetType() != win::REG_EXPAND_SZ)) {
    return std::string();
  }
  return stored.GetString();
}

// Changes the live variable only; the catalog keeps what was stored.
bool EnvironmentStorer::SetValue(const EnvironmentPath& path,
                                 const std::string& name,
                                 const std::string& text) {
  Prepare(path, name);
  return MakeValue(root_, name_).SetString(text);
}

bool EnvironmentStorer::Delete(const EnvironmentPath& path, const std::string& name) {
  Prepare(path, name);
  if (!name_.empty())
    return MakeValue(root_, name_).Delete();
  for (const std::string& variable : LiveNames(root_)) {
    if (!MakeValue(root_, variable).Delete())
      break;
  }
  return false;
}

// A name in use is refused and its running enumeration left untouched. Nothing is read yet; the
// first Enum collects the names.
bool EnvironmentStorer::BeginEnum(const std::string& name,
                                  const EnvironmentPath& path,
                                  bool from_catalog) {
  if (enumerations_.count(name))
    return false;
  enumerations_.emplace(name, std::make_unique<EnvironmentEnumeration>(RootOf(path), from_catalog));
  return true;
}

// With the names A and B, two calls give A and B, and the third clears variable_name, erases the
// enumeration and returns false. A call for an unknown name also returns false but leaves
// variable_name alone.
bool EnvironmentStorer::Enum(const std::string& name, std::string& variable_name) {
  auto found = enumerations_.find(name);
  if (found == enumerations_.end())
    return false;
  EnvironmentEnumeration& state = *found->second;
  if (!state.started) {
    state.started = true;
    if (value_storers::UsesCatalog(state.from_catalog)) {
      ValueCatalogPtr catalog = GetStorage().GetValueCatalog();
      KYVConstIteratorPtr root =
          catalog ? catalog->Find(Container(state.root), 0, true, true) : KYVConstIteratorPtr();
      KYVConstIteratorPtr child =
          root && root->IsValid()
              ? root->GetChildren(KYVFindPtr(new KYVFind(KYV::kValue, KYV::kValue, "*")))
              : KYVConstIteratorPtr();
      for (; child && child->IsValid(); child->Next())
        state.names.push_back(child->Get().GetName());
    } else {
      state.names = LiveNames(state.root);
    }
  }
  if (state.next < state.names.size()) {
    variable_name = state.names[state.next++];
    return true;
  }
  variable_name.clear();
  // Destroys the object that state refers to, so state must not be used after this.
  enumerations_.erase(found);
  return false;
}

void EnvironmentStorer::EndAllEnumerations() {
  enumerations_.clear();
}
