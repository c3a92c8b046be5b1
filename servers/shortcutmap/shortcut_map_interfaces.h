// The shortcut map server's classes and dual interfaces: a map of the machine's shortcuts, an
// iterator over a map and its child maps, and one mapping (a shortcut and the program it starts).
#ifndef SERVERS_SHORTCUTMAP_SHORTCUT_MAP_INTERFACES_H_
#define SERVERS_SHORTCUTMAP_SHORTCUT_MAP_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"
#include "platform/com/safearray.h"

// The registration scripts in the module repeat the three class ids as text, so a change to one
// here has to be made there too.
inline constexpr win::CLSID CLSID_ShortcutMap =
    win::MakeGuid("8434EF2C-D8C1-4CE6-A0C4-AAA1994092F8");
inline constexpr win::CLSID CLSID_ShortcutMapIterator =
    win::MakeGuid("8B825E3B-60A1-48E2-A195-5B5681587675");
// The scanner creates its mappings through COM by this id, so a scan depends on this class being
// registered and not just linked in.
inline constexpr win::CLSID CLSID_ShortcutMapping =
    win::MakeGuid("7CC87B4C-435E-4A87-95E7-0E85F290395B");
// The module registers its type library under this id as version 1.0, and the class scripts carry
// the same id as text.
inline constexpr win::GUID LIBID_KYVSHORTCUTMAPLib =
    win::MakeGuid("3894AB66-A79E-4F6C-A0B4-DBA9F6E3A649");

// Where a mapping's shortcut was found.
enum ShortcutOrigin : win::INT {
  // The origin of a new mapping. put_Origin accepts it, but IsValid answers S_FALSE as long as it
  // stands.
  kNoOrigin = 0,
  kDesktopOrigin = 1,
  kQuickLaunchOrigin = 2,
  kStartMenuOrigin = 3,
  // Changes how the scanner forms the generic path: two components are taken off the scanned root
  // first, so the names of the last two folders stay in the result.
  kStartupOrigin = 4,
  // Also the upper bound that put_Origin checks against, so a value added after this one is
  // refused until that bound is moved.
  kLastOrigin = 5,  // accepted, not made by the scans
};

// A dual interface: compiled clients call by position in the vtable, late-bound ones by the ids in
// DispatchMembers. Moving or inserting a method here breaks the first kind, renumbering the table
// breaks the second.
struct IShortcutMapping : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("D3B3C802-D9A9-44D2-92FD-5A14130E4AF3");

  virtual win::HRESULT get_Origin(win::INT* pVal) = 0;
  virtual win::HRESULT put_Origin(win::INT newVal) = 0;
  // As with the other text properties, the BSTR handed out belongs to the caller, who frees it.
  virtual win::HRESULT get_ExecutablePath(win::BSTR* pVal) = 0;
  virtual win::HRESULT put_ExecutablePath(win::BSTR newVal) = 0;
  virtual win::HRESULT get_MenuFolderPath(win::BSTR* pVal) = 0;
  virtual win::HRESULT put_MenuFolderPath(win::BSTR newVal) = 0;
  virtual win::HRESULT get_ShortcutPath(win::BSTR* pVal) = 0;
  virtual win::HRESULT put_ShortcutPath(win::BSTR newVal) = 0;
  // The answer is in the success code: S_OK for yes, S_FALSE for no. Both pass SUCCEEDED, so
  // callers must compare with S_OK. IsScriptValid and IsScriptAssociated answer the same way.
  virtual win::HRESULT IsValid() = 0;
  virtual win::HRESULT IsScriptValid() = 0;
  virtual win::HRESULT EnterScriptPath(win::BSTR bstrScriptPath) = 0;
  // A vector of BSTRs from index 0.
  virtual win::HRESULT GetScriptPaths(win::SAFEARRAY** psaScriptPaths) = 0;
  virtual win::HRESULT IsScriptAssociated(win::BSTR bstrScriptPath) = 0;
  virtual win::HRESULT get_GenericShortcutPath(win::BSTR* pVal) = 0;
  virtual win::HRESULT put_GenericShortcutPath(win::BSTR newVal) = 0;
  virtual win::HRESULT get_MSITargetPath(win::BSTR* pVal) = 0;
  virtual win::HRESULT put_MSITargetPath(win::BSTR newVal) = 0;

  static std::span<const win::DispatchMember<IShortcutMapping>> DispatchMembers();

 protected:
  // Protected and not virtual, so that nobody can delete an object through the interface; its
  // lifetime ends through Release.
  ~IShortcutMapping() = default;
};

