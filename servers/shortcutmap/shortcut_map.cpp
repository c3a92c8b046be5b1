/*
 * Keeps shortcut mappings in the order they were entered and links maps into a chain through an
 * optional child. Counting, clearing and removing work on this map and are handed down the chain
 * where needed. InitializeDefaults fills this map from the folders of all users and a new child
 * from those of the current user. The Find methods share one loop that moves the caller's iterator
 * to a match, and AssociateScript is built on two of them. Iterators are separate COM objects that
 * know a map and an index, so changes to the list affect where they stand.
 */
#include "servers/shortcutmap/shortcut_map.h"

#include <optional>

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "servers/shortcutmap/shortcut_texts.h"
#include "servers/shortcutmap/special_folder_set.h"
#include "shared/errors/string_utility.h"

namespace {

constexpr char kCurrentUser[] = "HKEY_CURRENT_USER";

// Derives the interface identifier from the pointer type, so the two cannot disagree despite the
// cast to void**.
template <class Interface>
win::HRESULT CreateServerObject(const win::CLSID& clsid, Interface** object) {
  return win::CoCreateInstance(clsid, nullptr, win::CLSCTX_SERVER, win::uuidof<Interface>(),
                               reinterpret_cast<void**>(object));
}

// The text of a mapping's property; false when it cannot be read.
bool ReadText(IShortcutMapping* mapping,
              win::HRESULT (IShortcutMapping::*get)(win::BSTR*),
              std::string* text) {
  win::UniqueBstr value;
  if (win::FAILED((mapping->*get)(value.ReleaseAndGetAddressOf())))
    return false;
  // The conversion can fail as well as the read; in both cases the caller's text stays as it was.
  std::optional<std::string> converted = win::BstrToAnsi(value.Get());
  if (!converted)
    return false;
  *text = std::move(*converted);
  return true;
}

// Turns both texts into FilePath objects and lets their equality decide, instead of comparing raw
// strings. The result is written only when the property could be read.
win::HRESULT PathTest(IShortcutMapping* mapping,
                      win::HRESULT (IShortcutMapping::*get)(win::BSTR*),
                      const std::string& path,
                      bool* matches) {
  std::string text;
  if (!ReadText(mapping, get, &text))
    return win::E_FAIL;
  *matches = FilePath(Path(text)) == FilePath(Path(path));
  return win::S_OK;
}

// A mapping matches when the file name of either its executable path or its installer target
// equals the wanted name, ignoring case. The executable path is tried first, and a match there
// skips reading the other.
win::HRESULT MatchesExecutableName(IShortcutMapping* mapping,
                                   const std::string& name,
                                   bool* matches) {
  for (auto get : {&IShortcutMapping::get_ExecutablePath, &IShortcutMapping::get_MSITargetPath}) {
    std::string text;
    if (!ReadText(mapping, get, &text))
      return win::E_FAIL;
    if (StringUtility::CompareNoCase(FileNameOf(text), name) == 0) {
      *matches = true;
      return win::S_OK;
    }
  }
  *matches = false;
  return win::S_OK;
}

win::HRESULT MatchesExecutablePath(IShortcutMapping* mapping,
                                   const std::string& path,
                                   bool* matches) {
  return PathTest(mapping, &IShortcutMapping::get_ExecutablePath, path, matches);
}

win::HRESULT MatchesShortcutPath(IShortcutMapping* mapping,
                                 const std::string& path,
                                 bool* matches) {
  return PathTest(mapping, &IShortcutMapping::get_ShortcutPath, path, matches);
}

// Leaves the comparison to the mapping, which holds the scripts. S_OK means associated, and
// another success code such as S_FALSE means not associated, so testing for success alone would
// match too much.
win::HRESULT MatchesScriptPath(IShortcutMapping* mapping, const std::string& path, bool* matches) {
  win::UniqueBstr script(win::AnsiToBstr(path));
  win::HRESULT hr = mapping->IsScriptAssociated(script.Get());
  if (win::FAILED(hr))
    return win::E_FAIL;
  *matches = hr == win::S_OK;
  return win::S_OK;
}

// Compares the whole text without regard to case, not as a path as PathTest does.
win::HRESULT MatchesMSITargetPath(IShortcutMapping* mapping,
                                  const std::string& target,
                                  bool* matches) {
  std::string text;
  if (!ReadText(mapping, &IShortcutMapping::get_MSITargetPath, &text))
    return win::E_FAIL;
  *matches = StringUtility::CompareNoCase(text, target) == 0;
  return win::S_OK;
}

}  // namespace

