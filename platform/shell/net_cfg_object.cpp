// The network configuration object: the components of the machine read at Initialize, installs
// and removals held until Apply writes them, and the machine-wide write lock.
#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/runtime.h"
#include "platform/shell/link_support.h"
#include "platform/shell/net_cfg.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

namespace win {
namespace {

constexpr char kNetworkKey[] = "System\\CurrentControlSet\\Control\\Network";
// This key sits among the class keys that ReadComponents walks; it is passed over there because
// its name is not a GUID.
constexpr char kLockHolderKey[] = "System\\CurrentControlSet\\Control\\Network\\NetCfgLockHolder";
constexpr char kServicesKey[] = "System\\CurrentControlSet\\Services";

// A known component's service and display name.
struct KnownComponent {
  const char* id;
  const char* service;
  const char* display_name;
};
// Ids in this table get a service key and a proper display name. Other ids can be installed too,
// but only their component key is written.
constexpr KnownComponent kKnownComponents[] = {
    {"ms_server", "lanmanserver", "File and Printer Sharing for Microsoft Networks"},
};

// Compares without regard to case, so "MS_Server" finds "ms_server". The size test comes first
// because std::equal takes the length of `a` for both texts.
bool NamesEqual(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values, which a plain char above 0x7F can
           // have.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The result points into the constant table, so it stays valid; null means the id has no known
// service.
const KnownComponent* KnownOf(const std::string& id) {
  for (const auto& known : kKnownComponents) {
    if (NamesEqual(id, known.id))
      return &known;
  }
  return nullptr;
}

// One installed component. The two GUIDs make up its registry path, while the id and display name
// are stored as values below it.
struct ComponentRecord {
  GUID component_class{};
  GUID instance{};
  std::string id;
  std::string display_name;
};

// The instance GUID is the last part of the path, so components of one class never share a key.
// ReadComponents parses the same layout back.
std::string ComponentKey(const ComponentRecord& record) {
  return std::string(kNetworkKey) + "\\" + GuidToString(record.component_class) + "\\" +
         GuidToString(record.instance);
}

bool WriteText(HKEY key, const char* name, const std::string& text) {
  // The stored length of a REG_SZ counts the terminator, so "abc" is written as 4 bytes.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool WriteDword(HKEY key, const char* name, DWORD number) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof number) == ERROR_SUCCESS;
}

// Writes the component's own key first and then, for a known id, the key of its service. False
// means some step failed; what was written before it stays.
bool WriteComponent(const ComponentRecord& record) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, ComponentKey(record).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                     nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool written = WriteText(key, "ComponentId", record.id) &&
                 WriteText(key, "Description", record.display_name);
  RegCloseKey(key);
  const KnownComponent* known = KnownOf(record.id);
  // A component without a known service is complete at this point.
  if (!written || !known)
    return written;
  const std::string service = std::string(kServicesKey) + "\\" + known->service;
  // An existing service key is opened rather than replaced, so values other than the three set
  // below are kept.
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, service.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                     &key, nullptr) != ERROR_SUCCESS)
    return false;
  written = WriteText(key, "DisplayName", known->display_name) && WriteDword(key, "Start", 2) &&
            WriteDword(key, "Type", 0x20);
  RegCloseKey(key);
  return written;
}

// Only the removal of the component's own key decides the result. The service key of a known id is
// deleted in either case, and its outcome is not reported.
bool DeleteComponent(const ComponentRecord& record) {
  bool deleted = RegDeleteKey(HKEY_LOCAL_MACHINE, ComponentKey(record).c_str()) == ERROR_SUCCESS;
  if (const KnownComponent* known = KnownOf(record.id)) {
    const std::string service = std::string(kServicesKey) + "\\" + known->service;
    RegDeleteKey(HKEY_LOCAL_MACHINE, service.c_str());
  }
  return deleted;
}

