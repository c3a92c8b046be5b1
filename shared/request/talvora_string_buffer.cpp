#include "shared/request/talvora_string_buffer.h"

#include "platform/com/runtime.h"
#include "shared/request/talvora_xml_buffer_interface.h"
#include "shared/request/talvora_xml_interface.h"

namespace Talvora {

TalvoraStringBuffer::TalvoraStringBuffer() {
  last_result_ =
      win::CoCreateInstance(CLSID_TalvoraXMLBuffer, nullptr, win::CLSCTX_INPROC_SERVER,
                            ITalvoraXMLBuffer::kIid, buffer_.ReleaseAndGetVoidAddressOf());
  if (win::SUCCEEDED(last_result_))
    last_result_ = buffer_.As(&receiver_);
}

TalvoraStringBuffer::TalvoraStringBuffer(const TalvoraStringBuffer& other) = default;

TalvoraStringBuffer& TalvoraStringBuffer::operator=(const TalvoraStringBuffer& other) = default;

TalvoraStringBuffer::~TalvoraStringBuffer() = default;

bool TalvoraStringBuffer::IsValid() const {
  return buffer_ && receiver_;
}

win::ComPtr<ITalvoraXML> TalvoraStringBuffer::GetReceiver() const {
  return receiver_;
}

win::UniqueBstr TalvoraStringBuffer::GetText() {
  win::UniqueBstr text;
  if (!buffer_)
    return text;
  last_result_ = buffer_->get_Buffer(text.ReleaseAndGetAddressOf());
  return text;
}

bool TalvoraStringBuffer::ProcessXML(win::BSTR text, ITalvoraXML* receiver) {
  if (!receiver_)
    return false;
  last_result_ = receiver_->ProcessXML(text, receiver);
  return win::SUCCEEDED(last_result_);
}

}  // namespace Talvora
