/*
 * Fetches icons, colours and strings from a module's resources, and formats or splits texts.
 * SetWindowIcons builds on LoadIconResource, and the FormatString overload that takes an id gets
 * its format from LoadResourceString. Both overloads leave the work to VFormat. A missing text
 * comes back empty, while a missing colour throws.
 */
#include "shared/ui/resource_helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/mfc/exception.h"
#include "platform/res/image.h"
#include "platform/res/resource.h"
#include "platform/ui/icons.h"

namespace {

// Measures first and then writes: "%d files" with 12 gives a length of 8, so 9 bytes are reserved
// to fit the terminator, and the resize drops it again. An empty result and a formatting error
// both give an empty string.
std::string VFormat(const char* format, va_list arguments) {
  va_list copy;
  // The first vsnprintf uses up its argument list, so it works on a copy and the second gets the
  // original.
  va_copy(copy, arguments);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0)
    return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

win::HICON LoadIconResource(win::UINT id, bool large, bool* shared, win::HINSTANCE resources) {
  const char* name = win::MAKEINTRESOURCE(static_cast<win::WORD>(id));
  win::HICON icon = nullptr;
  if (!large)
    icon = static_cast<win::HICON>(
        win::LoadImage(resources, name, win::IMAGE_ICON, 16, 16, win::LR_SHARED));
  // Serves large icons, and small ones that LoadImage could not supply, which then come in the
  // system's default icon size.
  if (!icon)
    icon = win::LoadIcon(resources, name);
  if (shared)
    *shared = true;  // resource icons are shared by their module
  return icon;
}

bool SetWindowIcons(win::HWND window, win::UINT id, win::HINSTANCE resources) {
  win::HICON large = LoadIconResource(id, true, nullptr, resources);
  if (!large)
    return false;
  win::HICON small = LoadIconResource(id, false, nullptr, resources);
  win::SendMessage(window, win::WM_SETICON, win::ICON_SMALL, reinterpret_cast<win::LPARAM>(small));
  win::SendMessage(window, win::WM_SETICON, win::ICON_BIG, reinterpret_cast<win::LPARAM>(large));
  return true;
}

win::COLORREF LoadColorResource(win::UINT id, win::HINSTANCE resources) {
  auto bytes = win::LoadResourceBytes(resources, win::MAKEINTRESOURCE(static_cast<win::WORD>(id)),
                                      "COLORREF");
  if (!bytes)
    mfc::AfxThrowResourceException();
  win::COLORREF color = 0;
  if (bytes->size() >= sizeof color)
    std::memcpy(&color, bytes->data(), sizeof color);
  return color;
}

std::string LoadResourceString(win::UINT id, bool from_text_resource, win::HINSTANCE resources) {
  if (from_text_resource)
    return win::LoadResourceBytes(resources, win::MAKEINTRESOURCE(static_cast<win::WORD>(id)),
                                  "TEXT")
        .value_or(std::string());
  return win::LoadStringText(resources, id).value_or(std::string());
}

std::string FormatString(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = VFormat(format ? format : "", arguments);
  va_end(arguments);
  return text;
}

std::string FormatString(win::UINT id, ...) {
  std::string format = LoadResourceString(id);
  va_list arguments;
  va_start(arguments, id);
  std::string text = VFormat(format.c_str(), arguments);
  va_end(arguments);
  return text;
}

std::vector<std::string> TokenizeString(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(delimiters, start);
    if (end == std::string::npos)
      end = text.size();
    // Traced for "a,,b" split at commas: start 0 gives "a", start 2 finds a comma at once and adds
    // nothing, start 3 runs to the end and gives "b".
    if (end > start)
      tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}