// Rebuilds the component list from the registry, two levels deep: class keys, then instance keys.
std::vector<ComponentRecord> ReadComponents() {
  std::vector<ComponentRecord> records;
  for (const auto& class_name : ReadRegistrySubkeys(HKEY_LOCAL_MACHINE, kNetworkKey)) {
    auto component_class = GuidFromString(class_name);
    if (!component_class)
      continue;
    const std::string class_key = std::string(kNetworkKey) + "\\" + class_name;
    for (const auto& instance_name : ReadRegistrySubkeys(HKEY_LOCAL_MACHINE, class_key.c_str())) {
      auto instance = GuidFromString(instance_name);
      const std::string key = class_key + "\\" + instance_name;
      auto id = ReadRegistryString(HKEY_LOCAL_MACHINE, key.c_str(), "ComponentId");
      // An entry needs both a GUID as its key name and a "ComponentId"; a missing "Description"
      // merely gives an empty display name.
      if (!instance || !id)
        continue;
      records.push_back(
          {*component_class, *instance, *id,
           ReadRegistryString(HKEY_LOCAL_MACHINE, key.c_str(), "Description").value_or("")});
    }
  }
  return records;
}

// Shared by the getters that return text. An empty text is still allocated, so on S_OK the caller
// always has memory to free.
HRESULT TaskText(const std::string& text, LPOLESTR* result) {
  if (!result)
    return E_POINTER;
  *result = TaskMemoryWideText(text);
  return *result ? S_OK : E_OUTOFMEMORY;
}

// Holds its own copy of a record, so it needs no lock on the configuration and stays readable
// after the component is removed or the configuration uninitialized.
class NetCfgComponent : public ComObjectRoot, public INetCfgComponent {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {
        InterfaceEntryOf<NetCfgComponent, IUnknown, INetCfgComponent>(),
        InterfaceEntryOf<NetCfgComponent, INetCfgComponent>(),
        {}};
    return map;
  }

  void SetRecord(const ComponentRecord& record) { record_ = record; }
  const ComponentRecord& record() const { return record_; }

  HRESULT GetDisplayName(LPOLESTR* name) override { return TaskText(record_.display_name, name); }
  HRESULT SetDisplayName(LPCOLESTR name) override {
    auto ansi = name ? AnsiFileName(name) : std::nullopt;
    if (!ansi)
      return E_INVALIDARG;
    record_.display_name = *ansi;
    return S_OK;
  }
  HRESULT GetHelpText(LPOLESTR* text) override { return TaskText("", text); }
  HRESULT GetId(LPOLESTR* id) override { return TaskText(record_.id, id); }
  HRESULT GetCharacteristics(DWORD* flags) override {
    if (!flags)
      return E_POINTER;
    *flags = 0;
    return S_OK;
  }
  HRESULT GetInstanceGuid(GUID* guid) override { return CopyGuid(record_.instance, guid); }
  HRESULT GetPnpDevNodeId(LPOLESTR* id) override { return TaskText("", id); }
  HRESULT GetClassGuid(GUID* guid) override { return CopyGuid(record_.component_class, guid); }

 private:
  static HRESULT CopyGuid(const GUID& from, GUID* to) {
    if (!to)
      return E_POINTER;
    *to = from;
    return S_OK;
  }

  ComponentRecord record_;
};

// A null `result` is accepted and gives S_OK, so callers that only want to know whether a
// component exists, or to install it, need not take an object.
HRESULT MakeComponent(const ComponentRecord& record, INetCfgComponent** result) {
  if (!result)
    return S_OK;
  *result = nullptr;
  ComPtr<INetCfgComponent> component;
  HRESULT hr = CreateComObject<NetCfgComponent>(nullptr, INetCfgComponent::kIid,
                                                component.ReleaseAndGetVoidAddressOf());
  if (FAILED(hr))
    return hr;
  // The cast is valid because the object was created as a NetCfgComponent just above. The record
  // is set before Detach hands the reference to the caller.
  static_cast<NetCfgComponent*>(component.Get())->SetRecord(record);
  *result = component.Detach();
  return S_OK;
}

// What the configuration object and its class objects share.
struct Configuration {
  // Guards the lists and flags below. It is not recursive, so code that runs while it is held,
  // such as Find, must not take it again.
  std::mutex mutex;
  bool initialized = false;
  // Whether this configuration owns the machine's mutex; Install, DeInstall and Apply refuse to
  // work without it.
  bool write_locked = false;
  // The components as they will be after Apply: those read from the registry, with pending
  // installs put in and pending removals taken out.
  std::vector<ComponentRecord> components;
  // Installs and, in the next list, removals that are not in the registry yet. Apply writes them;
  // Cancel and Uninitialize drop them.
  std::vector<ComponentRecord> added;
  std::vector<ComponentRecord> removed;

