// The registry storer's queries, enumerations and direct changes.
#include <cctype>
#include <cstdlib>
#include <optional>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/registry_enumeration.h"
#include "engine/executor/registry_storer.h"
#include "engine/executor/value_storer_support.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/storage.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "engine/storage/value_record.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "platform/win/security_descriptor.h"
#include "shared/logs/auto_log_context.h"
#include "shared/paths/registry_value.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kEnumerationEndedText = 9612;
// Deleting a subkey needs these on its parent.
constexpr win::REGSAM kDeleteSubKeyAccess =
    win::READ_CONTROL | win::DELETE | win::KEY_SET_VALUE | win::KEY_CREATE_SUB_KEY;

// Only upper-case letters count as digits, which is why HexBytes upper-cases its text first; -1
// marks any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Pairs of hexadecimal digits, blanks removed and anything else before a digit skipped; a pair
// cut short gets a low half of 0 and bytes not reached stay 0.
std::string HexBytes(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ')
      digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // The length is half the number of non-blank characters, rounded down, and is fixed before any
  // digit is read. "1 2 a" becomes "12A", so one byte 0x12 results and the A is dropped. "0x1F"
  // counts as four characters, so its digits 0, 1 and F give 0x01 and 0xF0.
  std::string bytes(digits.size() / 2, '\0');
  std::size_t at = 0;
  auto next_digit = [&]() -> std::optional<int> {
    while (at < digits.size()) {
      const int digit = HexDigit(digits[at++]);
      if (digit >= 0)
        return digit;
    }
    return std::nullopt;
  };
  for (char& byte : bytes) {
    const std::optional<int> high = next_digit();
    if (!high)
      break;
    const int low = next_digit().value_or(0);
    byte = static_cast<char>(*high << 4 | low);
  }
  return bytes;
}

// Strings come back as they are, a REG_DWORD in decimal and any other type as lower-case
// hexadecimal pairs, so the bytes 0A FF give "0a ff". HexBytes can read such a list again because
// it drops blanks and upper-cases letters.
std::string ValueText(const RegistryValue& value) {
  switch (value.GetType()) {
    case win::REG_SZ:
    case win::REG_EXPAND_SZ:
      return value.GetString();
    case win::REG_DWORD: {
      win::DWORD number = 0;
      // REG_DWORD data is stored low byte first. The loop also stops at the end of the data, so a
      // value shorter than four bytes leaves the upper bytes 0. The bytes 10 27 00 00 give 0x2710,
      // printed as 10000.
      for (win::DWORD i = 0; i < value.GetSize() && i < 4; ++i)
        number |= static_cast<win::DWORD>(value.GetData()[i]) << (8 * i);
      return FormatString("%lu", static_cast<unsigned long>(number));
    }
    default: {
      std::string text;
      for (win::DWORD i = 0; i < value.GetSize(); ++i)
        text += FormatString("%02x ", value.GetData()[i]);
      // Each byte adds a trailing blank, of which the last is taken off; empty data has none, and
      // pop_back on an empty string is undefined.
      if (!text.empty())
        text.pop_back();
      return text;
    }
  }
}

RegistryValue ValueFromText(const std::string& name, const std::string& data, win::DWORD type) {
  switch (type) {
    case win::REG_SZ:
    case win::REG_EXPAND_SZ:
      return RegistryValue(data, name, type);
    case win::REG_DWORD:
    case win::REG_DWORD_BIG_ENDIAN:
      // strtoul stops at the first character that is no decimal digit: "12ab" gives 12, and text
      // without a leading number gives 0 rather than an error.
      return RegistryValue(static_cast<win::DWORD>(std::strtoul(data.c_str(), nullptr, 10)), name);
    default: {
      const std::string bytes = HexBytes(data);
      return RegistryValue(type, reinterpret_cast<const win::BYTE*>(bytes.data()),
                           static_cast<win::DWORD>(bytes.size()), name);
    }
  }
}

// Called on an enumeration's first step when the catalog yields no matching item or the live key
// cannot be opened. A live key that opens but is empty ends without this message.
void LogEnumerationEnded(const std::string& key_path) {
  ExecutorLogs::WriteDebug(
      FormatString(LoadEngineString(kEnumerationEndedText).c_str(), key_path.c_str()), 2);
}

}  // namespace

