// One change to a hive, as the journal beside the hive file records it: one line per change,
//   +<time> [Key\\Path] "class"     create the key (and its missing parents)
//   =<time> [Key\\Path] "name"=...  set a value (data as in the hive file, on one line)
//   -<time> [Key\\Path] "name"      delete a value (@ for the default value)
//   x<time> [Key\\Path]             delete the key and everything below it
// where <time> is the change's FILETIME in hexadecimal. Applying a journal twice gives the same
// tree as applying it once, so a journal folded into its hive by a process that ended before
// removing it does no harm.
#ifndef PLATFORM_MACHINE_HIVE_CHANGE_H_
#define PLATFORM_MACHINE_HIVE_CHANGE_H_

#include <string>
#include <string_view>

#include "platform/machine/reg_key.h"

namespace machine {

struct HiveChange {
  enum class Kind : char {
    kCreateKey = '+',
    kSetValue = '=',
    kDeleteValue = '-',
    kDeleteKey = 'x',
  };
  Kind kind = Kind::kCreateKey;
  FileTime time = 0;
  KeyPath path;
  std::u16string class_name;  // kCreateKey
  RegValue value;             // kSetValue; kDeleteValue uses its name
};

// The journal line of `change`, with its newline.
std::string FormatChange(const HiveChange& change);
// A journal line without its newline; throws std::invalid_argument when it is malformed.
HiveChange ParseChange(std::string_view line);

// Applies `change` to the tree below `root`, updating last-write times as Windows does.
void ApplyChange(RegKey& root, const HiveChange& change);

}  // namespace machine

#endif  // PLATFORM_MACHINE_HIVE_CHANGE_H_