  // The pointer leads into `components`, so it is good only while the mutex is held and until the
  // list next changes.
  const ComponentRecord* Find(const std::string& id) const {
    for (const auto& record : components) {
      if (NamesEqual(record.id, id))
        return &record;
    }
    return nullptr;
  }
};

// A view of the shared configuration for one device class. It keeps no component data of its own,
// so its changes show at once in the NetCfg that made it.
class NetCfgClass : public ComObjectRoot, public INetCfgClass, public INetCfgClassSetup {
 public:
  static const InterfaceEntry* InterfaceMap() {
    // Both interfaces derive from IUnknown, so the first entry settles which base answers for it;
    // COM expects one object to give the same IUnknown pointer every time.
    static const InterfaceEntry map[] = {InterfaceEntryOf<NetCfgClass, IUnknown, INetCfgClass>(),
                                         InterfaceEntryOf<NetCfgClass, INetCfgClass>(),
                                         InterfaceEntryOf<NetCfgClass, INetCfgClassSetup>(),
                                         {}};
    return map;
  }

  // Must run before any other method, as `configuration_` is null until then. Shared ownership
  // lets this object outlive its NetCfg, whose release also gives up the write lock, so later
  // installs get NETCFG_E_NO_WRITE_LOCK.
  void Attach(std::shared_ptr<Configuration> configuration, const GUID& component_class) {
    configuration_ = std::move(configuration);
    class_ = component_class;
  }

  HRESULT FindComponent(LPCOLESTR id, INetCfgComponent** component) override {
    auto name = id ? AnsiFileName(id) : std::nullopt;
    if (!name)
      return E_INVALIDARG;
    std::lock_guard lock(configuration_->mutex);
    const ComponentRecord* found = configuration_->Find(*name);
    // A component of another class counts as not installed here. S_FALSE passes SUCCEEDED, so
    // callers have to compare with S_OK or look at the pointer.
    if (!found || found->component_class != class_) {
      if (component)
        *component = nullptr;
      return S_FALSE;
    }
    return MakeComponent(*found, component);
  }

  HRESULT SelectAndInstall(HWND, OBO_TOKEN*, INetCfgComponent**) override { return E_NOTIMPL; }

  HRESULT Install(LPCOLESTR id,
                  OBO_TOKEN* obo,
                  DWORD,
                  DWORD,
                  LPCOLESTR,
                  LPCOLESTR,
                  INetCfgComponent** component) override {
    auto name = id ? AnsiFileName(id) : std::nullopt;
    // The token must be present, but its contents are not read.
    if (!name || !obo)
      return E_INVALIDARG;
    std::lock_guard lock(configuration_->mutex);
    if (!configuration_->initialized)
      return NETCFG_E_NOT_INITIALIZED;
    if (!configuration_->write_locked)
      return NETCFG_E_NO_WRITE_LOCK;
    // Installing an id that is already present returns the existing component and queues nothing,
    // so repeated calls create no duplicates.
    if (const ComponentRecord* present = configuration_->Find(*name))
      return MakeComponent(*present, component);
    ComponentRecord record;
    record.component_class = class_;
    // A fresh instance GUID gives the component a registry key of its own.
    CoCreateGuid(&record.instance);
    record.id = *name;
    const KnownComponent* known = KnownOf(*name);
    // "ms_server" gets the name from the table; an unknown id serves as its own display name.
    record.display_name = known ? known->display_name : *name;
    // The record goes into both lists: `components` makes it visible to Find at once, `added`
    // makes Apply write it.
    configuration_->components.push_back(record);
    configuration_->added.push_back(record);
    return MakeComponent(record, component);
  }

