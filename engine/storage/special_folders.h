// The special folders a migration carries beside the drives (a user's "My Documents" and the
// like): their keys, shell folder ids, pseudo paths ("\\SpecialFolder?Personal") and titles, and
// the special-folder names ("3?Personal": a profile number and a key).
#ifndef ENGINE_STORAGE_SPECIAL_FOLDERS_H_
#define ENGINE_STORAGE_SPECIAL_FOLDERS_H_

#include <string>

// The ";"-separated keys of the special folders a migration lists beside the drives.
inline constexpr char kSpecialFolderKeyList[] = "Personal";

// The key's shell folder id; 0 for any other key.
int GetSpecialFolderCsidl(const std::string& key);
// The id's key; empty for any other id.
std::string GetSpecialFolderKey(int csidl);
// The id's pseudo path; empty for any other id.
std::string GetSpecialFolderPseudoPath(int csidl);
// "\\SpecialFolder?" followed by the key.
std::string MakeSpecialFolderPath(const std::string& key);
// The text after the first '?' up to the next '\' or the end.
std::string GetSpecialFolderKeyOfPath(const std::string& pseudo_path);
// The decimal number before the first '?' of a special-folder name.
int GetSpecialFolderIndex(const std::string& special_folder_name);
// The text after the first '?' of a special-folder name.
std::string GetSpecialFolderName(const std::string& special_folder_name);
// The folder's own title, or with `owner` the format of a profile's title ("%s's Documents");
// empty for any other key.
std::string GetSpecialFolderTitle(const std::string& key, bool owner);
// The key whose own title this is; empty otherwise.
std::string GetSpecialFolderKeyOfTitle(const std::string& title);
bool IsSpecialFolderTitle(const std::string& text);
// True for the pseudo paths of the table, compared byte for byte.
bool IsSpecialFolderPseudoPath(const std::string& text);
// The first component; a text that begins with two backslashes keeps them.
std::string GetPathRoot(const std::string& path);
bool IsInSpecialFolder(const std::string& path);
// The logged-on user's "Shell Folders" key holds a value named `key`.
bool IsShellFolderDefined(const std::string& key);

#endif  // ENGINE_STORAGE_SPECIAL_FOLDERS_H_
