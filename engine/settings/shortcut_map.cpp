/*
 * Wraps the COM shortcut map and its iterator in C++ classes and stores a map, with its chain of
 * child maps, in an archive. The mappings live in the COM object, and most failures it reports
 * become a ComException. An iterator keeps a copy of the mapping at its position, which is read
 * again at each step. Loading goes through the same Enter call that adds a mapping by hand, and a
 * child map is attached to its parent before its own record is read.
 */
#include "engine/settings/shortcut_map.h"

#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"
#include "shared/errors/com_exception.h"
#include "shared/paths/file_path.h"

namespace {

// Tag and version open the record of each map, the nested child maps included.
constexpr char kMapTag[4] = {'S', 'c', 'M', 'p'};
constexpr win::BYTE kMapVersion = 0;

// Success codes other than S_OK, such as S_FALSE, pass without an exception.
void ThrowIfFailed(win::HRESULT result) {
  if (win::FAILED(result))
    throw ComException(0, std::string(), result);
}

[[noreturn]] void ThrowBadSchema(const mfc::CArchive& archive) {
  mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema,
                                archive.GetFile() ? archive.GetFile()->GetFilePath() : "");
}

// Runs a filling call with the status's server object: a status not yet hooked is hooked for
// the call, so the values the server reports come back into it.
template <class Call>
bool WithHookedStatus(const StatusPtr& given, Call call) {
  // Without a given status a private one with the range 0 to 100 takes the reports.
  StatusPtr status = given ? given : StatusPtr(new Status(0, 100));
  // Only a hook made here is undone below; a status that its caller had already hooked stays
  // hooked.
  const bool hooked_here = !status->IsHooked() && status->Hook(nullptr);
  win::ComPtr<win::IUnknown> unknown;
  status->GetCOMUnknown(unknown.ReleaseAndGetAddressOf());
  const win::HRESULT result = call(unknown.Get());
  if (hooked_here)
    status->Unhook();
  // A failure comes back as false, not as an exception.
  return win::SUCCEEDED(result);
}

}  // namespace

ShortcutMap::ShortcutMap(bool create) {
  if (create)
    Create();
}

ShortcutMap::ShortcutMap(IShortcutMap* map) : map_(map) {}

// The copy shares the COM object, so a mapping entered through one is seen through the other.
ShortcutMap::ShortcutMap(const ShortcutMap& other) : ReferenceCounter(other), map_(other.map_) {}

ShortcutMap::~ShortcutMap() = default;

// Makes a new map object in place of the held one. On failure the pointer is left null before the
// exception goes out.
void ShortcutMap::Create() {
  const win::HRESULT result =
      win::CoCreateInstance(CLSID_ShortcutMap, nullptr, win::CLSCTX_SERVER, IShortcutMap::kIid,
                            map_.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(result)) {
    map_.Reset();
    throw ComException(1, std::string(), result);
  }
}

win::ComPtr<IShortcutMap> ShortcutMap::GetInterface() const {
  return map_;
}

void ShortcutMap::SetInterface(IShortcutMap* map) {
  map_ = win::ComPtr<IShortcutMap>(map);
}

// Without a map object the count is 0; most other calls here need one.
std::int32_t ShortcutMap::NumMappings(bool include_children) const {
  if (!map_)
    return 0;
  win::INT count = 0;
  ThrowIfFailed(map_->NumMappings(include_children ? 1 : 0, &count));
  return count;
}

// A null child is passed on as null, which leaves the map without a child.
void ShortcutMap::SetChildMap(const ShortcutMapPtr& child) {
  ThrowIfFailed(map_->put_ChildMap(child ? child->map_.Get() : nullptr));
}

ShortcutMapPtr ShortcutMap::GetChildMap() const {
  win::ComPtr<IShortcutMap> child;
  // Only S_OK counts as having a child, so a failure of the call also reads as no child and does
  // not throw.
  if (!map_ || map_->get_ChildMap(child.ReleaseAndGetAddressOf()) != win::S_OK)
    return ShortcutMapPtr();
  return ShortcutMapPtr(new ShortcutMap(child.Get()));
}

