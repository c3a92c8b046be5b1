/*
 * Builds the engine's SOAP requests by joining strings, with no XML library. The Set requests,
 * EmptySet and AddRule, share SetEnvelope; the three Gets spell out their own envelopes, which
 * lack the encoding style and differ in white space. Nothing is sent or stored here: each function
 * returns the finished text to its caller.
 */
#include "wizard/ui/pages/custom_migration_requests.h"

#include "shared/request/soap_namespaces.h"
#include "shared/xml/xml_escape.h"

namespace custom_requests {
namespace {

constexpr char kEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr char kEncodingNamespace[] = "http://schemas.xmlsoap.org/soap/encoding/";

// The envelope with blanks around "=" and the encoding style, as the page's Set requests have
// it; `children` goes between the method's tags.
std::string SetEnvelope(const std::string& method, const std::string& children) {
  // Both arguments go in as they are, so a caller must escape user text inside `children` first,
  // as AddRule does. The method name appears in the opening and closing tag and must be a valid
  // XML name.
  return std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV = \"") + kEnvelopeNamespace +
         "\" SOAP-ENV:encodingStyle = \"" + kEncodingNamespace +
         "\">\t<SOAP-ENV:Body>\t\t<m:" + method + " xmlns:m = \"" + kKYVEngineNamespace + "\">" +
         children + "\t\t</m:" + method + ">\t</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

}  // namespace

std::string EmptySet(const std::string& method) {
  return SetEnvelope(method, std::string());
}

std::string RecursiveGet(const std::string& get_method) {
  return std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + kEnvelopeNamespace +
         "\">\t<SOAP-ENV:Body>\t\t<m:" + get_method + " xmlns:m=\"" + kKYVEngineNamespace +
         "\">\t\t\t<Recurse>true</Recurse>\t\t</m:" + get_method +
         ">\t</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string SelectedChildrenGet(const std::string& get_method, const std::string& parent_path) {
  // Recurse is false, so one call covers one level; a caller that wants deeper levels asks again
  // with a child's path. Escaping keeps an ampersand in a folder name from breaking the XML.
  return std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + kEnvelopeNamespace +
         "\"><SOAP-ENV:Body><m:" + get_method + " xmlns:m=\"" + kKYVEngineNamespace +
         "\"><ParentPath>" + EscapeXmlText(parent_path) +
         "</ParentPath><SelectedOnly>true</SelectedOnly><Recurse>false</Recurse></m:" + get_method +
         "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string AddRule(const std::string& file_type) {
  // Adding a rule is a SetFilters with one Filter child, while EmptySet("SetFilters") sends the
  // same method with none.
  return SetEnvelope("SetFilters",
                     "\t\t\t<Filter>\t\t\t\t<Name>...Updating...</Name>"
                     "\t\t\t\t<Selected>true</Selected>"
                     "\t\t\t\t<IncludeSubfolders>true</IncludeSubfolders>"
                     "\t\t\t\t<Match>" +
                         EscapeXmlText(file_type) + "</Match>\t\t\t</Filter>");
}

std::string GetFilters() {
  return std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + kEnvelopeNamespace +
         "\">\r\n\t<SOAP-ENV:Body>\r\n\t\t<m:GetFilters xmlns:m=\"" + kKYVEngineNamespace +
         "\">\r\n\t\t</m:GetFilters>\r\n\t</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>";
}

}  // namespace custom_requests
