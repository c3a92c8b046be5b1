/*
 * Plays the other end of a SOAP exchange. Reply, ReplyWith, Fault and Handle store an answer under
 * a method name; ProcessXML records the incoming text, parses it, looks up the method and either
 * runs the handler or builds a reply envelope for the receiver. Delivery happens inside that
 * ProcessXML call, so the receiver is given the reply before the requester's call returns.
 */
#include "controls/testing/scripted_peer.h"

#include "platform/com/bstr.h"
#include "shared/xml/soap_envelope.h"

// Joins the parts without escaping, so body must already be XML and name_space fit for an
// attribute value.
std::string ScriptedPeer::Envelope(const std::string& method,
                                   const std::string& name_space,
                                   const std::string& body) {
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<SOAP-ENV:Body><m:" +
         method + " xmlns:m=\"" + name_space + "\">" + body + "</m:" + method +
         "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

const win::InterfaceEntry* ScriptedPeer::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<ScriptedPeer, win::IUnknown, ITalvoraXML>(),
      win::InterfaceEntryOf<ScriptedPeer, win::IDispatch, ITalvoraXML>(),
      win::InterfaceEntryOf<ScriptedPeer, ITalvoraXML>(),
      {}};
  return map;
}

win::ComPtr<ITalvoraXML> ScriptedPeer::Create(ScriptedPeer** peer) {
  win::ComObject<ScriptedPeer>* object = nullptr;
  // On failure *peer is left untouched and the answer is empty.
  if (win::FAILED(win::ComObject<ScriptedPeer>::CreateInstance(&object)))
    return {};
  *peer = object;
  return win::ComPtr<ITalvoraXML>(object);
}

void ScriptedPeer::Reply(const std::string& method, const std::string& body) {
  // Replaces the whole entry, so an earlier fault or handler for this method is dropped.
  answers_[method] = Answer{body, {}, {}, {}, {}};
}

void ScriptedPeer::ReplyWith(const std::string& method, BodyMaker make) {
  answers_[method] = Answer{{}, {}, {}, {}, std::move(make)};
}

void ScriptedPeer::Fault(const std::string& method,
                         const std::string& code,
                         const std::string& text) {
  answers_[method] = Answer{{}, code, text, {}, {}};
}

void ScriptedPeer::Handle(const std::string& method, Handler handler) {
  answers_[method] = Answer{{}, {}, {}, std::move(handler), {}};
}

win::HRESULT ScriptedPeer::get_Translator(ITalvoraXML**) {
  return win::E_NOTIMPL;
}

win::HRESULT ScriptedPeer::put_Translator(ITalvoraXML*) {
  return win::E_NOTIMPL;
}

win::HRESULT ScriptedPeer::ProcessXML(win::BSTR xml, ITalvoraXML* receiver) {
  if (!xml)
    return win::E_POINTER;
  const std::string text = win::BstrToAnsi(xml).value_or(std::string());
  // Recorded before parsing, so texts that are then refused show up too.
  texts.push_back(text);
  SOAPEnvelope request(text);
  if (!request.IsValid())
    return win::E_FAIL;
  const std::string method = request.GetBody().GetMethodName(false);
  auto found = answers_.find(method);
  if (found == answers_.end())
    return win::S_OK;
  const Answer& answer = found->second;
  // Comes before the silent and receiver tests, so a handler runs even with a null receiver.
  if (answer.handler)
    return answer.handler(request);
  if (silent_ || !receiver)
    return win::S_OK;
  const std::string name_space = request.GetBody().GetMethodNamespace();
  std::string reply;
  // A non-empty code is what marks an answer as a fault.
  if (!answer.fault_code.empty()) {
    SOAPEnvelope fault(method + "Response", name_space);
    fault.GetBody().SetFault(SOAPFault(answer.fault_text, answer.fault_code, "", XMLDOMNode()));
    reply = win::BstrToAnsi(win::UniqueBstr(fault.GetXML()).Get()).value_or(std::string());
  } else {
    reply =
        Envelope(method + "Response", name_space, answer.make ? answer.make(request) : answer.body);
  }
  // The temporary string lives until the receiver returns, and the receiver's result becomes the
  // requester's.
  return receiver->ProcessXML(win::UniqueBstr(win::AnsiToBstr(reply)).Get(), nullptr);
}
