/*
 * Lists one level of a registry key, an INI file or the environment as named entries. Load empties
 * the list, records the path and picks a loader by the kind of path; each loader walks its source
 * and passes every item to Add. Containers such as subkeys and INI sections get kPresent alone,
 * while values also get kValue, which is how the two are told apart in the one list. A cancelled
 * status stops the walk and makes the loader return false, with the entries added so far left in
 * place.
 */
#include "engine/storage/local_value_list.h"

#include <string>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/environment_value.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/ini_section.h"
#include "shared/paths/ini_value.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

bool LocalValueList::Clone(std::unique_ptr<ValueList>& list) const {
  auto clone = std::make_unique<LocalValueList>();
  ShareExclusions(*clone);
  list = std::move(clone);
  return true;
}

bool LocalValueList::Load(ListStatus& status, const ValuePath& path) {
  GetEntries().clear();
  SetPath(path);
  SetSorted(false);
  switch (path.GetKind()) {
    case ValuePath::kRegistry:
      return LoadKey(status, path);
    case ValuePath::kIni:
      return LoadIni(status, path);
    case ValuePath::kEnvironment:
      return LoadEnvironment(status, path);
    default:
      // Any other kind of path fails without an error code on the status, and the list stays
      // empty.
      return false;
  }
}

// The entry stores only the short name; the full path serves just to look up the exclusion, so
// callers must pass both.
void LocalValueList::Add(const std::string& name, std::uint32_t flags, const std::string& path) {
  ValueKYV entry(name, flags);
  entry.SetFlags(KYV::kExcluded, IsExcluded(path));
  GetEntries().push_back(std::move(entry));
}

bool LocalValueList::LoadKey(ListStatus& status, const ValuePath& path) {
  RegistryKey key(path.GetString());
  if (!key.Open(win::KEY_READ)) {
    status.SetErrorCode(static_cast<win::DWORD>(key.GetLastError()));
    return false;
  }
  for (auto sub_key = key.BeginSubKeys(); sub_key.IsValid() && !status.IsCancelled(); ++sub_key) {
    std::string name = sub_key.GetCurrentName();
    Add(name, KYV::kPresent, Path(path.GetString(), name).GetString());
  }
  // Values follow all the subkeys. A subkey and a value of the same name give two entries, which
  // differ in kValue.
  for (auto value = key.BeginValues(); value.IsValid() && !status.IsCancelled(); ++value) {
    std::string name = value.GetCurrentName();
    Add(name, KYV::kValue | KYV::kPresent, Path(path.GetString(), name).GetString());
  }
  return !status.IsCancelled();
}

bool LocalValueList::LoadIni(ListStatus& status, const ValuePath& path) {
  IniPath ini_path(path);
  // A path that goes down to a single INI key has nothing beneath it to list, so it is refused
  // before the file is looked at.
  if (!ini_path.GetKey().empty()) {
    status.SetErrorCode(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  // With a section in the path its keys are listed as values; with the file alone its sections are
  // listed as containers.
  if (!ini_path.GetSection().empty()) {
    for (IniValueIterator value{IniSection(ini_path)}; value.IsValid() && !status.IsCancelled();
         ++value)
      Add(value->GetKey(), KYV::kValue | KYV::kPresent, value->GetPath().GetString());
  } else {
    for (IniSection::Iterator section(ini_path.GetFile());
         section.IsValid() && !status.IsCancelled(); ++section)
      Add(section->GetName(), KYV::kPresent, section->GetPath().GetString());
  }
  return !status.IsCancelled();
}

bool LocalValueList::LoadEnvironment(ListStatus& status, const ValuePath& path) {
  EnvironmentPath root(path.GetString());
  // Only the root can be listed: a path that names one variable has no entries below it.
  if (!root.GetName().empty()) {
    status.SetErrorCode(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  for (EnvironmentValueIterator variable(root); variable.IsValid() && !status.IsCancelled();
       ++variable)
    Add(variable->GetName(), KYV::kValue | KYV::kPresent, variable->GetPath().GetString());
  return !status.IsCancelled();
}
