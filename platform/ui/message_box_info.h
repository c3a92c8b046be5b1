// What a message box of the layer keeps about itself. Internal to platform/ui.
#ifndef PLATFORM_UI_MESSAGE_BOX_INFO_H_
#define PLATFORM_UI_MESSAGE_BOX_INFO_H_

#include <string>

#include "platform/win/types.h"

namespace ui {

struct MessageBoxInfo {
  std::string text;
  win::UINT type = 0;
  int default_id = 0;
};

// The box's own description; null for any other window.
const MessageBoxInfo* FindMessageBoxInfo(win::HWND window);

}  // namespace ui

#endif  // PLATFORM_UI_MESSAGE_BOX_INFO_H_
