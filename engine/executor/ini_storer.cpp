/*
 * Works on a current file, section and key, which Prepare sets from the caller's path and the
 * private steps read and change as they walk down. Storing goes from the live file through
 * StoreFile, StoreSection and StoreKey into the catalog and its value record; applying finds the
 * catalog entry and goes through ApplyChildren and ApplyKey back into a file. Because these fields
 * are shared, one operation must finish before the next begins. Enumerations keep their own path
 * and names, and need the shared fields just for their first request.
 */
#include "engine/executor/ini_storer.h"

#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/executor/value_storer_support.h"
#include "engine/storage/storage.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "engine/storage/value_record.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "shared/paths/ini_section.h"
#include "shared/paths/ini_value.h"
#include "shared/paths/registry_value.h"
#include "shared/ui/resource_helpers.h"

using value_storers::OrNewStatus;

// One named enumeration: the path it walks, where its names come from, and, once the first
// request decided between sections and keys, the names it still has to give.
struct IniEnumeration {
  IniEnumeration(IniPath path, bool from_catalog)
      : path(std::move(path)), from_catalog(from_catalog) {}

  IniPath path;
  bool from_catalog;
  bool started = false;
  // Counts once `started` is true: true for keys, false for sections.
  bool values = false;
  // Filled once by the first request, so later changes to the file or catalog do not show in a
  // running enumeration.
  std::vector<std::string> names;
  std::size_t next = 0;
};

