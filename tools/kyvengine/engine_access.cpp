#include "tools/kyvengine/engine_access.h"

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "shared/request/soap_namespaces.h"

namespace {

constexpr char kProgID[] = "KYVEngineImpl.KYVEngine.1";

}  // namespace

win::HRESULT CreateEngine(const win::IID& iid, void** engine) {
  win::CLSID clsid{};
  const std::u16string progid(kProgID, kProgID + sizeof(kProgID) - 1);
  const win::HRESULT hr = win::CLSIDFromProgID(progid.c_str(), &clsid);
  if (win::FAILED(hr))
    return hr;
  return win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, iid, engine);
}

std::string SoapRequestText(const std::string& argument) {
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

const win::InterfaceEntry* ReplyReceiver::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<ReplyReceiver, win::IUnknown, ITalvoraXML>(),
      win::InterfaceEntryOf<ReplyReceiver, win::IDispatch, ITalvoraXML>(),
      win::InterfaceEntryOf<ReplyReceiver, ITalvoraXML>(),
      {}};
  return map;
}

win::HRESULT ReplyReceiver::HandleXML(win::BSTR xml, ITalvoraXML*, bool* handled) {
  if (on_reply_)
    on_reply_(win::BstrToAnsi(xml).value_or(std::string()));
  *handled = true;
  return win::S_OK;
}
