/*
 * Finds the two installer calls at run time instead of linking to them, so a machine without them
 * merely gets empty results. A lookup has two steps: the shortcut yields product, feature and
 * component, and these yield the path.
 */
#include "servers/shortcutmap/msi_shortcut_resolver.h"

#include "platform/win/library.h"
#include "shared/paths/file_path.h"

namespace {

constexpr win::DWORD kBufferSize = 260;
// The component is provided only when it is installed: no installation source is asked for.
constexpr win::DWORD kNoSourceResolution = static_cast<win::DWORD>(-3);

}  // namespace

MsiShortcutResolver::MsiShortcutResolver() : library_(win::LoadLibrary("msi.dll")) {
  if (!library_)
    return;
  // Either lookup may give null, so IsUsable tests both pointers before Resolve calls through
  // them.
  get_shortcut_target_ = reinterpret_cast<GetShortcutTargetCall>(
      win::GetProcAddress(library_, "MsiGetShortcutTargetA"));
  provide_component_ =
      reinterpret_cast<ProvideComponentCall>(win::GetProcAddress(library_, "MsiProvideComponentA"));
}

MsiShortcutResolver::~MsiShortcutResolver() {
  if (library_)
    win::FreeLibrary(library_);
}

bool MsiShortcutResolver::IsUsable() const {
  return library_ && get_shortcut_target_ && provide_component_;
}

std::string MsiShortcutResolver::Resolve(const FilePath& shortcut) const {
  if (!IsUsable())
    return std::string();
  char product[kBufferSize] = {};
  char feature[kBufferSize] = {};
  char component[kBufferSize] = {};
  char path[kBufferSize] = {};
  if (get_shortcut_target_(shortcut.GetString().c_str(), product, feature, component) != 0)
    return std::string();
  // Passes in the room in the path buffer; the call writes the length back, hence a fresh variable
  // each time.
  win::DWORD size = kBufferSize;
  if (provide_component_(product, feature, component, kNoSourceResolution, path, &size) != 0)
    return std::string();
  path[kBufferSize - 1] = '\0';
  return path;
}
