// Superclasses: a window class registered under "<prefix>:<class>" as a copy of another, so that
// a control's windows have a class of their own while the original procedure draws them.
#ifndef PLATFORM_UI_SUPERCLASS_H_
#define PLATFORM_UI_SUPERCLASS_H_

#include <string>

namespace ui {

// Registers the superclass the first time (a copy of `class_name` without CS_GLOBALCLASS); its
// name, or empty when `class_name` is not a registered class.
std::string RegisterSuperclass(const std::string& prefix, const char* class_name);

}  // namespace ui

#endif  // PLATFORM_UI_SUPERCLASS_H_
