#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/xml/dom_node.h"
#include "platform/xml/dom_parser.h"
#include "platform/xml/dom_select.h"
#include "platform/xml/dom_writer.h"

namespace win::dom {
namespace {

struct DocumentReleaser {
  void operator()(Document* document) const { document->Release(); }
};
using DocumentPtr = std::unique_ptr<Document, DocumentReleaser>;

DocumentPtr NewDocument() {
  auto* document = new Document;
  document->AddRef();
  return DocumentPtr(document);
}

TEST(DomCoreTest, RoundTripWithoutDeclarationOrBlankText) {
  auto document = NewDocument();
  ParseError error;
  ASSERT_TRUE(Parse(*document,
                    "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n"
                    "<a x=\"1\">\n  <b>t&amp;x</b>\n  <c/>\n  <![CDATA[a<b]]><!--n--><?p d?>\n</a>",
                    TextOrigin::kUnicode, error))
      << error.reason;
  EXPECT_EQ(document->declared_encoding, "LATIN1");
  EXPECT_EQ(WriteXml(*document->root()),
            "<a x=\"1\"><b>t&amp;x</b><c/><![CDATA[a<b]]><!--n--><?p d?></a>");
  EXPECT_EQ(document->DocumentElement()->Text(), "t&xa<b");
}

TEST(DomCoreTest, UnicodeTextIgnoresTheDeclaredEncoding) {
  auto document = NewDocument();
  ParseError error;
  ASSERT_TRUE(Parse(*document,
                    "<?xml version=\"1.0\" encoding=\"LATIN1\"?><a v=\"&amp;&lt;&#65;\">"
                    "caf\xC3\xA9 &amp; &#x20AC;</a>",
                    TextOrigin::kUnicode, error))
      << error.reason;
  EXPECT_EQ(document->DocumentElement()->Text(), "caf\xC3\xA9 & \xE2\x82\xAC");
  EXPECT_EQ(document->DocumentElement()->attributes[0]->value, "&<A");
}

TEST(DomCoreTest, PreservedWhiteSpaceStays) {
  auto document = NewDocument();
  document->preserve_white_space = true;
  ParseError error;
  ASSERT_TRUE(Parse(*document, "<a> <b/> </a>", TextOrigin::kUnicode, error));
  EXPECT_EQ(WriteXml(*document->root()), "<a> <b/> </a>");
}

TEST(DomCoreTest, NamespaceDeclarationsAreAttributes) {
  auto document = NewDocument();
  ParseError error;
  ASSERT_TRUE(Parse(*document,
                    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"urn:e\" xmlns=\"urn:d\">"
                    "<m:Foo xmlns:m=\"urn:m\" m:a=\"1\"><Bar/></m:Foo></SOAP-ENV:Envelope>",
                    TextOrigin::kUnicode, error));
  Node* envelope = document->DocumentElement();
  ASSERT_EQ(envelope->attributes.size(), 2u);
  EXPECT_EQ(envelope->attributes[0]->name, "xmlns:SOAP-ENV");
  EXPECT_EQ(envelope->attributes[0]->value, "urn:e");
  EXPECT_EQ(envelope->attributes[0]->namespace_uri, kXmlnsNamespace);
  EXPECT_EQ(envelope->attributes[0]->Prefix(), "xmlns");
  EXPECT_EQ(envelope->attributes[0]->BaseName(), "SOAP-ENV");
  EXPECT_EQ(envelope->attributes[1]->Prefix(), "");
  EXPECT_EQ(envelope->attributes[1]->BaseName(), "xmlns");
  Node* method = envelope->children[0];
  EXPECT_EQ(method->name, "m:Foo");
  EXPECT_EQ(method->namespace_uri, "urn:m");
  EXPECT_EQ(method->Prefix(), "m");
  EXPECT_EQ(method->BaseName(), "Foo");
  EXPECT_EQ(method->FindAttribute("m:a")->namespace_uri, "urn:m");
  EXPECT_EQ(method->children[0]->namespace_uri, "urn:d");
  EXPECT_EQ(WriteXml(*method), "<m:Foo xmlns:m=\"urn:m\" m:a=\"1\"><Bar xmlns=\"urn:d\"/></m:Foo>");
}

TEST(DomCoreTest, CreatedNamespacedNodeIsDeclaredWhenWritten) {
  auto document = NewDocument();
  Node* element = document->CreateNode(NODE_ELEMENT, "m:Name", "urn:x");
  InsertBefore(document->root(), element, nullptr);
  Node* plain = document->CreateNode(NODE_ELEMENT, "Value", "");
  InsertBefore(element, plain, nullptr);
  EXPECT_EQ(WriteXml(*document->root()), "<m:Name xmlns:m=\"urn:x\"><Value/></m:Name>");
}

TEST(DomCoreTest, RefusedTextsLeaveEmptyDocumentAndReason) {
  const char* refused[] = {
      "", "<a>", "<a></b>", "text", "<m:a/>", "<a/><b/>", "<a x='1' x='2'/>",
  };
  for (const char* text : refused) {
    auto document = NewDocument();
    ParseError error;
    EXPECT_FALSE(Parse(*document, text, TextOrigin::kUnicode, error)) << text;
    EXPECT_NE(error.error_code, 0) << text;
    EXPECT_FALSE(error.reason.empty()) << text;
    EXPECT_TRUE(document->root()->children.empty()) << text;
  }
}

TEST(DomCoreTest, ParseErrorGivesPosition) {
  auto document = NewDocument();
  ParseError error;
  ASSERT_FALSE(Parse(*document, "<a>\n<b></c></a>", TextOrigin::kUnicode, error));
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.source_text, "<b></c></a>");
}

TEST(DomCoreTest, EntityAttacksAreRefusedOrInert) {
  std::string laughs = "<!DOCTYPE l [<!ENTITY l0 \"ha\">";
  for (int i = 1; i <= 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) {
      laughs += "&l" + std::to_string(i - 1) + ";";
    }
    laughs += "\">";
  }
  laughs += "]><l>&l10;</l>";
  auto document = NewDocument();
  ParseError error;
  EXPECT_FALSE(Parse(*document, laughs, TextOrigin::kUnicode, error));

