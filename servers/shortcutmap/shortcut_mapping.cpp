/*
 * Keeps the facts about one shortcut and hands them out as COM texts. Texts are held as ANSI
 * strings or paths: the setters convert through PutPath or PutText and change a member only once
 * the conversion has succeeded, and the getters go through CopyTextOut. A mapping is filled step
 * by step in whatever order suits, and IsValid and IsScriptValid judge afterwards whether enough
 * has been set.
 */
#include "servers/shortcutmap/shortcut_mapping.h"

#include <algorithm>
#include <new>
#include <optional>

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "servers/shortcutmap/shortcut_texts.h"

const win::InterfaceEntry* ShortcutMapping::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<ShortcutMapping, win::IUnknown, IShortcutMapping>(),
      win::InterfaceEntryOf<ShortcutMapping, win::IDispatch, IShortcutMapping>(),
      win::InterfaceEntryOf<ShortcutMapping, IShortcutMapping>(),
      win::AggregateEntryOf<ShortcutMapping, win::IMarshal, &ShortcutMapping::marshaler_>(),
      {}};
  return map;
}

// The marshaler is aggregated under this object's controlling unknown and answers for IMarshal, so
// apartments of one process share a direct pointer to the mapping.
win::HRESULT ShortcutMapping::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void ShortcutMapping::FinalRelease() {
  marshaler_ = nullptr;
}

win::HRESULT ShortcutMapping::PutPath(win::BSTR text, FilePath* path) {
  std::optional<std::string> converted = win::BstrToAnsi(text);
  if (!converted)
    return win::E_INVALIDARG;
  *path = FilePath(Path(std::move(*converted)));
  return win::S_OK;
}

win::HRESULT ShortcutMapping::PutText(win::BSTR text, std::string* kept) {
  std::optional<std::string> converted = win::BstrToAnsi(text);
  if (!converted)
    return win::E_INVALIDARG;
  *kept = std::move(*converted);
  return win::S_OK;
}

win::HRESULT ShortcutMapping::get_Origin(win::INT* pVal) {
  if (!pVal)
    return win::E_POINTER;
  *pVal = origin_;
  return win::S_OK;
}

win::HRESULT ShortcutMapping::put_Origin(win::INT newVal) {
  // The range is 0 to 5, both included; -1 and 6 are refused.
  if (newVal < kNoOrigin || newVal > kLastOrigin)
    return win::E_INVALIDARG;
  origin_ = newVal;
  return win::S_OK;
}

win::HRESULT ShortcutMapping::get_ExecutablePath(win::BSTR* pVal) {
  return CopyTextOut(executable_path_.GetString(), pVal);
}

win::HRESULT ShortcutMapping::put_ExecutablePath(win::BSTR newVal) {
  return PutPath(newVal, &executable_path_);
}

win::HRESULT ShortcutMapping::get_MenuFolderPath(win::BSTR* pVal) {
  return CopyTextOut(menu_folder_path_.GetString(), pVal);
}

win::HRESULT ShortcutMapping::put_MenuFolderPath(win::BSTR newVal) {
  return PutPath(newVal, &menu_folder_path_);
}

win::HRESULT ShortcutMapping::get_ShortcutPath(win::BSTR* pVal) {
  return CopyTextOut(shortcut_path_.GetString(), pVal);
}

win::HRESULT ShortcutMapping::put_ShortcutPath(win::BSTR newVal) {
  return PutPath(newVal, &shortcut_path_);
}

win::HRESULT ShortcutMapping::IsValid() {
  // Looks only at whether the values are set, not at the disk. The menu folder, generic path and
  // MSI target may stay empty.
  return origin_ != kNoOrigin && !executable_path_.IsEmpty() && !shortcut_path_.IsEmpty()
             ? win::S_OK
             : win::S_FALSE;
}

win::HRESULT ShortcutMapping::IsScriptValid() {
  return IsValid() == win::S_OK && !script_paths_.empty() ? win::S_OK : win::S_FALSE;
}

win::HRESULT ShortcutMapping::EnterScriptPath(win::BSTR bstrScriptPath) {
  FilePath path;
  // Converted into a local path first, so that a text that fails adds no element.
  if (win::HRESULT hr = PutPath(bstrScriptPath, &path); win::FAILED(hr))
    return hr;
  try {
    // Duplicates are kept: a path entered twice is listed twice by GetScriptPaths. An exception
    // must not cross the COM boundary, so a failed allocation becomes a result code; the list is
    // then unchanged.
    script_paths_.push_back(std::move(path));
  } catch (const std::bad_alloc&) {
    return win::E_OUTOFMEMORY;
  }
  return win::S_OK;
}

win::HRESULT ShortcutMapping::GetScriptPaths(win::SAFEARRAY** psaScriptPaths) {
  if (IsBadOutPointer(psaScriptPaths))
    return win::E_POINTER;
  // The out pointer is not written in this case, so callers should set it to null beforehand.
  if (script_paths_.empty())
    return win::S_FALSE;
  win::SAFEARRAY* paths =
      win::SafeArrayCreateVector(win::VT_BSTR, 0, static_cast<win::ULONG>(script_paths_.size()));
  if (!paths)
    return win::E_OUTOFMEMORY;
  for (win::LONG index = 0; index < static_cast<win::LONG>(script_paths_.size()); ++index) {
    // SafeArrayPutElement stores a copy of the string, so this one is freed at the end of each
    // round.
    win::UniqueBstr text(win::AnsiToBstr(script_paths_[index].GetString()));
    if (!text.Get() || win::FAILED(win::SafeArrayPutElement(paths, &index, text.Get()))) {
      // Destroying the array also frees the strings already in it. The out pointer is set only
      // once the array is complete.
      win::SafeArrayDestroy(paths);
      return win::E_OUTOFMEMORY;
    }
  }
  *psaScriptPaths = paths;
  return win::S_OK;
}

win::HRESULT ShortcutMapping::IsScriptAssociated(win::BSTR bstrScriptPath) {
  FilePath path;
  // EnterScriptPath refuses such a text too, so it cannot be in the list, and the answer is a
  // plain no.
  if (win::FAILED(PutPath(bstrScriptPath, &path)))
    return win::S_FALSE;
  return std::find(script_paths_.begin(), script_paths_.end(), path) != script_paths_.end()
             ? win::S_OK
             : win::S_FALSE;
}

win::HRESULT ShortcutMapping::get_GenericShortcutPath(win::BSTR* pVal) {
  return CopyTextOut(generic_shortcut_path_, pVal);
}

win::HRESULT ShortcutMapping::put_GenericShortcutPath(win::BSTR newVal) {
  // Null is an error of its own here, while put_MSITargetPath leaves null to the conversion.
  if (!newVal)
    return win::E_POINTER;
  return PutText(newVal, &generic_shortcut_path_);
}

win::HRESULT ShortcutMapping::get_MSITargetPath(win::BSTR* pVal) {
  return CopyTextOut(msi_target_path_, pVal);
}

win::HRESULT ShortcutMapping::put_MSITargetPath(win::BSTR newVal) {
  return PutText(newVal, &msi_target_path_);
}
