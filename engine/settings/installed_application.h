// The engine's side of the outside application database: InstalledApplication wraps one
// installed program (its path, its migration script's name, its include flag and the shortcut
// mappings that belong to it); InstalledApplicationIterator walks the programs the database
// finds, handing it the shortcut maps the engine knows and, on the live machine, the
// database-access object. Copies share the objects. A failed call throws ComException naming the
// operation; an operation on a wrapper without an object throws it with E_POINTER.
#ifndef ENGINE_SETTINGS_INSTALLED_APPLICATION_H_
#define ENGINE_SETTINGS_INSTALLED_APPLICATION_H_

#include <list>
#include <memory>
#include <string>

#include "engine/settings/installed_application_interfaces.h"
#include "engine/settings/shortcut_map.h"
#include "platform/com/com_ptr.h"

class DatabaseAccessClient;

class InstalledApplication {
 public:
  // With `create`, a new application object; a failed creation leaves none.
  explicit InstalledApplication(bool create = false);
  explicit InstalledApplication(win::IUnknown* application);
  InstalledApplication(const InstalledApplication& other);
  InstalledApplication& operator=(const InstalledApplication& other);
  virtual ~InstalledApplication();

  bool HasInterface() const { return static_cast<bool>(application_); }
  win::HRESULT GetLastResult() const { return last_result_; }

  std::string GetApplicationPath();
  void SetApplicationPath(const std::string& path);
  bool IsInclude();
  void SetInclude(bool include);
  std::string GetScriptName();
  // Appends the application's mappings to `mappings`, in the database's order.
  void GetShortcutMappings(std::list<ShortcutMapping>& mappings);
  void SetShortcutMappings(const std::list<ShortcutMapping>& mappings);
  void EnterShortcutMapping(const ShortcutMapping& mapping);

 private:
  IInstalledApplication& Application(const char* operation);
  void Check(win::HRESULT result, const char* operation);

  win::ComPtr<IInstalledApplication> application_;
  win::HRESULT last_result_ = 0;
};

class InstalledApplicationIterator {
 public:
  using ShortcutMaps = std::list<ShortcutMapPtr>;

  InstalledApplicationIterator();
  // Wraps an iterator object and reads its current application.
  explicit InstalledApplicationIterator(win::IUnknown* iterator);
  // Keep the maps (and the client) and make the iterator over them.
  explicit InstalledApplicationIterator(const ShortcutMapPtr& map);
  InstalledApplicationIterator(const ShortcutMapPtr& map, const DatabaseAccessClient& client);
  explicit InstalledApplicationIterator(const ShortcutMaps& maps);
  InstalledApplicationIterator(const ShortcutMaps& maps, const DatabaseAccessClient& client);
  InstalledApplicationIterator(const InstalledApplicationIterator& other);
  InstalledApplicationIterator& operator=(const InstalledApplicationIterator& other);
  virtual ~InstalledApplicationIterator();

  // Makes the iterator object and initialises it with the kept maps and client. Raises nothing:
  // a failure keeps its HRESULT and leaves the iterator not valid.
  void Create();
  // False without an object; true while on an application.
  bool IsValid();
  // Moves on; at the end the current application is an empty wrapper.
  InstalledApplicationIterator& operator++();
  // Back to the first application.
  void Again();
  int Size();
  // Reads the current application from the object.
  void GetElement();
  InstalledApplication& GetApplication() { return application_; }

  win::HRESULT GetLastResult() const { return last_result_; }
  win::ComPtr<IInstalledApplicationIterator> GetInterface() const { return iterator_; }
  void SetShortcutMaps(const ShortcutMaps& maps) { maps_ = maps; }

 private:
  IInstalledApplicationIterator& Iterator(const char* operation);
  void Check(win::HRESULT result, const char* operation);
  // The steps of Create after the object is made; false keeps the HRESULT of the failure.
  bool Initialize();

  win::ComPtr<IInstalledApplicationIterator> iterator_;
  std::unique_ptr<DatabaseAccessClient> client_;
  ShortcutMaps maps_;
  InstalledApplication application_;
  win::HRESULT last_result_ = 0;
};

#endif  // ENGINE_SETTINGS_INSTALLED_APPLICATION_H_
