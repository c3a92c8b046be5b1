// The XML reply buffer: a receiver that keeps a copy of the last text it was given and passes the
// text on to its translator, or else back to the receiver it was handed.
#ifndef SERVERS_XMLBUFFER_TALVORA_XML_BUFFER_H_
#define SERVERS_XMLBUFFER_TALVORA_XML_BUFFER_H_

#include <mutex>
#include <string>

#include "platform/com/com_object.h"
#include "shared/request/response_policies.h"
#include "shared/request/talvora_xml_buffer_interface.h"
#include "shared/request/talvora_xml_impl.h"

class TalvoraXMLBuffer : public win::ComObjectRoot,
                         public win::DispatchImpl<ITalvoraXMLBuffer>,
                         public TTalvoraXMLImpl<NoProblem<ITalvoraXML>> {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  win::HRESULT FinalConstruct();
  void FinalRelease();

  win::HRESULT get_Buffer(win::BSTR* pbstrBuffer) override;

 protected:
  // Keeps the text (up to its first 0 character), then passes it on.
  win::HRESULT HandleXML(win::BSTR xml, ITalvoraXML* receiver, bool* handled) override;

 private:
  // The text is written by ProcessXML and read by Buffer from any thread.
  std::mutex buffer_mutex_;
  std::u16string buffer_;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_XMLBUFFER_TALVORA_XML_BUFFER_H_
