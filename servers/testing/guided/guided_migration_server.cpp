// A stand-in for the outside guided-migration server, registered only into test machines. Its
// scripts folder is the setting "scripts" ("C:\Guided Scripts" by default); its option strings are
// "Application", "Settings" and "Other Applications\<file title of the path>". Making scripts
// writes "<script name>.script" into the folder for every included application of the iterator,
// with the store and apply functions of the two items; a name the setting "broken" lists gets a
// script that does not compile; the setting "delay" makes each script take that many
// milliseconds longer. Every making appends "make database=<yes|no>" to
// "C:\Guided\calls.txt".
#include <cstdlib>
#include <string>

#include "engine/settings/favrik_migration_interfaces.h"
#include "engine/settings/installed_application_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_module.h"
#include "platform/com/no_dispatch.h"
#include "platform/com/runtime.h"
#include "platform/win/thread.h"
#include "servers/registration/class_script.h"
#include "servers/testing/guided/double_settings.h"
#include "shared/process/talvora_status_interface.h"

namespace {

using guided_double::Fails;
using guided_double::kFailure;
using guided_double::Setting;

constexpr char kTypeLibrary[] = "{0B6E4D21-93A5-4C7F-8E2D-6A1F5C3B9D47}";

win::HRESULT PutText(const std::string& text, win::BSTR* out) {
  if (!out)
    return win::E_POINTER;
  *out = win::AnsiToBstr(text);
  return win::S_OK;
}

std::string ScriptText(const std::string& name, const std::string& path) {
  if (guided_double::Lists(Setting("broken"), name))
    return "StoreFunction SApplication( {\r\n";
  const std::string key = "HKCU\\Software\\Guided\\" + name;
  return "// Made for " + path + ".\r\n" + "StoreFunction SApplication() {\r\n  StoreKey(\"" + key +
         "\");\r\n}\r\n\r\n" + "ApplyFunction AApplication() {\r\n  ApplyKey(\"" + key + "\", \"" +
         key + "\");\r\n}\r\n\r\n" + "StoreFunction SSettings() {\r\n  StoreKey(\"" + key +
         "\\Settings\");\r\n}\r\n\r\n" + "ApplyFunction ASettings() {\r\n  ApplyKey(\"" + key +
         "\\Settings\", \"" + key + "\\Settings\");\r\n}\r\n";
}

void AppendCall(const std::string& call) {
  std::string calls;
  for (const std::string& line : guided_double::ReadLines("C:\\Guided\\calls.txt"))
    calls += line + "\r\n";
  guided_double::WriteText("C:\\Guided\\calls.txt", calls + call + "\r\n");
}

class GuidedMigration : public win::ComObjectRoot, public win::NoDispatch<IFavrikMigration2> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<GuidedMigration, win::IUnknown, IFavrikMigration2>(),
        win::InterfaceEntryOf<GuidedMigration, win::IDispatch, IFavrikMigration2>(),
        win::InterfaceEntryOf<GuidedMigration, IFavrikMigration, IFavrikMigration2>(),
        win::InterfaceEntryOf<GuidedMigration, IFavrikMigration2>(),
        {}};
    return map;
  }

  win::HRESULT GetScriptsDirectory(win::BSTR* folder) override {
    return Fails("GetScriptsDirectory") ? kFailure : PutText(Folder(), folder);
  }
  win::HRESULT SetScriptsDirectory(win::BSTR folder) override {
    if (Fails("SetScriptsDirectory"))
      return kFailure;
    folder_ = win::BstrToAnsi(folder).value_or(std::string());
    return win::S_OK;
  }
  win::HRESULT MakeScripts() override { return Fails("MakeScripts") ? kFailure : win::S_OK; }
  win::HRESULT Cancel() override {
    if (Fails("Cancel"))
      return kFailure;
    if (ITalvoraStatus* status = Status())
      status->put_Cancelled(1);
    return win::S_OK;
  }
  win::HRESULT MakeScriptsWithStatus(win::IUnknown* status) override {
    if (Fails("MakeScriptsWithStatus"))
      return kFailure;
    status_ = nullptr;
    if (status)
      status->QueryInterface(ITalvoraStatus::kIid, status_.ReleaseAndGetVoidAddressOf());
    return win::S_OK;
  }
  win::HRESULT GetMultiUser(win::LONG* multi_user) override {
    if (Fails("GetMultiUser"))
      return kFailure;
    *multi_user = multi_user_set_ ? multi_user_ : std::stol(Setting("multiuser", "0"));
    return win::S_OK;
  }
  win::HRESULT SetMultiUser(win::LONG multi_user) override {
    if (Fails("SetMultiUser"))
      return kFailure;
    multi_user_ = multi_user;
    multi_user_set_ = true;
    return win::S_OK;
  }
  win::HRESULT GetStatus(win::IUnknown** status) override {
    if (Fails("GetStatus"))
      return kFailure;
    ITalvoraStatus* held = Status();
    if (!held)
      return win::E_FAIL;
    held->AddRef();
    *status = held;
    return win::S_OK;
  }

  win::HRESULT MakeApplicationScripts(win::IUnknown* applications,
                                      win::IUnknown* database) override {
    AppendCall(std::string("make database=") + (database ? "yes" : "no"));
    if (Fails("MakeApplicationScripts"))
      return kFailure;
    win::ComPtr<IInstalledApplicationIterator> iterator;
    if (!applications ||
        win::FAILED(applications->QueryInterface(IInstalledApplicationIterator::kIid,
                                                 iterator.ReleaseAndGetVoidAddressOf())))
      return win::E_INVALIDARG;
    iterator->Again();
    for (; iterator->IsValid() == win::S_OK; iterator->Increment()) {
      win::ComPtr<win::IUnknown> element;
      win::ComPtr<IInstalledApplication> application;
      if (win::FAILED(iterator->GetElement(element.ReleaseAndGetAddressOf())) ||
          win::FAILED(element->QueryInterface(IInstalledApplication::kIid,
                                              application.ReleaseAndGetVoidAddressOf())))
        return win::E_FAIL;
      win::LONG include = 0;
      application->GetInclude(&include);
      if (!include)
        continue;
      win::UniqueBstr name;
      win::UniqueBstr path;
      application->GetScriptName(name.ReleaseAndGetAddressOf());
      application->GetApplicationPath(path.ReleaseAndGetAddressOf());
      const std::string script = win::BstrToAnsi(name.Get()).value_or(std::string());
      if (status_)
        status_->put_StatusText(name.Get());
      if (!guided_double::WriteText(Folder() + "\\" + script + ".script",
                                    ScriptText(script, win::BstrToAnsi(path.Get()).value_or(""))))
        return win::E_FAIL;
      if (const int delay = std::atoi(Setting("delay", "0").c_str()); delay > 0)
        win::Sleep(static_cast<win::DWORD>(delay));
    }
    return win::S_OK;
  }
  win::HRESULT GetRulesDocument(win::BSTR* document) override {
    return Fails("GetRulesDocument") ? kFailure : PutText(rules_, document);
  }
  win::HRESULT SetRulesDocument(win::BSTR document) override {
    if (Fails("SetRulesDocument"))
      return kFailure;
    rules_ = win::BstrToAnsi(document).value_or(std::string());
    return win::S_OK;
  }
  win::HRESULT GetApplicationOptionString(win::BSTR* text) override {
    return Fails("GetApplicationOptionString") ? kFailure : PutText("Application", text);
  }
  win::HRESULT GetSettingsOptionString(win::BSTR* text) override {
    return Fails("GetSettingsOptionString") ? kFailure : PutText("Settings", text);
  }
  win::HRESULT GetUnknownOptionString(win::BSTR application_path, win::BSTR* text) override {
    if (Fails("GetUnknownOptionString"))
      return kFailure;
    std::string title = win::BstrToAnsi(application_path).value_or(std::string());
    title = title.substr(title.find_last_of('\\') + 1);
    title = title.substr(0, title.rfind('.'));
    return PutText("Other Applications\\" + title, text);
  }

 private:
  std::string Folder() const {
    return folder_.empty() ? Setting("scripts", "C:\\Guided Scripts") : folder_;
  }
  // The status of the last making, or one of the server's own.
  ITalvoraStatus* Status() {
    if (!status_)
      win::CoCreateInstance(CLSID_TalvoraStatus, nullptr, win::CLSCTX_INPROC_SERVER,
                            ITalvoraStatus::kIid, status_.ReleaseAndGetVoidAddressOf());
    return status_.Get();
  }

  std::string folder_;
  std::string rules_;
  win::LONG multi_user_ = 0;
  bool multi_user_set_ = false;
  win::ComPtr<ITalvoraStatus> status_;
};

std::string GuidedMigrationScript() {
  return ClassRegistrationScript("VrnlGuidedMigration", "GuidedMigration",
                                 "{1D18F22F-837E-4EDE-A62D-A2F39BE91ABC}", "Both", kTypeLibrary);
}

win::ComModule module({win::ObjectEntryOf<GuidedMigration>(kFavrikMigrationClsid,
                                                           &GuidedMigrationScript)});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
