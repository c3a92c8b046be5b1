/*
 * Carries Win32 registry calls over to the machine's hives, turning ANSI texts into UTF-16 on the
 * way in and back on the way out. A handle stands for a root, a path and the access granted at
 * opening, held in a table that threads share under a mutex. A call typically copies its handle's
 * record, then runs a lambda on the current Registry with failures turned into error numbers.
 * Opening, creating and deleting also consult the key's security descriptor, which is stored apart
 * from the hives and has to be dropped when its key goes.
 */
#include "platform/win/registry.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

#include "platform/machine/machine_registry.h"
#include "platform/machine/machine_root.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/key_security_store.h"
#include "platform/win/machine_info.h"
#include "platform/win/object_security.h"
#include "platform/win/path_resolver.h"
#include "platform/win/performance_data.h"

namespace win {
namespace {

using machine::KeyPath;
using machine::Registry;
using machine::RootKey;

// The predefined handles form one run, and a handle's distance from the first is taken as its
// RootKey: HKEY_USERS, 0x80000003, gives 3. RootKey must therefore keep the order of the HKEY_
// constants.
constexpr ULONG_PTR kFirstPredefined = 0x80000000;
constexpr ULONG_PTR kLastPredefined = 0x80000006;
// These rights lie above the low 24 bits, so MapAccess can mask them off and put registry rights
// in their place.
constexpr REGSAM kGenericRead = 0x80000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericExecute = 0x20000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kMaximumAllowed = 0x02000000;
// Limit on one path component, not on the whole path, counted in UTF-16 units after conversion.
constexpr std::size_t kMaxKeyName = 255;

// What a handle stands for. The path starts below the root and is empty for the root itself. The
// key is named, not held, so a handle can outlive the deletion of its key.
struct OpenKey {
  RootKey root;
  KeyPath path;
  // Already mapped by MapAccess. The rights are fixed at opening, so a later change of the key's
  // descriptor leaves open handles as they were.
  REGSAM access = KEY_ALL_ACCESS;
};

// Maps handle numbers to open keys. Callers receive copies, so the mutex is not held while the
// registry does its work.
class KeyTable {
 public:
  // Advances before use, so the first handle is 0x1004 and the next 0x1008. A number just erased
  // is not given out by the next insertion, which keeps a stale handle from naming the key opened
  // next.
  HKEY Insert(OpenKey key) {
    std::lock_guard lock(mutex_);
    next_ += 4;
    keys_.emplace(next_, std::move(key));
    return reinterpret_cast<HKEY>(next_);
  }
  // Predefined handles are answered without the table, with full access and an empty path. Others
  // come back as a copy, so another thread closing the handle does not pull the record from under
  // a running call.
  std::optional<OpenKey> Find(HKEY handle) {
    auto value = reinterpret_cast<ULONG_PTR>(handle);
    if (value >= kFirstPredefined && value <= kLastPredefined)
      return OpenKey{static_cast<RootKey>(value - kFirstPredefined), {}, KEY_ALL_ACCESS};
    std::lock_guard lock(mutex_);
    auto it = keys_.find(value);
    if (it == keys_.end())
      return std::nullopt;
    return it->second;
  }
  bool Erase(HKEY handle) {
    std::lock_guard lock(mutex_);
    return keys_.erase(reinterpret_cast<ULONG_PTR>(handle)) != 0;
  }
  // True when a handle is open on `name` under `root` or below it.
  bool AnyOpenBelow(RootKey root, std::u16string_view name) {
    // Both sides go through FoldName, so spellings that fold alike count as the same hive.
    auto folded = machine::FoldName(name);
    std::lock_guard lock(mutex_);
    for (const auto& [handle, key] : keys_) {
      // A handle opened on the root itself has an empty path, so that is tested before path[0] is
      // read. Comparing the first component is enough: for "Test", open keys "Test" and "Test\A"
      // both match.
      if (key.root == root && !key.path.empty() && machine::FoldName(key.path[0]) == folded)
        return true;
    }
    return false;
  }

