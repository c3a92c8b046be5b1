// kyvsoap: sends SOAP requests to the engine on the machine root it runs on (VRNL_MACHINE), as
// the wizard does, and prints each reply on a line of its own. Each argument is one request:
// "Method" or "Method=<Element>text</Element>...". Exit status: 0 when no reply was a fault, 1
// otherwise (the requests after a fault are still sent).
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/ui/gui.h"
#include "shared/request/response_policies.h"
#include "shared/request/soap_namespaces.h"
#include "shared/request/talvora_xml_impl.h"
#include "shared/xml/soap_envelope.h"

namespace {

constexpr char kProgID[] = "KYVEngineImpl.KYVEngine.1";

// Keeps the replies the engine sends.
class ReplyReceiver : public win::ComObjectRoot, public TTalvoraXMLImpl<NoProblem<ITalvoraXML>> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<ReplyReceiver, win::IUnknown, ITalvoraXML>(),
        win::InterfaceEntryOf<ReplyReceiver, win::IDispatch, ITalvoraXML>(),
        win::InterfaceEntryOf<ReplyReceiver, ITalvoraXML>(),
        {}};
    return map;
  }

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::move(texts_);
  }

 protected:
  win::HRESULT HandleXML(win::BSTR xml, ITalvoraXML*, bool* handled) override {
    std::lock_guard<std::mutex> guard(mutex_);
    texts_.push_back(win::BstrToAnsi(xml).value_or(std::string()));
    *handled = true;
    return win::S_OK;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

std::string RequestText(const std::string& argument) {
  const std::size_t equals = argument.find('=');
  const std::string method = argument.substr(0, equals);
  const std::string children =
      equals == std::string::npos ? std::string() : argument.substr(equals + 1);
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
         "<m:" +
         method + " xmlns:m=\"" + kKYVEngineNamespace + "\">" + children + "</m:" + method +
         "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

int Run(const std::vector<std::string>& requests) {
  win::CLSID clsid{};
  std::u16string progid(kProgID, kProgID + sizeof(kProgID) - 1);
  win::ComPtr<ITalvoraXML> engine;
  if (win::FAILED(win::CLSIDFromProgID(progid.c_str(), &clsid)) ||
      win::FAILED(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER,
                                        ITalvoraXML::kIid, engine.ReleaseAndGetVoidAddressOf()))) {
    std::printf("kyvsoap: the engine cannot be created on this machine\n");
    return 1;
  }
  win::ComPtr<ITalvoraXML> receiver;
  win::CreateComObject<ReplyReceiver>(receiver.ReleaseAndGetAddressOf());
  bool fault = false;
  for (const std::string& request : requests) {
    const win::UniqueBstr text(win::AnsiToBstr(RequestText(request)));
    if (win::FAILED(engine->ProcessXML(text.Get(), receiver.Get()))) {
      std::printf("kyvsoap: the engine refused %s\n", request.c_str());
      fault = true;
      continue;
    }
    for (const std::string& reply : static_cast<ReplyReceiver*>(receiver.Get())->Take()) {
      std::printf("%s\n", reply.c_str());
      fault = fault || SOAPEnvelope(reply).GetBody().HasFault();
    }
  }
  return fault ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    machine::CurrentRoot();
  } catch (const machine::MachineError& error) {
    std::printf("kyvsoap: %s\n", error.what());
    return 1;
  }
  // The engine draws file icons: the GUI layer runs on a thread of its own, out of sight.
  std::thread([] { ui::EnsureGui(); }).join();
  if (win::FAILED(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED)))
    return 1;
  const int status = Run(std::vector<std::string>(argv + 1, argv + argc));
  win::CoUninitialize();
  return status;
}
