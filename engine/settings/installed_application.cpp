/*
 * Wraps the COM objects of the application database so that the engine works with strings, lists
 * and exceptions instead of BSTRs, SAFEARRAYs and HRESULTs. Calls go through an accessor that
 * rejects a missing object and through Check, which records the result and throws on failure. The
 * iterator is made and initialised by Create, which reports failure through the last result
 * instead of throwing. After that, each move re-reads the current application into a cached
 * wrapper, which is what GetApplication returns.
 */
#include "engine/settings/installed_application.h"

#include <utility>

#include "engine/settings/installed_application_interfaces.h"
#include "engine/storage/database_access_client.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"
#include "shared/errors/com_exception.h"
#include "shared/errors/typed_safe_array.h"

namespace {

using UnknownArray = TSafeArray<win::IUnknown*>;

constexpr char kGetApplicationPath[] = "InstalledApplication::GetApplicationPath";
constexpr char kSetApplicationPath[] = "InstalledApplication::SetApplicationPath";
constexpr char kIsInclude[] = "InstalledApplication::IsInclude";
constexpr char kSetInclude[] = "InstalledApplication::SetInclude";
constexpr char kGetScriptName[] = "InstalledApplication::GetScriptName";
constexpr char kGetShortcutMappings[] = "InstalledApplication::GetShortcutMappings";
constexpr char kSetShortcutMappings[] = "InstalledApplication::SetShortcutMappings";
constexpr char kEnterShortcutMapping[] = "InstalledApplication::EnterShortcutMapping";
// The is-valid call shares the text of Again.
constexpr char kAgain[] = "InstalledApplicationIterator::Again";
constexpr char kIncrement[] = "InstalledApplicationIterator::operator++";
constexpr char kSize[] = "InstalledApplicationIterator::Size";
constexpr char kGetElement[] = "InstalledApplicationIterator::GetElement";

// The IUnknown of `object`'s interface; throws with `operation` when the query fails.
template <class Interface>
win::ComPtr<win::IUnknown> UnknownOf(Interface* object, const char* operation) {
  win::ComPtr<win::IUnknown> unknown;
  // A null object is turned into E_POINTER, so a missing interface and a failed query reach the
  // caller as the same kind of exception.
  const win::HRESULT result =
      object ? object->QueryInterface(win::IID_IUnknown, unknown.ReleaseAndGetVoidAddressOf())
             : win::E_POINTER;
  if (win::FAILED(result))
    throw ComException(0, operation, result);
  return unknown;
}

}  // namespace

// A failed creation does not throw; it shows in GetLastResult and HasInterface. Without `create`
// the last result stays 0, so success there does not prove that an object exists.
InstalledApplication::InstalledApplication(bool create) {
  if (create)
    last_result_ = win::CoCreateInstance(kInstalledApplicationClsid, nullptr,
                                         win::CLSCTX_INPROC_SERVER, IInstalledApplication::kIid,
                                         application_.ReleaseAndGetVoidAddressOf());
}

// A null pointer also leaves the last result at 0, which is why GetElement checks for null itself.
InstalledApplication::InstalledApplication(win::IUnknown* application) {
  if (application)
    last_result_ = application->QueryInterface(IInstalledApplication::kIid,
                                               application_.ReleaseAndGetVoidAddressOf());
}

InstalledApplication::InstalledApplication(const InstalledApplication& other) = default;
InstalledApplication& InstalledApplication::operator=(const InstalledApplication& other) = default;
InstalledApplication::~InstalledApplication() = default;

IInstalledApplication& InstalledApplication::Application(const char* operation) {
  if (!application_)
    throw ComException(0, operation, win::E_POINTER);
  return *application_;
}

// The result is stored before the throw, so GetLastResult still gives it after the exception is
// caught. Success codes other than S_OK pass.
void InstalledApplication::Check(win::HRESULT result, const char* operation) {
  last_result_ = result;
  if (win::FAILED(result))
    throw ComException(0, operation, result);
}

// The returned BSTR is owned by `path` and freed on return. Text that converts to nothing gives an
// empty string, not an error.
std::string InstalledApplication::GetApplicationPath() {
  win::UniqueBstr path;
  Check(Application(kGetApplicationPath).GetApplicationPath(path.ReleaseAndGetAddressOf()),
        kGetApplicationPath);
  return win::BstrToAnsi(path.Get()).value_or(std::string());
}

void InstalledApplication::SetApplicationPath(const std::string& path) {
  // Owns the BSTR for the length of the call, also when Check throws.
  win::UniqueBstr text(win::AnsiToBstr(path));
  Check(Application(kSetApplicationPath).SetApplicationPath(text.Get()), kSetApplicationPath);
}

bool InstalledApplication::IsInclude() {
  win::LONG include = 0;
  Check(Application(kIsInclude).GetInclude(&include), kIsInclude);
  return include != 0;
}

