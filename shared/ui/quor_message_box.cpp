/*
 * Shows a message box during construction and keeps its answer for the caller to fetch. Both
 * constructors end in Show, which puts the modal-loop steps of the base class around the box. The
 * system-error functions join a text with the last error's message and go the same way.
 */
#include "shared/ui/quor_message_box.h"

#include <cstdio>

#include "platform/res/resource.h"
#include "platform/ui/app.h"
#include "shared/errors/system_error.h"

QuorMessageBox::QuorMessageBox(const std::string& text, win::UINT type, win::UINT help_id)
    : QuorDialog(0) {
  Show(text, type, help_id);
}

QuorMessageBox::QuorMessageBox(win::UINT id,
                               win::UINT type,
                               win::UINT help_id,
                               win::HINSTANCE resources)
    : QuorDialog(0, nullptr, resources) {
  Show(win::LoadStringText(resources, id).value_or(std::string()), type, help_id);
}

void QuorMessageBox::Show(const std::string& text, win::UINT type, win::UINT help_id) {
  if (IsQuiet()) {
    answer_ = GetQuietAnswer(type);
    return;
  }
  win::MessageBeep(type & win::MB_ICONMASK);
  BeginModalLoop();
  answer_ = mfc::AfxMessageBox(text.c_str(), type, help_id);
  EndModalLoop();
}

int SystemErrorMessageBox::ShowLastError(const std::string& text) {
  std::string message = SystemError::Last().Message();
  std::string shown = text.empty() ? message : text + " " + message;
  return QuorMessageBox(shown, win::MB_ICONINFORMATION).GetAnswer();
}

int SystemErrorMessageBox::ShowLastError() {
  return ShowLastError(std::string());
}

int SystemErrorMessageBox::ShowLastError(win::UINT id, win::HINSTANCE resources) {
  // Loading the string can change the thread's last error, so it is saved here and put back before
  // the overload reads it again.
  SystemError last = SystemError::Last();
  std::string text;
  if (auto loaded = win::LoadStringText(resources, id)) {
    text = *loaded;
  } else {
    // The prefix takes 14 characters, a 32-bit number at most 10 and the terminator 1, so 25 bytes
    // are enough.
    char numbered[32];
    std::snprintf(numbered, sizeof numbered, "Win32 error # %lu", static_cast<unsigned long>(id));
    text = numbered;
  }
  SystemError::SetLast(last);
  return ShowLastError(text);
}
