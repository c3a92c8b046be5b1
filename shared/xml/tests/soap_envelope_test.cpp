#include <string>

#include <gtest/gtest.h>

#include "shared/xml/soap_envelope.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_dom_document.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using xml_test::Ansi;
using xml_test::Bstr;

constexpr char kEnvelopeStart[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

std::string Message(const std::string& body) {
  return std::string(kEnvelopeStart) + "<SOAP-ENV:Body>" + body +
         "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Text(const SOAPEnvelope& envelope) {
  return Ansi(envelope.GetXML());
}

TEST(SOAPEnvelopeTest, TemplateTextIsExact) {
  EXPECT_EQ(SOAPEnvelope::GetTemplate(),
            std::string(kEnvelopeStart) +
                "<SOAP-ENV:Body><m:%s xmlns:m=\"%s\"></m:%s></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  SOAPEnvelope envelope("GetOptions", "urn:kyv/KYVEngine/SOAP");
  ASSERT_TRUE(envelope.IsValid());
  EXPECT_EQ(Text(envelope), Message("<m:GetOptions xmlns:m=\"urn:kyv/KYVEngine/SOAP\"/>"));
  EXPECT_EQ(envelope.GetBody().GetMethodName(false), "GetOptions");
  EXPECT_EQ(envelope.GetBody().GetMethodName(true), "m:GetOptions");
  EXPECT_EQ(envelope.GetBody().GetMethodNamespace(), "urn:kyv/KYVEngine/SOAP");

  EXPECT_FALSE(SOAPEnvelope("not a name", "urn:x").IsValid());
  EXPECT_EQ(Text(SOAPEnvelope("not a name", "urn:x")), "");
}

TEST(SOAPEnvelopeTest, NamespaceCannotChangeTheMessage) {
  SOAPEnvelope envelope("Foo", "urn:a\"><m:Evil xmlns:m=\"urn:b");
  ASSERT_TRUE(envelope.IsValid());
  EXPECT_EQ(envelope.GetBody().GetMethodNamespace(), "urn:a\"><m:Evil xmlns:m=\"urn:b");
  EXPECT_TRUE(envelope.GetBody().GetMethodElement() == envelope.GetBody().GetFirstElement());
  EXPECT_FALSE(envelope.GetBody().GetFirstElement().GetNextSibling().IsValid());
}

TEST(SOAPEnvelopeTest, MethodIsTheFirstPrefixedElement) {
  SOAPEnvelope envelope(Message("<Foo/><m:Bar xmlns:m=\"urn:m\"><x>1</x></m:Bar>"));
  ASSERT_TRUE(envelope.IsValid());
  EXPECT_EQ(envelope.GetBody().GetMethodName(false), "Bar");
  const XMLDOMNode method = envelope.GetBody().GetMethodElement();
  ASSERT_TRUE(method.IsValid());
  EXPECT_EQ(Ansi(method.GetNodeName()), "m:Bar");
  EXPECT_EQ(envelope.GetBody().GetMethodNamespace(), "urn:m");

  SOAPEnvelope other(Message("<ns1:Bar xmlns:ns1=\"urn:n\"/>"));
  ASSERT_TRUE(other.IsValid());
  EXPECT_EQ(other.GetBody().GetMethodName(false), "Bar");
  EXPECT_FALSE(other.GetBody().GetMethodElement().IsValid());
  EXPECT_EQ(other.GetBody().GetMethodNamespace(), "");
  EXPECT_EQ(other.GetBody().GetMethodName(true), "Bar");
}

TEST(SOAPEnvelopeTest, RefusedMessages) {
  const std::string refused[] = {
      "",
      "<?",
      "<?xml version=\"1.0\"",
      "<?xml version=\"1.0\"?>",
      "<a/>",
      Message("<Bar/>"),
      Message("<SOAP-ENV:Fault><faultstring>x</faultstring></SOAP-ENV:Fault>"),
      std::string(kEnvelopeStart) + "</SOAP-ENV:Envelope>",
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"u\"><SOAP-ENV:Body><m:A xmlns:m=\"n\"/>"
      "</SOAP-ENV:Body>",
      "<SOAP-ENV:Envelope><SOAP-ENV:Body><m:A/></SOAP-ENV:Body></SOAP-ENV:Envelope>",
      "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
      "<m:A xmlns:m=\"n\"/></S:Body></S:Envelope>",
      " <?xml version=\"1.0\"?>" + Message("<m:A xmlns:m=\"n\"/>"),
  };
  for (const std::string& text : refused) {
    SOAPEnvelope envelope(text);
    EXPECT_FALSE(envelope.IsValid()) << text;
    EXPECT_EQ(Text(envelope), "") << text;
  }
  SOAPEnvelope declared("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" +
                        Message("<m:A xmlns:m=\"n\"/>"));
  EXPECT_TRUE(declared.IsValid());
}

TEST(SOAPEnvelopeTest, StripXMLDeclaration) {
  struct Case {
    const char* text;
    bool stripped;
    const char* result;
  };
  const Case cases[] = {
      {"<a", false, ""},         {"<a/>", true, "<a/>"},
      {"<?xml?>", false, ""},    {"<?xml?> <a/>", true, " <a/>"},
      {"<?xml <a/>", false, ""}, {"<?x?><?y?><a/>", true, "<?y?><a/>"},
  };
  for (const Case& c : cases) {
    std::string result;
    EXPECT_EQ(SOAPEnvelope::StripXMLDeclaration(c.text, result), c.stripped) << c.text;
    if (c.stripped) {
      EXPECT_EQ(result, c.result) << c.text;
    }
  }
}

TEST(SOAPEnvelopeTest, HeaderMissingStaysOutOfTheText) {
  SOAPEnvelope envelope("Ping", "urn:p");
  EXPECT_TRUE(envelope.GetHeader().GetNode().IsValid());
  EXPECT_EQ(Ansi(envelope.GetHeader().GetNode().GetNodeName()), "SOAP-ENV:Header");
  EXPECT_FALSE(envelope.GetHeader().GetNode().GetParentNode().IsValid());
  EXPECT_EQ(Text(envelope).find("Header"), std::string::npos);

  SOAPEnvelope with_header(std::string(kEnvelopeStart) +
                           "<SOAP-ENV:Header><t>1</t></SOAP-ENV:Header><SOAP-ENV:Body>"
                           "<m:A xmlns:m=\"n\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  ASSERT_TRUE(with_header.IsValid());
  EXPECT_EQ(Ansi(with_header.GetHeader().GetFirstElement().GetNodeName()), "t");
}

TEST(SOAPFaultTest, WrittenInOrderAndOnlyWhenSet) {
  SOAPEnvelope envelope("RunResponse", "urn:r");
  envelope.GetBody().SetFault(SOAPFault("The parameter is incorrect.", "", "", XMLDOMNode()));
  EXPECT_EQ(Text(envelope),
            Message("<m:RunResponse xmlns:m=\"urn:r\"/><SOAP-ENV:Fault><faultstring>The "
                    "parameter is incorrect.</faultstring></SOAP-ENV:Fault>"));
  EXPECT_TRUE(envelope.GetBody().HasFault());

  // A copy shares the document: the second fault shows in both.
  SOAPEnvelope copy = envelope;
  copy.GetBody().SetFault(SOAPFault("again", "87", "engine", XMLDOMNode()));
  const std::string two = Text(envelope);
  EXPECT_NE(two.find("<SOAP-ENV:Fault><faultstring>again</faultstring><faultcode>87</faultcode>"
                     "<faultactor>engine</faultactor></SOAP-ENV:Fault>"),
            std::string::npos);
  EXPECT_EQ(two, Text(copy));

  copy.GetBody().SetFault(SOAPFault());
  EXPECT_EQ(Text(copy).find("incorrect"), std::string::npos);
  EXPECT_NE(Text(copy).find("again"), std::string::npos);
  EXPECT_FALSE(SOAPFault().Write(copy.GetBody().GetNode()));
}

TEST(SOAPFaultTest, ReadBackWithDetail) {
  SOAPEnvelope sent("DoResponse", "urn:d");
  XMLDOMDocument detail_source;
  ASSERT_TRUE(detail_source.LoadXML(Bstr("<d code=\"5\"><![CDATA[a<b]]><!--why--></d>")));
  sent.GetBody().SetFault(SOAPFault("failed", "1", "", detail_source.GetDocumentElement()));
  EXPECT_NE(Text(sent).find("<detail code=\"5\"><![CDATA[a<b]]><!--why--></detail>"),
            std::string::npos);

  SOAPEnvelope received(Text(sent));
  ASSERT_TRUE(received.IsValid());
  const SOAPFault& fault = received.GetBody().GetFault();
  EXPECT_EQ(fault.GetFaultString(), "failed");
  EXPECT_EQ(fault.GetFaultCode(), "1");
  EXPECT_EQ(fault.GetFaultActor(), "");
  EXPECT_EQ(Ansi(fault.GetDetail().GetText()), "a<b");
}

// The message travels as Unicode text: a detail the ANSI code page cannot hold is still sent.
TEST(SOAPFaultTest, DetailOutsideTheCodePageIsWritten) {
  SOAPEnvelope sent("DoResponse", "urn:d");
  XMLDOMDocument detail_source;
  ASSERT_TRUE(detail_source.LoadXML(Bstr("<d>&#x4E2D;</d>")));
  sent.GetBody().SetFault(SOAPFault("failed", "1", "", detail_source.GetDocumentElement()));
  const win::UniqueBstr text(sent.GetXML());
  EXPECT_NE(text.View().find(u"<detail>\u4E2D</detail>"), std::u16string_view::npos);
}

TEST(SOAPEnvelopeTest, SetBodyCopiesCDataScripts) {
  SOAPEnvelope envelope("Run", "urn:r");
  XMLDOMDocument source;
  ASSERT_TRUE(source.LoadXML(
      Bstr("<SOAP-ENV:Body xmlns:SOAP-ENV=\"urn:e\"><m:Run xmlns:m=\"urn:r\"><Script>"
           "<![CDATA[if a<b then]]></Script></m:Run></SOAP-ENV:Body>")));
  envelope.SetBody(source.GetDocumentElement());
  ASSERT_TRUE(envelope.IsValid());
  EXPECT_EQ(envelope.GetBody().GetMethodName(false), "Run");
  EXPECT_EQ(Ansi(envelope.GetBody().GetMethodElement().GetText()), "if a<b then");

  SOAPEnvelope received(Text(envelope));
  ASSERT_TRUE(received.IsValid());
  EXPECT_EQ(Ansi(received.GetBody().GetMethodElement().GetText()), "if a<b then");
}

}  // namespace