void InstalledApplication::SetInclude(bool include) {
  Check(Application(kSetInclude).SetInclude(include ? 1 : 0), kSetInclude);
}

std::string InstalledApplication::GetScriptName() {
  win::UniqueBstr name;
  Check(Application(kGetScriptName).GetScriptName(name.ReleaseAndGetAddressOf()), kGetScriptName);
  return win::BstrToAnsi(name.Get()).value_or(std::string());
}

void InstalledApplication::GetShortcutMappings(std::list<ShortcutMapping>& mappings) {
  IInstalledApplication& application = Application(kGetShortcutMappings);
  UnknownArray array(0);
  // A separate copy of the pointer lets the call replace it while `array` still knows which one it
  // owns.
  win::SAFEARRAY* raw = array.Get();
  const win::HRESULT got = application.GetShortcutMappings(&raw);
  // The database may hand back an array of its own in place of the one it was given, even when
  // it fails; both are ours to destroy.
  if (raw != array.Get())
    array.Attach(raw, true);
  // Checked only after the array has been taken over, since throwing earlier would leak a
  // replacement.
  Check(got, kGetShortcutMappings);
  // Mappings are appended as they are converted, so a bad element leaves the earlier ones in the
  // caller's list: if the third of three fails, two have been added.
  for (UnknownArray::ReadIterator element(array); element.IsValid(); ++element) {
    win::ComPtr<IShortcutMapping> mapping;
    const win::HRESULT result =
        *element ? (*element)->QueryInterface(IShortcutMapping::kIid,
                                              mapping.ReleaseAndGetVoidAddressOf())
                 : win::E_POINTER;
    Check(result, kGetShortcutMappings);
    mappings.emplace_back(mapping.Get());
  }
}

void InstalledApplication::SetShortcutMappings(const std::list<ShortcutMapping>& mappings) {
  IInstalledApplication& application = Application(kSetShortcutMappings);
  // Sized to the list, so the indexes run from 0 to size - 1 and fill it exactly.
  UnknownArray array(static_cast<win::ULONG>(mappings.size()));
  win::LONG index = 0;
  for (const ShortcutMapping& mapping : mappings) {
    // A mapping without an interface throws here, before the database is called, so a partly
    // filled array is never sent.
    win::ComPtr<win::IUnknown> unknown =
        UnknownOf(mapping.GetInterface().Get(), kSetShortcutMappings);
    array.PutElement(index++, unknown.Get());
  }
  win::SAFEARRAY* raw = array.Get();
  Check(application.SetShortcutMappings(&raw), kSetShortcutMappings);
}

void InstalledApplication::EnterShortcutMapping(const ShortcutMapping& mapping) {
  IInstalledApplication& application = Application(kEnterShortcutMapping);
  win::ComPtr<win::IUnknown> unknown =
      UnknownOf(mapping.GetInterface().Get(), kEnterShortcutMapping);
  Check(application.EnterShortcutMapping(unknown.Get()), kEnterShortcutMapping);
}

InstalledApplicationIterator::InstalledApplicationIterator() = default;

// Unlike the constructors that go through Create, this one can throw: a failing validity check or
// element read leaves through Check.
InstalledApplicationIterator::InstalledApplicationIterator(win::IUnknown* iterator) {
  if (!iterator)
    return;
  last_result_ = iterator->QueryInterface(IInstalledApplicationIterator::kIid,
                                          iterator_.ReleaseAndGetVoidAddressOf());
  if (iterator_ && IsValid())
    GetElement();
}

InstalledApplicationIterator::InstalledApplicationIterator(const ShortcutMapPtr& map) : maps_{map} {
  Create();
}

InstalledApplicationIterator::InstalledApplicationIterator(const ShortcutMapPtr& map,
                                                           const DatabaseAccessClient& client)
    : client_(std::make_unique<DatabaseAccessClient>(client)), maps_{map} {
  Create();
}

InstalledApplicationIterator::InstalledApplicationIterator(const ShortcutMaps& maps) : maps_(maps) {
  Create();
}

InstalledApplicationIterator::InstalledApplicationIterator(const ShortcutMaps& maps,
                                                           const DatabaseAccessClient& client)
    : client_(std::make_unique<DatabaseAccessClient>(client)), maps_(maps) {
  Create();
}

// The copy shares the COM iterator and therefore its position: moving one on moves the other too,
// while the other's cached application stays at the old element until it is read again.
InstalledApplicationIterator::InstalledApplicationIterator(
    const InstalledApplicationIterator& other)
    : iterator_(other.iterator_),
      client_(other.client_ ? std::make_unique<DatabaseAccessClient>(*other.client_) : nullptr),
      application_(other.application_),
      last_result_(other.last_result_) {}

