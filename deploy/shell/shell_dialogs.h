// The shell's windows: its resources by number, the error boxes, the status dialog shown while
// the payload is extracted and the prompt for a medium.
#ifndef DEPLOY_SHELL_SHELL_DIALOGS_H_
#define DEPLOY_SHELL_SHELL_DIALOGS_H_

#include <string>

#include "platform/ui/dialog.h"

namespace extractorshell {

inline constexpr win::UINT kIconId = 101;
inline constexpr win::UINT kStatusDialogId = 102;
inline constexpr win::UINT kMediaDialogId = 103;
inline constexpr int kMediaPromptControl = 1002;

// Texts of the string table; each also names the error it explains.
enum ShellString : win::UINT {
  kErrorInSelfExtractor = 1,
  kCannotRemoveTemporaryFiles = 2,
  kCannotCreatePath = 3,
  kCannotReadFile = 4,
  kCannotOpenRegistryKeys = 5,
  kNotEnoughDiskSpace = 6,
  kInvalidParameterList = 7,
  kInsertSpannedDisk = 8,
  kInsertDisk = 9,
  kApplicationTitle = 57344,
};

// The shell's resources: the program's own module, where its tables are compiled in.
win::HINSTANCE ShellResources();
std::string LoadShellString(win::UINT id);

// A box without owner, captioned "Error in Self Extractor", with the text of string `id`.
void ShowError(win::UINT id);

// IDOK or IDCANCEL: dialog 103 over the first window of this process that is not a tool
// window, else a warning box with OK and Cancel.
int PromptForMedia(const std::string& text);

// Dialog 102, shown while the payload is extracted.
class ExtractingStatusDlg : public mfc::CDialog {
 public:
  ExtractingStatusDlg() : CDialog(kStatusDialogId, nullptr, ShellResources()) {}
};

}  // namespace extractorshell

#endif  // DEPLOY_SHELL_SHELL_DIALOGS_H_