  const std::string in_attribute = laughs.substr(0, laughs.find("]>")) + "]><l a=\"&l10;\"/>";
  EXPECT_FALSE(Parse(*document, in_attribute, TextOrigin::kUnicode, error));

  const char* external[] = {
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]><a>&e;</a>",
      "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a>x</a>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><a>x</a>",
  };
  for (const char* text : external) {
    if (Parse(*document, text, TextOrigin::kUnicode, error)) {
      const std::string content = document->DocumentElement()->Text();
      EXPECT_TRUE(content.empty() || content == "x") << text;
      EXPECT_EQ(content.find("root"), std::string::npos);
    }
  }

  ASSERT_TRUE(Parse(*document, "<!DOCTYPE a [<!ENTITY n \"name\">]><a v=\"&n;\">&n;s</a>",
                    TextOrigin::kUnicode, error));
  EXPECT_EQ(document->DocumentElement()->Text(), "names");
  EXPECT_EQ(document->DocumentElement()->attributes[0]->value, "name");
}

TEST(DomCoreTest, EncodedFilesReadAndWrite) {
  auto document = NewDocument();
  ParseError error;
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"LATIN1\"?><a>caf\xE9</a>";
  ASSERT_TRUE(Parse(*document, latin1, TextOrigin::kEncodedBytes, error)) << error.reason;
  EXPECT_EQ(document->DocumentElement()->Text(), "caf\xC3\xA9");
  document->DocumentElement()->SetText("caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(WriteDocumentFile(*document->root(), "LATIN1"),
            "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\r\n<a>caf\xE9 &#8364;</a>\r\n");
  EXPECT_EQ(WriteDocumentFile(*document->root(), "windows-1252"),
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a>caf\xE9 \x80</a>\r\n");
  EXPECT_FALSE(WriteDocumentFile(*document->root(), "EBCDIC"));
}

TEST(DomCoreTest, TextEscapesSurviveRoundTrip) {
  auto document = NewDocument();
  Node* element = document->CreateNode(NODE_ELEMENT, "a");
  InsertBefore(document->root(), element, nullptr);
  element->SetText("x\r\ny<&>]]>");
  Node* attribute = document->CreateNode(NODE_ATTRIBUTE, "v");
  attribute->value = "\"q\"\t\n";
  Node* replaced = nullptr;
  ASSERT_EQ(SetAttributeNode(element, attribute, &replaced), TreeError::kNone);
  Node* cdata = document->CreateNode(NODE_CDATA_SECTION, {});
  cdata->value = "1]]>2";
  InsertBefore(element, cdata, nullptr);

  const std::string text = WriteXml(*document->root());
  auto reread = NewDocument();
  ParseError error;
  ASSERT_TRUE(Parse(*reread, text, TextOrigin::kUnicode, error)) << text;
  Node* a = reread->DocumentElement();
  EXPECT_EQ(a->Text(), "x\r\ny<&>]]>1]]>2");
  EXPECT_EQ(a->attributes[0]->value, "\"q\"\t\n");
}

TEST(DomCoreTest, TreeChecks) {
  auto document = NewDocument();
  auto other = NewDocument();
  Node* a = document->CreateNode(NODE_ELEMENT, "a");
  Node* b = document->CreateNode(NODE_ELEMENT, "b");
  EXPECT_EQ(InsertBefore(document->root(), a, nullptr), TreeError::kNone);
  EXPECT_EQ(InsertBefore(document->root(), b, nullptr), TreeError::kHierarchy);
  EXPECT_EQ(InsertBefore(a, b, nullptr), TreeError::kNone);
  EXPECT_EQ(InsertBefore(b, a, nullptr), TreeError::kHierarchy);
  EXPECT_EQ(InsertBefore(a, other->CreateNode(NODE_ELEMENT, "c"), nullptr),
            TreeError::kWrongDocument);
  Node* c = document->CreateNode(NODE_ELEMENT, "c");
  EXPECT_EQ(RemoveChild(a, c), TreeError::kNotChild);
  EXPECT_EQ(ReplaceChild(a, c, b), TreeError::kNone);
  EXPECT_EQ(b->parent, nullptr);
  EXPECT_EQ(InsertBefore(a, b, c), TreeError::kNone);
  EXPECT_EQ(WriteXml(*a), "<a><b/><c/></a>");

  Node* fragment = document->CreateNode(NODE_DOCUMENT_FRAGMENT, {});
  InsertBefore(fragment, document->CreateNode(NODE_ELEMENT, "x"), nullptr);
  InsertBefore(fragment, document->CreateNode(NODE_ELEMENT, "y"), nullptr);
  EXPECT_EQ(InsertBefore(a, fragment, c), TreeError::kNone);
  EXPECT_EQ(WriteXml(*a), "<a><b/><x/><y/><c/></a>");
  EXPECT_TRUE(fragment->children.empty());

  Node* copy = ImportNode(other.get(), a, true);
  EXPECT_EQ(copy->document(), other.get());
  EXPECT_EQ(WriteXml(*copy), "<a><b/><x/><y/><c/></a>");
}

TEST(DomCoreTest, SelectPaths) {
  auto document = NewDocument();
  ParseError error;
  ASSERT_TRUE(Parse(*document,
                    "<r><o n=\"1\"><v>a</v></o><o n=\"2\"><v>b</v><x><v>c</v></x></o></r>",
                    TextOrigin::kUnicode, error));
  Node* root = document->DocumentElement();
  struct Case {
    const char* path;
    Node* context;
    size_t count;
  };
  const Case cases[] = {
      {"o", root, 2},       {"o/v", root, 2},
      {"//v", root, 3},     {"/r/o", root->children[0], 2},
      {"o/@n", root, 2},    {"*/*", root, 3},
      {".", root, 1},       {"..", root->children[0], 1},
      {"o//v", root, 3},    {"v/text()", root->children[0], 1},
      {"missing", root, 0},
  };
  for (const Case& c : cases) {
    auto found = SelectNodes(c.context, c.path);
    ASSERT_TRUE(found) << c.path;
    EXPECT_EQ(found->size(), c.count) << c.path;
  }
  EXPECT_EQ((*SelectNodes(root, "//v"))[2]->Text(), "c");
  EXPECT_FALSE(SelectNodes(root, "o[1]"));
  EXPECT_FALSE(SelectNodes(root, ""));
}

}  // namespace
}  // namespace win::dom