// Declared ahead because the iterator takes and returns maps while the map interface in turn names
// the iterator.
struct IShortcutMap;

struct IShortcutMapIterator : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("397AFE70-9C44-44FE-8590-C1F6DA333FE7");

  // Has to come first: until it succeeds, IsValid answers S_FALSE and GetElement E_INVALIDARG. It
  // may be called again to start a new walk.
  virtual win::HRESULT Initialize(IShortcutMap* pIShortcutMap, win::LONG bIncludeChildren) = 0;
  virtual win::HRESULT get_IncludingChildren(win::LONG* pVal) = 0;
  virtual win::HRESULT put_IncludingChildren(win::LONG newVal) = 0;
  // S_OK on a mapping, S_FALSE at the end. A walk repeats three steps: compare IsValid with S_OK,
  // call GetElement, call Increment.
  virtual win::HRESULT IsValid() = 0;
  virtual win::HRESULT Increment() = 0;
  // Adds a reference that the caller releases.
  virtual win::HRESULT GetElement(IShortcutMapping** ppiShortcutMapping) = 0;
  // The map that holds the current mapping. After the walk has moved on, this is a child map and
  // not the one given to Initialize. The caller releases it.
  virtual win::HRESULT GetShortcutMap(IShortcutMap** ppiShortcutMap) = 0;

  // The table is a function-local static because the returned span only points to it. The get and
  // put of IncludingChildren share id 2 and are told apart by the kind of call.
  static std::span<const win::DispatchMember<IShortcutMapIterator>> DispatchMembers() {
    using I = IShortcutMapIterator;
    static const win::DispatchMember<I> members[] = {
        win::Method<&I::Initialize>(1, "Initialize"),
        win::PropertyGet<&I::get_IncludingChildren>(2, "IncludingChildren"),
        win::PropertyPut<&I::put_IncludingChildren>(2, "IncludingChildren"),
        win::Method<&I::IsValid>(3, "IsValid"),
        win::Method<&I::Increment>(4, "Increment"),
        win::Method<&I::GetElement>(5, "GetElement"),
        win::Method<&I::GetShortcutMap>(6, "GetShortcutMap"),
    };
    return members;
  }

 protected:
  ~IShortcutMapIterator() = default;
};

// The searches take the start position in and leave the caller's iterator on the match.
struct IShortcutMap : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("22E04249-02AE-48FE-A23B-E5B9FD1ABE61");

  // The iterator follows this from map to map; an answer other than S_OK, or a null map, ends its
  // walk.
  virtual win::HRESULT get_ChildMap(IShortcutMap** ppiChildMap) = 0;
  virtual win::HRESULT put_ChildMap(IShortcutMap* piChildMap) = 0;
  virtual win::HRESULT CreateChildMap(IShortcutMap** ppiChildMap) = 0;
  virtual win::HRESULT NumMappings(win::LONG fIncludeChildren, win::INT* piMappings) = 0;
  virtual win::HRESULT CreateCompatableMap(IShortcutMap** ppiShortcutMap) = 0;
  virtual win::HRESULT InitializeDefaults(win::IUnknown* pITalvoraStatus) = 0;
  virtual win::HRESULT InitializeSpecialFolderDefaults(win::IUnknown* pITalvoraStatus,
                                                       win::BSTR bstrCurrentUser) = 0;
  // The scanner hands over each finished mapping here, without looking at the result.
  virtual win::HRESULT Enter(IShortcutMapping* pIShortcutMapping) = 0;
  virtual win::HRESULT Remove(IShortcutMapIterator* piShortcutMapIterator) = 0;
  virtual win::HRESULT GetIterator(win::LONG fIncludeChildren,
                                   IShortcutMapIterator** ppiIterator) = 0;
  // The iterator is passed by address, but a late-bound caller sees only changes to the object
  // itself. An implementation therefore has to move the given iterator and not put another in its
  // place.
  virtual win::HRESULT FindExecutableName(win::BSTR bstrExecutableName,
                                          IShortcutMapIterator** ppiStartPosition) = 0;
  virtual win::HRESULT FindExecutablePath(win::BSTR bstrExecutablePath,
                                          IShortcutMapIterator** ppiStartPosition) = 0;
  virtual win::HRESULT FindScriptPath(win::BSTR bstrScriptPath,
                                      IShortcutMapIterator** ppiStartPosition) = 0;
  virtual win::HRESULT FindShortcutPath(win::BSTR bstrShortcutPath,
                                        IShortcutMapIterator** ppiStartPosition) = 0;
  virtual win::HRESULT Clear(win::LONG fIncludeChildren) = 0;
  virtual win::HRESULT AssociateScript(win::BSTR bstrScript, win::BSTR bstrExecutable) = 0;
  virtual win::HRESULT HasChildren() = 0;
  virtual win::HRESULT get_CheckNetworkPaths(win::LONG* pfCheckNetworkDrives) = 0;
  virtual win::HRESULT put_CheckNetworkPaths(win::LONG fCheckNetworkDrives) = 0;
  // Stands apart from the other searches in the vtable, and its id 18 is likewise apart from their
  // 10 to 13. Regrouping them would shift the slots of the methods between.
  virtual win::HRESULT FindMSITargetPath(win::BSTR bstrMSITargetPath,
                                         IShortcutMapIterator** ppiStartPosition) = 0;

  // Defined further down, because its table needs SearchMember, which is written against the
  // complete interface.
  static std::span<const win::DispatchMember<IShortcutMap>> DispatchMembers();

 protected:
  ~IShortcutMap() = default;
};

