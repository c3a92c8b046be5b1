// What the GUI layer knows of the application: its name (the title of its message boxes) and its
// main window, and the message boxes of the application (AfxMessageBox).
#ifndef PLATFORM_UI_APP_H_
#define PLATFORM_UI_APP_H_

#include <string>

#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"
#include "platform/ui/user.h"

namespace mfc {

class CWnd;

// The calling thread's main window, else the application's; null when there is none.
CWnd* AfxGetMainWnd();
// The application's name ("" until the application sets it).
const char* AfxGetAppName();
// The application's help file, as its WinHelp calls name it ("" until the application sets it).
std::string AfxGetHelpFilePath();

// A message box titled with the application's name over the application's innermost open
// dialog, else its main window; answers the pressed button's id.
int AfxMessageBox(const char* text, win::UINT type = win::MB_OK, win::UINT help_id = 0);
// The text is string `id` of the caller's resource handle.
inline int AfxMessageBox(win::UINT id,
                         win::UINT type = win::MB_OK,
                         win::UINT help_id = static_cast<win::UINT>(-1)) {
  auto text = win::LoadStringText(AfxGetResourceHandle(), id);
  return AfxMessageBox(text ? text->c_str() : "", type, help_id);
}

}  // namespace mfc

namespace ui {

// How the application object tells the layer about itself.
void SetAppName(std::string name);
void SetHelpFilePath(std::string path);
void SetMainWindow(mfc::CWnd* window);
void SetThreadMainWindow(mfc::CWnd* window);

}  // namespace ui

#endif  // PLATFORM_UI_APP_H_
