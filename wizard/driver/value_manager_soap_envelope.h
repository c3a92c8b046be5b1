// The SOAP envelope of a value package: a request written from a property bag into the method
// element of the engine's namespace, and a reply read back into a property bag.
#ifndef WIZARD_DRIVER_VALUE_MANAGER_SOAP_ENVELOPE_H_
#define WIZARD_DRIVER_VALUE_MANAGER_SOAP_ENVELOPE_H_

#include <string>

#include "shared/xml/soap_envelope.h"

class ValuePropertyManager;

class ValueManagerSOAPEnvelope : public SOAPEnvelope {
 public:
  // A reply as received.
  explicit ValueManagerSOAPEnvelope(const std::string& text);
  // Shares the envelope's document.
  explicit ValueManagerSOAPEnvelope(const SOAPEnvelope& envelope);
  // The request of the bag's "Method" in the engine's namespace, with the bag written into it.
  explicit ValueManagerSOAPEnvelope(const ValuePropertyManager& request);

  // Puts the envelope's empty header into the document before the body, where a request carries
  // it; nothing when the header is there already.
  static void PlaceHeader(SOAPEnvelope& envelope);

  // Written completely, and valid as an envelope.
  bool IsValid() const override;

  // One child element of the method element per property, in the bag's order, "Method" left
  // out; properties of one name give one element each. False for a property without a type or
  // one the document refuses (the elements written before it stay).
  bool Write(const ValuePropertyManager& request);
  // Adds "Method" (the reply's method name) and "Success" (no fault with a fault string); then,
  // without fault, one text property per child element of the method element, else "faultcode"
  // and "faultstring". False when a child element cannot be read.
  bool Read(ValuePropertyManager& reply);

 private:
  bool written_ = true;
};

#endif  // WIZARD_DRIVER_VALUE_MANAGER_SOAP_ENVELOPE_H_