namespace shortcut_map_internal {

// A search through IDispatch: the text, then the start iterator (by value or by reference),
// which the search moves.
template <auto M>
constexpr win::DispatchMember<IShortcutMap> SearchMember(win::DISPID id, const char* name) {
  // The method is a template argument, so the lambda captures nothing and each search gets a
  // function of its own.
  return {id, name, win::DISPATCH_METHOD,
          [](IShortcutMap* self, win::DISPPARAMS* params, win::VARIANT*,
             win::UINT* argument_error) -> win::HRESULT {
            // Both arguments are required; a search without a start iterator is refused and not
            // begun at the front of the map.
            if (params->cArgs != 2)
              return win::DISP_E_BADPARAMCOUNT;
            // Both converters are declared outside the loop so that what they hold lasts until the
            // search has returned.
            win::dispatch_internal::InArgument<win::BSTR> text;
            win::dispatch_internal::InArgument<IShortcutMapIterator*> position;
            // DISPPARAMS holds arguments in reverse: for FindExecutableName("a.exe", it),
            // rgvarg[1] is the text and rgvarg[0] the iterator. Taking 1 before 0 converts them in
            // the order written, so the first bad one is reported.
            for (win::UINT index : {1u, 0u}) {
              win::HRESULT hr = index == 1 ? text.From(&params->rgvarg[index])
                                           : position.From(&params->rgvarg[index]);
              if (win::FAILED(hr)) {
                // The index reported is the one in rgvarg, as IDispatch::Invoke demands: a bad
                // text gives 1, a bad iterator 0. The caller may pass null when it does not want
                // it.
                if (argument_error)
                  *argument_error = index;
                return hr;
              }
            }
            // A local copy of the pointer, there to be passed by address. A pointer the search
            // stored in it would not be written back to the caller's argument.
            IShortcutMapIterator* iterator = position.Get();
            return (self->*M)(text.Get(), &iterator);
          }};
}

}  // namespace shortcut_map_internal