bool ShortcutMap::HasChildMap() const {
  const ShortcutMapPtr child = GetChildMap();
  return child && child->HasInterface();
}

// The result is fetched back from the map after the new child was set, so it wraps what the map
// itself holds.
ShortcutMapPtr ShortcutMap::CreateChildMap() {
  SetChildMap(ShortcutMapPtr(new ShortcutMap(true)));
  return GetChildMap();
}

// Nothing of this map is carried over into the new one.
ShortcutMapPtr ShortcutMap::CreateCompatibleMap() const {
  return ShortcutMapPtr(new ShortcutMap(true));
}

bool ShortcutMap::InitializeDefaults(const StatusPtr& status) {
  if (!map_)
    return false;
  return WithHookedStatus(
      status, [this](win::IUnknown* unknown) { return map_->InitializeDefaults(unknown); });
}

bool ShortcutMap::InitializeSpecialFolderDefaults(const StatusPtr& status,
                                                  const std::string& user_root) {
  if (!map_)
    return false;
  // The lambda below holds this string by reference, which works because WithHookedStatus runs the
  // call before it returns.
  const win::UniqueBstr root(win::AnsiToBstr(user_root));
  return WithHookedStatus(status, [this, &root](win::IUnknown* unknown) {
    return map_->InitializeSpecialFolderDefaults(unknown, root.Get());
  });
}

// Returns a fresh iterator over the map and its children; the place of the new mapping is not
// looked up.
ShortcutMap::Iterator ShortcutMap::Enter(const ShortcutMapping& mapping) {
  ThrowIfFailed(map_->Enter(mapping.GetInterface().Get()));
  return Iterator(Self(), true);
}

void ShortcutMap::Remove(const Iterator& position) {
  ThrowIfFailed(map_->Remove(position.GetInterface().Get()));
}

void ShortcutMap::Clear(bool include_children) {
  ThrowIfFailed(map_->Clear(include_children ? 1 : 0));
}

// The result is true whenever the method returns, since a failure throws.
bool ShortcutMap::AssociateScript(const FilePath& script_path, const FilePath& executable_path) {
  const win::UniqueBstr script(win::AnsiToBstr(script_path.GetString()));
  const win::UniqueBstr executable(win::AnsiToBstr(executable_path.GetString()));
  const win::HRESULT result = map_->AssociateScript(script.Get(), executable.Get());
  ThrowIfFailed(result);
  return true;
}

bool ShortcutMap::GetCheckNetworkPaths() const {
  win::LONG check = 0;
  ThrowIfFailed(map_->get_CheckNetworkPaths(&check));
  return check != 0;
}

void ShortcutMap::SetCheckNetworkPaths(bool check) {
  ThrowIfFailed(map_->put_CheckNetworkPaths(check ? 1 : 0));
}

ShortcutMap::Iterator ShortcutMap::GetIterator(bool include_children) {
  return Iterator(Self(), include_children);
}

// Shared by all the searches: the search is a pointer to the interface method to call. The
// position goes in as the iterator to search from and is read back as the result. The map is
// reached directly, so there must be a map object.
ShortcutMap::Iterator ShortcutMap::Find(Search search,
                                        const std::string& text,
                                        const Iterator& from) {
  const win::UniqueBstr value(win::AnsiToBstr(text));
  IShortcutMapIterator* position = from.GetInterface().Get();
  ThrowIfFailed((map_.Get()->*search)(value.Get(), &position));
  return Iterator(position);
}

// The overloads without a start position search with a new iterator over the map and its children.
ShortcutMap::Iterator ShortcutMap::FindExecutableName(const std::string& name) {
  return FindExecutableName(name, GetIterator(true));
}

ShortcutMap::Iterator ShortcutMap::FindExecutableName(const std::string& name,
                                                      const Iterator& from) {
  return Find(&IShortcutMap::FindExecutableName, name, from);
}

