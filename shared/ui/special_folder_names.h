// The special folders the file catalog keeps under pseudo paths ("\\SpecialFolder?Personal"),
// and their names. The file lists subsystem owns them; the image lists read them.
#ifndef SHARED_UI_SPECIAL_FOLDER_NAMES_H_
#define SHARED_UI_SPECIAL_FOLDER_NAMES_H_

#include <array>
#include <string>
#include <string_view>

// "Personal", "My Pictures", "My Music", "My Video".
const std::array<std::string, 4>& SpecialFolderNames();
// True for the pseudo path of one of the four special folders (case ignored).
bool IsSpecialFolderPath(std::string_view path);
// The folder name after the "?" of a pseudo path; empty for any other text.
std::string GetSpecialFolderPathName(std::string_view path);

#endif  // SHARED_UI_SPECIAL_FOLDER_NAMES_H_
