// Registry hive files in Wine's text format:
//
//   WINE REGISTRY Version 2
//   ;; All keys relative to REGISTRY\\Machine
//
//   #arch=win32
//
//   [Software\\Vendor\\App] 1700000000
//   #time=1da0c0ffee00000
//   #class="key"
//   @="default"
//   "Text"="line\nnext \x20ac"
//   "Count"=dword:0000002a
//   "Path"=str(2):"%SystemRoot%\\a"
//   "List"=str(7):"one\0two\0"
//   "Blob"=hex:01,02,<backslash, the data go on in the next line>
//     03
//   "Other"=hex(b):01,00,00,00,00,00,00,00
#ifndef PLATFORM_MACHINE_HIVE_TEXT_H_
#define PLATFORM_MACHINE_HIVE_TEXT_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/machine_root.h"
#include "platform/machine/reg_key.h"

namespace machine {

// A hive file that cannot be read; the text names the file and the line.
class HiveFormatError : public MachineError {
 public:
  using MachineError::MachineError;
};

struct HiveHeader {
  std::string relative_to = "REGISTRY\\\\Machine";  // as written after "All keys relative to "
  std::string arch = "win32";
};

// Reads a whole hive file's text; `file` names it in errors. Throws HiveFormatError.
std::unique_ptr<RegKey> ParseHive(std::string_view text,
                                  const std::string& file,
                                  HiveHeader* header);

// The text of a hive file holding `root` and everything below it; ParseHive reads it back into
// the same tree.
std::string WriteHive(const RegKey& root, const HiveHeader& header);

// Pieces of the format, shared with the journal.
std::string EscapeText(std::u16string_view text);
// The text escaped between double quotes.
std::string QuoteText(std::u16string_view text);
std::string FormatKeyPath(const KeyPath& path);
// `"name"=data` (or `@=data`) on one line when `wrap` is false.
std::string FormatValue(const RegValue& value, bool wrap);

// A cursor over one logical line; the parse functions throw std::invalid_argument with a short
// description of what is wrong.
struct LineReader {
  std::string_view text;
  std::size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return AtEnd() ? '\0' : text[pos]; }
  void SkipSpaces();
};
// A quoted string at the cursor (the cursor on the opening quote).
std::u16string ParseQuoted(LineReader& in);
// Escaped text up to an unescaped `stop` character (not consumed) or the end.
std::u16string ParseEscaped(LineReader& in, char stop);
// The key path between brackets (the cursor on '[').
KeyPath ParseBracketPath(LineReader& in);
// A whole value line: name, '=' and data.
RegValue ParseValueLine(LineReader& in);

}  // namespace machine

#endif  // PLATFORM_MACHINE_HIVE_TEXT_H_
