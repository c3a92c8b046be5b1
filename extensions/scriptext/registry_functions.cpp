// Registry functions: value types, string values and keys below the migrating user's root, mail
// account numbering and the user's temporary folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "extensions/scriptext/argument_list.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

using extension::DeleteResult;
using extension::WriteResult;

namespace {

// The registry's type number is the index, so the order of the names must not change: REG_SZ is 1
// and gives "CString", REG_DWORD is 4 and gives "DWORD". Numbers past the table, such as REG_QWORD
// with 11, give an empty text.
std::string TypeName(win::DWORD type) {
  static const char* const kNames[] = {"UNDEFINED",
                                       "CString",
                                       "EXPAND_STRING",
                                       "BINARY",
                                       "DWORD",
                                       "DWORD_BIG_ENDIAN",
                                       "SYMBOLIC_LINK",
                                       "MULTI_STRING",
                                       "RESOURCE_LIST",
                                       "FULL_RESOURCE_DESCRIPTOR",
                                       "RESOURCE_REQUIREMENTS_LIST"};
  return type < std::size(kNames) ? kNames[type] : "";
}

// Only these short forms match, in capitals; "HKEY_CURRENT_USER" or "hkcu" is refused.
bool IsValueTypeRoot(const std::string& root) {
  for (const char* known : {"HKCU", "HKLM", "HKCR", "HKU", "HKCC"}) {
    if (root == known)
      return true;
  }
  return false;
}

int WriteTempDirectory(const char* sub_key) {
  char buffer[win::MAX_PATH + 1] = {};
  win::DWORD length = win::GetTempPath(sizeof buffer, buffer);
  // When the buffer is too small, GetTempPath returns the size it needs, so a length outside the
  // buffer means there is no path to use. The script then gets an empty text.
  std::string folder = length > 0 && length < sizeof buffer ? buffer : "";
  // The script can append a file name directly, since a folder that was found ends in a backslash.
  if (!folder.empty() && folder.back() != '\\')
    folder += '\\';
  WriteResult(sub_key, "TempDir", folder);
  return 0;
}

}  // namespace

KYV_SCRIPT_EXPORT int GetValueType(const char* argument) {
  DeleteResult("ValueType");
  auto parts = extension::SplitArguments(argument, 3);
  // Stays empty when the root is not known, the key does not open or the value is missing. It is
  // written in each of these cases, so the script finds a "Type" value after every call.
  std::string type;
  if (IsValueTypeRoot(parts[0])) {
    RegistryKey key(parts[0] + "\\" + parts[1]);
    if (key.Open(RegistryKey::kFullAccess)) {
      auto found = key.FindValue(parts[2]);
      if (found != key.EndValues())
        type = TypeName(found->GetType());
    }
  }
  WriteResult("ValueType", "Type", type);
  return 0;
}

KYV_SCRIPT_EXPORT int SetStringValue(const char* argument) {
  auto parts = extension::SplitArguments(argument, 3);
  extension::WriteRegistryValue(parts[0], parts[1], parts[2]);
  return 0;
}

// A path without a "\" or with nothing after its last one names no key below the root: the root
// itself is never deleted.
KYV_SCRIPT_EXPORT int DeleteRegKey(const char* path) {
  std::string text(path ? path : "");
  size_t last = text.rfind('\\');
  if (last == std::string::npos || last + 1 == text.size())
    return 0;
  // "Software\A\B" is passed on as the parent "Software\A" and the key "B" to delete.
  extension::DeleteRegistryKey(text.substr(0, last), text.substr(last + 1));
  return 0;
}

// The new number is one above the highest in use, and gaps are not filled: sub-keys "00000001" and
// "00000003" give "00000004". With no path, or a key that does not open, the answer is "00000001".
KYV_SCRIPT_EXPORT int GetNextOMIAccount(const char* path) {
  DeleteResult("NextOMIAccount");
  unsigned long highest = 0;
  RegistryKey key(RegistryKey(win::HKEY_CURRENT_USER), path ? path : "");
  if (path && *path && key.Open(win::KEY_ENUMERATE_SUB_KEYS)) {
    for (auto sub_key = key.BeginSubKeys(); sub_key != key.EndSubKeys(); ++sub_key) {
      // Base 10 is fixed because the names have leading zeros, which automatic detection would
      // read as octal. A name that does not start with a number counts as 0 and so never raises
      // the highest.
      unsigned long number = std::strtoul((*sub_key).GetName().c_str(), nullptr, 10);
      if (number > highest)
        highest = number;
    }
  }
  char account[16];
  // Pads with zeros to eight digits, the form in which the next call reads the names back.
  std::snprintf(account, sizeof account, "%08lu", highest + 1);
  WriteResult("NextOMIAccount", "Account", account);
  return 0;
}

// This function and the next give the same folder under two sub-keys, so neither overwrites the
// other's result.
KYV_SCRIPT_EXPORT int RetrieveTempDirectory(const char*) {
  return WriteTempDirectory("Temp");
}

KYV_SCRIPT_EXPORT int RetrieveTempDirPLMOZ(const char*) {
  return WriteTempDirectory("PLMOZ");
}
