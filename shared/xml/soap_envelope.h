// SOAPEnvelope: one SOAP 1.1 message in a DOM document, built from the envelope template or
// parsed from a received text. Elements are recognised by their qualified names: the prefix
// "SOAP-ENV" is required as written.
#ifndef SHARED_XML_SOAP_ENVELOPE_H_
#define SHARED_XML_SOAP_ENVELOPE_H_

#include <string>

#include "platform/com/bstr.h"
#include "shared/xml/soap_body.h"
#include "shared/xml/soap_node.h"
#include "shared/xml/xml_dom_document.h"

class SOAPEnvelope {
 public:
  // Parses a received message; an unreadable one gives an envelope that is not valid.
  explicit SOAPEnvelope(const std::string& text);
  // A new message with an empty method element "m:<method>" declaring "xmlns:m".
  SOAPEnvelope(const std::string& method_name, const std::string& namespace_uri);
  // Copies share the document.
  SOAPEnvelope(const SOAPEnvelope&);
  SOAPEnvelope& operator=(const SOAPEnvelope&);
  virtual ~SOAPEnvelope();

  // The document is an envelope and the body names a method.
  virtual bool IsValid() const;

  SOAPBody& GetBody() { return body_; }
  SOAPHeader& GetHeader() { return header_; }
  XMLDOMDocument& GetDocument() { return document_; }

  // The body element becomes a copy of `node` (its name, attributes and children).
  void SetBody(const XMLDOMNode& node);
  // The message text without declaration (a new BSTR the caller frees); empty when the
  // envelope is not valid.
  win::BSTR GetXML() const;

  // The template text before formatting: three "%s" for the method name, the namespace URI and
  // the method name.
  static std::string GetTemplate();
  // The text without one leading XML declaration; false for a text of 2 characters or fewer, a
  // declaration without "?>", or nothing after it.
  static bool StripXMLDeclaration(const std::string& text, std::string& result);

 protected:
  bool LoadText(const std::string& text);
  bool Create(const std::string& method_name, const std::string& namespace_uri);
  void Parse();

 private:
  SOAPBody body_;
  SOAPHeader header_;
  XMLDOMDocument document_;
  bool valid_ = false;
};

#endif  // SHARED_XML_SOAP_ENVELOPE_H_
