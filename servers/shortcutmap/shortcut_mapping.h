// ShortcutMapping: one shortcut file, the program it starts, the Start Menu group of that program
// and the migration scripts associated with the program.
#ifndef SERVERS_SHORTCUTMAP_SHORTCUT_MAPPING_H_
#define SERVERS_SHORTCUTMAP_SHORTCUT_MAPPING_H_

#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"
#include "shared/paths/file_path.h"

class ShortcutMapping : public win::ComObjectRoot, public win::DispatchImpl<IShortcutMapping> {
 public:
  static const win::InterfaceEntry* InterfaceMap();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  win::HRESULT get_Origin(win::INT* pVal) override;
  // E_INVALIDARG for a value outside 0 to 5, keeping the origin.
  win::HRESULT put_Origin(win::INT newVal) override;
  win::HRESULT get_ExecutablePath(win::BSTR* pVal) override;
  win::HRESULT put_ExecutablePath(win::BSTR newVal) override;
  win::HRESULT get_MenuFolderPath(win::BSTR* pVal) override;
  win::HRESULT put_MenuFolderPath(win::BSTR newVal) override;
  win::HRESULT get_ShortcutPath(win::BSTR* pVal) override;
  win::HRESULT put_ShortcutPath(win::BSTR newVal) override;
  win::HRESULT IsValid() override;
  win::HRESULT IsScriptValid() override;
  win::HRESULT EnterScriptPath(win::BSTR bstrScriptPath) override;
  win::HRESULT GetScriptPaths(win::SAFEARRAY** psaScriptPaths) override;
  win::HRESULT IsScriptAssociated(win::BSTR bstrScriptPath) override;
  win::HRESULT get_GenericShortcutPath(win::BSTR* pVal) override;
  win::HRESULT put_GenericShortcutPath(win::BSTR newVal) override;
  win::HRESULT get_MSITargetPath(win::BSTR* pVal) override;
  win::HRESULT put_MSITargetPath(win::BSTR newVal) override;

 private:
  // Keeps the text as given, without separator conversion.
  static win::HRESULT PutPath(win::BSTR text, FilePath* path);
  static win::HRESULT PutText(win::BSTR text, std::string* kept);

  win::INT origin_ = kNoOrigin;
  std::string msi_target_path_;
  std::string generic_shortcut_path_;
  FilePath executable_path_;
  FilePath menu_folder_path_;
  FilePath shortcut_path_;
  std::vector<FilePath> script_paths_;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_SHORTCUTMAP_SHORTCUT_MAPPING_H_
