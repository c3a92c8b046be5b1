/*
 * Fetches texts from the string table of the program's own module and shows them, either as an
 * error box or as a prompt the user answers with OK or Cancel. A missing string turns into an
 * empty text instead of a failure. The prompt looks for a window of this process to own its dialog
 * and falls back to an ownerless box.
 */
#include "deploy/shell/shell_dialogs.h"

#include <cstdio>
#include <string>

#include "platform/res/resource.h"
#include "platform/ui/user.h"
#include "platform/win/library.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "shared/files/running_process.h"
#include "shared/ui/file_ctrl_dialog.h"

namespace extractorshell {

win::HINSTANCE ShellResources() {
  return win::GetModuleHandle(nullptr);
}

std::string LoadShellString(win::UINT id) {
  return win::LoadStringText(ShellResources(), id).value_or(std::string());
}

void ShowError(win::UINT id) {
  const std::string text = LoadShellString(id);
  const std::string caption = LoadShellString(kErrorInSelfExtractor);
  // Also on the error output, for a run that nobody watches.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  win::MessageBox(nullptr, text.c_str(), caption.c_str(), win::MB_OK);
}

int PromptForMedia(const std::string& text) {
  RunningProcess self(win::GetCurrentProcessId());
  for (win::HWND window : self.GetWindows()) {
    // Returning inside the loop means one dialog at most, however many windows qualify.
    if (win::GetWindowLongPtr(window, win::GWL_EXSTYLE) & win::WS_EX_TOOLWINDOW)
      continue;
    FileCtrlDialog dialog(text, mfc::CWnd::FromHandle(window), kMediaDialogId, kMediaPromptControl,
                          ShellResources());
    return static_cast<int>(dialog.DoModal());
  }
  return win::MessageBox(nullptr, text.c_str(), LoadShellString(kApplicationTitle).c_str(),
                         win::MB_ICONWARNING | win::MB_OKCANCEL);
}

}  // namespace extractorshell
