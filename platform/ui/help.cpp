/*
 * Keeps the recorded help calls and the windows' context help ids in one process-wide object
 * behind one mutex. WinHelp appends to the list of calls, WinHelpCalls copies it out under the
 * lock, and ForgetWinHelpCalls empties it while the ids stay.
 */
#include "platform/ui/help.h"

#include <map>
#include <mutex>

#include "platform/win/error.h"
#include "platform/win/window.h"

namespace {

struct HelpRecords {
  std::mutex lock;
  std::vector<ui::WinHelpCall> calls;
  std::map<win::HWND, win::DWORD> context_ids;
};

HelpRecords& Records() {
  // Never freed, so calls made while statics are destroyed still find it.
  static auto* records = new HelpRecords;
  return *records;
}

}  // namespace

namespace win {

BOOL WinHelp(HWND, const char* file, UINT command, ULONG_PTR data) {
  HelpRecords& records = Records();
  std::lock_guard guard(records.lock);
  records.calls.push_back(ui::WinHelpCall{file ? file : "", command, data});
  return TRUE;
}

BOOL SetWindowContextHelpId(HWND hwnd, DWORD id) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  HelpRecords& records = Records();
  std::lock_guard guard(records.lock);
  // Windows that are gone leave their ids behind; drop them as new ones come.
  std::erase_if(records.context_ids, [](const auto& entry) { return !IsWindow(entry.first); });
  records.context_ids[hwnd] = id;
  return TRUE;
}

DWORD GetWindowContextHelpId(HWND hwnd) {
  HelpRecords& records = Records();
  std::lock_guard guard(records.lock);
  auto found = records.context_ids.find(hwnd);
  // An id whose window is gone may still be in the map; the IsWindow test makes it read as 0.
  return found != records.context_ids.end() && IsWindow(hwnd) ? found->second : 0;
}

}  // namespace win

namespace ui {

std::vector<WinHelpCall> WinHelpCalls() {
  HelpRecords& records = Records();
  std::lock_guard guard(records.lock);
  return records.calls;
}

void ForgetWinHelpCalls() {
  HelpRecords& records = Records();
  std::lock_guard guard(records.lock);
  records.calls.clear();
}

}  // namespace ui
