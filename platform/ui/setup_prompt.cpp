/*
 * Asks the user for the folder of a file that setup needs and hands the answer back in the
 * caller's buffer. SetupPromptForDisk tries the given folder first when IDF_CHECKFIRST is set;
 * otherwise MakePrompt builds the window and RunEditDialog runs it, both within one call on the
 * GUI thread, and the button pressed becomes a DPROMPT code. One local folder string serves as the
 * starting path, the edited text and the result. A static initialiser installs the function
 * through SetDiskPrompt.
 */
#include "platform/ui/setup_prompt.h"

#include <string>
#include <vector>

#include "platform/ui/edit_dialog.h"
#include "platform/ui/gui.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"
#include "platform/win/display.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/setup_file_queue.h"

namespace ui {
namespace {

constexpr int kTextControl = 1001;
constexpr int kLabelControl = 1002;
constexpr int kWidth = 420, kHeight = 190, kMargin = 12, kButtonWidth = 75, kButtonHeight = 23;

// Builds the window without WS_VISIBLE, so making it shows nothing yet. Returns null when the
// window cannot be created, and the caller must then not run it.
win::HWND MakePrompt(win::HWND owner,
                     const std::string& caption,
                     const std::string& text,
                     const std::string& folder,
                     bool can_skip) {
  RegisterWindowClasses();
  const int x = (win::GetSystemMetrics(win::SM_CXSCREEN) - kWidth) / 2;
  const int y = (win::GetSystemMetrics(win::SM_CYSCREEN) - kHeight) / 2;
  win::HWND prompt = win::CreateWindowEx(win::WS_EX_DLGMODALFRAME, "#32770", caption.c_str(),
                                         win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, x, y,
                                         kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  if (!prompt)
    return nullptr;
  // For a child window the menu argument of CreateWindowEx carries the control id, hence the cast.
  auto child = [&](const char* window_class, const char* title, win::DWORD style, int left, int top,
                   int width, int height, int id) {
    win::CreateWindowEx(
        0, window_class, title, win::WS_CHILD | win::WS_VISIBLE | style, left, top, width, height,
        prompt, reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(id)), nullptr, nullptr);
  };
  // Three margins: left of the text, between text and buttons, and right of the buttons. 420 - 36
  // - 75 leaves 309 pixels.
  const int text_width = kWidth - 3 * kMargin - kButtonWidth;
  child("Static", text.c_str(), win::SS_LEFT, kMargin, kMargin, text_width, 80, kTextControl);
  child("Static", "Copy files from:", win::SS_LEFT, kMargin, 104, text_width, 16, kLabelControl);
  child("Edit", folder.c_str(), win::WS_BORDER | win::WS_TABSTOP | win::ES_AUTOHSCROLL, kMargin,
        122, text_width, 22, win::kFilesNeededPathControl);
  struct Button {
    int id;
    const char* title;
  };
  std::vector<Button> buttons = {{win::IDOK, "OK"}, {win::IDCANCEL, "Cancel"}};
  if (can_skip)
    buttons.push_back({win::kFilesNeededSkipButton, "&Skip File"});
  // The buttons form a column at x = 420 - 12 - 75 = 333, with their tops at 12, 41 and, with Skip
  // File, 70.
  int top = kMargin;
  for (const Button& button : buttons) {
    child("Button", button.title,
          win::WS_TABSTOP | (button.id == win::IDOK ? win::BS_DEFPUSHBUTTON : win::BS_PUSHBUTTON),
          kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight, button.id);
    top += kButtonHeight + 6;
  }
  MakeEditDialog(prompt, owner,
                 {win::kFilesNeededPathControl, {win::kFilesNeededSkipButton}, false});
  return prompt;
}

// Joins with exactly one added backslash when the folder lacks one, so both "C:\" and "C:\Setup"
// work. A directory of that name does not count as the file, and an empty folder or name is never
// found.
bool FileIn(const std::string& folder, const std::string& file) {
  if (folder.empty() || file.empty())
    return false;
  const std::string path = folder.back() == '\\' ? folder + file : folder + "\\" + file;
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace
}  // namespace ui

namespace win {

UINT SetupPromptForDisk(HWND owner,
                        const char* title,
                        const char* disk_name,
                        const char* path_to_source,
                        const char* file_sought,
                        const char*,
                        DWORD style,
                        char* path_buffer,
                        DWORD path_buffer_size,
                        DWORD* path_required_size) {
  // A std::string cannot be built from null, so absent arguments become empty ones.
  const std::string file = file_sought ? file_sought : "";
  std::string folder = path_to_source ? path_to_source : "";
  // Without the flag the disk is not looked at. When the file is found, the folder stays as given
  // and falls through to the copying at the end.
  if (!(style & IDF_CHECKFIRST) || !ui::FileIn(folder, file)) {
    std::string text = "The file '" + file + "'";
    if (disk_name && *disk_name)
      text += std::string(" on ") + disk_name;
    text += " is needed.\n\nType the path where the file is located, and then click OK.";
    // This value stands if no window could be made, so that case is reported as DPROMPT_CANCEL.
    INT_PTR answer = IDCANCEL;
    // The lambda writes answer and folder by reference and both are read right after, so this
    // relies on the call returning only once the lambda has run.
    ui::RunOnGuiThread([&] {
      HWND prompt = ui::MakePrompt(owner, title ? title : "Files Needed", text, folder,
                                   (style & IDF_NOSKIP) == 0);
      if (!prompt)
        return;
      answer = ui::RunEditDialog(prompt, owner, &folder);
    });
    if (answer == kFilesNeededSkipButton)
      return DPROMPT_SKIPFILE;
    if (answer != IDOK)
      return DPROMPT_CANCEL;
  }
  // Counts the terminating null: "C:\Setup" has 8 characters and needs 9.
  const DWORD needed = static_cast<DWORD>(folder.size() + 1);
  // Stored before the buffer is checked, so a caller whose buffer is null or too small still
  // learns the size.
  if (path_required_size)
    *path_required_size = needed;
  if (!path_buffer || path_buffer_size < needed)
    return DPROMPT_BUFFERTOOSMALL;
  // std::string::copy writes no terminator, so it is added by hand; the size check above left room
  // for it.
  folder.copy(path_buffer, folder.size());
  path_buffer[folder.size()] = '\0';
  return DPROMPT_SUCCESS;
}

namespace {

// Handed to the default queue callback when the layer loads. Not an export of a built-in system
// library: adding one takes the library table's lock, which LoadLibrary holds while it loads
// this layer as another library's dependency.
const bool registered = [] {
  SetDiskPrompt(&SetupPromptForDisk);
  return true;
}();

}  // namespace

}  // namespace win
