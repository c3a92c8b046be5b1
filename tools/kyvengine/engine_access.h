// What the programs that reach the engine share: the engine made by its ProgID, the SOAP request
// of one argument, and the receiver of the engine's replies.
#ifndef TOOLS_KYVENGINE_ENGINE_ACCESS_H_
#define TOOLS_KYVENGINE_ENGINE_ACCESS_H_

#include <functional>
#include <string>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/com_object.h"
#include "shared/request/response_policies.h"
#include "shared/request/talvora_xml_impl.h"

// The engine of this machine, asked for interface `iid`.
win::HRESULT CreateEngine(const win::IID& iid, void** engine);

// The request of "Method" or "Method=<Element>text</Element>...", in the engine's namespace.
std::string SoapRequestText(const std::string& argument);

// Hands each reply the engine sends to the function set, on the thread that sends it.
class ReplyReceiver : public win::ComObjectRoot, public TTalvoraXMLImpl<NoProblem<ITalvoraXML>> {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  void SetOnReply(std::function<void(const std::string&)> on_reply) {
    on_reply_ = std::move(on_reply);
  }

 protected:
  win::HRESULT HandleXML(win::BSTR xml, ITalvoraXML*, bool* handled) override;

 private:
  std::function<void(const std::string&)> on_reply_;
};

#endif  // TOOLS_KYVENGINE_ENGINE_ACCESS_H_
