#include <malloc.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/win/codepage.h"
#include "platform/win/tests/test_machine.h"
#include "platform/xml/tests/xml_parser_registration.h"
#include "platform/xml/xmldom.h"

namespace win {
namespace {

std::string Text(BSTR text) {
  UniqueBstr owned(text);
  return WideToUtf8(owned.View()).value_or("<bad>");
}

UniqueBstr Bstr(std::string_view utf8) {
  return UniqueBstr::From(*Utf8ToWide(utf8));
}

class DomDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateDOMDocument(IXMLDOMDocument::kIid, document_.ReleaseAndGetVoidAddressOf()),
              S_OK);
  }

  bool Load(std::string_view text) {
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document_->loadXML(Bstr(text).Get(), &loaded);
    return loaded == VARIANT_TRUE;
  }

  std::string Xml(IXMLDOMNode* node) {
    BSTR xml = nullptr;
    EXPECT_EQ(node->get_xml(&xml), S_OK);
    return Text(xml);
  }

  ComPtr<IXMLDOMElement> Root() {
    ComPtr<IXMLDOMElement> root;
    document_->get_documentElement(root.ReleaseAndGetAddressOf());
    return root;
  }

  ComPtr<IXMLDOMDocument> document_;
};

TEST_F(DomDocumentTest, LoadXmlRefusesBadTextWithParseError) {
  EXPECT_FALSE(Load("<a><b></a>"));
  ComPtr<IXMLDOMParseError> error;
  ASSERT_EQ(document_->get_parseError(error.ReleaseAndGetAddressOf()), S_OK);
  LONG code = 0;
  LONG line = 0;
  error->get_errorCode(&code);
  error->get_line(&line);
  BSTR reason = nullptr;
  error->get_reason(&reason);
  EXPECT_NE(code, 0);
  EXPECT_EQ(line, 1);
  EXPECT_FALSE(Text(reason).empty());
  EXPECT_FALSE(Root());

  EXPECT_TRUE(Load("<a/>"));
  document_->get_parseError(error.ReleaseAndGetAddressOf());
  error->get_errorCode(&code);
  EXPECT_EQ(code, 0);
}

TEST_F(DomDocumentTest, XmlHasNoDeclarationAndTextJoinsDescendants) {
  ASSERT_TRUE(Load("<?xml version=\"1.0\"?>\n<r>\n  <a>one</a>\n  <b><![CDATA[t<o]]></b>\n</r>"));
  EXPECT_EQ(Xml(document_.Get()), "<r><a>one</a><b><![CDATA[t<o]]></b></r>");
  BSTR text = nullptr;
  Root()->get_text(&text);
  EXPECT_EQ(Text(text), "onet<o");
  ComPtr<IXMLDOMNodeList> children;
  Root()->get_childNodes(children.ReleaseAndGetAddressOf());
  LONG length = 0;
  children->get_length(&length);
  EXPECT_EQ(length, 2);
}

TEST_F(DomDocumentTest, NamespaceDeclarationsAreAttributes) {
  ASSERT_TRUE(Load("<m:Foo xmlns:m=\"urn:x\" a=\"1\"><m:Bar/></m:Foo>"));
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(Root()->get_attributes(attributes.ReleaseAndGetAddressOf()), S_OK);
  LONG count = 0;
  attributes->get_length(&count);
  EXPECT_EQ(count, 2);
  ComPtr<IXMLDOMNode> declaration;
  ASSERT_EQ(attributes->getNamedItem(Bstr("xmlns:m").Get(), declaration.ReleaseAndGetAddressOf()),
            S_OK);
  BSTR value = nullptr;
  declaration->get_text(&value);
  EXPECT_EQ(Text(value), "urn:x");
  BSTR prefix = nullptr;
  BSTR base = nullptr;
  declaration->get_prefix(&prefix);
  declaration->get_baseName(&base);
  EXPECT_EQ(Text(prefix), "xmlns");
  EXPECT_EQ(Text(base), "m");

  ComPtr<IXMLDOMNode> missing;
  EXPECT_EQ(attributes->getNamedItem(Bstr("xmlns:n").Get(), missing.ReleaseAndGetAddressOf()),
            S_FALSE);
  EXPECT_FALSE(missing);

  BSTR uri = nullptr;
  BSTR name = nullptr;
  Root()->get_namespaceURI(&uri);
  Root()->get_baseName(&name);
  EXPECT_EQ(Text(uri), "urn:x");
  EXPECT_EQ(Text(name), "Foo");
}

