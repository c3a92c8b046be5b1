/*
 * Looks a superclass up by its full name and registers it only when that fails, so repeated calls
 * give the same name.
 */
#include "platform/ui/superclass.h"

#include "platform/ui/window_host.h"
#include "platform/win/window.h"

namespace ui {
namespace {

constexpr win::UINT kGlobalClass = 0x4000;  // CS_GLOBALCLASS

}  // namespace

std::string RegisterSuperclass(const std::string& prefix, const char* class_name) {
  RegisterWindowClasses();
  const std::string name = prefix + ":" + class_name;
  win::WNDCLASSEX info{};
  if (win::GetClassInfoEx(nullptr, name.c_str(), &info))
    return name;
  // Fills info from the source class; everything but the name and one style bit is registered
  // unchanged.
  if (!win::GetClassInfoEx(nullptr, class_name, &info))
    return std::string();
  info.lpszClassName = name.c_str();
  info.style &= ~kGlobalClass;
  win::RegisterClassEx(&info);
  return name;
}

}  // namespace ui
