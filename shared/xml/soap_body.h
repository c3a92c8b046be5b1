// SOAPBody: the body element of a SOAP message, its method element (the first prefixed child
// element that is no fault) and its fault.
#ifndef SHARED_XML_SOAP_BODY_H_
#define SHARED_XML_SOAP_BODY_H_

#include <string>

#include "shared/xml/soap_fault.h"
#include "shared/xml/soap_node.h"

class SOAPBody : public SOAPNode {
 public:
  SOAPBody();
  // Binds the body element and reads its children.
  explicit SOAPBody(const XMLDOMNode& node);
  SOAPBody(const SOAPBody&);
  SOAPBody& operator=(const SOAPBody&);
  ~SOAPBody() override;

  // The method's local name; `qualified` puts "m:" before it when the method has a namespace.
  std::string GetMethodName(bool qualified) const;
  // The child element named "m:" plus the method name, or the method name alone; else empty.
  XMLDOMNode GetMethodElement() const;
  // The literal "xmlns:m" attribute of the method element; empty when there is none.
  std::string GetMethodNamespace() const;
  SOAPFault& GetFault() { return fault_; }
  const SOAPFault& GetFault() const { return fault_; }
  bool HasFault() const { return fault_.IsSet(); }
  // Writes a set fault after the body's children (an earlier fault element stays); an unset
  // fault replacing a set one removes the first fault element.
  void SetFault(const SOAPFault& fault);

 private:
  void ReadChildren();
  std::string QualifyName(const std::string& name) const;

  std::string method_name_;
  SOAPFault fault_;
};

#endif  // SHARED_XML_SOAP_BODY_H_