  HRESULT DeInstall(INetCfgComponent* component, OBO_TOKEN* obo, LPOLESTR* references) override {
    if (references)
      *references = nullptr;
    LPOLESTR id = nullptr;
    // The id is asked for through the interface before the mutex is taken, and the text it returns
    // is task memory that is freed here.
    if (!component || !obo || FAILED(component->GetId(&id)))
      return E_INVALIDARG;
    auto name = AnsiFileName(id);
    CoTaskMemFree(id);
    std::lock_guard lock(configuration_->mutex);
    if (!configuration_->initialized)
      return NETCFG_E_NOT_INITIALIZED;
    if (!configuration_->write_locked)
      return NETCFG_E_NO_WRITE_LOCK;
    auto& components = configuration_->components;
    for (auto it = components.begin(); it != components.end(); ++it) {
      if (name && NamesEqual(it->id, *name)) {
        // The record is copied before the erase, which invalidates the iterator; returning
        // straight away keeps the loop from using it again.
        configuration_->removed.push_back(*it);
        components.erase(it);
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }

 private:
  std::shared_ptr<Configuration> configuration_;
  GUID class_{};
};

// Owns the configuration and the handle of the machine-wide lock. A change runs through
// Initialize, AcquireWriteLock, Install or DeInstall on a class object, then Apply and
// ReleaseWriteLock.
class NetCfg : public ComObjectRoot, public INetCfg, public INetCfgLock {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<NetCfg, IUnknown, INetCfg>(),
                                         InterfaceEntryOf<NetCfg, INetCfg>(),
                                         InterfaceEntryOf<NetCfg, INetCfgLock>(),
                                         {}};
    return map;
  }

  // ReleaseWriteLock releases the mutex through `lock_`, so it has to come before the handle is
  // closed.
  void FinalRelease() {
    if (lock_) {
      if (configuration_->write_locked)
        ReleaseWriteLock();
      CloseHandle(lock_);
    }
  }

