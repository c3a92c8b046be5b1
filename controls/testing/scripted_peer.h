// ScriptedPeer: an ITalvoraXML object that answers each request from a table by method name
// (a reply body, a fault, or a handler of the test's own), records the texts it receives and can
// be told not to answer. The controls' tests use it as the peer (translator) of a control and as
// the receiver that takes a control's replies.
#ifndef CONTROLS_TESTING_SCRIPTED_PEER_H_
#define CONTROLS_TESTING_SCRIPTED_PEER_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "shared/request/talvora_xml_interface.h"

class SOAPEnvelope;

class ScriptedPeer : public win::ComObjectRoot, public win::DispatchImpl<ITalvoraXML> {
 public:
  // Takes the request envelope; its result is ProcessXML's.
  using Handler = std::function<win::HRESULT(SOAPEnvelope& request)>;
  // Takes the request envelope; answers the reply's body.
  using BodyMaker = std::function<std::string(SOAPEnvelope& request)>;

  static const win::InterfaceEntry* InterfaceMap();
  // The text of an envelope whose method element "m:<method>" in `name_space` holds `body`.
  static std::string Envelope(const std::string& method,
                              const std::string& name_space,
                              const std::string& body);
  // A new peer; *peer points at it while the answer holds it.
  static win::ComPtr<ITalvoraXML> Create(ScriptedPeer** peer);

  // Requests of `method` are answered with "<method>Response" in the request's namespace,
  // holding `body` (XML text).
  void Reply(const std::string& method, const std::string& body);
  // Requests of `method` are answered with the body that `make` gives for each.
  void ReplyWith(const std::string& method, BodyMaker make);
  // Requests of `method` are answered with a SOAP fault of that code and text.
  void Fault(const std::string& method, const std::string& code, const std::string& text);
  // Requests of `method` go to `handler`; nothing is sent back.
  void Handle(const std::string& method, Handler handler);
  // While set, no request is answered (handlers still run).
  void SetSilent(bool silent) { silent_ = silent; }

  win::HRESULT get_Translator(ITalvoraXML** translator) override;
  win::HRESULT put_Translator(ITalvoraXML* translator) override;
  // Answers through `receiver`; E_FAIL for a text that is no envelope.
  win::HRESULT ProcessXML(win::BSTR xml, ITalvoraXML* receiver) override;

  // Every text received, in order.
  std::vector<std::string> texts;

 private:
  struct Answer {
    std::string body;
    std::string fault_code;
    std::string fault_text;
    Handler handler;
    BodyMaker make;
  };

  std::map<std::string, Answer> answers_;
  bool silent_ = false;
};

#endif  // CONTROLS_TESTING_SCRIPTED_PEER_H_
