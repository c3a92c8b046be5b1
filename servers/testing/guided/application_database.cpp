// A stand-in for the outside application database, registered only into test machines: its
// iterator lists the applications of "C:\Guided\applications.txt", each with one shortcut
// mapping of the shortcut map server per settings path (the mapping's generic shortcut path
// holds the settings path). Every initialisation appends "initialize maps=<n> database=<yes|no>"
// to "C:\Guided\calls.txt".
#include <sstream>
#include <string>
#include <vector>

#include "engine/settings/installed_application_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_module.h"
#include "platform/com/no_dispatch.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"
#include "servers/registration/class_script.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"
#include "servers/testing/guided/double_settings.h"

namespace {

using guided_double::Fails;
using guided_double::kFailure;

// Shared by the registration scripts of both classes below.
constexpr char kTypeLibrary[] = "{5F1C2A34-7D0B-4E8A-9C11-2B7D3E4F5A61}";

// Empty pieces in the middle are kept, but not one after a final separator: "a||b" gives "a", ""
// and "b", while "a|" gives only "a". Empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);)
    parts.push_back(part);
  return parts;
}

// The caller receives a new BSTR and must free it. Whatever the out pointer held before is
// overwritten without being freed.
win::HRESULT PutText(const std::string& text, win::BSTR* out) {
  if (!out)
    return win::E_POINTER;
  *out = win::AnsiToBstr(text);
  return win::S_OK;
}

// One application of the list, held in memory only: the setters change this object and never the
// file it came from. The interface methods first ask Fails whether the test wants them to fail,
// before they look at their arguments or change anything.
class Application : public win::ComObjectRoot, public win::NoDispatch<IInstalledApplication> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<Application, win::IUnknown, IInstalledApplication>(),
        win::InterfaceEntryOf<Application, win::IDispatch, IInstalledApplication>(),
        win::InterfaceEntryOf<Application, IInstalledApplication>(),
        {}};
    return map;
  }

  // Called by the iterator right after creation. An object made directly from its class id skips
  // this and starts with empty strings and no mappings.
  void Fill(const std::string& path, const std::string& script_name) {
    path_ = path;
    script_name_ = script_name;
  }
  // For the iterator's own use, so unlike EnterShortcutMapping it cannot be made to fail.
  void AddMapping(const win::ComPtr<win::IUnknown>& mapping) { mappings_.push_back(mapping); }

  win::HRESULT GetInclude(win::LONG* include) override {
    if (Fails("GetInclude"))
      return kFailure;
    *include = include_;
    return win::S_OK;
  }
  win::HRESULT SetInclude(win::LONG include) override {
    if (Fails("SetInclude"))
      return kFailure;
    include_ = include;
    return win::S_OK;
  }
  win::HRESULT GetApplicationPath(win::BSTR* path) override {
    return Fails("GetApplicationPath") ? kFailure : PutText(path_, path);
  }
  win::HRESULT SetApplicationPath(win::BSTR path) override {
    if (Fails("SetApplicationPath"))
      return kFailure;
    // Text that cannot be converted is stored as an empty path, and the call still succeeds.
    path_ = win::BstrToAnsi(path).value_or(std::string());
    return win::S_OK;
  }
  win::HRESULT GetShortcutMappings(win::SAFEARRAY** array) override {
    // The caller must bring an existing array, which is resized and filled rather than created
    // here.
    if (!array || !*array)
      return win::E_POINTER;
    // An array handed back in place of the caller's, which the caller still owns; a failing call
    // may hand one back too.
    if (guided_double::Lists(guided_double::Setting("replace"), "GetShortcutMappings"))
      *array = win::SafeArrayCreateVector(win::VT_UNKNOWN, 0, 0);
    if (Fails("GetShortcutMappings"))
      return kFailure;
    // One dimension with indexes from 0, as many as there are mappings. The loop below stops at
    // the first element that cannot be stored and returns that error.
    win::SAFEARRAYBOUND bound{static_cast<win::ULONG>(mappings_.size()), 0};
    win::HRESULT result = win::SafeArrayRedim(*array, &bound);
    for (win::LONG i = 0; win::SUCCEEDED(result) && i < static_cast<win::LONG>(mappings_.size());
         ++i)
      result = win::SafeArrayPutElement(*array, &i, mappings_[i].Get());
    return result;
  }
  win::HRESULT SetShortcutMappings(win::SAFEARRAY** array) override {
    if (Fails("SetShortcutMappings"))
      return kFailure;
    if (!array || !*array)
      return win::E_POINTER;
    // Stays at -1 if the bound cannot be read, which is also the upper bound of an empty array.
    // Either way the loop does not run and the list ends up empty.
    win::LONG upper = -1;
    win::SafeArrayGetUBound(*array, 1, &upper);
    // The given array replaces the old list rather than adding to it.
    mappings_.clear();
    for (win::LONG i = 0; i <= upper; ++i) {
      win::ComPtr<win::IUnknown> mapping;
      win::SafeArrayGetElement(*array, &i, mapping.ReleaseAndGetAddressOf());
      mappings_.push_back(mapping);
    }
    return win::S_OK;
  }
  win::HRESULT EnterShortcutMapping(win::IUnknown* mapping) override {
    if (Fails("EnterShortcutMapping"))
      return kFailure;
    // Appends without looking for the same mapping already in the list, so duplicates are kept.
    mappings_.emplace_back(mapping);
    return win::S_OK;
  }
  win::HRESULT GetScriptName(win::BSTR* name) override {
    return Fails("GetScriptName") ? kFailure : PutText(script_name_, name);
  }

 private:
  win::LONG include_ = 0;
  std::string path_;
  std::string script_name_;
  std::vector<win::ComPtr<win::IUnknown>> mappings_;
};

