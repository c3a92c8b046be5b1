/*
 * Asks for the name of the file to write and lets the wizard go on only once that name is usable.
 * GoNext and OnFinishButton both pass through Validate, which reads the edit, has CheckPath turn
 * the entry into a full path, stores it in the property bag and runs the flow's tasks. CheckPath
 * may ask to create the folder or replace a file, and a refusal keeps the user on the page.
 * file_name_ mirrors the edit: UpdateData(true) reads it, UpdateData(false) writes it back.
 */
#include "wizard/ui/pages/file_name_page.h"

#include <algorithm>
#include <vector>

#include "platform/ui/file_dialog.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/paths.h"
#include "shared/files/volume_access.h"
#include "shared/paths/file_path.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/tasks/kyv_file_tasks.h"
#include "wizard/ui/pages/page_texts.h"

namespace {

constexpr int kHintText = 3754;
constexpr int kLabelText = 3755;
constexpr win::UINT kInvalidPath = 1023;
constexpr win::UINT kDefaultExtension = 1024;
constexpr win::UINT kFilter = 1025;
constexpr win::UINT kAskReplace = 1033;
constexpr win::UINT kCannotCreateFile = 1130;
constexpr win::UINT kAskCreateFolder = 1131;
constexpr win::UINT kCannotCreateFolder = 1132;
// The characters a file name may not hold.
constexpr char kRefused[] = "\\/:*?\"<>|";
constexpr char kExtension[] = "exe";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Splits at the last separator when something follows the first one.
void Split(const std::string& text, std::string* folder, std::string* name) {
  // "C:\data\x" gives "C:\data" and "x", and "C:\x" gives "C:" and "x", the folder without its
  // backslash. "report" has no folder. "C:\" has nothing after its first separator, so it all
  // becomes the name, which CheckPath then refuses for its characters.
  const std::size_t first = text.find_first_of("\\/");
  if (first == std::string::npos || first + 1 >= text.size()) {
    folder->clear();
    *name = text;
    return;
  }
  const std::size_t last = text.find_last_of("\\/");
  *folder = text.substr(0, last);
  *name = text.substr(last + 1);
}

int CountSeparators(const std::string& text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), IsSeparator));
}

void Warn(const std::string& text) {
  QuorMessageBox(text, win::MB_ICONWARNING);
}

bool AskYes(const std::string& text) {
  // Any answer other than Yes counts as a refusal.
  return QuorMessageBox(text, win::MB_YESNO | win::MB_ICONQUESTION).GetAnswer() == win::IDYES;
}

}  // namespace

FileNamePage::FileNamePage() : ReadyCheckPage(kTemplate, kPageBitmap, "FileNamePage") {}

void FileNamePage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kNameEdit, name_edit_);
  mfc::DDX_Control(exchange, kHintText, hint_text_);
  mfc::DDX_Control(exchange, kLabelText, label_text_);
  mfc::DDX_Control(exchange, kBrowseButton, browse_button_);
  mfc::DDX_Text(exchange, kNameEdit, file_name_);
}

bool FileNamePage::OnInitDialog() {
  GrellPage::OnInitDialog();
  using namespace page_texts;
  SetTitle(*this, 1031);
  const std::string app = LoadResourceString(kAppName);
  SetDescription(*this, FormatString(1028u, Lower(kDeferred).c_str(), app.c_str()));
  hint_text_.SetWindowText(LoadResourceString(1029).c_str());
  label_text_.SetWindowText(LoadResourceString(1030).c_str());
  browse_button_.SetWindowText(LoadResourceString(1004).c_str());
  for (TalvoraStaticControl* text : {&hint_text_, &label_text_}) {
    text->SetWeight(kTextWeight);
    text->SetPointSize(kTextPoints);
  }
  return true;
}