  HRESULT Initialize(void*) override {
    std::lock_guard lock(configuration_->mutex);
    if (configuration_->initialized)
      return NETCFG_E_ALREADY_INITIALIZED;
    configuration_->components = ReadComponents();
    configuration_->added.clear();
    configuration_->removed.clear();
    configuration_->initialized = true;
    return S_OK;
  }
  HRESULT Uninitialize() override {
    std::lock_guard lock(configuration_->mutex);
    if (!configuration_->initialized)
      return NETCFG_E_NOT_INITIALIZED;
    // Pending changes are dropped unwritten. The write lock is separate and stays held until
    // ReleaseWriteLock.
    configuration_->initialized = false;
    configuration_->added.clear();
    configuration_->removed.clear();
    return S_OK;
  }
  HRESULT Apply() override {
    std::lock_guard lock(configuration_->mutex);
    if (!configuration_->initialized)
      return NETCFG_E_NOT_INITIALIZED;
    if (!configuration_->write_locked)
      return NETCFG_E_NO_WRITE_LOCK;
    bool applied = true;
    // Removals go first: when "ms_server" is removed and installed again before Apply, deleting
    // the old record also deletes the "lanmanserver" key, which the new record must then write
    // again.
    for (const auto& record : configuration_->removed)
      applied = DeleteComponent(record) && applied;
    for (const auto& record : configuration_->added)
      applied = WriteComponent(record) && applied;
    // Both lists are emptied after a failure too, so a second Apply does not repeat the failed
    // changes.
    configuration_->added.clear();
    configuration_->removed.clear();
    return applied ? S_OK : E_FAIL;
  }
  HRESULT Cancel() override {
    std::lock_guard lock(configuration_->mutex);
    if (!configuration_->initialized)
      return NETCFG_E_NOT_INITIALIZED;
    // Reading the registry again undoes pending installs and removals in the list; nothing was
    // written, so no write lock is needed.
    configuration_->components = ReadComponents();
    configuration_->added.clear();
    configuration_->removed.clear();
    return S_OK;
  }
  HRESULT EnumComponents(const GUID*, IUnknown** enumeration) override {
    if (enumeration)
      *enumeration = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindComponent(LPCOLESTR id, INetCfgComponent** component) override {
    auto name = id ? AnsiFileName(id) : std::nullopt;
    if (!name)
      return E_INVALIDARG;
    std::lock_guard lock(configuration_->mutex);
    if (!configuration_->initialized)
      return NETCFG_E_NOT_INITIALIZED;
    // Searches the components of every class, unlike FindComponent of a class object.
    const ComponentRecord* found = configuration_->Find(*name);
    if (!found) {
      if (component)
        *component = nullptr;
      return S_FALSE;
    }
    return MakeComponent(*found, component);
  }
  HRESULT QueryNetCfgClass(const GUID* component_class, REFIID iid, void** object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    if (!component_class)
      return E_INVALIDARG;
    ComPtr<INetCfgClass> found;
    HRESULT hr = CreateComObject<NetCfgClass>(nullptr, INetCfgClass::kIid,
                                              found.ReleaseAndGetVoidAddressOf());
    if (FAILED(hr))
      return hr;
    // The class object gets the same configuration, not a copy, so it sees this object's lists,
    // flags and lock. The class GUID is not checked; an unknown one gives an object that finds
    // nothing.
    static_cast<NetCfgClass*>(found.Get())->Attach(configuration_, *component_class);
    // The caller's reference comes from this query. `found` drops its own on return, so an
    // unsupported `iid` leaves no object behind.
    return found->QueryInterface(iid, object);
  }

  HRESULT AcquireWriteLock(DWORD timeout_ms, LPCOLESTR client, LPOLESTR* holder) override {
    if (holder)
      *holder = nullptr;
    auto description = client ? AnsiFileName(client) : std::nullopt;
    if (!description)
      return E_INVALIDARG;
    std::lock_guard lock(configuration_->mutex);
    // Repeated calls are not counted: after two successful acquires a single ReleaseWriteLock
    // frees the lock.
    if (configuration_->write_locked)
      return S_OK;
    // The mutex is created without an owner, or opened when another process already has it;
    // ownership comes only from the wait below. The handle is kept for later calls.
    if (!lock_)
      lock_ = CreateMutex(nullptr, FALSE, kNetCfgWriteLockName);
    if (!lock_)
      return HRESULT_FROM_WIN32(GetLastError());
    const DWORD waited = WaitForSingleObject(lock_, timeout_ms);
    // WAIT_ABANDONED_0 means the previous owner ended without releasing the mutex. Ownership has
    // still passed to this thread, so it counts as success.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED_0) {
      if (holder)
        *holder = TaskMemoryWideText(Holder());
      return S_FALSE;
    }
    HKEY key = nullptr;
    // The description only informs others, so the lock is granted even when it cannot be recorded.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kLockHolderKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                       &key, nullptr) == ERROR_SUCCESS) {
      WriteText(key, "", *description);
      RegCloseKey(key);
    }
    configuration_->write_locked = true;
    return S_OK;
  }
  HRESULT ReleaseWriteLock() override {
    if (!configuration_->write_locked)
      return S_FALSE;
    HKEY key = nullptr;
    // The description is removed while the mutex is still owned; afterwards it could already be
    // that of the next holder.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kLockHolderKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValue(key, "");
      RegCloseKey(key);
    }
    configuration_->write_locked = false;
    // A Windows mutex belongs to the thread that waited for it, so the release has to come from
    // the thread that called AcquireWriteLock.
    ReleaseMutex(lock_);
    return S_OK;
  }
  HRESULT IsWriteLocked(LPOLESTR* holder) override {
    if (holder)
      *holder = nullptr;
    // The answer comes from the recorded description, not from the mutex, so it covers holders in
    // other processes and never waits.
    const std::string description = Holder();
    if (description.empty())
      return S_FALSE;
    if (holder)
      *holder = TaskMemoryWideText(description);
    return S_OK;
  }

 private:
  // The description is the key's default value, hence the empty value name; a missing one reads as
  // an empty text.
  static std::string Holder() {
    return ReadRegistryString(HKEY_LOCAL_MACHINE, kLockHolderKey, "").value_or("");
  }

  std::shared_ptr<Configuration> configuration_ = std::make_shared<Configuration>();
  // Null until the first AcquireWriteLock that gets as far as creating the mutex.
  HANDLE lock_ = nullptr;
};

}  // namespace

// Each NetCfg the factory creates has its own Configuration, so two of them have in common only
// the registry and the named mutex.
HRESULT GetNetCfgClassObject(REFIID iid, void** object) {
  return CreateClassFactory<NetCfg>(iid, object);
}

}  // namespace win