// Being listed in the catalog is not enough, since the entry must also carry kPresent. On the live
// side a key exists only if it opens with KEY_READ, so one that may not be read is reported as
// missing.
bool RegistryStorer::KeyExists(const RegistryPath& key_path, bool from_catalog) {
  if (value_storers::UsesCatalog(from_catalog)) {
    ShareableReferenceCounterPtr<ValueCatalog> catalog = GetValueCatalog();
    KYVConstIteratorPtr entry =
        catalog ? catalog->Find(ValuePath(key_path), 0, true, true) : KYVConstIteratorPtr();
    return entry && entry->IsValid() && entry->Get().HasFlags(KYV::kPresent);
  }
  // The catalog is asked with the caller's path, the live registry with what MapCurrentUserPath
  // makes of this copy. RetrieveValue and NextEnumerated keep the same split.
  RegistryPath path = key_path;
  MapCurrentUserPath(path);
  return RegistryKey(path.GetString()).Open(win::KEY_READ);
}

bool RegistryStorer::ValueExists(const RegistryPath& key_path,
                                 const std::string& value_name,
                                 bool from_catalog) {
  if (value_storers::UsesCatalog(from_catalog)) {
    ShareableReferenceCounterPtr<ValueCatalog> catalog = GetValueCatalog();
    KYVConstIteratorPtr entry =
        catalog ? catalog->FindValue(ValuePath(key_path), value_name, true, true)
                : KYVConstIteratorPtr();
    return entry && entry->IsValid() && entry->Get().HasFlags(KYV::kPresent);
  }
  RegistryPath path = key_path;
  MapCurrentUserPath(path);
  RegistryKey key(path.GetString());
  return key.Open(win::KEY_READ) && key.FindValue(value_name).IsValid();
}

// A missing entry, a key that does not open and a failed read are not told apart: each leaves the
// default-made value, and that is what ValueText converts.
std::string RegistryStorer::RetrieveValue(const StatusPtr& status,
                                          const RegistryPath& key_path,
                                          const std::string& value_name,
                                          bool from_catalog) {
  if (status) {
    status->SetStatusText(
        FormatString("%s \"%s\"", key_path.GetString().c_str(), value_name.c_str()));
  }
  // Optional because there may be no event log, and declared out here so that the context lasts
  // through the whole read until the method returns.
  std::optional<AutoLogContext> log_context;
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
    log_context.emplace(*log, key_path.GetString(), true);
  RegistryValue value;
  if (value_storers::UsesCatalog(from_catalog)) {
    ShareableReferenceCounterPtr<ValueCatalog> catalog = GetValueCatalog();
    KYVConstIteratorPtr entry =
        catalog ? catalog->FindValue(ValuePath(key_path), value_name, true, true)
                : KYVConstIteratorPtr();
    ValueRecord* record = GetValueRecord();
    // The order counts: the entry must be valid before its flags are looked at, and SeekRecord
    // must have moved the storage to the entry before the record is read.
    if (entry && entry->IsValid() && entry->Get().IsApplicable(true) && record &&
        GetStorage().SeekRecord(entry)) {
      // Read fills a separate value, so a read that fails halfway leaves nothing of itself in the
      // result.
      RegistryValue read(win::REG_NONE, nullptr, 0, value_name);
      Status read_status(0, 100);
      if (record->Read(read_status, read, false, nullptr, std::string()))
        value = read;
    }
  } else {
    RegistryPath path = key_path;
    MapCurrentUserPath(path);
    RegistryKey key(path.GetString());
    if (key.Open(win::KEY_READ)) {
      RegistryKey::ValueIterator found = key.FindValue(value_name);
      if (found.IsValid())
        value = *found;
    }
  }
  return ValueText(value);
}

// Only notes the path and the source under the name; nothing is opened until the first EnumKey or
// EnumValue. A name still in use gives false and leaves the running enumeration as it is.
bool RegistryStorer::BeginEnum(const std::string& name,
                               const RegistryPath& key_path,
                               bool from_catalog) {
  if (enumerations_.count(name))
    return false;
  enumerations_.emplace(name,
                        std::make_unique<RegistryEnumeration>(key_path.GetString(), from_catalog));
  return true;
}

bool RegistryStorer::EnumKey(const std::string& name, std::string& subkey_name) {
  return NextEnumerated(name, false, subkey_name);
}

