// Maps, iterators and mappings of the shortcut map server, made and read through their interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/registry_key.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "servers/shortcutmap/tests/shortcut_map_test_support.h"

namespace shortcut_map_testing {
namespace {

using win::ComPtr;
using win::HRESULT;

// An iterator of another implementation.
class ForeignIterator : public win::ComObjectRoot, public win::DispatchImpl<IShortcutMapIterator> {
 public:
  // The IUnknown entry names the interface it is reached through, and the empty entry closes the
  // table.
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<ForeignIterator, win::IUnknown, IShortcutMapIterator>(),
        win::InterfaceEntryOf<ForeignIterator, IShortcutMapIterator>(),
        {}};
    return map;
  }
  // Initialize, IsValid and Increment succeed, so when a map refuses this iterator the reason
  // cannot be that it reports itself as being at its end.
  HRESULT Initialize(IShortcutMap*, win::LONG) override { return win::S_OK; }
  HRESULT get_IncludingChildren(win::LONG*) override { return win::E_NOTIMPL; }
  HRESULT put_IncludingChildren(win::LONG) override { return win::E_NOTIMPL; }
  HRESULT IsValid() override { return win::S_OK; }
  HRESULT Increment() override { return win::S_OK; }
  HRESULT GetElement(IShortcutMapping**) override { return win::E_NOTIMPL; }
  HRESULT GetShortcutMap(IShortcutMap**) override { return win::E_NOTIMPL; }
};

// A map of another implementation that answers nothing.
class ForeignMap : public win::ComObjectRoot, public win::DispatchImpl<IShortcutMap> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<ForeignMap, win::IUnknown, IShortcutMap>(),
        win::InterfaceEntryOf<ForeignMap, IShortcutMap>(),
        {}};
    return map;
  }
  // The map claims to have no child, here and in HasChildren, and fails the rest with E_NOTIMPL. A
  // caller that answers E_INVALIDARG for it has therefore judged the object itself and not passed
  // on one of its errors.
  HRESULT get_ChildMap(IShortcutMap**) override { return win::S_FALSE; }
  HRESULT put_ChildMap(IShortcutMap*) override { return win::E_NOTIMPL; }
  HRESULT CreateChildMap(IShortcutMap**) override { return win::E_NOTIMPL; }
  HRESULT NumMappings(win::LONG, win::INT*) override { return win::E_NOTIMPL; }
  HRESULT CreateCompatableMap(IShortcutMap**) override { return win::E_NOTIMPL; }
  HRESULT InitializeDefaults(win::IUnknown*) override { return win::E_NOTIMPL; }
  HRESULT InitializeSpecialFolderDefaults(win::IUnknown*, win::BSTR) override {
    return win::E_NOTIMPL;
  }
  HRESULT Enter(IShortcutMapping*) override { return win::E_NOTIMPL; }
  HRESULT Remove(IShortcutMapIterator*) override { return win::E_NOTIMPL; }
  HRESULT GetIterator(win::LONG, IShortcutMapIterator**) override { return win::E_NOTIMPL; }
  HRESULT FindExecutableName(win::BSTR, IShortcutMapIterator**) override { return win::E_NOTIMPL; }
  HRESULT FindExecutablePath(win::BSTR, IShortcutMapIterator**) override { return win::E_NOTIMPL; }
  HRESULT FindScriptPath(win::BSTR, IShortcutMapIterator**) override { return win::E_NOTIMPL; }
  HRESULT FindShortcutPath(win::BSTR, IShortcutMapIterator**) override { return win::E_NOTIMPL; }
  HRESULT Clear(win::LONG) override { return win::E_NOTIMPL; }
  HRESULT AssociateScript(win::BSTR, win::BSTR) override { return win::E_NOTIMPL; }
  HRESULT HasChildren() override { return win::S_FALSE; }
  HRESULT get_CheckNetworkPaths(win::LONG*) override { return win::E_NOTIMPL; }
  HRESULT put_CheckNetworkPaths(win::LONG) override { return win::E_NOTIMPL; }
  HRESULT FindMSITargetPath(win::BSTR, IShortcutMapIterator**) override { return win::E_NOTIMPL; }
};

