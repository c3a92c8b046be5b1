/*
 * Sees to it that the right disk is in the drive before a medium of a spanned set is used.
 * SetBasePath fixes the name from which GetMediumName derives the others, and AskForMedium checks
 * that name against the volume, prompting until the medium or enough room is there or the user
 * cancels. The prompt goes through one host record shared by the whole process, which
 * SetPromptHost can replace.
 */
#include "engine/kyvfile/vrnl_spanning_ui.h"

#include <cstdio>

#include "platform/ui/app.h"
#include "platform/ui/gui.h"
#include "platform/ui/user.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "shared/errors/system_error.h"
#include "shared/files/volume_access.h"
#include "shared/ui/file_ctrl_dialog.h"
#include "shared/ui/resource_helpers.h"

namespace {

// Engine texts: "Insert spanned disk: %u" and
// "Insert disk: %u (minimum free space required: %u Kb)".
constexpr win::UINT kInsertSpannedDiskString = 9901;
constexpr win::UINT kInsertDiskString = 9902;
// Only shown in the prompt; the check itself uses kMinimumFreeSpace, 5120 bytes, so the two have
// to change together.
constexpr unsigned kMinimumFreeSpaceKb = 5;

int ShowEnginePrompt(const std::string& text) {
  // With nobody to insert a disk the prompt's answer is Cancel, so that the run ends with its
  // error instead of asking again for ever; a scripted answer still comes first.
  if (ui::IsUnattended()) {
    return win::MessageBox(nullptr, text.c_str(), mfc::AfxGetAppName(),
                           win::MB_ICONWARNING | win::MB_OKCANCEL | win::MB_DEFBUTTON2);
  }
  return ShowFileCtrlDialog(text);
}

VRNLSpanningUI::PromptHost& Host() {
  static VRNLSpanningUI::PromptHost host{kInsertSpannedDiskString, kInsertDiskString,
                                         &ShowEnginePrompt};
  return host;
}

bool FileExists(const std::string& name) {
  const win::DWORD attributes = win::GetFileAttributes(name.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         !(attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool AsksForMedia(const std::string& name) {
  switch (VolumeAccess(name).Type()) {
    case VolumeAccess::kRemovable:
    case VolumeAccess::kCdRom:
    case VolumeAccess::kFloppy:
      return true;
    default:
      return false;
  }
}

}  // namespace

void VRNLSpanningUI::SetBasePath(std::string_view path) {
  base_path_ = std::string(path);
  win::WIN32_FIND_DATA found{};
  win::HANDLE find = win::FindFirstFile(base_path_.c_str(), &found);
  if (find == win::INVALID_HANDLE_VALUE)
    return;
  win::FindClose(find);
  // Only the last part of the path is replaced; the folders keep the spelling they came with.
  const std::size_t slash = base_path_.find_last_of("\\/");
  base_path_ = slash == std::string::npos ? std::string(found.cFileName)
                                          : base_path_.substr(0, slash + 1) + found.cFileName;
}

std::string VRNLSpanningUI::GetMediumName(unsigned n) {
  if (n == 1)
    return base_path_;
  char number[16];
  std::snprintf(number, sizeof number, "%.3u", n);
  medium_name_ = base_path_ + number + ".skyv";
  return medium_name_;
}

VRNLSpanningUI::PromptHost VRNLSpanningUI::SetPromptHost(const PromptHost& host) {
  const PromptHost previous = Host();
  Host() = host;
  return previous;
}

bool VRNLSpanningUI::Prompt(bool spanned_disk, unsigned n) {
  const PromptHost& host = Host();
  // Both texts get both values; the spanned-disk text has one placeholder and leaves the second
  // unused.
  const std::string text =
      FormatString(spanned_disk ? host.insert_spanned_disk_string : host.insert_disk_string, n,
                   kMinimumFreeSpaceKb);
  return host.prompt(text) == win::IDOK;
}

bool VRNLSpanningUI::HasRoomFor(const std::string& name) {
  return Access() && Access()->GetFreeSpace(&name) >= kMinimumFreeSpace;
}

bool VRNLSpanningUI::AskForMedium(unsigned n, bool must_exist, bool is_new) {
  // The file checks and the prompt can change the last error, so the caller's value is kept and
  // put back at the end.
  const SystemError last = SystemError::Last();
  const std::string name = GetMediumName(n);
  bool answer = true;
  if (!AsksForMedia(name)) {
    answer = true;
  } else if (must_exist) {
    while (!FileExists(name) && Prompt(true, n)) {
    }
    // The loop ends on a found file or on Cancel, so the file is looked for once more to tell
    // which; a medium put in before Cancel still counts.
    answer = FileExists(name);
  } else if (is_new && !FileExists(name) && !HasRoomFor(name)) {
    answer = false;
    while (Prompt(false, n)) {
      // After OK a disk without room leads to the next prompt; a file already under this name
      // needs no free space.
      if (FileExists(name) || HasRoomFor(name)) {
        answer = true;
        break;
      }
    }
  }
  SystemError::SetLast(last);
  return answer;
}