ShortcutMap::Iterator ShortcutMap::FindExecutablePath(const FilePath& path) {
  return FindExecutablePath(path, GetIterator(true));
}

ShortcutMap::Iterator ShortcutMap::FindExecutablePath(const FilePath& path, const Iterator& from) {
  return Find(&IShortcutMap::FindExecutablePath, path.GetString(), from);
}

ShortcutMap::Iterator ShortcutMap::FindScriptPath(const FilePath& path) {
  return FindScriptPath(path, GetIterator(true));
}

ShortcutMap::Iterator ShortcutMap::FindScriptPath(const FilePath& path, const Iterator& from) {
  return Find(&IShortcutMap::FindScriptPath, path.GetString(), from);
}

ShortcutMap::Iterator ShortcutMap::FindShortcutPath(const FilePath& path) {
  return FindShortcutPath(path, GetIterator(true));
}

ShortcutMap::Iterator ShortcutMap::FindShortcutPath(const FilePath& path, const Iterator& from) {
  return Find(&IShortcutMap::FindShortcutPath, path.GetString(), from);
}

ShortcutMap::Iterator ShortcutMap::FindMSITargetPath(const std::string& path) {
  return FindMSITargetPath(path, GetIterator(true));
}

ShortcutMap::Iterator ShortcutMap::FindMSITargetPath(const std::string& path,
                                                     const Iterator& from) {
  return Find(&IShortcutMap::FindMSITargetPath, path, from);
}

// Loading makes a map object if there is none, but does not clear an existing one: the mappings
// read are entered beside those it already holds.
void ShortcutMap::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    Write(archive);
    archive.Flush();
  } else {
    if (!map_)
      Create();
    Read(archive, 1);
  }
}

// Writes the tag, a version byte, a 32-bit count, the mappings, and a byte of 1 or 0 that tells
// whether a child map's record follows. The count and the loop both leave out child mappings; if
// only one of them took these in, Read would lose its place.
void ShortcutMap::Write(mfc::CArchive& archive) {
  archive.Write(kMapTag, sizeof kMapTag);
  archive << kMapVersion << static_cast<win::DWORD>(NumMappings(false));
  for (Iterator it(Self(), false); it.IsValid(); ++it)
    ShortcutMapping(it.GetMapping()).Serialize(archive);
  const ShortcutMapPtr child = GetChildMap();
  archive << static_cast<win::BYTE>(child ? 1 : 0);
  if (child)
    child->Write(archive);
}

// Reads what Write stored. The depth starts at 1 and grows with each child, so a chain longer than
// kMostMapDepth is refused and the recursion stays bounded.
void ShortcutMap::Read(mfc::CArchive& archive, int depth) {
  char tag[sizeof kMapTag] = {};
  if (depth > kMostMapDepth || archive.Read(tag, sizeof tag) != sizeof tag ||
      std::memcmp(tag, kMapTag, sizeof tag) != 0)
    ThrowBadSchema(archive);
  win::BYTE version = 0;
  win::DWORD count = 0;
  archive >> version;
  if (version != kMapVersion)
    ThrowBadSchema(archive);
  archive >> count;
  // The limit is checked before the loop, so a damaged count cannot drive it through a huge number
  // of reads.
  if (count > kMostMappings)
    ThrowBadSchema(archive);
  for (win::DWORD i = 0; i < count; ++i) {
    ShortcutMapping mapping;
    mapping.Serialize(archive);
    ThrowIfFailed(map_->Enter(mapping.GetInterface().Get()));
  }
  win::BYTE has_child = 0;
  archive >> has_child;
  if (!has_child)
    return;
  // A child map that is already there is filled further; only a missing one is created.
  ShortcutMapPtr child = GetChildMap();
  if (!child)
    child = CreateChildMap();
  child->Read(archive, depth + 1);
}

ShortcutMap::Iterator::Iterator(bool create) {
  if (create)
    Create();
}