// The fatal ASSERT macros need a function returning void, so a failed creation is recorded with
// EXPECT and the test goes on. The returned pointer holds the new object's reference.
template <class T, class Interface>
ComPtr<Interface> NewForeign() {
  win::ComObject<T>* object = nullptr;
  EXPECT_EQ(win::ComObject<T>::CreateInstance(&object), win::S_OK);
  return ComPtr<Interface>(object);
}

// The program's file name is in capitals, so searches for it in small letters pass only if case is
// ignored.
const MappingFields kEditor = {
    3, "C:\\Program Files\\Editor\\EDITOR.EXE", "", "C:\\Menu\\Editor.lnk", "Start Menu\\Editor",
    ""};
// The installed target has the same file name as kEditor's program but lies in another folder.
// Path matches must therefore compare the whole path to keep the two mappings apart.
const MappingFields kViewer = {1,
                               "C:\\Tools\\viewer.exe",
                               "",
                               "C:\\Desk\\Viewer.lnk",
                               "Desktop\\Viewer",
                               "C:\\Installed\\Editor.exe"};
const MappingFields kPad = {
    2, "C:\\WINDOWS\\notepad.exe", "", "C:\\Quick\\Pad.lnk", "Quick Launch\\Pad", ""};

class ShortcutMapTest : public ShortcutMapServerTest {
 protected:
  // Mappings are entered in the order given, which is also the order the tests expect when they
  // walk the map. The map starts without a child.
  static ComPtr<IShortcutMap> NewMap(const std::vector<MappingFields>& mappings) {
    auto map = Create<IShortcutMap>(CLSID_ShortcutMap);
    for (const MappingFields& fields : mappings)
      EXPECT_EQ(map->Enter(NewMapping(fields).Get()), win::S_OK);
    return map;
  }

  // A parent with `parent` mappings and a child with `child` mappings.
  static ComPtr<IShortcutMap> NewChain(const std::vector<MappingFields>& parent,
                                       const std::vector<MappingFields>& child) {
    // The child's only pointer here is a temporary that is released at the end of the statement,
    // so the parent has to keep its own reference to it.
    auto map = NewMap(parent);
    EXPECT_EQ(map->put_ChildMap(NewMap(child).Get()), win::S_OK);
    return map;
  }

  // The iterator starts at the first mapping in reach. With `include_children` set that may lie in
  // a child map, when the parent is empty.
  static ComPtr<IShortcutMapIterator> IteratorOf(IShortcutMap* map, bool include_children) {
    ComPtr<IShortcutMapIterator> iterator;
    EXPECT_EQ(map->GetIterator(include_children ? 1 : 0, iterator.ReleaseAndGetAddressOf()),
              win::S_OK);
    return iterator;
  }

  // Gives empty fields when there is no mapping, so the caller's comparison fails with a readable
  // difference instead of a null pointer being read.
  static MappingFields Current(IShortcutMapIterator* iterator) {
    ComPtr<IShortcutMapping> mapping;
    EXPECT_EQ(iterator->GetElement(mapping.ReleaseAndGetAddressOf()), win::S_OK);
    return mapping ? ReadMapping(mapping.Get()) : MappingFields{};
  }

  static int Count(IShortcutMap* map, bool include_children) {
    // Starts at -1 so that a count that was never written cannot pass for an empty map.
    win::INT count = -1;
    EXPECT_EQ(map->NumMappings(include_children ? 1 : 0, &count), win::S_OK);
    return count;
  }
};

// Looks up two classes by a ProgID without a version and the iterator by its versioned one, then
// reads the threading model from the registration. The iterator is expected to be Apartment, the
// map and the mapping Free.
TEST_F(ShortcutMapTest, RegistersItsClassesUnderTheirProgIdsAndThreadingModels) {
  const struct {
    const char16_t* prog_id;
    win::CLSID clsid;
    const char* key;
    const char* threading;
  } cases[] = {
      {u"KYVShortcutMap.ShortcutMap", CLSID_ShortcutMap,
       "CLSID\\{8434EF2C-D8C1-4CE6-A0C4-AAA1994092F8}\\InprocServer32", "Free"},
      {u"KYVShortcutMap.ShortcutMapIterator.1", CLSID_ShortcutMapIterator,
       "CLSID\\{8B825E3B-60A1-48E2-A195-5B5681587675}\\InprocServer32", "Apartment"},
      {u"KYVShortcutMap.ShortcutMapping", CLSID_ShortcutMapping,
       "CLSID\\{7CC87B4C-435E-4A87-95E7-0E85F290395B}\\InprocServer32", "Free"},
  };
  for (const auto& c : cases) {
    win::CLSID found{};
    EXPECT_EQ(win::CLSIDFromProgID(c.prog_id, &found), win::S_OK);
    EXPECT_TRUE(found == c.clsid);
    win::RegistryKey inproc;
    // Fatal, because the value read next needs an open key.
    ASSERT_EQ(inproc.Open(win::HKEY_CLASSES_ROOT, c.key, win::KEY_READ), win::ERROR_SUCCESS);
    EXPECT_EQ(inproc.ReadText("ThreadingModel"), c.threading);
  }
}

