// One mapping of a shortcut map: a shortcut, the program it starts, the menu folder that holds it
// and the scripts associated with that program. A value wrapper around a mapping object of the
// shortcut map server: copies share the object. Travels as the "ScMg" archive record.
#ifndef ENGINE_SETTINGS_SHORTCUT_MAPPING_H_
#define ENGINE_SETTINGS_SHORTCUT_MAPPING_H_

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win/types.h"

class FilePath;
struct IShortcutMapping;
template <class T>
class TSafeArray;
namespace mfc {
class CArchive;
}

class ShortcutMapping {
 public:
  // With `create`, a new mapping object (ComException code 1 when it cannot be made).
  explicit ShortcutMapping(bool create = false);
  explicit ShortcutMapping(IShortcutMapping* mapping);
  ShortcutMapping(const ShortcutMapping& other);
  ShortcutMapping& operator=(const ShortcutMapping& other);
  ~ShortcutMapping();

  // Makes the mapping object unless one is held.
  void Create();
  bool HasInterface() const { return static_cast<bool>(mapping_); }
  // Origin, executable path and shortcut path are set.
  bool IsValid() const;

  // The getters of paths and texts answer empty when the call fails; every other failed call
  // throws ComException.
  std::int32_t GetOrigin() const;
  void SetOrigin(std::int32_t origin);
  FilePath GetExecutablePath() const;
  void SetExecutablePath(const FilePath& path);
  FilePath GetMenuFolderPath() const;
  void SetMenuFolderPath(const FilePath& path);
  FilePath GetShortcutPath() const;
  void SetShortcutPath(const FilePath& path);
  std::string GetGenericShortcutPath() const;
  void SetGenericShortcutPath(const std::string& path);
  std::string GetMSITargetPath() const;
  void SetMSITargetPath(const std::string& path);

  void EnterScriptPath(const FilePath& path);
  // True when the mapping has script paths; `paths` then holds them.
  bool GetScriptPaths(TSafeArray<win::BSTR>& paths) const;

  win::ComPtr<IShortcutMapping> GetInterface() const;
  void SetInterface(IShortcutMapping* mapping);

  // Writes "ScMg" version 3; reads versions 2 and 3 into a newly made mapping object.
  void Serialize(mfc::CArchive& archive);

 private:
  std::string GetText(win::HRESULT (IShortcutMapping::*getter)(win::BSTR*)) const;
  void SetText(win::HRESULT (IShortcutMapping::*setter)(win::BSTR), const std::string& text);
  void Write(mfc::CArchive& archive) const;
  void Read(mfc::CArchive& archive);

  win::ComPtr<IShortcutMapping> mapping_;
};

#endif  // ENGINE_SETTINGS_SHORTCUT_MAPPING_H_