namespace {

constexpr char kDefaultFileName[] = "win.ini";

// Looks at the file's parent folder, so a file that does not exist yet passes. The invalid value
// has all bits set and would pass the directory test, so it must be ruled out separately.
bool FolderExists(const FilePath& file) {
  const win::DWORD attributes = win::GetFileAttributes(file.GetParent().GetString().c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Collects the names before anyone acts on them, so Delete can remove sections without disturbing
// a running iterator.
std::vector<std::string> SectionNames(const FilePath& file) {
  std::vector<std::string> names;
  for (IniSection::Iterator section(file); section.IsValid(); ++section)
    names.push_back(section->GetName());
  return names;
}

std::vector<std::string> KeyNames(const FilePath& file, const std::string& section) {
  std::vector<std::string> names;
  for (IniValue::Iterator key = IniSection(file, section).GetValues(); key.IsValid(); ++key)
    names.push_back(key->GetKey());
  return names;
}

}  // namespace

IniStorer::IniStorer(Storage& storage) : Storer(storage) {}

IniStorer::~IniStorer() {
  EndAllEnumerations();
}

FilePath IniStorer::ResolveFile(const FilePath& file, bool source_side) const {
  if (!file.IsEmpty() && file.GetKind() != FilePath::kRelative)
    return file;
  return FilePath(value_storers::GetWindowsFolder(source_side),
                  file.IsEmpty() ? std::string(kDefaultFileName) : file.GetString());
}

// Sets file_, section_, key_ and path_ together, so they name the same place when it returns. Only
// kSource with a path that has no section can fail; the other cases return true before the catalog
// is touched.
bool IniStorer::Prepare(const IniPath& path,
                        const std::string& key_name,
                        bool map_file,
                        Side side) {
  std::string file;
  std::string section;
  std::string key;
  path.Split(&file, &section, &key, true);
  if (!key_name.empty())
    key = key_name;
  file_ = ResolveFile(FilePath(Path(file)), side != Side::kLive);
  if (map_file)
    file_ = value_storers::MapPath(file_);
  section_ = section;
  key_ = key;
  path_ = IniPath(file_.GetString());
  path_.SetParts(std::string(), section_, key_);
  if (side != Side::kSource || !section_.empty())
    return true;
  ValueCatalogPtr catalog = GetStorage().GetValueCatalog();
  if (!catalog)
    return false;
  KYVConstIteratorPtr entry = catalog->Find(ValuePath(file_), 0, true, true);
  if (entry && entry->IsValid())
    return true;
  // The file has no entry yet, so one is added below its folder for a following FindCurrentEntry
  // to find.
  KYVChangeIteratorPtr added =
      value_storers::AddEntry(GetStorage(), ValuePath(file_.GetParent()),
                              ValueKYV(file_.GetLastComponent(), KYV::kPresent));
  return added && added->IsValid();
}

IniPath IniStorer::SectionPath() const {
  IniPath path(file_.GetString());
  path.SetParts(std::string(), section_, std::string());
  return path;
}

// Relies on the fields Prepare has set. A key is looked up by name inside its section's container;
// without a key, path_ itself names the section or file entry. The result is null when there is no
// catalog, so callers test the pointer before IsValid.
KYVConstIteratorPtr IniStorer::FindCurrentEntry() const {
  ValueCatalogPtr catalog = GetStorage().GetValueCatalog();
  if (!catalog)
    return KYVConstIteratorPtr();
  if (!key_.empty())
    return catalog->FindValue(ValuePath(SectionPath()), key_, true, true);
  return catalog->Find(ValuePath(path_), 0, true, true);
}

bool IniStorer::Store(const StatusPtr& given,
                      const IniPath& path,
                      const std::string& key_name,
                      bool mapped,
                      const std::string& delimiters) {
  StatusPtr status = OrNewStatus(given);
  // Exists runs Prepare too, without mapping, so the mapping Prepare has to come second to leave
  // the mapped file in file_.
  if (!Exists(false, path, key_name) || !Prepare(path, key_name, true, Side::kLive))
    return false;
  whole_level_ = key_.empty();
  mapped_ = mapped;
  delimiters_ = delimiters;
  bool stored = false;
  if (!key_.empty())
    stored = StoreKey(status);
  else if (!section_.empty())
    stored = StoreSection(status);
  else
    stored = StoreFile(status);
  return stored && !status->IsCancelled();
}

// Adds the key's entry below its section first, because the entry decides whether data is still
// needed. The kDataWritten flag is set only when the record reports that it was written.
bool IniStorer::StoreKey(const StatusPtr& status) {
  const std::uint32_t flags = mapped_ ? KYV::kValue | ValueKYV::kMapped : KYV::kValue;
  const IniPath container = SectionPath();
  KYVChangeIteratorPtr entry = value_storers::AddEntry(GetStorage(), ValuePath(container),
                                                       ValueKYV(key_, flags, delimiters_));
  if (!entry || !entry->IsValid())
    return value_storers::Fail(*status, win::ERROR_NOT_ENOUGH_MEMORY);
  if (value_storers::NeedsData(entry->Get())) {
    value_storers::EventLogContext context(container.GetString());
    ValueRecord* record = GetStorage().GetValueRecord();
    IniValue value(file_, section_, key_);
    if (!record || !record->StoreIniValue(*status, value, mapped_, delimiters_))
      return false;
    if (record->IsWritten())
      entry->Get().SetFlags(KYV::kDataWritten, true);
  }
  return !status->IsCancelled();
}

// StoreKey reads key_, so the first callback has to set it for each name. It is cleared at the end
// because an empty key_ stands for the whole section in the other methods.
bool IniStorer::StoreSection(const StatusPtr& status) {
  const bool stored = value_storers::StoreEach(
      status, KeyNames(file_, section_),
      [this](const std::string& key) {
        key_ = key;
        return value_storers::ItemStatusText(path_.GetString(), key_);
      },
      [this](const StatusPtr& child) { return StoreKey(child); });
  key_.clear();
  return stored;
}

// StoreSection builds on section_ and path_, so both move along with each section: for a file with
// sections A and B it runs once with A current and once with B. Afterwards both fields return to
// file level.
bool IniStorer::StoreFile(const StatusPtr& status) {
  const bool stored = value_storers::StoreEach(
      status, SectionNames(file_),
      [this](const std::string& section) {
        section_ = section;
        path_ = SectionPath();
        return path_.GetString();
      },
      [this](const StatusPtr& child) { return StoreSection(child); });
  path_ = IniPath(file_.GetString());
  section_.clear();
  return stored;
}

bool IniStorer::Apply(const StatusPtr& given,
                      const IniPath& path,
                      const std::string& key_name,
                      const IniPath& destination,
                      const std::string& new_key_name,
                      bool mapped,
                      const std::string& delimiters,
                      bool short_path) {
  StatusPtr status = OrNewStatus(given);
  destination_ = destination;
  new_key_ = new_key_name;
  // The destination decides the mode for the whole run: with one, entries are written elsewhere
  // and get no applied mark; without one, they go back to the mapped file of their own path.
  moving_ = !destination.IsEmpty();
  if (!Prepare(path, key_name, false, Side::kSource))
    return false;
  KYVConstIteratorPtr entry = FindCurrentEntry();
  if (!entry || !entry->IsValid())
    return false;
  target_file_ =
      moving_ ? ResolveFile(destination_.GetFile(), false) : value_storers::MapPath(file_);
  if (!FolderExists(target_file_))
    return false;
  // Both are taken before the walk, which overwrites section_ and key_, so that ApplyKey can still
  // tell what the caller asked for.
  whole_level_ = key_.empty();
  whole_file_ = section_.empty();
  mapped_ = mapped;
  short_path_ = short_path;
  delimiters_ = delimiters;
  return ApplyEntry(status, entry) && !status->IsCancelled();
}

bool IniStorer::ApplyEntry(const StatusPtr& status, const KYVConstIteratorPtr& entry) {
  if (status->IsCancelled())
    return false;
  if (entry->Get().HasFlags(KYV::kValue))
    return ApplyKey(status, entry);
  return ApplyChildren(status, entry);
}

// Writes one stored key into the target file. An entry that is not applicable, or that already
// carries the applied mark when writing in place, counts as a success without a write.
bool IniStorer::ApplyKey(const StatusPtr& status, const KYVConstIteratorPtr& entry) {
  if (!entry->Get().IsApplicable(true))
    return !status->IsCancelled();
  value_storers::UpdateMappedEntry(entry, mapped_, delimiters_, short_path_);
  if (!moving_ && entry->Get().HasFlags(KYV::kApplied))
    return !status->IsCancelled();
  // ApplyIniValue below is given no entry, so the storage must be moved to this entry's record
  // first.
  if (!GetStorage().SeekRecord(entry))
    return false;
  const std::string name = entry->Get().GetName();
  std::string section = section_;
  std::string key = name;
  // With destination section New and new key K, the single key A of section Old is written as K in
  // New. Applying all of Old writes its keys A and B into New under their own names, and K is
  // ignored.
  if (moving_) {
    // A moved file keeps its section names; a moved section or key goes into the destination's.
    const std::string destination_section = destination_.GetSection();
    if (!destination_section.empty() && !whole_file_)
      section = destination_section;
    if (!new_key_.empty() && !whole_level_)
      key = new_key_;
  }
  IniValue value(target_file_, section, key);
  ValueRecord* record = GetStorage().GetValueRecord();
  if (!record ||
      !record->ApplyIniValue(*status, value, mapped_, ExecutorLogs::GetLog(ExecutorLogs::kEventLog),
                             delimiters_)) {
    return false;
  }
  // Writing to another place leaves the mark off, so the entry can still be applied in place
  // later.
  if (!moving_)
    value_storers::MarkApplied(entry);
  return !status->IsCancelled();
}

// Serves both levels: the children of a file entry are sections, for which it calls itself, and
// those of a section entry are keys. Cancellation is checked before each child.
bool IniStorer::ApplyChildren(const StatusPtr& status, const KYVConstIteratorPtr& entry) {
  for (KYVConstIteratorPtr child = entry->GetChildren(); child && child->IsValid(); child->Next()) {
    if (status->IsCancelled())
      return false;
    const std::string name = child->Get().GetName();
    if (child->Get().HasFlags(KYV::kValue)) {
      key_ = name;
      status->SetStatusText(value_storers::ItemStatusText(path_.GetString(), key_));
      // A key that cannot be written does not stop the others.
      ApplyKey(OrNewStatus(status->GetChildStatus()), child);
    } else {
      // Saved because the nested call works on section_ and path_, and the next sibling has to
      // start from this level's values.
      const IniPath path = path_;
      const std::string section = section_;
      // The catalog name holds a backslash as [092] while the INI file needs the plain name, so
      // a[092]b becomes a\b.
      section_ = IniPath::Unescape(name);
      path_ = SectionPath();
      ApplyChildren(OrNewStatus(status->GetChildStatus()), child);
      path_ = path;
      section_ = section;
    }
    status->IncrementStatus();
  }
  key_.clear();
  if (!moving_)
    value_storers::MarkApplied(entry);
  return !status->IsCancelled();
}

bool IniStorer::Exists(bool from_catalog, const IniPath& path, const std::string& key_name) {
  if (value_storers::UsesCatalog(from_catalog)) {
    // With kCatalog instead of kSource, asking about a whole file adds no entry for it.
    if (!Prepare(path, key_name, false, Side::kCatalog))
      return false;
    KYVConstIteratorPtr entry = FindCurrentEntry();
    return entry && entry->IsValid() && entry->Get().HasFlags(KYV::kPresent);
  }
  Prepare(path, key_name, false, Side::kLive);
  if (!key_.empty())
    return IniValue(file_, section_, key_).Exists();
  // A section without keys is reported as missing, even when its header stands in the file.
  if (!section_.empty())
    return IniSection(file_, section_).GetValues().IsValid();
  return IniSection::Iterator(file_).IsValid();
}

// A catalog lookup that fails gives an empty string, just as an empty value does, so a caller who
// must tell them apart has to ask Exists.
std::string IniStorer::RetrieveValue(const StatusPtr& status,
                                     const IniPath& path,
                                     const std::string& key_name,
                                     bool from_catalog) {
  const bool catalog = value_storers::UsesCatalog(from_catalog);
  Prepare(path, key_name, false, catalog ? Side::kCatalog : Side::kLive);
  if (status)
    status->SetStatusText(value_storers::ItemStatusText(path_.GetString(), key_));
  if (!catalog)
    return IniValue(file_, section_, key_).GetString();
  KYVConstIteratorPtr entry = FindCurrentEntry();
  ValueRecord* record = GetStorage().GetValueRecord();
  if (!entry || !entry->IsValid() || !entry->Get().IsApplicable(true) || !record ||
      !GetStorage().SeekRecord(entry)) {
    return std::string();
  }
  // The record is read through a registry value that starts without a type; only text that comes
  // back as REG_SZ is returned.
  RegistryValue stored(win::REG_NONE, nullptr, 0, key_);
  // A status of its own keeps this read from moving the caller's progress.
  Status read_status(0, 100);
  if (!record->Read(read_status, stored, false, nullptr, std::string()) ||
      stored.GetType() != win::REG_SZ) {
    return std::string();
  }
  return stored.GetString();
}

// Resolves its path without Prepare, so the current file, section and key stay as they were.
bool IniStorer::SetValue(const IniPath& path,
                         const std::string& key_name,
                         const std::string& text) {
  const FilePath file = ResolveFile(path.GetFile(), false);
  if (!FolderExists(file))
    return false;
  return IniValue(file, IniPath::Unescape(path.GetLastComponent()), key_name).SetString(text);
}

// The deepest part named decides what goes: the key if there is one, else the section, else each
// section of the file in turn.
bool IniStorer::Delete(const IniPath& path, const std::string& key_name) {
  Prepare(path, key_name, false, Side::kLive);
  if (!key_.empty())
    return IniValue(file_, section_, key_).Delete();
  if (!section_.empty())
    return IniSection(file_, section_).Delete();
  for (const std::string& section : SectionNames(file_))
    IniSection(file_, section).Delete();
  return false;
}

// Only records the request and refuses a name in use. The path is not looked at before the first
// Enum, so a missing file is not noticed here.
bool IniStorer::BeginEnum(const std::string& name, const IniPath& path, bool from_catalog) {
  if (enumerations_.count(name))
    return false;
  enumerations_.emplace(name, std::make_unique<IniEnumeration>(path, from_catalog));
  return true;
}

// For a file with sections A and B, the first call gathers both names and gives A, the second
// gives B, and the third clears item_name, drops the enumeration and returns false. A request for
// the other sort of names is refused without ending it.
bool IniStorer::Enum(const std::string& name, std::string& item_name, bool values) {
  auto found = enumerations_.find(name);
  if (found == enumerations_.end())
    return false;
  IniEnumeration& state = *found->second;
  if (state.started && state.values != values)
    return false;
  if (!state.started) {
    state.started = true;
    state.values = values;
    if (value_storers::UsesCatalog(state.from_catalog)) {
      KYVConstIteratorPtr entry;
      if (Prepare(state.path, std::string(), false, Side::kSource))
        entry = FindCurrentEntry();
      KYVConstIteratorPtr child = entry && entry->IsValid()
                                      ? entry->GetChildren(KYVFindPtr(new KYVFind(
                                            KYV::kValue, values ? KYV::kValue : 0, "*")))
                                      : KYVConstIteratorPtr();
      for (; child && child->IsValid(); child->Next())
        state.names.push_back(IniPath::Unescape(child->Get().GetName()));
    } else {
      Prepare(state.path, std::string(), false, Side::kLive);
      // Keys asked of a path without a section leave the list empty, so this first request already
      // ends the enumeration.
      if (!values)
        state.names = SectionNames(file_);
      else if (!section_.empty())
        state.names = KeyNames(file_, section_);
    }
  }
  // Names from the catalog were unescaped above and those from the file are plain, so one Escape
  // here gives the same form for both.
  if (state.next < state.names.size()) {
    item_name = IniPath::Escape(state.names[state.next++]);
    return true;
  }
  item_name.clear();
  // `state` refers into the erased entry and must not be used after this.
  enumerations_.erase(found);
  return false;
}

void IniStorer::EndAllEnumerations() {
  enumerations_.clear();
}
