// Registry files as reg.exe exports and imports them: "Windows Registry Editor Version 5.00" in
// UTF-16LE with a byte-order mark (written), or that text in UTF-8, or "REGEDIT4" in the ANSI
// code page (read).
#ifndef TOOLS_WINMACHINE_REG_FILE_H_
#define TOOLS_WINMACHINE_REG_FILE_H_

#include <string>

#include <vector>

#include "platform/machine/reg_key.h"
#include "platform/win/types.h"
#include "tools/winmachine/reg_syntax.h"

namespace winmachine {

// Writes the key and everything below it to `file` (a host path); an existing file is replaced
// only with `overwrite`. Returns a Win32 error number.
win::LONG ExportRegFile(const KeyName& key, const std::string& file, bool overwrite);

// One change a registry file asks for.
struct RegFileChange {
  KeyName key;
  bool delete_key = false;    // [-KEY]
  bool has_value = false;     // else the key is created
  bool delete_value = false;  // "name"=-
  machine::RegValue value;    // data as the registry keeps them (strings in UTF-16)
};

// The changes of a registry file's bytes; UsageError naming `file` and the line when any line
// is malformed.
std::vector<RegFileChange> ParseRegFile(std::string bytes, const std::string& file);

// Reads the whole file first and changes nothing when any line is malformed (UsageError naming
// the file and line); then applies it. Returns a Win32 error number.
win::LONG ImportRegFile(const std::string& file);

}  // namespace winmachine

#endif  // TOOLS_WINMACHINE_REG_FILE_H_
