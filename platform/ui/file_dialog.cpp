/*
 * Shows a Save As dialog built from plain child windows and turns the typed name into a full path
 * in the caller's structure. GetSaveFileName settles the starting folder first, because both the
 * dialog's label and the path are made from it. Building and running the dialog happen on the GUI
 * thread; the path, the offsets and the change of directory are worked out afterwards on the
 * calling thread.
 */
#include "platform/ui/file_dialog.h"

#include <string>
#include <vector>

#include "platform/ui/combo_box.h"
#include "platform/ui/edit_dialog.h"
#include "platform/ui/gui.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"
#include "platform/win/display.h"
#include "platform/win/paths.h"

namespace ui {
namespace {

constexpr int kWidth = 460, kHeight = 170, kMargin = 12, kLabelWidth = 90, kButtonWidth = 75,
              kRowHeight = 23;

// Kept per thread: GetSaveFileName sets it outside the GUI thread's part, so a caller reads back
// the result of its own last call.
thread_local win::DWORD last_error = 0;

// The descriptions of the filter's pairs.
std::vector<std::string> FilterDescriptions(const char* filter) {
  std::vector<std::string> descriptions;
  // Steps over a description and its pattern in each round: "Text\0*.txt\0All\0*.*\0\0" gives
  // "Text" and "All". A description with an empty pattern ends the list and is left out. A null
  // filter gives an empty list.
  for (const char* at = filter; at && *at;) {
    const std::string description = at;
    at += description.size() + 1;
    if (!*at)
      break;
    descriptions.push_back(description);
    at += std::string(at).size() + 1;
  }
  return descriptions;
}

win::HWND MakeDialog(const win::OPENFILENAME& ofn, const std::string& folder) {
  RegisterWindowClasses();
  const int x = (win::GetSystemMetrics(win::SM_CXSCREEN) - kWidth) / 2;
  const int y = (win::GetSystemMetrics(win::SM_CYSCREEN) - kHeight) / 2;
  // Created without an owner; MakeEditDialog sets it once the children exist.
  win::HWND dialog = win::CreateWindowEx(win::WS_EX_DLGMODALFRAME, "#32770",
                                         ofn.lpstrTitle ? ofn.lpstrTitle : "Save As",
                                         win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, x, y,
                                         kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  if (!dialog)
    return nullptr;
  auto child = [&](const char* window_class, const char* title, win::DWORD style, int left, int top,
                   int width, int height, int id) {
    // For a child window the menu argument carries the control's id, by which the dialog code
    // finds the field and recognizes the buttons.
    return win::CreateWindowEx(
        0, window_class, title, win::WS_CHILD | win::WS_VISIBLE | style, left, top, width, height,
        dialog, reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(id)), nullptr, nullptr);
  };
  const int field_left = kMargin + kLabelWidth;
  // With the constants above the field starts at 102 and is 259 wide, so it ends at 361, one
  // margin before the buttons at 373.
  const int field_width = kWidth - field_left - 2 * kMargin - kButtonWidth;
  const int button_left = kWidth - kMargin - kButtonWidth;
  child("Static", "Save &in:", win::SS_LEFT, kMargin, kMargin + 4, kLabelWidth, 16, -1);
  child("Static", folder.c_str(), win::SS_LEFT, field_left, kMargin + 4,
        kWidth - field_left - kMargin, 16, win::kFileDialogFolderText);
  const int name_top = kMargin + 2 * kRowHeight;
  child("Static", "File &name:", win::SS_LEFT, kMargin, name_top + 4, kLabelWidth, 16, -1);
  child("Edit", ofn.lpstrFile ? ofn.lpstrFile : "",
        win::WS_BORDER | win::WS_TABSTOP | win::ES_AUTOHSCROLL, field_left, name_top, field_width,
        22, win::kFileDialogNameEdit);
  child("Button", "&Save", win::WS_TABSTOP | win::BS_DEFPUSHBUTTON, button_left, name_top,
        kButtonWidth, kRowHeight, win::IDOK);
  const int type_top = name_top + kRowHeight + 8;
  child("Static", "Save as &type:", win::SS_LEFT, kMargin, type_top + 4, kLabelWidth, 16, -1);
  win::HWND types = child("ComboBox", "", win::WS_TABSTOP | win::CBS_DROPDOWNLIST, field_left,
                          type_top, field_width, 22, win::kFileDialogTypeCombo);
  for (const std::string& description : FilterDescriptions(ofn.lpstrFilter))
    win::SendMessage(types, win::CB_ADDSTRING, 0,
                     reinterpret_cast<win::LPARAM>(description.c_str()));
  // nFilterIndex counts from 1 and the combo box from 0; an index of 0 also selects the first
  // type.
  win::SendMessage(types, win::CB_SETCURSEL, ofn.nFilterIndex ? ofn.nFilterIndex - 1 : 0, 0);
  child("Button", "Cancel", win::WS_TABSTOP | win::BS_PUSHBUTTON, button_left, type_top,
        kButtonWidth, kRowHeight, win::IDCANCEL);
  // Without a name the dialog stays.
  MakeEditDialog(dialog, ofn.hwndOwner, {win::kFileDialogNameEdit, {}, true});
  return dialog;
}

std::string CurrentDirectory() {
  char current[win::MAX_PATH] = {};
  win::GetCurrentDirectory(sizeof current, current);
  return current;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The typed name in the folder, unless it names a drive or a server of its own, with the
// default extension when its last component has none.
std::string FullName(const std::string& folder, const std::string& name, const char* extension) {
  // In "C:\Docs" with the extension "txt", "a" becomes "C:\Docs\a.txt", while "D:\b.doc" stays as
  // typed.
  std::string full = name;
  const bool own_root =
      (name.size() >= 2 && name[1] == ':') || (!name.empty() && IsSeparator(name[0]));
  if (!own_root && !folder.empty())
    full = folder + (IsSeparator(folder.back()) ? "" : "\\") + name;
  const std::size_t last = full.find_last_of("\\/");
  // Only the last component is searched for a dot, so the one in "C:\v1.2\a" does not pass for an
  // extension.
  const std::string leaf = last == std::string::npos ? full : full.substr(last + 1);
  if (extension && *extension && leaf.find('.') == std::string::npos)
    full += std::string(".") + extension;
  return full;
}

}  // namespace
}  // namespace ui

namespace win {

BOOL GetSaveFileName(OPENFILENAME* ofn) {
  // Cleared before anything can fail, so that an earlier call's error is not taken for this one's.
  ui::last_error = 0;
  if (!ofn)
    return FALSE;
  const std::string folder = ofn->lpstrInitialDir && *ofn->lpstrInitialDir
                                 ? std::string(ofn->lpstrInitialDir)
                                 : ui::CurrentDirectory();
  // Stays IDCANCEL if the dialog can't be made, so the caller sees that as a cancel, with no error
  // set.
  INT_PTR answer = IDCANCEL;
  std::string name;
  // The lambda writes to locals by reference, so this relies on the call returning only once the
  // lambda has run.
  ui::RunOnGuiThread([&] {
    HWND dialog = ui::MakeDialog(*ofn, folder);
    if (!dialog)
      return;
    answer = ui::RunEditDialog(dialog, ofn->hwndOwner, &name);
  });
  if (answer != IDOK)
    return FALSE;
  const std::string full = ui::FullName(folder, name, ofn->lpstrDefExt);
  // The path needs one more byte for its NUL: 13 characters need nMaxFile of at least 14. On
  // failure the caller's buffer is left as it was.
  if (!ofn->lpstrFile || ofn->nMaxFile <= full.size()) {
    ui::last_error = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  full.copy(ofn->lpstrFile, full.size());
  ofn->lpstrFile[full.size()] = '\0';
  const std::size_t last = full.find_last_of("\\/");
  // For "C:\Docs\a.txt" the last separator is at 7 and the dot at 9, which gives a file offset of
  // 8 and an extension offset of 10.
  ofn->nFileOffset = static_cast<WORD>(last == std::string::npos ? 0 : last + 1);
  const std::size_t dot = full.rfind('.');
  // A dot before the file name belongs to a folder, so the extension offset is then 0.
  ofn->nFileExtension =
      static_cast<WORD>(dot == std::string::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
  if (!(ofn->Flags & OFN_NOCHANGEDIR) && ofn->nFileOffset > 0) {
    // A drive's root keeps its backslash.
    std::string chosen_folder = full.substr(0, ofn->nFileOffset);
    if (chosen_folder.size() > 3)
      chosen_folder.pop_back();
    SetCurrentDirectory(chosen_folder.c_str());
  }
  return TRUE;
}

DWORD CommDlgExtendedError() {
  return ui::last_error;
}

}  // namespace win