TEST_F(ShortcutMapTest, MappingKeepsItsFieldsAndRefusesBadOriginsAndOutPointers) {
  auto mapping = NewMapping(kViewer);
  EXPECT_EQ(ReadMapping(mapping.Get()), kViewer);
  // Paths are kept as given.
  EXPECT_EQ(mapping->put_ExecutablePath(Bstr("c:/tools/Viewer.EXE").Get()), win::S_OK);
  EXPECT_EQ(Text(&IShortcutMapping::get_ExecutablePath, mapping.Get()), "c:/tools/Viewer.EXE");
  // A text the code page cannot hold is refused, not stored altered.
  win::UniqueBstr foreign = win::UniqueBstr::From(u"C:\\\u4E2D.exe");
  EXPECT_EQ(mapping->put_ExecutablePath(foreign.Get()), win::E_INVALIDARG);
  EXPECT_EQ(Text(&IShortcutMapping::get_ExecutablePath, mapping.Get()), "c:/tools/Viewer.EXE");

  // The rows run in order on one mapping, so `kept` also shows what an earlier row left behind: 5
  // is stored, 6 and -1 are refused and leave the 5, then 4 replaces it. The accepted range runs
  // from 0 to 5.
  const struct {
    win::INT origin;
    HRESULT expected;
    win::INT kept;
  } origins[] = {{0, win::S_OK, 0},
                 {5, win::S_OK, 5},
                 {6, win::E_INVALIDARG, 5},
                 {-1, win::E_INVALIDARG, 5},
                 {4, win::S_OK, 4}};
  for (const auto& c : origins) {
    EXPECT_EQ(mapping->put_Origin(c.origin), c.expected) << c.origin;
    win::INT origin = -1;
    mapping->get_Origin(&origin);
    EXPECT_EQ(origin, c.kept) << c.origin;
  }

  win::UniqueBstr held = Bstr("held");
  // `held` still owns this text; `out` is a plain copy of the pointer. The getter has to refuse
  // it, since writing over a pointer that is in use would lose the caller's text.
  win::BSTR out = held.Get();
  EXPECT_EQ(mapping->get_ShortcutPath(&out), win::E_POINTER);
  EXPECT_EQ(mapping->get_ShortcutPath(nullptr), win::E_POINTER);
  EXPECT_EQ(mapping->get_Origin(nullptr), win::E_POINTER);
  // A null text is an error for the generic path but is accepted for the MSI target, which a
  // mapping can do without.
  EXPECT_EQ(mapping->put_GenericShortcutPath(nullptr), win::E_POINTER);
  EXPECT_EQ(mapping->put_MSITargetPath(nullptr), win::S_OK);
}

// Each failing row lacks one of the three needed parts: an origin other than 0, a program, or a
// shortcut. The first row has no MSI target and is still valid, so that field is not needed.
TEST_F(ShortcutMapTest, MappingIsValidWithOriginProgramAndShortcut) {
  const struct {
    MappingFields fields;
    HRESULT valid;
  } cases[] = {
      {kEditor, win::S_OK},
      {{0, kEditor.executable, "", kEditor.shortcut, "", ""}, win::S_FALSE},
      {{3, "", "", kEditor.shortcut, "", ""}, win::S_FALSE},
      {{3, kEditor.executable, "", "", "", ""}, win::S_FALSE},
  };
  for (const auto& c : cases) {
    auto mapping = NewMapping(c.fields);
    EXPECT_EQ(mapping->IsValid(), c.valid);
    // A script alone is not enough and neither is a valid mapping: before a script is entered the
    // answer is S_FALSE for all rows, and afterwards it follows the mapping's own validity.
    EXPECT_EQ(mapping->IsScriptValid(), win::S_FALSE);
    mapping->EnterScriptPath(Bstr("C:\\Scripts\\a.xml").Get());
    EXPECT_EQ(mapping->IsScriptValid(), c.valid);
  }
}