// Without a map, or with one that has no COM object, the iterator is simply invalid and nothing is
// thrown.
ShortcutMap::Iterator::Iterator(const ShortcutMapPtr& map, bool include_children) : map_(map) {
  if (!map_ || !map_->HasInterface())
    return;
  ThrowIfFailed(map_->GetInterface()->GetIterator(include_children ? 1 : 0,
                                                  iterator_.ReleaseAndGetAddressOf()));
  if (IsValid())
    ReadElement();
}

// Wraps a position handed out by a search. The map is asked of the iterator itself, and only when
// it is valid; otherwise map and mapping stay empty.
ShortcutMap::Iterator::Iterator(IShortcutMapIterator* iterator) : iterator_(iterator) {
  if (IsValid()) {
    ReadMap();
    ReadElement();
  }
}

// Copies share the COM iterator: advancing one moves the position of the other, whose stored
// mapping is not read again.
ShortcutMap::Iterator::Iterator(const Iterator& other) = default;
ShortcutMap::Iterator& ShortcutMap::Iterator::operator=(const Iterator& other) = default;
ShortcutMap::Iterator::~Iterator() = default;

void ShortcutMap::Iterator::Create() {
  const win::HRESULT result =
      win::CoCreateInstance(CLSID_ShortcutMapIterator, nullptr, win::CLSCTX_SERVER,
                            IShortcutMapIterator::kIid, iterator_.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(result)) {
    iterator_.Reset();
    throw ComException(1, std::string(), result);
  }
}

// Only S_OK means a valid position; S_FALSE, though a success code, does not.
bool ShortcutMap::Iterator::IsValid() const {
  return iterator_ && iterator_->IsValid() == win::S_OK;
}

// Advancing without a COM iterator throws E_POINTER. Stepping past the last mapping empties the
// stored one.
ShortcutMap::Iterator& ShortcutMap::Iterator::operator++() {
  if (!iterator_)
    throw ComException(0, std::string(), win::E_POINTER);
  const win::HRESULT result = iterator_->Increment();
  if (IsValid())
    ReadElement();
  else
    mapping_ = ShortcutMapping();
  // The result is checked last, so the stored mapping already fits the new position if this
  // throws.
  ThrowIfFailed(result);
  return *this;
}

win::ComPtr<IShortcutMapIterator> ShortcutMap::Iterator::GetInterface() const {
  return iterator_;
}

void ShortcutMap::Iterator::SetInterface(IShortcutMapIterator* iterator) {
  iterator_ = win::ComPtr<IShortcutMapIterator>(iterator);
}

// A map that is already known is kept, so the COM iterator is asked at most once.
void ShortcutMap::Iterator::ReadMap() {
  if (map_)
    return;
  win::ComPtr<IShortcutMap> map;
  ThrowIfFailed(iterator_->GetShortcutMap(map.ReleaseAndGetAddressOf()));
  map_ = ShortcutMapPtr(new ShortcutMap(map.Get()));
}

void ShortcutMap::Iterator::ReadElement() {
  win::ComPtr<IShortcutMapping> mapping;
  ThrowIfFailed(iterator_->GetElement(mapping.ReleaseAndGetAddressOf()));
  mapping_ = ShortcutMapping(mapping.Get());
}

// The old child is saved before the new one is set, so the destructor can put it back. The map
// must not be null.
ShortcutMapChildScope::ShortcutMapChildScope(const ShortcutMapPtr& map, const ShortcutMapPtr& child)
    : map_(map), previous_(map->GetChildMap()), child_(child) {
  map_->SetChildMap(child_);
}

ShortcutMapChildScope::~ShortcutMapChildScope() {
  // SetChildMap throws on failure, and an exception that left a destructor would end the program.
  // A null previous child is put back as null.
  try {
    map_->SetChildMap(previous_);
  } catch (const ComException&) {
    // The map object refused its old child back; nothing more can be done at the scope's end.
  }
}
