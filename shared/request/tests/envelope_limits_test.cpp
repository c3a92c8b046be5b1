#include "shared/request/envelope_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kNamespace[] = "http://www.varnelltan.com/kyvengine";

std::string Envelope(const std::string& method_tag, const std::string& children) {
  return "<?xml version=\"1.0\"?><!-- <Body> --><SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:m=\"" +
         std::string(kNamespace) + "\"><SOAP-ENV:Header/><SOAP-ENV:Body>" + method_tag + children +
         "</m:GetFileTree></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Attributes(int count) {
  std::string attributes;
  for (int i = 0; i < count; ++i)
    attributes += " a" + std::to_string(i) + "='x>y'";
  return attributes;
}

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += "<e>";
  for (int i = 0; i < depth; ++i)
    text += "</e>";
  return text;
}

TEST(EnvelopeLimitsTest, EachLimitIsFoundWithTheMethodItRefuses) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t length;
    EnvelopeRefusal refusal;
  };
  const std::string method = "<m:GetFileTree>";
  const std::string big =
      Envelope(method, "<ParentPath>" + std::string(200000, 'x') + "</ParentPath>");
  const Case cases[] = {
      {"within the limits", Envelope(method, "<Icon Format=\"Path\" Colors='16'/>"), 0,
       EnvelopeRefusal::kNone},
      {"as many attributes as allowed",
       Envelope("<m:GetFileTree" + Attributes(kMaxElementAttributes) + ">", ""), 0,
       EnvelopeRefusal::kNone},
      {"one attribute too many",
       Envelope("<m:GetFileTree" + Attributes(kMaxElementAttributes + 1) + ">", ""), 0,
       EnvelopeRefusal::kTooManyAttributes},
      {"attributes of an element deep inside", Envelope(method, "<Icon" + Attributes(400) + "/>"),
       0, EnvelopeRefusal::kTooManyAttributes},
      // The envelope, its body and the method are three levels of their own.
      {"as deep as allowed", Envelope(method, Nested(kMaxEnvelopeDepth - 3)), 0,
       EnvelopeRefusal::kNone},
      {"one level too deep", Envelope(method, Nested(kMaxEnvelopeDepth - 2)), 0,
       EnvelopeRefusal::kTooDeep},
      {"too long, its method found near the start", big, kMaxEnvelopeLength + 1,
       EnvelopeRefusal::kTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvelopeCheck check = CheckEnvelopeText(c.text, c.length ? c.length : c.text.size());
    EXPECT_EQ(check.refusal, c.refusal);
    EXPECT_EQ(check.method_name, "GetFileTree");
    EXPECT_EQ(check.method_namespace, kNamespace);
  }
}

TEST(EnvelopeLimitsTest, BrokenTextEndsTheScanWithoutARefusal) {
  for (const char* text : {"", "<", "<m:X a='", "<!-- open", "<a b c d>", "</></>", "<<<>>>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CheckEnvelopeText(text, std::string(text).size()).refusal, EnvelopeRefusal::kNone);
  }
}

}  // namespace
