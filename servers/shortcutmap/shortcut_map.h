// ShortcutMap: an ordered list of shortcut mappings with an optional child map, filled from the
// machine's special folders and searched by program, script, shortcut or installer target.
#ifndef SERVERS_SHORTCUTMAP_SHORTCUT_MAP_H_
#define SERVERS_SHORTCUTMAP_SHORTCUT_MAP_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "servers/shortcutmap/shortcut_map_access.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"
#include "servers/shortcutmap/shortcut_scanner.h"
#include "shared/process/status.h"

class ShortcutMap : public win::ComObjectRoot,
                    public win::DispatchImpl<IShortcutMap>,
                    public IShortcutMapList {
 public:
  static const win::InterfaceEntry* InterfaceMap();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  win::HRESULT get_ChildMap(IShortcutMap** ppiChildMap) override;
  // E_INVALIDARG for a map whose chain of child maps leads back to this one.
  win::HRESULT put_ChildMap(IShortcutMap* piChildMap) override;
  win::HRESULT CreateChildMap(IShortcutMap** ppiChildMap) override;
  win::HRESULT NumMappings(win::LONG fIncludeChildren, win::INT* piMappings) override;
  win::HRESULT CreateCompatableMap(IShortcutMap** ppiShortcutMap) override;
  // E_INVALIDARG for an object that is no status object; E_FAIL when cancelled.
  win::HRESULT InitializeDefaults(win::IUnknown* pITalvoraStatus) override;
  win::HRESULT InitializeSpecialFolderDefaults(win::IUnknown* pITalvoraStatus,
                                               win::BSTR bstrCurrentUser) override;
  win::HRESULT Enter(IShortcutMapping* pIShortcutMapping) override;
  // E_INVALIDARG for an iterator of another implementation, of no map in the chain, or at an end.
  win::HRESULT Remove(IShortcutMapIterator* piShortcutMapIterator) override;
  win::HRESULT GetIterator(win::LONG fIncludeChildren, IShortcutMapIterator** ppiIterator) override;
  win::HRESULT FindExecutableName(win::BSTR bstrExecutableName,
                                  IShortcutMapIterator** ppiStartPosition) override;
  win::HRESULT FindExecutablePath(win::BSTR bstrExecutablePath,
                                  IShortcutMapIterator** ppiStartPosition) override;
  win::HRESULT FindScriptPath(win::BSTR bstrScriptPath,
                              IShortcutMapIterator** ppiStartPosition) override;
  win::HRESULT FindShortcutPath(win::BSTR bstrShortcutPath,
                                IShortcutMapIterator** ppiStartPosition) override;
  win::HRESULT Clear(win::LONG fIncludeChildren) override;
  win::HRESULT AssociateScript(win::BSTR bstrScript, win::BSTR bstrExecutable) override;
  win::HRESULT HasChildren() override;
  win::HRESULT get_CheckNetworkPaths(win::LONG* pfCheckNetworkDrives) override;
  win::HRESULT put_CheckNetworkPaths(win::LONG fCheckNetworkDrives) override;
  win::HRESULT FindMSITargetPath(win::BSTR bstrMSITargetPath,
                                 IShortcutMapIterator** ppiStartPosition) override;

  std::size_t MappingCount() const override { return mappings_.size(); }
  IShortcutMapping* MappingAt(std::size_t index) const override;

 private:
  // Whether the mapping matches the search text; a failed read of the mapping is an error.
  using MappingTest = win::HRESULT (*)(IShortcutMapping* mapping,
                                       const std::string& text,
                                       bool* matches);

  // Tests each mapping from the start iterator's position on, leaving the iterator on the first
  // match (S_OK) or at the end (S_FALSE).
  static win::HRESULT Search(win::BSTR text, IShortcutMapIterator** start, MappingTest test);
  bool IsThisMap(IShortcutMap* map) const;
  // A status hooked to the caller's status object when one is given.
  static win::HRESULT MakeStatus(win::IUnknown* status_object, StatusPtr* status);

  win::ComPtr<IShortcutMap> child_;
  std::vector<win::ComPtr<IShortcutMapping>> mappings_;
  bool check_network_paths_ = false;
  MachineFolders folders_;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_SHORTCUTMAP_SHORTCUT_MAP_H_
