#include "servers/xmlbuffer/talvora_xml_buffer.h"

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"

const win::InterfaceEntry* TalvoraXMLBuffer::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<TalvoraXMLBuffer, win::IUnknown, ITalvoraXMLBuffer>(),
      win::InterfaceEntryOf<TalvoraXMLBuffer, win::IDispatch, ITalvoraXMLBuffer>(),
      win::InterfaceEntryOf<TalvoraXMLBuffer, ITalvoraXMLBuffer>(),
      win::InterfaceEntryOf<TalvoraXMLBuffer, ITalvoraXML>(),
      win::AggregateEntryOf<TalvoraXMLBuffer, win::IMarshal, &TalvoraXMLBuffer::marshaler_>(),
      {}};
  return map;
}

win::HRESULT TalvoraXMLBuffer::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void TalvoraXMLBuffer::FinalRelease() {
  marshaler_ = nullptr;
}

win::HRESULT TalvoraXMLBuffer::get_Buffer(win::BSTR* pbstrBuffer) {
  if (!pbstrBuffer || *pbstrBuffer)
    return win::E_INVALIDARG;
  std::lock_guard<std::mutex> guard(buffer_mutex_);
  *pbstrBuffer = win::SysAllocStringLen(buffer_.data(), static_cast<win::UINT>(buffer_.size()));
  return *pbstrBuffer ? win::S_OK : win::E_OUTOFMEMORY;
}

win::HRESULT TalvoraXMLBuffer::HandleXML(win::BSTR xml, ITalvoraXML* receiver, bool* handled) {
  {
    std::lock_guard<std::mutex> guard(buffer_mutex_);
    buffer_.assign(xml);
  }
  *handled = true;
  if (const win::ComPtr<ITalvoraXML> translator = GetTranslator())
    return translator->ProcessXML(xml, receiver);
  if (receiver)
    return receiver->ProcessXML(xml, nullptr);
  return win::S_OK;
}