// A mapping of the shortcut map server for the application's program and one settings path.
win::ComPtr<win::IUnknown> MakeMapping(const std::string& program,
                                       const std::string& settings_path) {
  win::ComPtr<IShortcutMapping> mapping;
  // If the shortcut map server cannot supply the object, the result is an empty pointer and the
  // iterator leaves that mapping out.
  if (win::FAILED(win::CoCreateInstance(CLSID_ShortcutMapping, nullptr, win::CLSCTX_INPROC_SERVER,
                                        IShortcutMapping::kIid,
                                        mapping.ReleaseAndGetVoidAddressOf())))
    return win::ComPtr<win::IUnknown>();
  win::UniqueBstr executable(win::AnsiToBstr(program));
  win::UniqueBstr generic(win::AnsiToBstr(settings_path));
  mapping->put_ExecutablePath(executable.Get());
  mapping->put_GenericShortcutPath(generic.Get());
  return win::ComPtr<win::IUnknown>(mapping.Get());
}

// Walks a list that Initialize loads; until then it is empty and IsValid answers S_FALSE. The
// position is the index of the current application and equals the list's size at the end. Callers
// loop with IsValid, GetElement and Increment. Again goes back to the start without reading the
// file anew, so later edits of the file show only after another Initialize.
class ApplicationIterator : public win::ComObjectRoot,
                            public win::NoDispatch<IInstalledApplicationIterator> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<ApplicationIterator, win::IUnknown, IInstalledApplicationIterator>(),
        win::InterfaceEntryOf<ApplicationIterator, win::IDispatch, IInstalledApplicationIterator>(),
        win::InterfaceEntryOf<ApplicationIterator, IInstalledApplicationIterator>(),
        {}};
    return map;
  }

  win::HRESULT Initialize(win::SAFEARRAY** shortcut_maps, win::IUnknown* database) override {
    if (Fails("Initialize"))
      return kFailure;
    // Without an array the bound stays -1, which is logged as maps=0. An array with indexes 0 to 2
    // is logged as maps=3.
    win::LONG upper = -1;
    if (shortcut_maps && *shortcut_maps)
      win::SafeArrayGetUBound(*shortcut_maps, 1, &upper);
    // WriteText replaces the whole file, so appending means reading the old lines and writing them
    // back with the new one. ReadLines strips the line ends, hence the "\r\n" added to each.
    std::string calls;
    for (const std::string& line : guided_double::ReadLines("C:\\Guided\\calls.txt"))
      calls += line + "\r\n";
    calls += "initialize maps=" + std::to_string(upper + 1) +
             " database=" + (database ? "yes" : "no") + "\r\n";
    guided_double::WriteText("C:\\Guided\\calls.txt", calls);

    // A second initialisation starts over instead of adding the same applications again.
    applications_.clear();
    for (const std::string& line : guided_double::ReadLines(guided_double::kApplicationsFile)) {
      const std::vector<std::string> fields = Split(line, '|');
      // A line is "path|script|settings;settings", and the last field may be missing. Blank lines
      // and lines without a script name are skipped.
      if (fields.size() < 2)
        continue;
      win::ComPtr<IInstalledApplication> object;
      const win::HRESULT result =
          win::CreateComObject<Application>(object.ReleaseAndGetAddressOf());
      if (win::FAILED(result))
        return result;
      // The interface has no Fill or AddMapping. The cast is valid because the object was created
      // as an Application just above.
      auto* application = static_cast<Application*>(object.Get());
      application->Fill(fields[0], fields[1]);
      if (fields.size() > 2) {
        // "p|s|a;b" gives application p two mappings, both with p as executable, one for a and one
        // for b.
        for (const std::string& settings_path : Split(fields[2], ';')) {
          if (win::ComPtr<win::IUnknown> mapping = MakeMapping(fields[0], settings_path))
            application->AddMapping(mapping);
        }
      }
      applications_.push_back(object);
    }
    position_ = 0;
    return win::S_OK;
  }
  win::HRESULT IsValid() override {
    if (Fails("IsValid"))
      return kFailure;
    // The end of the list is S_FALSE, a success code, so callers have to compare with S_OK.
    return position_ < applications_.size() ? win::S_OK : win::S_FALSE;
  }
  win::HRESULT Increment() override {
    if (Fails("Increment"))
      return kFailure;
    // At the end the position stays where it is and the call still succeeds, so stepping too far
    // does no harm to a later IsValid.
    if (position_ < applications_.size())
      ++position_;
    return win::S_OK;
  }
  win::HRESULT GetElement(win::IUnknown** application) override {
    if (Fails("GetElement"))
      return kFailure;
    if (!application)
      return win::E_POINTER;
    *application = nullptr;
    if (position_ >= applications_.size())
      return win::E_FAIL;
    // QueryInterface adds a reference for the caller, who must release it. The iterator keeps its
    // own.
    return applications_[position_]->QueryInterface(win::IID_IUnknown,
                                                    reinterpret_cast<void**>(application));
  }
  win::HRESULT Again() override {
    if (Fails("Again"))
      return kFailure;
    position_ = 0;
    return win::S_OK;
  }
  win::HRESULT Size(win::LONG* count) override {
    if (Fails("Size"))
      return kFailure;
    *count = static_cast<win::LONG>(applications_.size());
    return win::S_OK;
  }

 private:
  std::vector<win::ComPtr<IInstalledApplication>> applications_;
  std::size_t position_ = 0;
};

std::string ApplicationScript() {
  return ClassRegistrationScript("VrnlApplicationDatabase", "Application",
                                 "{E6428DAF-6811-4382-A856-A7E7E2655450}", "Both", kTypeLibrary);
}

std::string ApplicationIteratorScript() {
  return ClassRegistrationScript("VrnlApplicationDatabase", "ApplicationIterator",
                                 "{3D3F2F60-8E2B-4840-8B30-13C969F3F355}", "Both", kTypeLibrary);
}

// Ties each class id to the class that serves it and to the function that builds its registration
// script.
win::ComModule module({win::ObjectEntryOf<Application>(kInstalledApplicationClsid,
                                                       &ApplicationScript),
                       win::ObjectEntryOf<ApplicationIterator>(kInstalledApplicationIteratorClsid,
                                                               &ApplicationIteratorScript)});

}  // namespace

// Placed outside the unnamed namespace, since functions defined inside it would have internal
// linkage and could not be exported.
VRNL_COM_SERVER_EXPORTS(module)
