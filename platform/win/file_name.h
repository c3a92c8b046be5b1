// Rules Windows applies to the names of files and folders: case folding of the ANSI code page,
// characters and device names it refuses, and the 8.3 form.
#ifndef PLATFORM_WIN_FILE_NAME_H_
#define PLATFORM_WIN_FILE_NAME_H_

#include <functional>
#include <string>
#include <string_view>

namespace win {

// Upper case of one Windows-1252 character, as the file system folds names.
char FoldNameChar(char c);
std::string FoldName(std::string_view name);
bool NamesEqual(std::string_view a, std::string_view b);

// A character Windows never accepts inside a name: control characters and <>:"/\|?*.
bool IsForbiddenNameChar(char c);

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, with or without an extension.
bool IsReservedDeviceName(std::string_view name);

// A name a file or folder may carry: not empty, no forbidden character, no reserved device
// name, not ending in a dot or a blank.
bool IsValidFileName(std::string_view name);

// True when `name` fits the 8.3 form (in any case): at most 8 characters, optionally a dot and at
// most 3, no blanks and none of the characters 8.3 names exclude. Such a name is its own short
// name.
bool IsShortName(std::string_view name);

// Windows' matching of `*` and `?` (case-insensitive). A pattern ending in ".*" or "." also
// matches names without an extension, as Windows does.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// The 8.3 name Windows derives from a long name, given the names already taken in its folder
// (compared case-insensitively): "Program Files" gives "PROGRA~1", then "PROGRA~2" ...
// With `first_tail`, the tails below it are known to be taken and are not tried; it receives the
// tail after the one given, so that naming many alike entries of a folder stays linear.
std::string MakeShortName(std::string_view long_name,
                          const std::function<bool(std::string_view)>& taken,
                          unsigned* first_tail = nullptr);

}  // namespace win

#endif  // PLATFORM_WIN_FILE_NAME_H_