bool RegistryStorer::EnumValue(const std::string& name, std::string& value_name) {
  return NextEnumerated(name, true, value_name);
}

// Serves both EnumKey and EnumValue. `values` matters only on the first step, which picks the
// iterator; later calls with the same name carry on with that iterator whichever of the two
// methods is used. An unknown name gives false.
bool RegistryStorer::NextEnumerated(const std::string& name, bool values, std::string& item_name) {
  auto found = enumerations_.find(name);
  if (found == enumerations_.end())
    return false;
  RegistryEnumeration& state = *found->second;
  if (!state.started) {
    // Set before anything is opened, so a key that fails to open is not tried again; the call
    // falls through to the end of the enumeration instead.
    state.started = true;
    if (value_storers::UsesCatalog(state.from_catalog)) {
      ShareableReferenceCounterPtr<ValueCatalog> catalog = GetValueCatalog();
      KYVConstIteratorPtr key =
          catalog ? catalog->Find(ValuePath(state.key_path), 0, true, true) : KYVConstIteratorPtr();
      if (key && key->IsValid()) {
        // The same flag is used as the mask and, for values, as the wanted setting, so 0 selects
        // the children that are not values, the subkeys.
        state.cursor =
            key->GetChildren(KYVFindPtr(new KYVFind(KYV::kValue, values ? KYV::kValue : 0, "*")));
      }
      if (!state.cursor || !state.cursor->IsValid())
        LogEnumerationEnded(state.key_path);
    } else {
      RegistryPath path(state.key_path);
      MapCurrentUserPath(path);
      RegistryKey key(path.GetString());
      if (key.Open(win::KEY_READ)) {
        if (values)
          state.values = std::make_unique<RegistryKey::ValueIterator>(key.BeginValues());
        else
          state.subkeys = std::make_unique<RegistryKey::SubKeyIterator>(key.BeginSubKeys());
      } else {
        LogEnumerationEnded(state.key_path);
      }
    }
  }
  // The first step sets at most one of the three iterators, so the order of these checks does not
  // matter. The name is taken before the iterator moves on, since afterwards it stands on the next
  // item.
  if (state.cursor && state.cursor->IsValid()) {
    item_name = state.cursor->Get().GetName();
    state.cursor->Next();
    return true;
  }
  if (state.subkeys && state.subkeys->IsValid()) {
    item_name = state.subkeys->GetCurrentName();
    ++*state.subkeys;
    return true;
  }
  if (state.values && state.values->IsValid()) {
    item_name = state.values->GetCurrentName();
    ++*state.values;
    return true;
  }
  // Reaching the end frees the name for a new BeginEnum. `state` refers into the erased entry and
  // must not be used after this.
  enumerations_.erase(found);
  return false;
}

// Also drops enumerations that were begun but not run to their end, whose names would otherwise
// stay taken.
void RegistryStorer::EndAllEnumerations() {
  enumerations_.clear();
}

bool RegistryStorer::CreateKey(const RegistryPath& key_path) {
  RegistryPath path = key_path;
  MapCurrentUserPath(path);
  RegistryKey key(path.GetString());
  // Opening comes first, so an existing key counts as success and Create runs only when the key
  // cannot be opened for writing.
  return key.Open(win::KEY_WRITE) || key.Create(0, RegistryKey::kFullAccess);
}

bool RegistryStorer::SetValue(const RegistryPath& key_path,
                              const std::string& value_name,
                              const std::string& data,
                              win::DWORD type) {
  RegistryPath path = key_path;
  MapCurrentUserPath(path);
  RegistryKey key(path.GetString());
  if (!key.Open(win::KEY_WRITE) && !key.Create(0, RegistryKey::kFullAccess))
    return false;
  const RegistryValue value = ValueFromText(value_name, data, type);
  // By now the key has been opened or created, so a value without data gives false but leaves a
  // newly created key in place.
  return value.HasData() && key.SetValue(value);
}

