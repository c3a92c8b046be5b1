#include <string>

#include "platform/win/format_message.h"
#include "platform/win/local_memory.h"
#include "shared/errors/system_error.h"

std::string SystemError::Message(bool numeric) const {
  std::string text;
  char* buffer = nullptr;
  const win::DWORD length = win::FormatMessage(
      win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS |
          win::FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, error_, win::LANG_USER_DEFAULT, reinterpret_cast<char*>(&buffer), 0, nullptr);
  if (buffer) {
    // Each CR LF pair becomes one blank.
    for (win::DWORD i = 0; i < length; ++i) {
      if (buffer[i] == '\r' && i + 1 < length && buffer[i + 1] == '\n') {
        text.push_back(' ');
        ++i;
      } else {
        text.push_back(buffer[i]);
      }
    }
    win::LocalFree(buffer);
  }
  if (error_ != 0 && (text.empty() || numeric)) {
    text = error_ == kFileCorrupt ? "File corrupt, can not continue."
                                  : "Win32 error # " + std::to_string(error_);
  }
  return text;
}
