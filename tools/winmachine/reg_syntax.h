// What winmachine's reg subcommands share with reg.exe: root key names, value type names and
// value data as text.
#ifndef TOOLS_WINMACHINE_REG_SYNTAX_H_
#define TOOLS_WINMACHINE_REG_SYNTAX_H_

#include <string>
#include <vector>

#include "platform/win/types.h"

namespace winmachine {

// A key named as reg.exe names it: "HKLM\Software\Vendor" or "HKEY_LOCAL_MACHINE\Software\...".
struct KeyName {
  win::HKEY root = nullptr;
  std::string root_name;  // long form, "HKEY_LOCAL_MACHINE"
  std::string path;       // ANSI, below the root, without leading or trailing backslashes

  std::string Text() const { return path.empty() ? root_name : root_name + "\\" + path; }
  KeyName Child(const std::string& name) const;
};

// Throws UsageError for an unknown root or a remote machine's key.
KeyName ParseKeyName(const std::string& ansi_text);

// "REG_SZ" ...; "REG_0x1234" for types without a name.
std::string TypeName(win::DWORD type);
// Throws UsageError for an unknown name.
win::DWORD ParseTypeName(const std::string& name);

// Data (as the ANSI registry calls take them) from reg.exe's /d text; `separator` splits
// REG_MULTI_SZ items. Throws UsageError when the text does not fit the type.
std::vector<win::BYTE> ParseData(win::DWORD type,
                                 const std::string& text,
                                 const std::string& separator);
// Data as reg query shows them.
std::string FormatData(win::DWORD type, const std::vector<win::BYTE>& data);

// The values of an open key, in their order.
struct NamedValue {
  std::string name;
  win::DWORD type = 0;
  std::vector<win::BYTE> data;
};
// Win32 error number of the first call that failed.
win::LONG ReadValues(win::HKEY key, std::vector<NamedValue>* values);
win::LONG ReadSubkeys(win::HKEY key, std::vector<std::string>* names);
// True for a root key or the top of a hive (HKEY_USERS\.DEFAULT, a loaded hive): such keys
// cannot be deleted, so nothing below them is deleted either.
bool IsHiveTop(const KeyName& key);

// Deletes a key and everything below it (children first, as NT needs).
win::LONG DeleteTree(win::HKEY parent, const std::string& name);

// "ERROR: ..." text for a Win32 error number.
std::string ErrorText(win::LONG status);

}  // namespace winmachine

#endif  // TOOLS_WINMACHINE_REG_SYNTAX_H_
