// Dialogs, menus and accelerator tables: their text descriptions compiled to the documented
// binary templates (DLGTEMPLATE with DLGITEMTEMPLATE items, the menu template, ACCEL entries).
//
// Dialog:       SIZE x y cx cy | STYLE n | EXSTYLE n | CAPTION text | FONT points face |
//               CONTROL id class style x y cx cy exstyle text   (text "#n" is the ordinal n;
//               escapes \n \r \t \\ \xHH)
// Menu:         POPUP [flags] text ... END | MENUITEM id [flags] text | SEPARATOR
//               (flags: GRAYED, INACTIVE, CHECKED, MENUBREAK)
// Accelerators: key id [VIRTKEY] [NOINVERT] [SHIFT] [CONTROL] [ALT]
//               (key: one character, a number, or F1 to F24, INSERT, DELETE, HOME, END, PRIOR,
//               NEXT, LEFT, RIGHT, UP, DOWN, RETURN, ESCAPE, TAB, BACK, SPACE)
#ifndef PLATFORM_RES_COMPILER_TEMPLATES_H_
#define PLATFORM_RES_COMPILER_TEMPLATES_H_

#include <filesystem>
#include <string>
#include <vector>

namespace vrnlrc {

// Resolves the escapes \n \r \t \\ and \xHH of a text; a bad escape throws std::runtime_error
// naming `where`.
std::string Unescape(const std::string& text, const std::string& where);

// Each throws std::runtime_error naming the line of a bad description.
std::vector<unsigned char> BuildDialog(const std::filesystem::path& description);
std::vector<unsigned char> BuildMenu(const std::filesystem::path& description);
std::vector<unsigned char> BuildAccelerators(const std::filesystem::path& description);

}  // namespace vrnlrc

#endif  // PLATFORM_RES_COMPILER_TEMPLATES_H_
