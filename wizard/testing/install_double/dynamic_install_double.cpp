/*
 * Stands in for the remote installer, with the registry as the channel to the test. Connect logs
 * its arguments, reads the error to report and the event script, and starts a thread that fires
 * the scripted events while the call returns. Each access opens the key anew, so a script changed
 * between calls takes effect at the next one. The destructor waits for the event thread.
 */
#include "wizard/testing/install_double/dynamic_install_double.h"

#include <sstream>

#include "platform/com/variant.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace {

std::string Ansi(win::BSTR text) {
  return win::BstrToAnsi(text).value_or(std::string());
}

win::HKEY OpenScript() {
  win::HKEY key = nullptr;
  // Creates the key when it is absent, so an object without a script still finds an empty key and
  // can record its calls. The caller closes the handle.
  win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kDynamicInstallDoubleKey, 0, nullptr,
                      win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

std::string ReadText(win::HKEY key, const char* name) {
  char text[1024] = {};
  // One byte is held back from the query, so the zeroed buffer stays terminated even if the stored
  // text has no terminator.
  win::DWORD size = sizeof text - 1;
  win::DWORD type = 0;
  if (win::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(text), &size) !=
          win::ERROR_SUCCESS ||
      type != win::REG_SZ)
    return std::string();
  return std::string(text);
}

win::LONG ReadNumber(win::HKEY key, const char* name) {
  win::DWORD value = 0;
  win::DWORD size = sizeof value;
  win::DWORD type = 0;
  // A missing value or one of another type reads as 0, which Connect reports as success.
  if (win::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(&value),
                           &size) != win::ERROR_SUCCESS ||
      type != win::REG_DWORD)
    return 0;
  return static_cast<win::LONG>(value);
}

void Record(const std::string& call) {
  const win::HKEY key = OpenScript();
  // The value is read and written back whole with one line added: after "Cancel\n", a second
  // Cancel leaves "Cancel\nCancel\n".
  const std::string calls = ReadText(key, "Calls") + call + "\n";
  // The size counts the terminating zero, as REG_SZ data should.
  win::RegSetValueEx(key, "Calls", 0, win::REG_SZ,
                     reinterpret_cast<const win::BYTE*>(calls.c_str()),
                     static_cast<win::DWORD>(calls.size() + 1));
  win::RegCloseKey(key);
}

}  // namespace

const win::InterfaceEntry* DynamicInstallDouble::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<DynamicInstallDouble, win::IUnknown, IDynamicInstall>(),
      win::InterfaceEntryOf<DynamicInstallDouble, win::IDispatch, IDynamicInstall>(),
      win::InterfaceEntryOf<DynamicInstallDouble, IDynamicInstall>(),
      win::InterfaceEntryOf<DynamicInstallDouble, win::IConnectionPointContainer>(),
      {}};
  return map;
}

DynamicInstallDouble::DynamicInstallDouble() {
  AddConnectionPoint(&events_);
}

DynamicInstallDouble::~DynamicInstallDouble() {
  // The thread uses this object and its connection point, so it must end before the members are
  // destroyed. It is not joinable when no events were started.
  if (events_thread_.joinable())
    events_thread_.join();
}

win::HRESULT DynamicInstallDouble::Connect(win::SHORT port,
                                           win::LONG network_version,
                                           win::BSTR address,
                                           win::BSTR launch_file,
                                           win::BSTR command_line,
                                           win::LONG* last_error) {
  if (!last_error)
    return win::E_INVALIDARG;
  // Logged before the outcome is known, so a Connect scripted to fail is recorded too.
  Record("Connect " + std::to_string(port) + " " + std::to_string(network_version) + " " +
         Ansi(address) + "|" + Ansi(launch_file) + "|" + Ansi(command_line));
  const win::HKEY key = OpenScript();
  *last_error = ReadNumber(key, "LastError");
  const std::string events = ReadText(key, "Events");
  win::RegCloseKey(key);
  // A finished thread stays joinable until it is joined, so one object plays its events once, at
  // the first successful Connect that finds a script. The thread gets its own copy of the text.
  if (*last_error == 0 && !events.empty() && !events_thread_.joinable())
    events_thread_ = std::thread([this, events] { FireEvents(events); });
  // A scripted error travels in last_error alone; the call itself still succeeds.
  return win::S_OK;
}

void DynamicInstallDouble::FireEvents(const std::string& script) {
  std::istringstream events(script);
  std::string event;
  // The script "2,0;3,5" fires state 2 with error 0, then state 3 with error 5. A piece without a
  // comma, such as a blank after the last semicolon, is passed over.
  while (std::getline(events, event, ';')) {
    const std::size_t comma = event.find(',');
    if (comma == std::string::npos)
      continue;
    // DISPPARAMS order: the last argument first.
    win::VARIANT arguments[2];
    for (win::VARIANT& argument : arguments) {
      win::VariantInit(&argument);
      argument.vt = win::VT_I4;
    }
    // For "3,5" the error 5 goes into slot 0 and the state 3 into slot 1.
    arguments[0].lVal = std::stol(event.substr(comma + 1));
    arguments[1].lVal = std::stol(event.substr(0, comma));
    events_.FireInvoke(kStateUpdateEvent, arguments, 2);
  }
}

// Answers at once with no error, whether or not events are still being fired.
win::HRESULT DynamicInstallDouble::Wait(win::SHORT, win::LONG, win::LONG* last_error) {
  if (!last_error)
    return win::E_INVALIDARG;
  *last_error = 0;
  return win::S_OK;
}

win::HRESULT DynamicInstallDouble::IsFinished(win::LONG* finished) {
  if (!finished)
    return win::E_INVALIDARG;
  *finished = 1;
  return win::S_OK;
}

win::HRESULT DynamicInstallDouble::Cancel() {
  Record("Cancel");
  return win::S_OK;
}