InstalledApplicationIterator& InstalledApplicationIterator::operator=(
    const InstalledApplicationIterator& other) {
  if (this == &other)
    return *this;
  iterator_ = other.iterator_;
  client_ = other.client_ ? std::make_unique<DatabaseAccessClient>(*other.client_) : nullptr;
  application_ = other.application_;
  last_result_ = other.last_result_;
  return *this;
}

InstalledApplicationIterator::~InstalledApplicationIterator() = default;

IInstalledApplicationIterator& InstalledApplicationIterator::Iterator(const char* operation) {
  if (!iterator_)
    throw ComException(0, operation, win::E_POINTER);
  return *iterator_;
}

void InstalledApplicationIterator::Check(win::HRESULT result, const char* operation) {
  last_result_ = result;
  if (win::FAILED(result))
    throw ComException(0, operation, result);
}

void InstalledApplicationIterator::Create() {
  last_result_ = win::CoCreateInstance(kInstalledApplicationIteratorClsid, nullptr,
                                       win::CLSCTX_SERVER, IInstalledApplicationIterator::kIid,
                                       iterator_.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(last_result_))
    return;
  // The maps are needed only to initialise the object. On success they are dropped, so a second
  // Create needs SetShortcutMaps first or it passes an empty array; after a failure they are still
  // there for another try.
  if (Initialize())
    maps_.clear();
}

// Expects iterator_ to be set, which Create ensures. It packs the maps into an array, adds the
// database object if there is one, and then loads the first application.
bool InstalledApplicationIterator::Initialize() {
  UnknownArray array(static_cast<win::ULONG>(maps_.size()));
  win::LONG index = 0;
  for (const ShortcutMapPtr& map : maps_) {
    win::ComPtr<IShortcutMap> object = map ? map->GetInterface() : win::ComPtr<IShortcutMap>();
    win::ComPtr<win::IUnknown> unknown;
    last_result_ =
        object ? object->QueryInterface(win::IID_IUnknown, unknown.ReleaseAndGetVoidAddressOf())
               : win::E_POINTER;
    // One null or unusable map ends the whole initialisation; the remaining maps are not tried.
    if (win::FAILED(last_result_))
      return false;
    array.PutElement(index++, unknown.Get());
  }
  win::ComPtr<win::IUnknown> database;
  // Without a usable client, `database` stays null and the object is initialised with the maps
  // alone.
  if (client_ && client_->HasInterface()) {
    last_result_ = client_->GetInterface()->QueryInterface(win::IID_IUnknown,
                                                           database.ReleaseAndGetVoidAddressOf());
    if (win::FAILED(last_result_))
      return false;
  }
  win::SAFEARRAY* raw = array.Get();
  last_result_ = iterator_->Initialize(&raw, database.Get());
  if (win::FAILED(last_result_))
    return false;
  // An object that cannot answer leaves the iterator not valid rather than throwing here.
  try {
    // With no applications found this is false, and initialisation still succeeds with an empty
    // cached application.
    if (IsValid())
      GetElement();
  } catch (const ComException& exception) {
    last_result_ = exception.GetResult();
    return false;
  }
  return true;
}

bool InstalledApplicationIterator::IsValid() {
  if (!iterator_)
    return false;
  const win::HRESULT result = iterator_->IsValid();
  Check(result, kAgain);
  // S_FALSE is a success code, so Check lets it through and this comparison turns it into false. A
  // failure code throws instead of reading as the end.
  return result == win::S_OK;
}

// The object moves first and the cache follows, so GetApplication matches the new position. At the
// end GetLastResult holds the S_FALSE from IsValid.
InstalledApplicationIterator& InstalledApplicationIterator::operator++() {
  Check(Iterator(kIncrement).Increment(), kIncrement);
  if (IsValid())
    GetElement();
  else
    application_ = InstalledApplication();
  return *this;
}

void InstalledApplicationIterator::Again() {
  Check(Iterator(kAgain).Again(), kAgain);
  // The database may have no applications at all, so going back to the start needs the same check
  // as moving on.
  if (IsValid())
    GetElement();
  else
    application_ = InstalledApplication();
}

int InstalledApplicationIterator::Size() {
  win::LONG count = 0;
  Check(Iterator(kSize).Size(&count), kSize);
  return static_cast<int>(count);
}

void InstalledApplicationIterator::GetElement() {
  win::ComPtr<win::IUnknown> element;
  Check(Iterator(kGetElement).GetElement(element.ReleaseAndGetAddressOf()), kGetElement);
  InstalledApplication application(element.Get());
  // A call can succeed and still return no element; the wrapper would then report 0, so null is
  // made an E_POINTER failure here.
  Check(element ? application.GetLastResult() : win::E_POINTER, kGetElement);
  // Replaced only once both checks have passed, so after an exception the previous application is
  // still cached.
  application_ = application;
}