// Inline, because several source files include this header. Late-bound clients may keep the ids,
// so an existing number must stay with its member; ChildMap and CheckNetworkPaths use one id each
// for get and put.
inline std::span<const win::DispatchMember<IShortcutMap>> IShortcutMap::DispatchMembers() {
  using I = IShortcutMap;
  using shortcut_map_internal::SearchMember;
  static const win::DispatchMember<I> members[] = {
      win::PropertyGet<&I::get_ChildMap>(1, "ChildMap"),
      win::PropertyPut<&I::put_ChildMap>(1, "ChildMap"),
      win::Method<&I::CreateChildMap>(2, "CreateChildMap"),
      win::Method<&I::NumMappings>(3, "NumMappings"),
      win::Method<&I::CreateCompatableMap>(4, "CreateCompatableMap"),
      win::Method<&I::InitializeDefaults>(5, "InitializeDefaults"),
      win::Method<&I::InitializeSpecialFolderDefaults>(6, "InitializeSpecialFolderDefaults"),
      win::Method<&I::Enter>(7, "Enter"),
      win::Method<&I::Remove>(8, "Remove"),
      win::Method<&I::GetIterator>(9, "GetIterator"),
      SearchMember<&I::FindExecutableName>(10, "FindExecutableName"),
      SearchMember<&I::FindExecutablePath>(11, "FindExecutablePath"),
      SearchMember<&I::FindScriptPath>(12, "FindScriptPath"),
      SearchMember<&I::FindShortcutPath>(13, "FindShortcutPath"),
      win::Method<&I::Clear>(14, "Clear"),
      win::Method<&I::AssociateScript>(15, "AssociateScript"),
      win::Method<&I::HasChildren>(16, "HasChildren"),
      win::PropertyGet<&I::get_CheckNetworkPaths>(17, "CheckNetworkPaths"),
      win::PropertyPut<&I::put_CheckNetworkPaths>(17, "CheckNetworkPaths"),
      SearchMember<&I::FindMSITargetPath>(18, "FindMSITargetPath"),
  };
  return members;
}

// GetScriptPaths has a hand-written entry because its SAFEARRAY out parameter becomes the call's
// result; the other members use the general templates.
inline std::span<const win::DispatchMember<IShortcutMapping>> IShortcutMapping::DispatchMembers() {
  using I = IShortcutMapping;
  // The script paths come back as an array of texts.
  constexpr win::DispatchMember<I> script_paths = {
      8, "GetScriptPaths", win::DISPATCH_METHOD,
      [](I* self, win::DISPPARAMS* params, win::VARIANT* result, win::UINT*) -> win::HRESULT {
        // The array travels as the result, so the caller passes no argument for it.
        if (params->cArgs != 0)
          return win::DISP_E_BADPARAMCOUNT;
        // Null at the start, because GetScriptPaths leaves it untouched when there are no scripts;
        // the test below relies on that.
        win::SAFEARRAY* paths = nullptr;
        win::HRESULT hr = self->GetScriptPaths(&paths);
        // S_FALSE, meaning no scripts, leaves the result as the caller set it.
        if (hr == win::S_OK && result) {
          // Frees what the result held before the array is put in. From then on the VARIANT owns
          // the array, and clearing it destroys the array with its strings.
          win::VariantClear(result);
          result->vt = win::VT_ARRAY | win::VT_BSTR;
          result->parray = paths;
        } else if (paths) {
          // Reached with an array when the caller wants no result; nobody else would free it.
          win::SafeArrayDestroy(paths);
        }
        return hr;
      }};
  static const win::DispatchMember<I> members[] = {
      win::PropertyGet<&I::get_Origin>(1, "Origin"),
      win::PropertyPut<&I::put_Origin>(1, "Origin"),
      win::PropertyGet<&I::get_ExecutablePath>(2, "ExecutablePath"),
      win::PropertyPut<&I::put_ExecutablePath>(2, "ExecutablePath"),
      win::PropertyGet<&I::get_MenuFolderPath>(3, "MenuFolderPath"),
      win::PropertyPut<&I::put_MenuFolderPath>(3, "MenuFolderPath"),
      win::PropertyGet<&I::get_ShortcutPath>(4, "ShortcutPath"),
      win::PropertyPut<&I::put_ShortcutPath>(4, "ShortcutPath"),
      win::Method<&I::IsValid>(5, "IsValid"),
      win::Method<&I::IsScriptValid>(6, "IsScriptValid"),
      win::Method<&I::EnterScriptPath>(7, "EnterScriptPath"),
      script_paths,
      win::Method<&I::IsScriptAssociated>(9, "IsScriptAssociated"),
      win::PropertyGet<&I::get_GenericShortcutPath>(10, "GenericShortcutPath"),
      win::PropertyPut<&I::put_GenericShortcutPath>(10, "GenericShortcutPath"),
      win::PropertyGet<&I::get_MSITargetPath>(11, "MSITargetPath"),
      win::PropertyPut<&I::put_MSITargetPath>(11, "MSITargetPath"),
  };
  return members;
}

#endif  // SERVERS_SHORTCUTMAP_SHORTCUT_MAP_INTERFACES_H_
