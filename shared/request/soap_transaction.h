// One SOAP request's conversation with its client: the request envelope, and the receiver that
// the response envelope goes to.
#ifndef SHARED_REQUEST_SOAP_TRANSACTION_H_
#define SHARED_REQUEST_SOAP_TRANSACTION_H_

#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "shared/request/talvora_xml_interface.h"
#include "shared/xml/soap_envelope.h"

// Delivers texts to an ITalvoraXML receiver (one reference held; may be null).
class TalvoraXMLReceivingPolicy {
 public:
  explicit TalvoraXMLReceivingPolicy(ITalvoraXML* receiver) : receiver_(receiver) {}

  bool HasReceiver() const { return static_cast<bool>(receiver_); }
  // The receiver's ProcessXML with the text and no receiver of its own; true when it did not
  // fail. Without a receiver: true, unless one is required.
  bool Deliver(win::BSTR text, bool receiver_required) const {
    if (!receiver_)
      return !receiver_required;
    return win::SUCCEEDED(receiver_->ProcessXML(text, nullptr));
  }

 private:
  win::ComPtr<ITalvoraXML> receiver_;
};

template <class ReceivingPolicy>
class SOAPTransaction {
 public:
  SOAPTransaction(const SOAPEnvelope& request, ITalvoraXML* receiver)
      : request_(request), receiving_(receiver) {}
  virtual ~SOAPTransaction() = default;

  SOAPEnvelope& GetRequest() { return request_; }
  const ReceivingPolicy& GetReceivingPolicy() const { return receiving_; }

  // An empty envelope whose method is the request's method followed by "Response", in the
  // request's method namespace.
  SOAPEnvelope MakeResponseEnvelope() {
    SOAPBody& body = request_.GetBody();
    return SOAPEnvelope(body.GetMethodName(false) + "Response", body.GetMethodNamespace());
  }

  // Sends the envelope's text to the receiver; see ReceivingPolicy::Deliver.
  bool SendEnvelope(const SOAPEnvelope& envelope, bool receiver_required = false) const {
    const win::UniqueBstr text(envelope.GetXML());
    return receiving_.Deliver(text.Get(), receiver_required);
  }

 private:
  SOAPEnvelope request_;
  ReceivingPolicy receiving_;
};

#endif  // SHARED_REQUEST_SOAP_TRANSACTION_H_
