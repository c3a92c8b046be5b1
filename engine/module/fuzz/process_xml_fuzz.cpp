// Hands arbitrary text to the engine's envelope entry (ITalvoraXML::ProcessXML) as a client does,
// on a machine of its own with the engine's servers registered: no text may crash the engine,
// hang it or keep it from answering the next one. Each reply goes to a receiver that drops it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/request/response_policies.h"
#include "shared/request/talvora_xml_impl.h"

namespace {

class DroppingReceiver : public win::ComObjectRoot, public TTalvoraXMLImpl<NoProblem<ITalvoraXML>> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<DroppingReceiver, win::IUnknown, ITalvoraXML>(),
        win::InterfaceEntryOf<DroppingReceiver, ITalvoraXML>(),
        {}};
    return map;
  }

 protected:
  win::HRESULT HandleXML(win::BSTR, ITalvoraXML*, bool* handled) override {
    *handled = true;
    return win::S_OK;
  }
};

bool Register(const std::filesystem::path& root, const std::string& library) {
  const std::string command = "VRNL_MACHINE='" + root.string() +
                              "' '" VRNL_REGSVR32 "' /s 'Z:" + library + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The engine on a new machine whose App Paths name the program folder, where the options file
// is made.
ITalvoraXML* MakeEngine() {
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("vrnl-process-xml-fuzz-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  machine::CreateMachine(root, machine::MachineTraits{});
  machine::SetCurrentRoot(root);
  win::HKEY key = nullptr;
  const std::string folder = "C:\\Program Files\\Varnell Tan";
  if (win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VarnellTan.exe",
                          0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr,
                          &key, nullptr) == win::ERROR_SUCCESS) {
    win::RegSetValueEx(key, "Path", 0, win::REG_SZ,
                       reinterpret_cast<const win::BYTE*>(folder.c_str()),
                       static_cast<win::DWORD>(folder.size() + 1));
    win::RegCloseKey(key);
  }
  for (const char* server : {"VrnlXmlParser", "KYVScript", "TalvoraStatusImpl", "KYVShortcutMap",
                             "KYVSecurity", "KYVXMLAccess", "KYVEngineImpl"}) {
    if (!Register(root, std::string(VRNL_COMPONENTS_DIR "/") + server + ".so"))
      std::abort();
  }
  win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
  win::CLSID clsid{};
  ITalvoraXML* engine = nullptr;
  if (win::CLSIDFromProgID(u"KYVEngineImpl.KYVEngine.1", &clsid) != win::S_OK ||
      win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, ITalvoraXML::kIid,
                            reinterpret_cast<void**>(&engine)) != win::S_OK)
    std::abort();
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ITalvoraXML* const engine = MakeEngine();
  static ITalvoraXML* const receiver = [] {
    ITalvoraXML* made = nullptr;
    win::CreateComObject<DroppingReceiver>(&made);
    return made;
  }();
  const win::UniqueBstr text(
      win::AnsiToBstr(std::string_view(reinterpret_cast<const char*>(data), size)));
  engine->ProcessXML(text.Get(), receiver);
  return 0;
}