TEST_F(ShortcutMapTest, ScriptPathsComeBackAsACopyInEntryOrder) {
  auto mapping = NewMapping(kEditor);
  win::SAFEARRAY* paths = nullptr;
  // Having no scripts is not an error: the answer is S_FALSE and there is no array to destroy.
  EXPECT_EQ(mapping->GetScriptPaths(&paths), win::S_FALSE);
  EXPECT_EQ(mapping->GetScriptPaths(nullptr), win::E_POINTER);
  ASSERT_EQ(mapping->EnterScriptPath(Bstr("C:\\Scripts\\Editor.xml").Get()), win::S_OK);
  ASSERT_EQ(mapping->EnterScriptPath(Bstr("C:\\Scripts\\Common.xml").Get()), win::S_OK);
  // Script paths are compared without regard to case, and a path that was not entered gives
  // S_FALSE.
  EXPECT_EQ(mapping->IsScriptAssociated(Bstr("c:\\scripts\\COMMON.XML").Get()), win::S_OK);
  EXPECT_EQ(mapping->IsScriptAssociated(Bstr("C:\\Scripts\\Other.xml").Get()), win::S_FALSE);

  ASSERT_EQ(mapping->GetScriptPaths(&paths), win::S_OK);
  win::VARTYPE type = 0;
  EXPECT_EQ(win::SafeArrayGetVartype(paths, &type), win::S_OK);
  EXPECT_EQ(type, win::VT_BSTR);
  // The bounds start at -1 so that a call that writes nothing is noticed. Two scripts in a
  // zero-based array give the bounds 0 and 1.
  win::LONG lower = -1;
  win::LONG upper = -1;
  win::SafeArrayGetLBound(paths, 1, &lower);
  win::SafeArrayGetUBound(paths, 1, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 1);
  std::vector<std::string> texts;
  for (win::LONG index = lower; index <= upper; ++index) {
    win::UniqueBstr text;
    // SafeArrayGetElement allocates a copy of the text, which `text` frees at the end of the
    // round; the array keeps its own and frees it in SafeArrayDestroy.
    EXPECT_EQ(win::SafeArrayGetElement(paths, &index, text.ReleaseAndGetAddressOf()), win::S_OK);
    texts.push_back(win::BstrToAnsi(text.Get()).value_or("?"));
  }
  win::SafeArrayDestroy(paths);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"C:\\Scripts\\Editor.xml", "C:\\Scripts\\Common.xml"}));
  // The array handed out was a copy.
  paths = nullptr;
  ASSERT_EQ(mapping->GetScriptPaths(&paths), win::S_OK);
  win::SafeArrayGetUBound(paths, 1, &upper);
  EXPECT_EQ(upper, 1);
  win::SafeArrayDestroy(paths);
}

TEST_F(ShortcutMapTest, ChildMapsAreCountedReplacedAndRemoved) {
  // Two mappings in the parent and one in the child: the count is 2 without children and 3 with
  // them.
  auto map = NewChain({kEditor, kViewer}, {kPad});
  EXPECT_EQ(map->HasChildren(), win::S_OK);
  EXPECT_EQ(Count(map.Get(), false), 2);
  EXPECT_EQ(Count(map.Get(), true), 3);
  EXPECT_EQ(map->NumMappings(1, nullptr), win::E_POINTER);

  ComPtr<IShortcutMap> child;
  // Creating a child replaces the one already there along with its mapping, so the total falls
  // from 3 to 2.
  ASSERT_EQ(map->CreateChildMap(child.ReleaseAndGetAddressOf()), win::S_OK);
  EXPECT_EQ(Count(child.Get(), true), 0);
  EXPECT_EQ(Count(map.Get(), true), 2);
  ComPtr<IShortcutMap> read;
  ASSERT_EQ(map->get_ChildMap(read.ReleaseAndGetAddressOf()), win::S_OK);
  // The same interface pointer comes back, so what is entered through `child` is seen by the
  // parent.
  EXPECT_EQ(read.Get(), child.Get());
  EXPECT_EQ(map->get_ChildMap(read.ReleaseAndGetAddressOf()), win::S_OK);
  // An out pointer that already holds an interface is refused.
  IShortcutMap* held = read.Get();
  EXPECT_EQ(map->get_ChildMap(&held), win::E_POINTER);
  EXPECT_EQ(map->CreateCompatableMap(nullptr), win::E_POINTER);

  // Null is the way to remove the child. After that get_ChildMap answers S_FALSE, which callers
  // must tell apart from a failure.
  EXPECT_EQ(map->put_ChildMap(nullptr), win::S_OK);
  EXPECT_EQ(map->HasChildren(), win::S_FALSE);
  EXPECT_EQ(map->get_ChildMap(read.ReleaseAndGetAddressOf()), win::S_FALSE);

  EXPECT_EQ(map->put_ChildMap(NewMap({kPad}).Get()), win::S_OK);
  // Clear(0) empties the parent alone, leaving the child's one mapping in the total; Clear(1)
  // empties the child as well.
  EXPECT_EQ(map->Clear(0), win::S_OK);
  EXPECT_EQ(Count(map.Get(), true), 1);
  EXPECT_EQ(map->Clear(1), win::S_OK);
  EXPECT_EQ(Count(map.Get(), true), 0);
}

