// SOAPFault: the fault of a SOAP body: "faultstring", "faultcode", "faultactor" and "detail". A
// fault is set when its faultstring is not empty.
#ifndef SHARED_XML_SOAP_FAULT_H_
#define SHARED_XML_SOAP_FAULT_H_

#include <string>

#include "shared/xml/xml_dom_node.h"

class SOAPFault {
 public:
  SOAPFault();
  // Reads a "SOAP-ENV:Fault" element.
  explicit SOAPFault(const XMLDOMNode& fault_element);
  // `detail`: the node whose attributes and children go into the written "detail" element.
  SOAPFault(const std::string& fault_string,
            const std::string& fault_code,
            const std::string& fault_actor,
            const XMLDOMNode& detail);
  SOAPFault(const SOAPFault&);
  SOAPFault& operator=(const SOAPFault&);
  virtual ~SOAPFault();

  const std::string& GetFaultString() const { return fault_string_; }
  const std::string& GetFaultCode() const { return fault_code_; }
  const std::string& GetFaultActor() const { return fault_actor_; }
  // When read: the "detail" element itself.
  const XMLDOMNode& GetDetail() const { return detail_; }
  bool IsSet() const { return !fault_string_.empty(); }

  // Appends the fault to `parent`; false (nothing written) when it is not set.
  bool Write(const XMLDOMNode& parent) const;
  void Read(const XMLDOMNode& fault_element);

 private:
  void WriteChild(const XMLDOMNode& fault_element, const char* name, const std::string& text) const;
  static void ReadChildText(const XMLDOMNode& child, std::string& text);

  std::string fault_string_;
  std::string fault_code_;
  std::string fault_actor_;
  XMLDOMNode detail_;
};

#endif  // SHARED_XML_SOAP_FAULT_H_
