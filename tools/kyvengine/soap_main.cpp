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
#include "shared/xml/soap_envelope.h"
#include "tools/kyvengine/engine_access.h"

namespace {

int Run(const std::vector<std::string>& requests) {
  win::ComPtr<ITalvoraXML> engine;
  if (win::FAILED(CreateEngine(ITalvoraXML::kIid, engine.ReleaseAndGetVoidAddressOf()))) {
    std::printf("kyvsoap: the engine cannot be created on this machine\n");
    return 1;
  }
  std::mutex mutex;
  std::vector<std::string> replies;
  win::ComPtr<ITalvoraXML> receiver;
  win::CreateComObject<ReplyReceiver>(receiver.ReleaseAndGetAddressOf());
  static_cast<ReplyReceiver*>(receiver.Get())->SetOnReply([&](const std::string& reply) {
    std::lock_guard<std::mutex> guard(mutex);
    replies.push_back(reply);
  });
  bool fault = false;
  for (const std::string& request : requests) {
    const win::UniqueBstr text(win::AnsiToBstr(SoapRequestText(request)));
    if (win::FAILED(engine->ProcessXML(text.Get(), receiver.Get()))) {
      std::printf("kyvsoap: the engine refused %s\n", request.c_str());
      fault = true;
      continue;
    }
    std::lock_guard<std::mutex> guard(mutex);
    for (const std::string& reply : replies) {
      std::printf("%s\n", reply.c_str());
      fault = fault || SOAPEnvelope(reply).GetBody().HasFault();
    }
    replies.clear();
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
  int status = 1;
  if (win::SUCCEEDED(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED))) {
    status = Run(std::vector<std::string>(argv + 1, argv + argc));
    win::CoUninitialize();
  }
  // Ended before the statics go, which the GUI thread could otherwise still be using.
  ui::EndGui();
  return status;
}