// Tries both ways to close a loop: the map as its own child, and the map as the child of its
// child. In a loop, a walk or count that follows the children would not come to an end.
TEST_F(ShortcutMapTest, AMapCannotBecomeAChildInItsOwnChain) {
  auto map = NewChain({kEditor}, {kPad});
  ComPtr<IShortcutMap> child;
  ASSERT_EQ(map->get_ChildMap(child.ReleaseAndGetAddressOf()), win::S_OK);
  EXPECT_EQ(map->put_ChildMap(map.Get()), win::E_INVALIDARG);
  EXPECT_EQ(child->put_ChildMap(map.Get()), win::E_INVALIDARG);
  // The refused calls must leave the chain as it was: the child still has no child, and the total
  // is still one mapping in each map.
  EXPECT_EQ(child->HasChildren(), win::S_FALSE);
  EXPECT_EQ(Count(map.Get(), true), 2);
}

TEST_F(ShortcutMapTest, IteratorWalksIntoChildMapsOnlyWhenAskedAndStaysAtTheEnd) {
  // An empty map whose child holds the mappings: the walk starts in the child.
  auto map = NewChain({}, {kEditor, kViewer});
  auto iterator = IteratorOf(map.Get(), true);
  ASSERT_EQ(iterator->IsValid(), win::S_OK);
  EXPECT_EQ(Current(iterator.Get()), kEditor);
  ComPtr<IShortcutMap> holder;
  // The iterator names the map that holds its current mapping, here the child, and not the parent
  // it was made from.
  ASSERT_EQ(iterator->GetShortcutMap(holder.ReleaseAndGetAddressOf()), win::S_OK);
  ComPtr<IShortcutMap> child;
  map->get_ChildMap(child.ReleaseAndGetAddressOf());
  EXPECT_EQ(holder.Get(), child.Get());
  // The same parent without its child has nothing to show, so the iterator is at its end from the
  // start.
  EXPECT_EQ(IteratorOf(map.Get(), false)->IsValid(), win::S_FALSE);

  auto chain = NewChain({kPad}, {kEditor, kViewer});
  EXPECT_EQ(ReadMappings(chain.Get(), true), (std::vector<MappingFields>{kPad, kEditor, kViewer}));
  EXPECT_EQ(ReadMappings(chain.Get(), false), (std::vector<MappingFields>{kPad}));

  // Past the last mapping the iterator stays at the end instead of starting over.
  auto walk = IteratorOf(chain.Get(), true);
  // The chain holds three mappings, so the third step reaches the end and three more go past it.
  // Those steps still return S_OK, so a loop must test IsValid and not the result of Increment.
  for (int step = 0; step < 6; ++step)
    EXPECT_EQ(walk->Increment(), win::S_OK);
  EXPECT_EQ(walk->IsValid(), win::S_FALSE);
  ComPtr<IShortcutMapping> none;
  // At the end there is neither a mapping nor a map to give out, and both getters report
  // E_INVALIDARG.
  EXPECT_EQ(walk->GetElement(none.ReleaseAndGetAddressOf()), win::E_INVALIDARG);
  EXPECT_EQ(walk->GetShortcutMap(holder.ReleaseAndGetAddressOf()), win::E_INVALIDARG);

  win::LONG including = -1;
  // The flag given to GetIterator can be read back, even with the iterator at its end.
  EXPECT_EQ(walk->get_IncludingChildren(&including), win::S_OK);
  EXPECT_EQ(including, 1);
  EXPECT_EQ(walk->Initialize(nullptr, 1), win::E_POINTER);
}

