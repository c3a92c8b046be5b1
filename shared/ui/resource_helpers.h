// Loading the engine's icons, colours and texts from a resource library, and formatting texts.
#ifndef SHARED_UI_RESOURCE_HELPERS_H_
#define SHARED_UI_RESOURCE_HELPERS_H_

#include <string>
#include <vector>

#include "platform/res/afx_resource.h"
#include "platform/ui/user.h"

// The small (16 x 16) or large icon of that id; `shared` tells whether the icon is a shared one
// (never destroyed by the caller). Null when it cannot be loaded.
win::HICON LoadIconResource(win::UINT id,
                            bool large,
                            bool* shared,
                            win::HINSTANCE resources = mfc::AfxGetResourceHandle());
// Sets the small and the large icon of that id (WM_SETICON); false, with nothing set, when the
// large one cannot be loaded.
bool SetWindowIcons(win::HWND window,
                    win::UINT id,
                    win::HINSTANCE resources = mfc::AfxGetResourceHandle());
// The COLORREF kept in the "COLORREF" resource of that id; a missing resource throws
// mfc::CResourceException, one too short to hold a colour gives 0.
win::COLORREF LoadColorResource(win::UINT id,
                                win::HINSTANCE resources = mfc::AfxGetResourceHandle());
// The string-table text, or with `from_text_resource` the bytes of the "TEXT" resource.
std::string LoadResourceString(win::UINT id,
                               bool from_text_resource = false,
                               win::HINSTANCE resources = mfc::AfxGetResourceHandle());
// printf-style formatting of a text, or of string-table text `id`.
std::string FormatString(const char* format, ...);
std::string FormatString(win::UINT id, ...);
// The tokens between any of the delimiter characters; empty tokens are skipped.
std::vector<std::string> TokenizeString(const std::string& text, const std::string& delimiters);

#endif  // SHARED_UI_RESOURCE_HELPERS_H_
