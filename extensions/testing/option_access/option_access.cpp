// A stand-in for the outside options-access library ("KyvOptionAccess.dll") that tests put beside
// a host program. It answers from section "Options" of "KyvOptionAccess.ini" beside itself: an
// option missing there is left as the caller had it.
#include <algorithm>
#include <optional>
#include <string>

#include "platform/win/library.h"
#include "platform/win/profile.h"
#include "platform/win/types.h"

#define OPTION_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kSection[] = "Options";

std::string SettingsFile() {
  win::HMODULE self = nullptr;
  win::GetModuleHandleEx(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<const char*>(&SettingsFile), &self);
  char path[win::MAX_PATH] = {};
  std::string file(path, win::GetModuleFileName(self, path, sizeof path));
  return file.substr(0, file.rfind('.')) + ".ini";
}

// The option's text; nothing when the file does not hold it.
std::optional<std::string> ReadOption(const char* name) {
  constexpr char kMissing[] = "\x01";
  char found[win::MAX_PATH] = {};
  win::GetPrivateProfileString(kSection, name, kMissing, found, sizeof found,
                               SettingsFile().c_str());
  if (std::string(found) == kMissing)
    return std::nullopt;
  return std::string(found);
}

}  // namespace

OPTION_EXPORT win::BOOL GetStringOption(int, const char* name, char* text, win::DWORD* size) {
  if (!name || !text || !size || *size == 0)
    return win::FALSE;
  std::optional<std::string> value = ReadOption(name);
  if (!value)
    return win::FALSE;
  value->resize(std::min<std::size_t>(value->size(), *size - 1));
  value->copy(text, value->size());
  text[value->size()] = '\0';
  return win::TRUE;
}

OPTION_EXPORT win::BOOL GetBoolOption(const char* name, win::BOOL* value) {
  if (!name || !value)
    return win::FALSE;
  std::optional<std::string> found = ReadOption(name);
  if (!found)
    return win::FALSE;
  *value = *found != "0" ? win::TRUE : win::FALSE;
  return win::TRUE;
}