TEST_F(DomDocumentTest, CreateNodeKeepsQualifiedName) {
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ELEMENT;
  ComPtr<IXMLDOMNode> node;
  ASSERT_EQ(document_->createNode(type, Bstr("m:Name").Get(), Bstr("urn:y").Get(),
                                  node.ReleaseAndGetAddressOf()),
            S_OK);
  BSTR name = nullptr;
  BSTR prefix = nullptr;
  node->get_nodeName(&name);
  node->get_prefix(&prefix);
  EXPECT_EQ(Text(name), "m:Name");
  EXPECT_EQ(Text(prefix), "m");
  ASSERT_EQ(document_->appendChild(node.Get(), nullptr), S_OK);
  EXPECT_EQ(Xml(document_.Get()), "<m:Name xmlns:m=\"urn:y\"/>");

  ComPtr<IXMLDOMNode> unnamed;
  EXPECT_TRUE(FAILED(document_->createNode(type, Bstr("").Get(), Bstr("").Get(),
                                           unnamed.ReleaseAndGetAddressOf())));
  ComPtr<IXMLDOMElement> bad;
  EXPECT_TRUE(FAILED(document_->createElement(Bstr("a b").Get(), bad.ReleaseAndGetAddressOf())));
}

TEST_F(DomDocumentTest, AbsentNodesAreNullAndNodesKeepIdentity) {
  ASSERT_TRUE(Load("<r><a/><b/></r>"));
  ComPtr<IXMLDOMNode> first;
  ComPtr<IXMLDOMNode> again;
  Root()->get_firstChild(first.ReleaseAndGetAddressOf());
  Root()->get_firstChild(again.ReleaseAndGetAddressOf());
  EXPECT_EQ(first.Get(), again.Get());
  ComPtr<IXMLDOMNode> none;
  EXPECT_EQ(first->get_firstChild(none.ReleaseAndGetAddressOf()), S_FALSE);
  EXPECT_FALSE(none);
  ComPtr<IXMLDOMNode> last;
  Root()->get_lastChild(last.ReleaseAndGetAddressOf());
  EXPECT_EQ(last->get_nextSibling(none.ReleaseAndGetAddressOf()), S_FALSE);
  ComPtr<IXMLDOMDocument> owner;
  EXPECT_EQ(document_->get_ownerDocument(owner.ReleaseAndGetAddressOf()), S_FALSE);
  EXPECT_FALSE(owner);
  first->get_ownerDocument(owner.ReleaseAndGetAddressOf());
  EXPECT_EQ(static_cast<IXMLDOMNode*>(owner.Get()), static_cast<IXMLDOMNode*>(document_.Get()));
}

TEST_F(DomDocumentTest, NodesOutliveDocumentReference) {
  ASSERT_TRUE(Load("<r><a>x</a></r>"));
  ComPtr<IXMLDOMNode> a;
  Root()->get_firstChild(a.ReleaseAndGetAddressOf());
  document_ = nullptr;
  BSTR text = nullptr;
  a->get_text(&text);
  EXPECT_EQ(Text(text), "x");
}