TEST_F(ShortcutMapTest, RemoveTakesTheIteratorsMappingFromTheMapThatHoldsIt) {
  auto map = NewChain({kPad}, {kEditor, kViewer});
  auto iterator = IteratorOf(map.Get(), true);
  // The walk starts at kPad in the parent, so one step leads to kEditor, the child's first
  // mapping.
  ASSERT_EQ(iterator->Increment(), win::S_OK);
  ASSERT_EQ(Current(iterator.Get()), kEditor);
  // Called on the parent, the removal reaches the child and the iterator moves to the next one.
  EXPECT_EQ(map->Remove(iterator.Get()), win::S_OK);
  EXPECT_EQ(Current(iterator.Get()), kViewer);
  EXPECT_EQ(ReadMappings(map.Get(), true), (std::vector<MappingFields>{kPad, kViewer}));
  // kViewer is the last mapping, so its removal leaves the iterator at the end, and a further
  // Remove has nothing to act on.
  EXPECT_EQ(map->Remove(iterator.Get()), win::S_OK);
  EXPECT_EQ(iterator->IsValid(), win::S_FALSE);
  EXPECT_EQ(map->Remove(iterator.Get()), win::E_INVALIDARG);

  // This iterator is valid, but its map is not in the chain of `map`. Remove must refuse it, and
  // the counts show that neither side lost a mapping.
  auto elsewhere = NewMap({kEditor});
  auto foreign_position = IteratorOf(elsewhere.Get(), false);
  EXPECT_EQ(map->Remove(foreign_position.Get()), win::E_INVALIDARG);
  EXPECT_EQ(map->Remove(nullptr), win::E_POINTER);
  EXPECT_EQ(Count(map.Get(), true), 1);
  EXPECT_EQ(Count(elsewhere.Get(), true), 1);
}

// The server accepts the interfaces of its own objects only. A foreign iterator or map, or an
// object that is no status, must give E_INVALIDARG and change nothing.
TEST_F(ShortcutMapTest, ObjectsOfAnotherImplementationAreRefused) {
  auto map = NewMap({kEditor});
  auto iterator = NewForeign<ForeignIterator, IShortcutMapIterator>();
  EXPECT_EQ(map->Remove(iterator.Get()), win::E_INVALIDARG);
  EXPECT_EQ(Count(map.Get(), false), 1);

  auto ours = Create<IShortcutMapIterator>(CLSID_ShortcutMapIterator);
  auto foreign_map = NewForeign<ForeignMap, IShortcutMap>();
  EXPECT_EQ(ours->Initialize(foreign_map.Get(), 1), win::E_INVALIDARG);
  // After the refused Initialize the iterator has no position and reports itself as not valid.
  EXPECT_EQ(ours->IsValid(), win::S_FALSE);

  // The map's own IUnknown serves as an object that is certainly not a status. Both fill methods
  // must refuse it rather than run without a status.
  ComPtr<win::IUnknown> not_a_status;
  map.As(&not_a_status);
  EXPECT_EQ(map->InitializeDefaults(not_a_status.Get()), win::E_INVALIDARG);
  EXPECT_EQ(map->InitializeSpecialFolderDefaults(not_a_status.Get(), nullptr), win::E_INVALIDARG);
  EXPECT_EQ(map->Enter(nullptr), win::E_POINTER);
}

using Search = HRESULT (IShortcutMap::*)(win::BSTR, IShortcutMapIterator**);