 private:
  std::mutex mutex_;
  ULONG_PTR next_ = 0x1000;
  std::unordered_map<ULONG_PTR, OpenKey> keys_;
};

// The static is built once, on first use, even when several threads arrive together.
KeyTable& Keys() {
  static KeyTable table;
  return table;
}

// Records a failure through SetLastError and passes the number on; success leaves the last error
// as it was.
LONG Fail(LONG status) {
  if (status != ERROR_SUCCESS)
    SetLastError(static_cast<DWORD>(status));
  return status;
}

// Runs a registry call, turning a machine root that cannot be used into an error number.
template <class Call>
LONG Guarded(Call&& call) {
  // Tested before Registry::Current() is reached, so a call with no machine root ends in
  // ERROR_NOT_READY.
  if (!MachineRoot())
    return Fail(ERROR_NOT_READY);
  try {
    // The lambda's own status goes through Fail here, which is why lambdas return plain numbers.
    return Fail(call(Registry::Current()));
  } catch (const KeySecurityError& e) {
    // The caller gets just a number, so the text of the descriptor store's failure is reported
    // separately.
    Registry::Current().ReportProblem(e.what());
    return Fail(ERROR_BADDB);
  } catch (const machine::MachineError&) {
    return Fail(ERROR_REGISTRY_IO_FAILED);
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::filesystem::filesystem_error&) {
    return Fail(ERROR_REGISTRY_IO_FAILED);
  }
}

// Turns generic rights into registry rights and keeps the specific ones: 0x80000000 gives 0x20019,
// and 0x40000000 with KEY_QUERY_VALUE gives 0x20007. A request for the maximum allowed is recorded
// as KEY_ALL_ACCESS.
REGSAM MapAccess(REGSAM desired) {
  REGSAM access = desired & 0x00FFFFFF;
  if (desired & (kGenericAll | kMaximumAllowed))
    access |= KEY_ALL_ACCESS;
  if (desired & (kGenericRead | kGenericExecute))
    access |= KEY_READ;
  if (desired & kGenericWrite)
    access |= KEY_WRITE;
  return access;
}

// The needed bits must be present together, not just one of them; a `needed` of 0 passes whatever
// the handle's access.
bool Allows(const OpenKey& key, REGSAM needed) {
  return (key.access & needed) == needed;
}

// Runs a registry call on the key opened as `key`, once that handle is known and allows `needed`.
template <class Call>
LONG WithOpenedKey(HKEY key, REGSAM needed, Call&& call) {
  // The handle is judged before Guarded runs, so a bad one gives ERROR_INVALID_HANDLE even without
  // a machine root.
  auto opened = Keys().Find(key);
  if (!opened)
    return Fail(ERROR_INVALID_HANDLE);
  if (!Allows(*opened, needed))
    return Fail(ERROR_ACCESS_DENIED);
  return Guarded([&](Registry& registry) -> LONG { return call(registry, *opened); });
}

// The key below `parent` named by `sub_key` (components separated by backslashes).
LONG AppendPath(const OpenKey& parent, const char* sub_key, KeyPath* path) {
  *path = parent.path;
  if (!sub_key)
    return ERROR_SUCCESS;
  std::u16string text = AnsiToWide(sub_key);
  std::size_t start = 0;
  // Empty components are skipped, so "\A\\B\" appends A and B. For the last component `end` is the
  // text's size, which moves `start` past it and ends the loop, also for an empty text.
  while (start <= text.size()) {
    auto end = text.find(u'\\', start);
    if (end == std::u16string::npos)
      end = text.size();
    if (end > start) {
      // A component of 256 units fails after earlier ones were appended, so `*path` must not be
      // used after an error.
      if (end - start > kMaxKeyName)
        return ERROR_INVALID_PARAMETER;
      path->push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Whether the key's descriptor grants the process `desired`.
bool KeyAllows(RootKey root, const KeyPath& path, REGSAM desired) {
  // When opening and creating, `desired` is the request before MapAccess, generic bits included;
  // the kind tells AccessAllowed what sort of object it is asked about.
  return AccessAllowed(KeySecurity(static_cast<int>(root), path), desired,
                       SecuredKind::kRegistryKey);
}

// Data of these types are held as UTF-16 and converted at the boundary; other types, REG_LINK
// among them, pass byte for byte.
bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Value data as a program of the ANSI code page gives and receives them.
std::optional<std::vector<BYTE>> StoredToAnsi(DWORD type, const std::vector<BYTE>& data) {
  if (!IsStringType(type))
    return data;
  std::u16string wide;
  // Joins low and high byte, so 41 00 gives U+0041. The bound `i + 1` leaves out an odd last byte
  // and handles empty data.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2)
    wide.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  auto ansi = WideToAnsi(wide);
  if (!ansi)
    return std::nullopt;
  return std::vector<BYTE>(ansi->begin(), ansi->end());
}

// Widens byte by byte, so text data double in size: "A" with its terminator, 41 00, is stored as
// 41 00 00 00. Terminators are stored as far as `length` covers them; none is added.
std::vector<BYTE> AnsiToStored(DWORD type, const BYTE* data, DWORD length) {
  if (!IsStringType(type))
    return std::vector<BYTE>(data, data + length);
  std::vector<BYTE> stored;
  stored.reserve(length * 2u);
  for (DWORD i = 0; i < length; ++i) {
    char16_t c = AnsiCharToWide(data[i]);
    stored.push_back(static_cast<BYTE>(c & 0xFF));
    stored.push_back(static_cast<BYTE>(c >> 8));
  }
  return stored;
}

// Copies a name with its terminator into a caller's buffer of `*length` characters.
LONG CopyName(std::u16string_view name, char* buffer, DWORD* length) {
  auto ansi = WideToAnsi(name);
  if (!ansi)
    return ERROR_NO_UNICODE_TRANSLATION;
  // Room for the terminator is required, but a success reports the length without it: "Data" fits
  // in 5 and sets *length to 4, while a *length of 4 gives ERROR_MORE_DATA and 5.
  if (*length < ansi->size() + 1) {
    *length = static_cast<DWORD>(ansi->size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, ansi->c_str(), ansi->size() + 1);
  *length = static_cast<DWORD>(ansi->size());
  return ERROR_SUCCESS;
}

// Hands value data out: a size probe without a buffer, ERROR_MORE_DATA with the size needed.
LONG CopyData(const std::vector<BYTE>& data, BYTE* buffer, DWORD* length) {
  // A buffer of unknown size is refused; with neither buffer nor length the call just tells
  // whether the value could be read.
  if (!length)
    return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(data.size());
  if (buffer) {
    if (*length < size) {
      *length = size;
      return ERROR_MORE_DATA;
    }
    // An empty vector's data() may be null, which memcpy must not be given.
    if (size)
      std::memcpy(buffer, data.data(), size);
  }
  *length = size;
  return ERROR_SUCCESS;
}

// FILETIME holds the low 32 bits first: 0x100000002 becomes {2, 1}.
FILETIME ToFileTime(machine::FileTime time) {
  return {static_cast<DWORD>(time & 0xFFFFFFFF), static_cast<DWORD>(time >> 32)};
}

// Translates a Windows path to the host's file for loading or saving a hive. An empty result comes
// with its reason in `*status`. The directory must exist, but the file is not checked here, so
// saving can name a new one.
std::optional<std::filesystem::path> HiveFile(const char* file, LONG* status) {
  if (!file) {
    *status = ERROR_INVALID_PARAMETER;
    return std::nullopt;
  }
  auto resolved = ResolvePath(file);
  // The reason is taken from the last error at once, before another call can replace it.
  if (!resolved) {
    *status = static_cast<LONG>(GetLastError());
    return std::nullopt;
  }
  if (!resolved->parent_exists) {
    *status = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  return resolved->host;
}

// Performance data exist on NT only. They are made afresh for each query and never report
// their size: a buffer too small gets ERROR_MORE_DATA, and the caller tries a larger one.
LONG QueryPerformanceData(const char* value_name, DWORD* type, BYTE* data, DWORD* data_length) {
  // This path bypasses WithOpenedKey and Guarded, so the machine root is tested here before the
  // version is read.
  if (!MachineRoot())
    return Fail(ERROR_NOT_READY);
  if (!ReadMachineVersion().nt)
    return Fail(ERROR_INVALID_HANDLE);
  if (!data_length)
    return Fail(ERROR_INVALID_PARAMETER);
  auto block = PerformanceDataBlock(value_name ? value_name : "Global");
  // Set before the size test, so the type is reported along with ERROR_MORE_DATA. A null buffer
  // counts as too small, and *data_length then keeps the caller's value.
  if (type)
    *type = REG_BINARY;
  if (!data || *data_length < block.size())
    return Fail(ERROR_MORE_DATA);
  std::memcpy(data, block.data(), block.size());
  *data_length = static_cast<DWORD>(block.size());
  return ERROR_SUCCESS;
}

}  // namespace

// Looks the key up, checks its descriptor and gives out a handle with the mapped rights; the
// rights of the parent handle are not consulted. A null or empty `sub_key` opens the same key
// under a new handle, to be closed separately.
LONG RegOpenKeyEx(HKEY key, const char* sub_key, DWORD, REGSAM desired, HKEY* result) {
  if (!result)
    return Fail(ERROR_INVALID_PARAMETER);
  auto parent = Keys().Find(key);
  if (!parent)
    return Fail(ERROR_INVALID_HANDLE);
  OpenKey opened{parent->root, {}, MapAccess(desired)};
  if (LONG status = AppendPath(*parent, sub_key, &opened.path))
    return Fail(status);
  return Guarded([&](Registry& registry) -> LONG {
    LONG status = static_cast<LONG>(registry.OpenKey(opened.root, opened.path));
    // Existence comes first, so a missing key reports the registry's status and not
    // ERROR_ACCESS_DENIED.
    if (status == ERROR_SUCCESS && !KeyAllows(opened.root, opened.path, desired))
      return ERROR_ACCESS_DENIED;
    // `*result` is written on success alone. `opened` is moved from here and not read again.
    if (status == ERROR_SUCCESS)
      *result = Keys().Insert(std::move(opened));
    return status;
  });
}

LONG RegOpenKey(HKEY key, const char* sub_key, HKEY* result) {
  // Hands back `key` itself, not a new handle, so closing the result closes `key` unless it is
  // predefined. An unknown handle fails the Find and gets its error from RegOpenKeyEx.
  if (result && (!sub_key || !*sub_key) && Keys().Find(key)) {
    *result = key;
    return ERROR_SUCCESS;
  }
  return RegOpenKeyEx(key, sub_key, 0, KEY_ALL_ACCESS, result);
}

// Opens the key if it exists and creates it otherwise. A null `sub_key` is refused, while an empty
// one leads to the handle's own key.
LONG RegCreateKeyEx(HKEY key,
                    const char* sub_key,
                    DWORD,
                    const char* class_name,
                    DWORD,
                    REGSAM desired,
                    const SECURITY_ATTRIBUTES*,
                    HKEY* result,
                    DWORD* disposition) {
  if (!result || !sub_key)
    return Fail(ERROR_INVALID_PARAMETER);
  auto parent = Keys().Find(key);
  if (!parent)
    return Fail(ERROR_INVALID_HANDLE);
  OpenKey opened{parent->root, {}, MapAccess(desired)};
  if (LONG status = AppendPath(*parent, sub_key, &opened.path))
    return Fail(status);
  std::u16string wide_class = class_name ? AnsiToWide(class_name) : std::u16string();
  return Guarded([&](Registry& registry) -> LONG {
    // An existing key is checked for the access asked; a new one for creation in its parent.
    bool existed = registry.OpenKey(opened.root, opened.path) == ERROR_SUCCESS;
    // Drops the last component. The root's path is empty and has none to drop, hence the 0: end()
    // - 1 would lie before begin().
    KeyPath parent_path(opened.path.begin(), opened.path.end() - (opened.path.empty() ? 0 : 1));
    if (existed ? !KeyAllows(opened.root, opened.path, desired)
                : !KeyAllows(opened.root, parent_path, KEY_CREATE_SUB_KEY))
      return ERROR_ACCESS_DENIED;
    bool created = false;
    // CreateKey also gets the depth of the handle's key and whether that handle may create
    // subkeys. With a handle on "A" and the sub_key "B\C", the path has 3 components and the depth
    // is 1.
    LONG status = static_cast<LONG>(registry.CreateKey(opened.root, opened.path, wide_class,
                                                       &created, parent->path.size(),
                                                       Allows(*parent, KEY_CREATE_SUB_KEY)));
    if (status != ERROR_SUCCESS)
      return status;
    // Taken from what CreateKey reports, not from the earlier lookup in `existed`.
    if (disposition)
      *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = Keys().Insert(std::move(opened));
    return status;
  });
}

LONG RegCreateKey(HKEY key, const char* sub_key, HKEY* result) {
  // As in RegOpenKey, the result is the caller's own handle. RegSetValue depends on this to know
  // whether it has a handle to close.
  if (result && (!sub_key || !*sub_key) && Keys().Find(key)) {
    *result = key;
    return ERROR_SUCCESS;
  }
  return RegCreateKeyEx(key, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  auto value = reinterpret_cast<ULONG_PTR>(key);
  // Predefined handles are not in the table, so closing one succeeds and leaves it usable. Closing
  // another handle twice fails the second time with ERROR_INVALID_HANDLE.
  if (value >= kFirstPredefined && value <= kLastPredefined)
    return ERROR_SUCCESS;
  return Keys().Erase(key) ? ERROR_SUCCESS : Fail(ERROR_INVALID_HANDLE);
}

LONG RegQueryInfoKey(HKEY key,
                     char* class_name,
                     DWORD* class_length,
                     DWORD*,
                     DWORD* sub_keys,
                     DWORD* max_sub_key_length,
                     DWORD* max_class_length,
                     DWORD* values,
                     DWORD* max_value_name_length,
                     DWORD* max_value_length,
                     DWORD* security_descriptor_length,
                     FILETIME* last_write_time) {
  auto opened = Keys().Find(key);
  if (!opened)
    return Fail(ERROR_INVALID_HANDLE);
  if (class_name && !class_length)
    return Fail(ERROR_INVALID_PARAMETER);
  return Guarded([&](Registry& registry) -> LONG {
    machine::KeyInfo info;
    LONG status = static_cast<LONG>(registry.QueryInfo(opened->root, opened->path, &info));
    if (status != ERROR_SUCCESS)
      return status;
    if (sub_keys)
      *sub_keys = info.subkeys;
    if (max_sub_key_length)
      *max_sub_key_length = info.max_subkey_name;
    if (max_class_length)
      *max_class_length = info.max_class;
    if (values)
      *values = info.values;
    if (max_value_name_length)
      *max_value_name_length = info.max_value_name;
    if (max_value_length)
      *max_value_length = info.max_value_data;
    if (security_descriptor_length)
      *security_descriptor_length = 0;
    if (last_write_time)
      *last_write_time = ToFileTime(info.modified);
    // Left to the end, so a class buffer that is too small still leaves the counts and the time
    // filled in.
    if (class_name)
      return CopyName(info.class_name, class_name, class_length);
    // Without a buffer the length is that of the stored UTF-16 name, terminator not counted.
    if (class_length)
      *class_length = static_cast<DWORD>(info.class_name.size());
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyEx(HKEY key,
                  DWORD index,
                  char* name,
                  DWORD* name_length,
                  DWORD*,
                  char* class_name,
                  DWORD* class_length,
                  FILETIME* last_write_time) {
  if (!name || !name_length || (class_name && !class_length))
    return Fail(ERROR_INVALID_PARAMETER);
  return WithOpenedKey(
      key, KEY_ENUMERATE_SUB_KEYS, [&](Registry& registry, const OpenKey& opened) -> LONG {
        machine::SubkeyEntry entry;
        LONG status = static_cast<LONG>(registry.EnumKey(opened.root, opened.path, index, &entry));
        if (status != ERROR_SUCCESS)
          return status;
        // Name, class and time are filled in this order and the first failure ends the call: a
        // name buffer too small sets *name_length to the size needed and leaves class and time
        // untouched.
        status = CopyName(entry.name, name, name_length);
        if (status != ERROR_SUCCESS)
          return status;
        if (class_name) {
          status = CopyName(entry.class_name, class_name, class_length);
          if (status != ERROR_SUCCESS)
            return status;
        }
        if (last_write_time)
          *last_write_time = ToFileTime(entry.modified);
        return ERROR_SUCCESS;
      });
}

// `name_length` is a copy here, so the caller learns that the buffer was too small but not the
// size needed.
LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD name_length) {
  return RegEnumKeyEx(key, index, name, &name_length, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key,
                  DWORD index,
                  char* name,
                  DWORD* name_length,
                  DWORD*,
                  DWORD* type,
                  BYTE* data,
                  DWORD* data_length) {
  if (!name || !name_length || (data && !data_length))
    return Fail(ERROR_INVALID_PARAMETER);
  return WithOpenedKey(
      key, KEY_QUERY_VALUE, [&](Registry& registry, const OpenKey& opened) -> LONG {
        machine::RegValue value;
        LONG status =
            static_cast<LONG>(registry.EnumValue(opened.root, opened.path, index, &value));
        if (status != ERROR_SUCCESS)
          return status;
        // Converted before anything is handed out, so data without an ANSI form fail with the
        // outputs untouched.
        auto ansi = StoredToAnsi(value.type, value.data);
        if (!ansi)
          return ERROR_NO_UNICODE_TRANSLATION;
        if (type)
          *type = value.type;
        // A name buffer too small does not end the call: CopyData still runs, so one call can
        // report both sizes needed. The name's status wins when both fail.
        LONG name_status = CopyName(value.name, name, name_length);
        if (name_status == ERROR_NO_UNICODE_TRANSLATION)
          return name_status;
        LONG data_status = CopyData(*ansi, data, data_length);
        return name_status != ERROR_SUCCESS ? name_status : data_status;
      });
}

LONG RegQueryValueEx(HKEY key,
                     const char* value_name,
                     DWORD*,
                     DWORD* type,
                     BYTE* data,
                     DWORD* data_length) {
  if (data && !data_length)
    return Fail(ERROR_INVALID_PARAMETER);
  // Tested before the table lookup, which would accept this handle as the root numbered 4.
  if (key == HKEY_PERFORMANCE_DATA)
    return QueryPerformanceData(value_name, type, data, data_length);
  // A null name stands for the key's default value, kept under the empty name.
  std::u16string name = value_name ? AnsiToWide(value_name) : std::u16string();
  return WithOpenedKey(
      key, KEY_QUERY_VALUE, [&](Registry& registry, const OpenKey& opened) -> LONG {
        machine::RegValue value;
        LONG status =
            static_cast<LONG>(registry.QueryValue(opened.root, opened.path, name, &value));
        if (status != ERROR_SUCCESS)
          return status;
        auto ansi = StoredToAnsi(value.type, value.data);
        if (!ansi)
          return ERROR_NO_UNICODE_TRANSLATION;
        // Written before CopyData, so a size probe or a short buffer still learns the type.
        if (type)
          *type = value.type;
        return CopyData(*ansi, data, data_length);
      });
}

// Reads a key's default value through a temporary handle. A missing key returns early with its
// error; a missing default value in an existing key becomes an empty text.
LONG RegQueryValue(HKEY key, const char* sub_key, char* data, LONG* data_length) {
  HKEY opened = nullptr;
  LONG status = RegOpenKeyEx(key, sub_key, 0, KEY_QUERY_VALUE, &opened);
  if (status != ERROR_SUCCESS)
    return status;
  DWORD type = 0;
  DWORD length = data_length ? static_cast<DWORD>(*data_length) : 0;
  status = RegQueryValueEx(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data),
                           data_length ? &length : nullptr);
  RegCloseKey(opened);
  if (status == ERROR_FILE_NOT_FOUND) {
    // A key without a default value reads as an empty text.
    length = 1;
    // The empty text needs one byte for its terminator: a *data_length of 0 with a buffer gives
    // ERROR_MORE_DATA and reports 1.
    status = data && data_length && *data_length < 1 ? ERROR_MORE_DATA : ERROR_SUCCESS;
    if (data && status == ERROR_SUCCESS)
      data[0] = '\0';
  }
  // Other failures leave the caller's length as it was.
  if (data_length && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA))
    *data_length = static_cast<LONG>(length);
  return status == ERROR_SUCCESS ? status : Fail(status);
}

LONG RegSetValueEx(HKEY key,
                   const char* value_name,
                   DWORD,
                   DWORD type,
                   const BYTE* data,
                   DWORD data_length) {
  // Null data with a length of 0 pass and store an empty value; with a length there would be
  // nothing to read.
  if (!data && data_length)
    return Fail(ERROR_NOACCESS);
  machine::RegValue value;
  value.name = value_name ? AnsiToWide(value_name) : std::u16string();
  value.type = type;
  value.data = AnsiToStored(type, data, data_length);
  return WithOpenedKey(key, KEY_SET_VALUE, [&](Registry& registry, const OpenKey& opened) -> LONG {
    return static_cast<LONG>(registry.SetValue(opened.root, opened.path, value));
  });
}

// Sets the default value of `sub_key`, creating the key if needed. The length argument is ignored
// and the text measured: "abc" counts 4 bytes with its terminator and is stored as 8.
LONG RegSetValue(HKEY key, const char* sub_key, DWORD type, const char* data, DWORD) {
  if (type != REG_SZ || !data)
    return Fail(ERROR_INVALID_PARAMETER);
  HKEY target = nullptr;
  LONG status = RegCreateKey(key, sub_key, &target);
  if (status != ERROR_SUCCESS)
    return status;
  status = RegSetValueEx(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                         static_cast<DWORD>(std::strlen(data) + 1));
  // For a null or empty sub_key RegCreateKey gave back the caller's own handle, which must stay
  // open.
  if (target != key)
    RegCloseKey(target);
  return status;
}

LONG RegDeleteValue(HKEY key, const char* value_name) {
  std::u16string name = value_name ? AnsiToWide(value_name) : std::u16string();
  return WithOpenedKey(key, KEY_SET_VALUE, [&](Registry& registry, const OpenKey& opened) -> LONG {
    return static_cast<LONG>(registry.DeleteValue(opened.root, opened.path, name));
  });
}

LONG RegDeleteKey(HKEY key, const char* sub_key) {
  if (!sub_key)
    return Fail(ERROR_INVALID_PARAMETER);
  auto parent = Keys().Find(key);
  if (!parent)
    return Fail(ERROR_INVALID_HANDLE);
  KeyPath path;
  if (LONG status = AppendPath(*parent, sub_key, &path))
    return Fail(status);
  return Guarded([&](Registry& registry) -> LONG {
    // An existing key must grant DELETE; a missing one goes on to DeleteKey, whose status is
    // returned.
    if (registry.OpenKey(parent->root, path) == ERROR_SUCCESS &&
        !KeyAllows(parent->root, path, DELETE))
      return ERROR_ACCESS_DENIED;
    LONG status = static_cast<LONG>(registry.DeleteKey(parent->root, path));
    // Descriptors are filed by root and path, so one left behind could apply to a key created
    // later under the same path.
    if (status == ERROR_SUCCESS)
      ForgetKeySecurity(static_cast<int>(parent->root), path);
    return status;
  });
}

LONG RegFlushKey(HKEY key) {
  // No right is needed, so a known handle suffices whatever access it was opened with.
  return WithOpenedKey(key, 0, [&](Registry& registry, const OpenKey& opened) -> LONG {
    return static_cast<LONG>(registry.Flush(opened.root, opened.path));
  });
}

LONG RegLoadKey(HKEY key, const char* sub_key, const char* file) {
  // Compares with the predefined handles themselves; a handle opened on one of these roots is
  // refused. The hive hangs directly below the root, so its name may hold no backslash.
  if ((key != HKEY_USERS && key != HKEY_LOCAL_MACHINE) || !sub_key || !*sub_key ||
      std::strchr(sub_key, '\\'))
    return Fail(ERROR_INVALID_PARAMETER);
  LONG status = ERROR_SUCCESS;
  auto host = HiveFile(file, &status);
  if (!host)
    return Fail(status);
  RootKey root = key == HKEY_USERS ? RootKey::kUsers : RootKey::kLocalMachine;
  std::u16string name = AnsiToWide(sub_key);
  return Guarded([&](Registry& registry) -> LONG {
    return static_cast<LONG>(registry.LoadHive(root, name, *host));
  });
}

// Handles from opening or creating keys in the hive block the unload until they are closed;
// predefined handles are not in the table and do not count.
LONG RegUnLoadKey(HKEY key, const char* sub_key) {
  if ((key != HKEY_USERS && key != HKEY_LOCAL_MACHINE) || !sub_key || !*sub_key)
    return Fail(ERROR_INVALID_PARAMETER);
  RootKey root = key == HKEY_USERS ? RootKey::kUsers : RootKey::kLocalMachine;
  std::u16string name = AnsiToWide(sub_key);
  return Guarded([&](Registry& registry) -> LONG {
    // A hive with keys still open in it stays loaded, as on Windows.
    if (registry.IsLoadedHive(root, name) && Keys().AnyOpenBelow(root, name))
      return ERROR_ACCESS_DENIED;
    return static_cast<LONG>(registry.UnloadHive(root, name));
  });
}

// Unlike RegLoadKey, this takes a handle on a key at whatever depth. The file's path is resolved
// before the registry is reached.
LONG RegSaveKey(HKEY key, const char* file, const SECURITY_ATTRIBUTES*) {
  auto opened = Keys().Find(key);
  if (!opened)
    return Fail(ERROR_INVALID_HANDLE);
  LONG status = ERROR_SUCCESS;
  auto host = HiveFile(file, &status);
  if (!host)
    return Fail(status);
  return Guarded([&](Registry& registry) -> LONG {
    return static_cast<LONG>(registry.SaveKey(opened->root, opened->path, *host));
  });
}

LONG RegGetKeySecurity(HKEY key,
                       SECURITY_INFORMATION information,
                       PSECURITY_DESCRIPTOR descriptor,
                       DWORD* size) {
  if (!size)
    return Fail(ERROR_INVALID_PARAMETER);
  return WithOpenedKey(
      key, ReadAccessFor(information), [&](Registry& registry, const OpenKey& opened) -> LONG {
        // A handle can outlast its key. Without this lookup a deleted key could be answered with
        // the default descriptor.
        if (LONG status = static_cast<LONG>(registry.OpenKey(opened.root, opened.path)))
          return status;
        auto kept = KeySecurity(static_cast<int>(opened.root), opened.path);
        if (kept.empty())
          kept = DefaultSecurity(SecuredKind::kRegistryKey);
        // `size` carries the caller's capacity in and the result out, so the capacity is read
        // first.
        DWORD length = *size;
        DWORD status = CopySecurityOut(kept, information, descriptor, length, size);
        return static_cast<LONG>(status);
      });
}

LONG RegSetKeySecurity(HKEY key,
                       SECURITY_INFORMATION information,
                       PSECURITY_DESCRIPTOR descriptor) {
  return WithOpenedKey(
      key, WriteAccessFor(information), [&](Registry& registry, const OpenKey& opened) -> LONG {
        if (LONG status = static_cast<LONG>(registry.OpenKey(opened.root, opened.path)))
          return status;
        auto root = static_cast<int>(opened.root);
        std::vector<BYTE> changed;
        // The new descriptor is built in `changed` from the kept one and the parts named by
        // `information`. It is stored on success alone, so a failed change leaves the kept one in
        // force.
        DWORD status = ChangeSecurity(KeySecurity(root, opened.path), information, descriptor,
                                      SecuredKind::kRegistryKey, &changed);
        if (status == ERROR_SUCCESS)
          SetKeySecurity(root, opened.path, changed);
        return static_cast<LONG>(status);
      });
}

}  // namespace win
