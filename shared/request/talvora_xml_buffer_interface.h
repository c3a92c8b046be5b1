// The XML reply buffer's class and interface: a receiver that keeps the last text it was given.
#ifndef SHARED_REQUEST_TALVORA_XML_BUFFER_INTERFACE_H_
#define SHARED_REQUEST_TALVORA_XML_BUFFER_INTERFACE_H_

#include <span>

#include "platform/com/dispatch_impl.h"

inline constexpr win::CLSID CLSID_TalvoraXMLBuffer =
    win::MakeGuid("8E6E40B0-7602-41DE-A5DF-ECF25AD097EE");
inline constexpr win::GUID LIBID_TALVORAXMLBUFFERIMPLLib =
    win::MakeGuid("45926925-6BE7-4AB7-A576-64FBDAD2F521");

struct ITalvoraXMLBuffer : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("ED4C9209-9789-41B1-8404-E6003F8984BF");

  // A new copy of the last text received (empty before any); E_INVALIDARG for a null out
  // pointer or one already holding a text.
  virtual win::HRESULT get_Buffer(win::BSTR* pbstrBuffer) = 0;

  static std::span<const win::DispatchMember<ITalvoraXMLBuffer>> DispatchMembers() {
    static const win::DispatchMember<ITalvoraXMLBuffer> members[] = {
        win::PropertyGet<&ITalvoraXMLBuffer::get_Buffer>(1, "Buffer"),
    };
    return members;
  }

 protected:
  ~ITalvoraXMLBuffer() = default;
};

#endif  // SHARED_REQUEST_TALVORA_XML_BUFFER_INTERFACE_H_
