// The dialog template of a resource library read into its parts. Internal to platform/ui.
#ifndef PLATFORM_UI_DIALOG_TEMPLATE_H_
#define PLATFORM_UI_DIALOG_TEMPLATE_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace ui {

struct DialogItem {
  win::DWORD style = 0;
  win::DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  win::WORD id = 0;
  std::string class_name;  // a predefined class by its name ("Button" ...)
  std::string text;        // "#n" for an ordinal (an icon's resource id)
};

struct DialogTemplate {
  win::DWORD style = 0;
  win::DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  int font_points = 8;
  std::string font_face;
  std::vector<DialogItem> items;
};

// Nothing for bytes that are not a whole DLGTEMPLATE (texts in the ANSI code page).
std::optional<DialogTemplate> ParseDialogTemplate(const void* data, std::size_t size);

}  // namespace ui

#endif  // PLATFORM_UI_DIALOG_TEMPLATE_H_