// Works through the parent, because a subkey is deleted by name from an open parent key. With
// `levels` of 2 or more it then climbs and does the same to the parents.
bool RegistryStorer::DeleteKey(const RegistryPath& key_path, bool only_if_empty, int levels) {
  RegistryPath path = key_path;
  MapCurrentUserPath(path);
  const RegistryPath parent_path = path.GetParent();
  const std::string name = path.GetLastComponent();
  RegistryKey parent(parent_path.GetString());
  // A parent that cannot be opened for reading counts as the key being gone already, which is
  // success; one that can be read but not opened for deleting is a failure.
  if (!RegistryKey(parent_path.GetString()).Open(win::KEY_READ))
    return true;
  if (!parent.Open(kDeleteSubKeyAccess))
    return false;
  MarkApplied(false, key_path, std::nullopt);
  if (only_if_empty) {
    RegistryKey key(path.GetString());
    if (key.Open(RegistryKey::kFullAccess) &&
        (key.GetSubKeyCount() > 0 || key.GetValueCount() > 0)) {
      return false;
    }
  }
  const bool deleted = parent.DeleteSubKey(name);
  int separators = 0;
  for (char c : parent_path.GetString())
    separators += c == '\\' ? 1 : 0;
  // The separators in the parent's path must cover all the levels left, or no parent is tried. For
  // HKEY_LOCAL_MACHINE\Software\A\B the parent's path has 2, so levels 3 goes on to A and
  // Software, while levels 4 deletes B only. The root itself is thus not reached. When climbing,
  // the answer is that of the last key tried, not of the first.
  if (levels >= 2 && separators >= levels - 1)
    return DeleteKey(parent_path, only_if_empty, levels - 1);
  return deleted;
}

bool RegistryStorer::DeleteValue(const RegistryPath& key_path, const std::string& value_name) {
  RegistryPath path = key_path;
  MapCurrentUserPath(path);
  // As in DeleteKey, a key that cannot be read counts as having nothing left to delete, so the
  // answer is true.
  if (!RegistryKey(path.GetString()).Open(win::KEY_READ))
    return true;
  RegistryKey key(path.GetString());
  if (!key.Open(win::KEY_SET_VALUE))
    return false;
  MarkApplied(false, key_path, value_name);
  return key.DeleteValue(value_name);
}

// Sets or clears the applied flag of one catalog entry and, for a key, of everything below it.
// Without a value name the path means the key itself. No catalog or no such entry is quietly
// accepted, so callers need not check first.
void RegistryStorer::MarkApplied(bool applied,
                                 const RegistryPath& key_path,
                                 const std::optional<std::string>& value_name) {
  ShareableReferenceCounterPtr<ValueCatalog> catalog = GetValueCatalog();
  if (!catalog)
    return;
  KYVConstIteratorPtr entry = value_name
                                  ? catalog->FindValue(ValuePath(key_path), *value_name, true, true)
                                  : catalog->Find(ValuePath(key_path), 0, true, true);
  if (!entry || !entry->IsValid())
    return;
  {
    // The inner block ends the change iterator's life before the entry is unloaded below.
    KYVChangeIteratorPtr change = entry->GetChangeIterator();
    change->Get().SetFlags(KYV::kApplied, applied);
    // An entry that is no longer applied cannot keep the subtree flag either; setting the applied
    // flag leaves the subtree flag as it was.
    if (!applied)
      change->Get().SetFlags(ValueKYV::kAppliedInSubtree, false);
  }
  entry->Unload();
  if (value_name)
    return;
  // Each child is looked up again by path in the recursive call: a value under the same key path
  // with its own name, a subkey under the path extended by its name.
  for (KYVConstIteratorPtr child = entry->GetChildren(); child && child->IsValid(); child->Next()) {
    const KYV& item = child->Get();
    if (item.HasFlags(KYV::kValue)) {
      MarkApplied(applied, key_path, item.GetName());
    } else {
      RegistryPath child_path = key_path;
      child_path.Append(item.GetName());
      MarkApplied(applied, child_path, std::nullopt);
    }
  }
}

// Climbs from the key until a parent opens and counts the steps. If HKEY_LOCAL_MACHINE\Software\A
// exists but B and C below it do not, asking for A\B\C gives 1 + 1 + 0 = 2. A path without a
// remainder ends the climb with 0 whether or not it opens.
int RegistryStorer::CountMissingKeys(const RegistryPath& key_path) const {
  RegistryPath path = key_path;
  MapCurrentUserPath(path);
  if (!key_path.HasRemainder() || RegistryKey(path.GetString()).Open(win::KEY_READ))
    return 0;
  return 1 + CountMissingKeys(key_path.GetParent());
}