bool FileNamePage::OnSetActive() {
  if (!GrellPage::OnSetActive())
    return false;
  CGrellApp* app = CGrellApp::GetApp();
  if (!app)
    return true;
  // A name already in the bag replaces what the edit shows; otherwise the edit keeps its text.
  if (bag_properties::Has(&app->GetPropertyBag(), bag_properties::kKYVFileName)) {
    file_name_ = bag_properties::GetText(&app->GetPropertyBag(), bag_properties::kKYVFileName);
    UpdateData(false);
  }
  // The flow's tasks ran already (the user came back): the next check writes the file again.
  GrellTaskRunner& runner = app->GetTaskRunner();
  if (runner.GetForegroundTasks().empty() && runner.GetBackgroundTasks().empty())
    runner.AddTask(std::make_unique<ModifyKYVTask>(), false);
  return true;
}

void FileNamePage::GoNext() {
  if (Validate())
    GrellPage::GoNext();
}

bool FileNamePage::OnFinishButton() {
  return Validate() && GrellPage::OnFinishButton();
}

bool FileNamePage::Validate() {
  UpdateData(true);
  bool result = false;
  {
    BusyScope busy(this);
    CGrellApp* app = CGrellApp::GetApp();
    if (app && !file_name_.empty() && CheckPath()) {
      // Stored before the tasks run, so that they can find the new name in the bag.
      bag_properties::SetText(app->GetPropertyBag(), bag_properties::kKYVFileName, file_name_);
      result = app->GetTaskRunner().RunTasks(app->GetState(), false, false);
    }
  }
  // An empty name fails without a message.
  if (!result)
    name_edit_.SetFocus();
  return result;
}

bool FileNamePage::CheckPath() {
  std::string folder, name;
  Split(file_name_, &folder, &name);
  if (name.find_first_of(kRefused) != std::string::npos) {
    Warn(LoadResourceString(kInvalidPath));
    return false;
  }
  const FilePath path(folder);
  if (folder.empty()) {
    // A bare name such as "report" goes to the user's personal folder.
    folder = FilePath::GetPersonalFolder().GetString();
  } else if (path.GetKind() == FilePath::kDriveRelative && folder.size() == 2) {
    // Split left "C:" of "C:\x"; the backslash makes it the drive's root instead of the current
    // folder on that drive. A longer drive-relative folder such as "C:sub" falls to the next
    // branch and is refused.
    folder += '\\';
  } else if (path.GetKind() != FilePath::kDriveAbsolute && path.GetKind() != FilePath::kUNC) {
    Warn(LoadResourceString(kInvalidPath));
    return false;
  }
  if (!EnsureFolder(folder))
    return false;
  char temporary[win::MAX_PATH] = {};
  // With 0 as its number GetTempFileName really creates the file, which proves that the folder can
  // be written to. The folder must exist by now, and the probe file has to be deleted afterwards.
  if (win::GetTempFileName(folder.c_str(), "kyv", 0, temporary) == 0) {
    Warn(LoadResourceString(kCannotCreateFile));
    return false;
  }
  win::DeleteFile(temporary);
  FilePath full(folder);
  full.Append(name);
  // Any extension but "exe" (in any case) gets ".exe" after it.
  const std::string extension = full.GetExtension();
  // "report" becomes "report.exe", "report.txt" becomes "report.txt.exe", and "report.EXE" stays
  // as it is.
  if (extension.empty())
    full.SetExtension(kExtension);
  else if (!win::NamesEqual(extension, kExtension))
    full = FilePath(full.GetString() + "." + kExtension);
  file_name_ = full.GetString();
  // The edit shows the full path before the replace question, so a user who answers No can change
  // it from there.
  UpdateData(false);
  return ConfirmOverwrite(file_name_);
}

