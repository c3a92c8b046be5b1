// The request envelope of a value package, as the engine receives it.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr.h"
#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/request/soap_namespaces.h"
#include "shared/xml/soap_envelope.h"
#include "wizard/driver/kyv_driver_soap_factory.h"
#include "wizard/driver/tests/test_package.h"

namespace {

// A text that cannot be narrowed becomes a visible marker, which keeps it apart from the empty
// string that a refused request gives.
std::string EnvelopeOf(TestPackage& package) {
  KYVDriverSOAPFactory factory;
  const win::UniqueBstr text(factory.Build(package).GetXML());
  return win::BstrToAnsi(text.Get()).value_or("<not ANSI>");
}

// The comparison is character for character, so attribute order and the empty Header element
// matter. The children are inserted unchanged and must already be escaped.
std::string Request(const std::string& method, const std::string& children) {
  return std::string(
             "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
             "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
             "<SOAP-ENV:Header/><SOAP-ENV:Body><m:") +
         method + " xmlns:m=\"" + kKYVEngineNamespace + "\">" + children + "</m:" + method +
         "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

class RequestEnvelopeTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a missing XML parser is reported
  // once and not as a wrong envelope.
  void SetUp() override { ASSERT_TRUE(machine_.registered()); }

  // As a member it is constructed before SetUp and lasts until the test has ended, so the parser
  // stays registered while envelopes are built.
  xml_testing::XmlParserMachine machine_;
};

TEST_F(RequestEnvelopeTest, AGetOptionPackageIsWrittenExactly) {
  TestPackage package("GetOption");
  package.Add(ValueProperty("Name", "UDP Port", true, true));
  package.Add(ValueProperty("Type", "INTEGER", true, true));
  EXPECT_EQ(EnvelopeOf(package), Request("GetOption", "<Name>UDP Port</Name><Type>INTEGER</Type>"));
  // No engine is involved in this test, so building the envelope is itself what moves the package
  // to kSent.
  EXPECT_EQ(package.Status(), KYVEngineRequestPackage::kSent);
}

TEST_F(RequestEnvelopeTest, ValuesAreWrittenByTheirTypeAndRepeatedNamesRepeat) {
  TestPackage package("SetOption");
  package.Add(ValueProperty("Integer", -5, true, true));
  package.Add(ValueProperty("Real", 0.1, true, true));
  package.Add(ValueProperty("Flag", false, true, true));
  package.Add(ValueProperty("Empty", "", true, true));
  package.Add(ValueProperty("Path", "C:\\a & <b>", true, true));
  package.Add(ValueProperty("Path", "D:\\", true, true));
  // The real number is written with six decimals, the empty text as an empty element, and markup
  // characters are escaped. Two properties with the same name give two elements, in the order they
  // were added.
  EXPECT_EQ(EnvelopeOf(package),
            Request("SetOption",
                    "<Integer>-5</Integer><Real>0.100000</Real><Flag>false</Flag><Empty/>"
                    "<Path>C:\\a &amp; &lt;b&gt;</Path><Path>D:\\</Path>"));
}

TEST_F(RequestEnvelopeTest, APropertyTheDocumentRefusesLeavesNoValidRequest) {
  TestPackage package("SetOption");
  package.Add(ValueProperty("Not a name", "x", true, true));
  // An element name cannot contain spaces, so the document refuses this property. The whole text
  // comes back empty, not an envelope with the property left out.
  EXPECT_EQ(EnvelopeOf(package), "");
  TestPackage untyped("SetOption");
  // The name is valid this time; the property is refused because it has no type by which to write
  // its value.
  untyped.Add(ValueProperty("Untyped", ValueProperty::kNone, true, true));
  EXPECT_EQ(EnvelopeOf(untyped), "");
}

}  // namespace