// IUnknown and IDispatch are both reached through IShortcutMap, which gives the object one fixed
// identity pointer, as COM requires. IMarshal is answered by the aggregated marshaler, and the
// empty entry ends the table.
const win::InterfaceEntry* ShortcutMap::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<ShortcutMap, win::IUnknown, IShortcutMap>(),
      win::InterfaceEntryOf<ShortcutMap, win::IDispatch, IShortcutMap>(),
      win::InterfaceEntryOf<ShortcutMap, IShortcutMap>(),
      win::InterfaceEntryOf<ShortcutMap, IShortcutMapList>(),
      win::AggregateEntryOf<ShortcutMap, win::IMarshal, &ShortcutMap::marshaler_>(),
      {}};
  return map;
}

// The machine's folders are read once here and handed to each scan this map starts. The marshaler
// is created with this object as its outer unknown, so it shares the map's identity.
win::HRESULT ShortcutMap::FinalConstruct() {
  folders_ = MachineFolders::Read();
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void ShortcutMap::FinalRelease() {
  mappings_.clear();
  child_ = nullptr;
  marshaler_ = nullptr;
}

// The pointer is borrowed: no reference is added, and the list stays the owner. An index at or
// past the end gives null.
IShortcutMapping* ShortcutMap::MappingAt(std::size_t index) const {
  return index < mappings_.size() ? mappings_[index].Get() : nullptr;
}

// Compares IUnknown pointers because COM guarantees a stable identity for that interface only; two
// other interface pointers to the same object may differ. A null map is never this one.
bool ShortcutMap::IsThisMap(IShortcutMap* map) const {
  win::ComPtr<win::IUnknown> identity;
  return map &&
         win::SUCCEEDED(
             map->QueryInterface(win::IID_IUnknown, identity.ReleaseAndGetVoidAddressOf())) &&
         identity.Get() == GetControllingUnknown();
}

win::HRESULT ShortcutMap::get_ChildMap(IShortcutMap** ppiChildMap) {
  if (IsBadOutPointer(ppiChildMap))
    return win::E_POINTER;
  // Without a child the answer is S_FALSE and the out pointer is not written. The walk in
  // put_ChildMap relies on this to find the end of a chain.
  if (!child_)
    return win::S_FALSE;
  *ppiChildMap = win::ComPtr<IShortcutMap>(child_).Detach();
  return win::S_OK;
}

win::HRESULT ShortcutMap::put_ChildMap(IShortcutMap* piChildMap) {
  // A map in its own chain would make every walk down the chain endless.
  win::ComPtr<IShortcutMap> link = piChildMap;
  // Follows the new child's own chain before linking it. If A has the child B and B is given A,
  // the walk sees A, then B, and refuses. A null argument skips the loop and simply drops the
  // present child.
  while (link) {
    if (IsThisMap(link.Get()))
      return win::E_INVALIDARG;
    win::ComPtr<IShortcutMap> next;
    if (link->get_ChildMap(next.ReleaseAndGetAddressOf()) != win::S_OK)
      break;
    link = next;
  }
  child_ = piChildMap;
  return win::S_OK;
}

win::HRESULT ShortcutMap::CreateChildMap(IShortcutMap** ppiChildMap) {
  if (IsBadOutPointer(ppiChildMap))
    return win::E_POINTER;
  win::ComPtr<IShortcutMap> child;
  if (win::HRESULT hr = CreateCompatableMap(child.ReleaseAndGetAddressOf()); win::FAILED(hr))
    return hr;
  // Replaces an earlier child. The copy must come before Detach, which empties the local pointer:
  // the map and the caller each hold a reference. A new map has no child yet, so no check for a
  // loop is needed.
  child_ = child;
  *ppiChildMap = child.Detach();
  return win::S_OK;
}

win::HRESULT ShortcutMap::NumMappings(win::LONG fIncludeChildren, win::INT* piMappings) {
  if (!piMappings)
    return win::E_POINTER;
  win::INT count = static_cast<win::INT>(mappings_.size());
  if (fIncludeChildren && child_) {
    win::INT children = 0;
    // The child gets the same flag and so counts its own children too: 3 mappings here, 2 in the
    // child and 1 below it give 6. The caller's count is written only when the whole chain could
    // be counted.
    if (win::HRESULT hr = child_->NumMappings(fIncludeChildren, &children); win::FAILED(hr))
      return hr;
    count += children;
  }
  *piMappings = count;
  return win::S_OK;
}

// Gives a new, empty map that is not linked to this one; CreateChildMap adds the link.
win::HRESULT ShortcutMap::CreateCompatableMap(IShortcutMap** ppiShortcutMap) {
  if (IsBadOutPointer(ppiShortcutMap))
    return win::E_POINTER;
  return CreateServerObject(CLSID_ShortcutMap, ppiShortcutMap);
}

win::HRESULT ShortcutMap::MakeStatus(win::IUnknown* status_object, StatusPtr* status) {
  *status = StatusPtr(new Status(0, 100));
  // Without a caller's object the status stays unhooked but works the same, so the scans need no
  // separate path for a missing status.
  if (status_object && !(*status)->HookUnknown(status_object))
    return win::E_INVALIDARG;
  return win::S_OK;
}

win::HRESULT ShortcutMap::InitializeDefaults(win::IUnknown* pITalvoraStatus) {
  StatusPtr status;
  if (win::HRESULT hr = MakeStatus(pITalvoraStatus, &status); win::FAILED(hr))
    return hr;
  status->SetFinished(false);
  // Two steps, one for each of the scans below.
  status->SetRange(0, 2);
  win::HRESULT result = win::S_OK;
  if (!ShortcutScanner(this, folders_, check_network_paths_)
           .ScanSpecialFolders(status->CreateChildStatus(true), SpecialFolderSet::ForAllUsers()))
    status->SetCancelled(true);
  status->RemoveChildStatus();
  // After a cancelled first scan no new child is made, and a child from before stays linked.
  if (!status->IsCancelled()) {
    status->IncrementStatus();
    win::ComPtr<IShortcutMap> child;
    result = CreateServerObject(CLSID_ShortcutMap, child.ReleaseAndGetAddressOf());
    if (win::SUCCEEDED(result)) {
      // The user's shortcuts are checked as the caller asked for this map.
      child->put_CheckNetworkPaths(check_network_paths_ ? 1 : 0);
      // Linked before the scan, so whatever the scan enters is reachable from this map even if it
      // stops early.
      child_ = child;
      ShortcutScanner(child.Get(), folders_, check_network_paths_)
          .ScanSpecialFolders(status->CreateChildStatus(true),
                              SpecialFolderSet::ForUser(kCurrentUser));
      status->RemoveChildStatus();
    }
  }
  // Taken before the status is marked finished, so the result reflects how the scans ended. A
  // failed creation is also returned only after that mark, which keeps the caller's status from
  // looking as if work were still going on.
  const bool cancelled = status->IsCancelled();
  status->SetFinished(true);
  if (win::FAILED(result))
    return result;
  return cancelled ? win::E_FAIL : win::S_OK;
}

// Fills this map itself and makes no child, unlike InitializeDefaults. An empty user text stands
// for the current user's registry root.
win::HRESULT ShortcutMap::InitializeSpecialFolderDefaults(win::IUnknown* pITalvoraStatus,
                                                          win::BSTR bstrCurrentUser) {
  StatusPtr status;
  if (win::HRESULT hr = MakeStatus(pITalvoraStatus, &status); win::FAILED(hr))
    return hr;
  std::optional<std::string> user = win::BstrToAnsi(bstrCurrentUser);
  if (!user)
    return win::E_INVALIDARG;
  if (user->empty())
    *user = kCurrentUser;
  return ShortcutScanner(this, folders_, check_network_paths_)
                 .ScanSpecialFolders(status, SpecialFolderSet::ForUser(*user))
             ? win::S_OK
             : win::E_FAIL;
}

// Appends at the end and holds a reference. Duplicates are not looked for, so a mapping entered
// twice is listed and counted twice. An object without the mapping interface is refused in the
// same way as null.
win::HRESULT ShortcutMap::Enter(IShortcutMapping* pIShortcutMapping) {
  win::ComPtr<IShortcutMapping> mapping;
  if (!pIShortcutMapping ||
      win::FAILED(pIShortcutMapping->QueryInterface(mapping.ReleaseAndGetAddressOf())))
    return win::E_POINTER;
  mappings_.push_back(mapping);
  return win::S_OK;
}

// Erases from the map the iterator stands on, which may be further down the chain. With A, B and C
// listed and the iterator at index 1, B goes and index 1 is C, so a loop that removes must not
// call Increment after a removal.
win::HRESULT ShortcutMap::Remove(IShortcutMapIterator* piShortcutMapIterator) {
  if (!piShortcutMapIterator)
    return win::E_POINTER;
  win::ComPtr<IShortcutMapPosition> position;
  if (win::FAILED(piShortcutMapIterator->QueryInterface(position.ReleaseAndGetAddressOf())))
    return win::E_INVALIDARG;
  if (IsThisMap(position->WalkedMap())) {
    const std::size_t index = position->Position();
    // An iterator at its end has an index equal to the size, and erasing there would be undefined.
    if (index >= mappings_.size())
      return win::E_INVALIDARG;
    // The iterator keeps its index, which now holds the next mapping.
    mappings_.erase(mappings_.begin() + static_cast<std::ptrdiff_t>(index));
    return win::S_OK;
  }
  // Each map that is not the one walked passes the call on; the last map has no child and ends the
  // search with an error.
  return child_ ? child_->Remove(piShortcutMapIterator) : win::E_INVALIDARG;
}

win::HRESULT ShortcutMap::GetIterator(win::LONG fIncludeChildren,
                                      IShortcutMapIterator** ppiIterator) {
  if (IsBadOutPointer(ppiIterator))
    return win::E_POINTER;
  win::ComPtr<IShortcutMapIterator> iterator;
  if (win::HRESULT hr =
          CreateServerObject(CLSID_ShortcutMapIterator, iterator.ReleaseAndGetAddressOf());
      win::FAILED(hr))
    return hr;
  // If this fails, the local pointer releases the new iterator and the caller's pointer stays
  // untouched.
  if (win::HRESULT hr = iterator->Initialize(this, fIncludeChildren); win::FAILED(hr))
    return hr;
  *ppiIterator = iterator.Detach();
  return win::S_OK;
}

// Moves the caller's iterator in place and tests the current position first. With matches at 1 and
// 3, a search from 0 stops at 1, and repeating it stops at 1 again; only after an Increment does
// it reach 3. On a failed read or test the iterator stays on that mapping.
win::HRESULT ShortcutMap::Search(win::BSTR text, IShortcutMapIterator** start, MappingTest test) {
  std::optional<std::string> wanted = win::BstrToAnsi(text);
  if (!wanted || wanted->empty() || !start || !*start)
    return win::E_INVALIDARG;
  IShortcutMapIterator* iterator = *start;
  while (iterator->IsValid() == win::S_OK) {
    win::ComPtr<IShortcutMapping> mapping;
    if (win::FAILED(iterator->GetElement(mapping.ReleaseAndGetAddressOf())))
      return win::E_FAIL;
    bool matches = false;
    if (win::FAILED(test(mapping.Get(), *wanted, &matches)))
      return win::E_FAIL;
    if (matches)
      return win::S_OK;
    if (win::FAILED(iterator->Increment()))
      return win::E_FAIL;
  }
  return win::S_FALSE;
}

win::HRESULT ShortcutMap::FindExecutableName(win::BSTR bstrExecutableName,
                                             IShortcutMapIterator** ppiStartPosition) {
  return Search(bstrExecutableName, ppiStartPosition, &MatchesExecutableName);
}

win::HRESULT ShortcutMap::FindExecutablePath(win::BSTR bstrExecutablePath,
                                             IShortcutMapIterator** ppiStartPosition) {
  return Search(bstrExecutablePath, ppiStartPosition, &MatchesExecutablePath);
}

win::HRESULT ShortcutMap::FindScriptPath(win::BSTR bstrScriptPath,
                                         IShortcutMapIterator** ppiStartPosition) {
  return Search(bstrScriptPath, ppiStartPosition, &MatchesScriptPath);
}

win::HRESULT ShortcutMap::FindShortcutPath(win::BSTR bstrShortcutPath,
                                           IShortcutMapIterator** ppiStartPosition) {
  return Search(bstrShortcutPath, ppiStartPosition, &MatchesShortcutPath);
}

win::HRESULT ShortcutMap::FindMSITargetPath(win::BSTR bstrMSITargetPath,
                                            IShortcutMapIterator** ppiStartPosition) {
  return Search(bstrMSITargetPath, ppiStartPosition, &MatchesMSITargetPath);
}

// Empties the lists but keeps the links: the child remains attached even when it is cleared too,
// so HasChildren gives the same answer as before.
win::HRESULT ShortcutMap::Clear(win::LONG fIncludeChildren) {
  mappings_.clear();
  if (fIncludeChildren && child_)
    return child_->Clear(fIncludeChildren);
  return win::S_OK;
}

win::HRESULT ShortcutMap::AssociateScript(win::BSTR bstrScript, win::BSTR bstrExecutable) {
  using Find = win::HRESULT (ShortcutMap::*)(win::BSTR, IShortcutMapIterator**);
  constexpr Find kSearches[] = {&ShortcutMap::FindExecutablePath, &ShortcutMap::FindMSITargetPath};
  // One iterator for each search, since the first search runs its own to the end. Both cover the
  // children as well.
  win::ComPtr<IShortcutMapIterator> iterators[2];
  for (win::ComPtr<IShortcutMapIterator>& iterator : iterators) {
    if (win::FAILED(GetIterator(1, iterator.ReleaseAndGetAddressOf())))
      return win::E_FAIL;
  }
  for (std::size_t index = 0; index < 2; ++index) {
    IShortcutMapIterator* position = iterators[index].Get();
    // Increment after each match is what lets the loop end, because a search starts at the current
    // position. A mapping that matches by executable path and by installer target gets the script
    // entered once in each pass. Finding no match still counts as success.
    while ((this->*kSearches[index])(bstrExecutable, &position) == win::S_OK) {
      win::ComPtr<IShortcutMapping> mapping;
      if (win::FAILED(position->GetElement(mapping.ReleaseAndGetAddressOf())) ||
          win::FAILED(mapping->EnterScriptPath(bstrScript)) || win::FAILED(position->Increment()))
        return win::E_FAIL;
    }
  }
  return win::S_OK;
}

// S_FALSE is also a success code, so callers have to compare with S_OK instead of testing for
// success.
win::HRESULT ShortcutMap::HasChildren() {
  return child_ ? win::S_OK : win::S_FALSE;
}

win::HRESULT ShortcutMap::get_CheckNetworkPaths(win::LONG* pfCheckNetworkDrives) {
  if (!pfCheckNetworkDrives)
    return win::E_POINTER;
  *pfCheckNetworkDrives = check_network_paths_ ? 1 : 0;
  return win::S_OK;
}

win::HRESULT ShortcutMap::put_CheckNetworkPaths(win::LONG fCheckNetworkDrives) {
  // Any nonzero value counts as on and reads back as 1. It applies to later scans and is not
  // passed to an existing child; InitializeDefaults copies it to the child it creates.
  check_network_paths_ = fCheckNetworkDrives != 0;
  return win::S_OK;
}