// The parent holds kPad and then kEditor with a script, and the child holds kViewer, so a search
// with children meets them in that order.
TEST_F(ShortcutMapTest, SearchesMatchNamesTextsAndPathsFromTheIteratorOn) {
  auto editor_with_script = NewMapping(kEditor);
  editor_with_script->EnterScriptPath(Bstr("C:\\Scripts\\Editor.xml").Get());
  auto map = NewMap({kPad});
  map->Enter(editor_with_script.Get());
  ComPtr<IShortcutMap> child;
  map->CreateChildMap(child.ReleaseAndGetAddressOf());
  child->Enter(NewMapping(kViewer).Get());

  // Empty fields mark the rows that expect no match; no mapping in the map has them.
  const MappingFields kNone{};
  // Matches ignore case but must be complete: "pad.exe" does not find notepad.exe, and a folder
  // such as "C:\Tools" does not find the program inside it.
  const struct {
    Search search;
    const char* text;
    MappingFields found;
  } cases[] = {
      {&IShortcutMap::FindExecutableName, "editor.exe", kEditor},
      {&IShortcutMap::FindExecutableName, "NOTEPAD.EXE", kPad},
      {&IShortcutMap::FindExecutableName, "pad.exe", kNone},
      {&IShortcutMap::FindExecutableName, "EDITOR.EXE", kEditor},
      // The installed target's file name counts too.
      {&IShortcutMap::FindExecutableName, "Editor.exe", kEditor},
      {&IShortcutMap::FindExecutablePath, "c:\\tools\\VIEWER.exe", kViewer},
      {&IShortcutMap::FindExecutablePath, "C:\\Tools", kNone},
      {&IShortcutMap::FindShortcutPath, "C:\\Quick\\Pad.lnk", kPad},
      {&IShortcutMap::FindScriptPath, "C:\\SCRIPTS\\editor.xml", kEditor},
      {&IShortcutMap::FindMSITargetPath, "c:\\installed\\editor.EXE", kViewer},
      {&IShortcutMap::FindMSITargetPath, "C:\\Installed", kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A search begins at the iterator's position and leaves it on the match or at the end, so each
    // row needs a fresh iterator.
    auto iterator = IteratorOf(map.Get(), true);
    IShortcutMapIterator* position = iterator.Get();
    const HRESULT hr = (map.Get()->*c.search)(Bstr(c.text).Get(), &position);
    // The search moves the iterator object in place; the caller's pointer must still be the same
    // one, as nothing here would release a replacement.
    EXPECT_EQ(position, iterator.Get());
    if (c.found == kNone) {
      EXPECT_EQ(hr, win::S_FALSE);
      EXPECT_EQ(iterator->IsValid(), win::S_FALSE);
    } else {
      EXPECT_EQ(hr, win::S_OK);
      EXPECT_EQ(Current(iterator.Get()), c.found);
    }
  }

  // Without children the search ends at the parent's end.
  auto own = IteratorOf(map.Get(), false);
  // This iterator covers kPad and kEditor but not the child with kViewer, so the search fails and
  // leaves it at its end.
  IShortcutMapIterator* position = own.Get();
  EXPECT_EQ(map->FindExecutableName(Bstr("viewer.exe").Get(), &position), win::S_FALSE);
  // Empty texts, missing iterators and iterators at their end.
  EXPECT_EQ(map->FindShortcutPath(Bstr("").Get(), &position), win::E_INVALIDARG);
  EXPECT_EQ(map->FindShortcutPath(Bstr("C:\\Quick\\Pad.lnk").Get(), nullptr), win::E_INVALIDARG);
  // A search does not create an iterator: the caller has to pass one in, and a null one is refused
  // just like a missing pointer.
  IShortcutMapIterator* none = nullptr;
  EXPECT_EQ(map->FindShortcutPath(Bstr("C:\\Quick\\Pad.lnk").Get(), &none), win::E_INVALIDARG);
  // kPad is in the map, yet it is not found: the iterator still stands at its end after the failed
  // search, and searches do not wrap around.
  EXPECT_EQ(map->FindShortcutPath(Bstr("C:\\Quick\\Pad.lnk").Get(), &position), win::S_FALSE);
}

TEST_F(ShortcutMapTest, AssociateScriptReachesEveryMappingOfTheProgram) {
  // The viewer's installed target is the editor: it gets the script through its MSI path.
  auto map = NewChain({kEditor, kPad}, {kEditor, kViewer});
  EXPECT_EQ(map->AssociateScript(Bstr("C:\\Scripts\\Editor.xml").Get(),
                                 Bstr("c:\\program files\\editor\\editor.exe").Get()),
            win::S_OK);
  EXPECT_EQ(map->AssociateScript(Bstr("C:\\Scripts\\Installed.xml").Get(),
                                 Bstr("C:\\Installed\\Editor.exe").Get()),
            win::S_OK);
  // An empty program path is accepted but must match nothing. kEditor and kPad have empty MSI
  // targets, so comparing empty texts as equal would give them this script.
  EXPECT_EQ(map->AssociateScript(Bstr("C:\\Scripts\\None.xml").Get(), Bstr("").Get()), win::S_OK);

  std::vector<std::vector<std::string>> scripts;
  auto iterator = IteratorOf(map.Get(), true);
  for (; iterator->IsValid() == win::S_OK; iterator->Increment()) {
    ComPtr<IShortcutMapping> mapping;
    iterator->GetElement(mapping.ReleaseAndGetAddressOf());
    std::vector<std::string> texts;
    win::SAFEARRAY* paths = nullptr;
    // A mapping without scripts answers S_FALSE and adds an empty list, which keeps the lists in
    // step with the mappings.
    if (mapping->GetScriptPaths(&paths) == win::S_OK) {
      win::LONG upper = -1;
      win::SafeArrayGetUBound(paths, 1, &upper);
      for (win::LONG index = 0; index <= upper; ++index) {
        win::UniqueBstr text;
        win::SafeArrayGetElement(paths, &index, text.ReleaseAndGetAddressOf());
        texts.push_back(win::BstrToAnsi(text.Get()).value_or("?"));
      }
      win::SafeArrayDestroy(paths);
    }
    scripts.push_back(texts);
  }
  // In walk order: the parent's kEditor and kPad, then the child's kEditor and kViewer. One call
  // reached both copies of kEditor, one in each map.
  const std::vector<std::vector<std::string>> expected = {
      {"C:\\Scripts\\Editor.xml"}, {}, {"C:\\Scripts\\Editor.xml"}, {"C:\\Scripts\\Installed.xml"}};
  EXPECT_EQ(scripts, expected);
}

// Scripts reach the map through IDispatch: the searches move the iterator passed by reference,
// and the script paths come back as an array of texts.
TEST_F(ShortcutMapTest, DispatchCallsSearchAndHandOutScriptPaths) {
  auto map = NewMap({kPad, kEditor});
  auto iterator = IteratorOf(map.Get(), true);
  // The call takes the address of this variable, so it has to stay in scope until Invoke returns.
  win::IDispatch* dispatch_iterator = iterator.Get();
  win::VARIANT arguments[2];
  win::VariantInit(&arguments[0]);
  win::VariantInit(&arguments[1]);
  // IDispatch takes arguments from last to first: the iterator, the second parameter, goes into
  // slot 0 and the name into slot 1.
  arguments[0].vt = win::VT_BYREF | win::VT_DISPATCH;
  arguments[0].ppdispVal = &dispatch_iterator;
  win::UniqueBstr name = Bstr("editor.exe");
  arguments[1].vt = win::VT_BSTR;
  // The variant borrows the text from `name`, which frees it; for that reason the arguments are
  // not passed to VariantClear.
  arguments[1].bstrVal = name.Get();
  win::DISPPARAMS params{arguments, nullptr, 2, 0};
  // The search starts at kPad, the first mapping, and has to move the iterator passed by reference
  // on to kEditor.
  EXPECT_EQ(
      map->Invoke(10, win::GUID_NULL, 0, win::DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
      win::S_OK);
  EXPECT_EQ(Current(iterator.Get()), kEditor);

  ComPtr<IShortcutMapping> mapping;
  iterator->GetElement(mapping.ReleaseAndGetAddressOf());
  mapping->EnterScriptPath(Bstr("C:\\Scripts\\Editor.xml").Get());
  win::DISPPARAMS none{nullptr, nullptr, 0, 0};
  win::VARIANT result;
  win::VariantInit(&result);
  // Fatal, because the array inside `result` is read next and exists only after a successful call.
  ASSERT_EQ(
      mapping->Invoke(8, win::GUID_NULL, 0, win::DISPATCH_METHOD, &none, &result, nullptr, nullptr),
      win::S_OK);
  EXPECT_EQ(result.vt, win::VT_ARRAY | win::VT_BSTR);
  win::LONG index = 0;
  win::UniqueBstr text;
  EXPECT_EQ(win::SafeArrayGetElement(result.parray, &index, text.ReleaseAndGetAddressOf()),
            win::S_OK);
  EXPECT_EQ(win::BstrToAnsi(text.Get()), "C:\\Scripts\\Editor.xml");
  // The variant owns the array it received, and clearing it frees the array with its texts.
  win::VariantClear(&result);
}

}  // namespace
}  // namespace shortcut_map_testing