// Bytes the process has allocated and not freed, in the heap and in blocks mapped on their own.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A document loaded again and again, or whose text is replaced again and again, keeps only the
// nodes it still uses, however long it lives. Nodes someone still holds survive, with their tree.
TEST_F(DomDocumentTest, ReusedDocumentFreesWhatItNoLongerUses) {
  std::string text = "<r>";
  for (int i = 0; i < 100; ++i) {
    text += "<item n=\"" + std::to_string(i) + "\">value</item>";
  }
  text += "</r>";
  struct Case {
    const char* what;
    int rounds;
    std::function<void(int)> reuse;
    // The list is live over the children of the root it was taken from.
    LONG kept_list_length;
  };
  const Case cases[] = {
      {"loading", 2000, [&](int) { ASSERT_TRUE(Load(text)); }, 100},
      {"replacing text", 20000,
       [this](int i) {
         ASSERT_EQ(Root()->put_text(Bstr("text " + std::to_string(i)).Get()), S_OK);
       },
       1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(CreateDOMDocument(IXMLDOMDocument::kIid, document_.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ASSERT_TRUE(Load(text));
    ComPtr<IXMLDOMNode> kept_item;
    Root()->get_firstChild(kept_item.ReleaseAndGetAddressOf());
    ComPtr<IXMLDOMNodeList> kept_list;
    Root()->get_childNodes(kept_list.ReleaseAndGetAddressOf());
    c.reuse(0);
    const size_t before = HeapInUse();
    for (int i = 1; i < c.rounds; ++i) {
      c.reuse(i);
    }
    const size_t after = HeapInUse();
    EXPECT_LT(after, before + 2 * 1024 * 1024) << c.what << ": " << (after - before) << " bytes";

    // The item and the list taken before are still whole.
    EXPECT_EQ(Xml(kept_item.Get()), "<item n=\"0\">value</item>") << c.what;
    LONG length = 0;
    kept_list->get_length(&length);
    EXPECT_EQ(length, c.kept_list_length) << c.what;
    ComPtr<IXMLDOMNode> last;
    ASSERT_EQ(kept_list->get_item(length - 1, last.ReleaseAndGetAddressOf()), S_OK) << c.what;
    EXPECT_FALSE(Xml(last.Get()).empty()) << c.what;
  }
}

TEST_F(DomDocumentTest, TreeEditsThroughInterfaces) {
  ASSERT_TRUE(Load("<r><a/><c/></r>"));
  ComPtr<IXMLDOMElement> b;
  document_->createElement(Bstr("b").Get(), b.ReleaseAndGetAddressOf());
  ComPtr<IXMLDOMNode> c;
  Root()->get_lastChild(c.ReleaseAndGetAddressOf());
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_DISPATCH;
  reference.pdispVal = c.Get();
  ASSERT_EQ(Root()->insertBefore(b.Get(), reference, nullptr), S_OK);
  EXPECT_EQ(Xml(Root().Get()), "<r><a/><b/><c/></r>");

  ComPtr<IXMLDOMAttribute> attribute;
  document_->createAttribute(Bstr("n").Get(), attribute.ReleaseAndGetAddressOf());
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = Bstr("1").Release();
  attribute->put_nodeValue(value);
  VariantClear(&value);
  ASSERT_EQ(b->setAttributeNode(attribute.Get(), nullptr), S_OK);
  ComPtr<IXMLDOMNode> removed;
  ASSERT_EQ(Root()->removeChild(c.Get(), removed.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(Xml(Root().Get()), "<r><a/><b n=\"1\"/></r>");
  EXPECT_TRUE(FAILED(Root()->removeChild(c.Get(), nullptr)));

  ComPtr<IXMLDOMNode> clone;
  b->cloneNode(VARIANT_FALSE, clone.ReleaseAndGetAddressOf());
  EXPECT_EQ(Xml(clone.Get()), "<b n=\"1\"/>");

  ComPtr<IXMLDOMCDATASection> cdata;
  document_->createCDATASection(Bstr("a<b").Get(), cdata.ReleaseAndGetAddressOf());
  ComPtr<IXMLDOMText> as_text;
  EXPECT_EQ(cdata.As(&as_text), S_OK);
  DOMNodeType type = NODE_INVALID;
  cdata->get_nodeType(&type);
  EXPECT_EQ(type, NODE_CDATA_SECTION);
}

TEST_F(DomDocumentTest, SelectNodesWithSimplePaths) {
  ASSERT_TRUE(Load("<r><o><v>1</v></o><o><v>2</v></o></r>"));
  ComPtr<IXMLDOMNodeList> found;
  ASSERT_EQ(document_->selectNodes(Bstr("/r/o/v").Get(), found.ReleaseAndGetAddressOf()), S_OK);
  LONG length = 0;
  found->get_length(&length);
  EXPECT_EQ(length, 2);
  ComPtr<IXMLDOMNode> node;
  found->nextNode(node.ReleaseAndGetAddressOf());
  found->nextNode(node.ReleaseAndGetAddressOf());
  BSTR text = nullptr;
  node->get_text(&text);
  EXPECT_EQ(Text(text), "2");
  EXPECT_EQ(found->nextNode(node.ReleaseAndGetAddressOf()), S_FALSE);
  ASSERT_EQ(Root()->selectSingleNode(Bstr("o/v").Get(), node.ReleaseAndGetAddressOf()), S_OK);
  node->get_text(&text);
  EXPECT_EQ(Text(text), "1");
}

TEST_F(DomDocumentTest, LoadAndSaveThroughMachinePaths) {
  win::testing::TestMachine machine;
  machine.WriteFile(
      machine.c() / "Data" / "Options.xml",
      "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n<KYVOptions>caf\xE9</KYVOptions>");
  VARIANT path;
  VariantInit(&path);
  path.vt = VT_BSTR;
  path.bstrVal = AnsiToBstr("c:\\data\\options.xml");
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(document_->load(path, &loaded), S_OK);
  EXPECT_EQ(loaded, VARIANT_TRUE);
  BSTR text = nullptr;
  Root()->get_text(&text);
  EXPECT_EQ(Text(text), "caf\xC3\xA9");
  VariantClear(&path);

  path.vt = VT_BSTR;
  path.bstrVal = AnsiToBstr("C:\\Data\\Saved.xml");
  ASSERT_EQ(document_->save(path), S_OK);
  std::ifstream saved(machine.c() / "Data" / "Saved.xml", std::ios::binary);
  std::stringstream bytes;
  bytes << saved.rdbuf();
  EXPECT_EQ(bytes.str(),
            "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\r\n<KYVOptions>caf\xE9</KYVOptions>\r\n");
  VariantClear(&path);

  path.vt = VT_BSTR;
  path.bstrVal = AnsiToBstr("http://127.0.0.1:9/remote.xml");
  EXPECT_EQ(document_->load(path, &loaded), S_FALSE);
  EXPECT_EQ(loaded, VARIANT_FALSE);
  VariantClear(&path);
}

TEST_F(DomDocumentTest, ClassFactoryMakesDocuments) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(GetDOMDocumentClassObject(IClassFactory::kIid, factory.ReleaseAndGetVoidAddressOf()),
            S_OK);
  ComPtr<IXMLDOMNode> node;
  ASSERT_EQ(factory->CreateInstance(nullptr, IXMLDOMNode::kIid, node.ReleaseAndGetVoidAddressOf()),
            S_OK);
  ComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(node.As(&document), S_OK);
  ComPtr<IXMLDOMElement> not_element;
  EXPECT_EQ(node.As(&not_element), E_NOINTERFACE);
}

TEST(DomClassTest, RegisteredServerCreatesDocuments) {
  xml_testing::XmlParserMachine machine;
  ASSERT_TRUE(machine.registered());
  ComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER,
                             IXMLDOMDocument::kIid, document.ReleaseAndGetVoidAddressOf()),
            S_OK);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->loadXML(Bstr("<a/>").Get(), &loaded);
  EXPECT_EQ(loaded, VARIANT_TRUE);
}

}  // namespace
}  // namespace win