bool FileNamePage::EnsureFolder(const std::string& folder) {
  if (FolderExists(folder))
    return true;
  // "\\server" has two separators and names no share, so there is nothing a folder could be
  // created in. "\\server\share" has three.
  if (FilePath(folder).GetKind() == FilePath::kUNC && CountSeparators(folder) < 3) {
    Warn(LoadResourceString(kInvalidPath));
    return false;
  }
  if (!AskYes(FormatString(kAskCreateFolder, folder.c_str())))
    return false;
  if (!FilePath(folder).CreateDirectory()) {
    Warn(LoadResourceString(kCannotCreateFolder));
    return false;
  }
  return true;
}

bool FileNamePage::FolderExists(const std::string& folder) {
  const FilePath path(folder);
  if (path.GetKind() == FilePath::kUNC) {
    const int separators = CountSeparators(folder);
    if (separators < 3)
      return false;
    // Exactly three separators mean the share itself, which is checked as a volume; deeper paths
    // go on to the file search below.
    if (separators == 3)
      return VolumeAccess(folder).IsValid();
  }
  // FindFirstFile can't find a root such as "C:\", since a root has no directory entry of its own,
  // so the volume is asked instead.
  if (path.GetTrailingSeparatorState() == FilePath::kRootOnly)
    return VolumeAccess(folder).Exists();
  win::WIN32_FIND_DATA found{};
  win::HANDLE search = win::FindFirstFile(folder.c_str(), &found);
  if (search == win::INVALID_HANDLE_VALUE)
    return false;
  win::FindClose(search);
  return true;
}

bool FileNamePage::ConfirmOverwrite(const std::string& full_name) {
  win::WIN32_FIND_DATA found{};
  win::HANDLE search = win::FindFirstFile(full_name.c_str(), &found);
  if (search == win::INVALID_HANDLE_VALUE)
    return true;
  win::FindClose(search);
  return AskYes(FormatString(kAskReplace, full_name.c_str()));
}

void FileNamePage::Browse() {
  UpdateData(true);
  std::string folder, name;
  Split(file_name_, &folder, &name);
  char current[win::MAX_PATH] = {};
  // The save dialog can change the process's current directory, so it is kept here and put back
  // below, after a cancel too.
  win::GetCurrentDirectory(sizeof current, current);
  std::string filter = LoadResourceString(kFilter);
  // OPENFILENAME wants its filter parts separated by null characters, which the resource text
  // writes as '|'. c_str() adds the closing null.
  std::replace(filter.begin(), filter.end(), '|', '\0');
  const std::string extension = LoadResourceString(kDefaultExtension);
  std::vector<char> chosen(win::MAX_PATH, '\0');
  // Only the name goes into the buffer; the folder is passed as lpstrInitialDir. At most size - 1
  // characters are copied into the zero-filled buffer, so a 300-character name is cut to 259 and
  // still ends in a null.
  name.copy(chosen.data(), std::min<std::size_t>(name.size(), chosen.size() - 1));
  win::OPENFILENAME ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = chosen.data();
  ofn.nMaxFile = static_cast<win::DWORD>(chosen.size());
  ofn.lpstrInitialDir = folder.c_str();
  // No overwrite prompt is requested; ConfirmOverwrite asks that question when the page is
  // validated.
  ofn.Flags = win::OFN_HIDEREADONLY;
  ofn.lpstrDefExt = extension.c_str();
  if (win::GetSaveFileName(&ofn)) {
    file_name_ = chosen.data();
    UpdateData(false);
  }
  win::SetCurrentDirectory(current);
}

bool FileNamePage::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  const int id = win::LOWORD(wparam);
  const int code = win::HIWORD(wparam);
  if (id == kBrowseButton && code == win::BN_CLICKED) {
    Browse();
    return true;
  }
  if (id == kNameEdit && code == win::EN_SETFOCUS) {
    // Selects the whole text, so typing replaces it. This also happens when Validate moves the
    // focus back here after a failure.
    name_edit_.SendMessage(win::EM_SETSEL, 0, -1);
    name_edit_.SendMessage(win::EM_SCROLLCARET);
    return true;
  }
  return GrellPage::OnCommand(wparam, lparam);
}
