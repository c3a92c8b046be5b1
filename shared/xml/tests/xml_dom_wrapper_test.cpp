#include <gtest/gtest.h>

#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_dom_character_data.h"
#include "shared/xml/xml_dom_document.h"
#include "shared/xml/xml_dom_element.h"
#include "shared/xml/xml_dom_error.h"
#include "shared/xml/xml_dom_objects.h"
#include "shared/xml/xml_node_helper.h"

namespace {

using xml_test::Ansi;
using xml_test::Bstr;
using xml_test::Load;
using xml_test::Xml;

TEST(XMLDOMWrapperTest, AbsentObjectsGiveEmptyWrappers) {
  const XMLDOMDocument document = Load("<r><a/></r>");
  const XMLDOMElement root = document.GetDocumentElement();
  ASSERT_TRUE(root.IsValid());
  const XMLDOMNode a = root.GetFirstChild();
  EXPECT_TRUE(a.IsValid());
  EXPECT_FALSE(a.GetFirstChild().IsValid());
  EXPECT_FALSE(a.GetNextSibling().IsValid());
  EXPECT_FALSE(root.GetAttributeNode(Bstr("missing")).IsValid());
  EXPECT_FALSE(root.GetAttributes().GetNamedItem(Bstr("missing")).IsValid());
  EXPECT_FALSE(root.GetChildNodes().GetItem(5).IsValid());

  // The document node has no owner document: the wrapper makes a new one.
  const XMLDOMDocument owner = document.GetOwnerDocument();
  EXPECT_TRUE(owner.IsValid());
  EXPECT_FALSE(owner == document);
  EXPECT_FALSE(owner.HasChildNodes());
  EXPECT_TRUE(a.GetOwnerDocument() == document);

  // An element wrapper over a text node is empty as an element, valid as a node.
  const XMLDOMDocument texts = Load("<r>t</r>");
  win::ComPtr<win::IUnknown> unknown;
  unknown.Attach(texts.GetDocumentElement().GetFirstChild().GetUnknown());
  const XMLDOMElement not_element(unknown.Get());
  EXPECT_FALSE(not_element.IsValid());
  EXPECT_TRUE(static_cast<const XMLDOMNode&>(not_element).IsValid());
  EXPECT_TRUE(XMLDOMText(unknown.Get()).IsValid());
  EXPECT_FALSE(XMLDOMCDATASection(unknown.Get()).IsValid());
  EXPECT_THROW(not_element.GetTagName(), win::_com_error);
}

TEST(XMLDOMWrapperTest, CopiesShareTheNode) {
  const XMLDOMDocument document = Load("<r/>");
  const XMLDOMElement root = document.GetDocumentElement();
  XMLDOMElement copy = root;
  copy.SetText(Bstr("changed"));
  EXPECT_EQ(Ansi(root.GetText()), "changed");
  EXPECT_TRUE(static_cast<const XMLDOMNode&>(copy) == root);
  const XMLDOMElement& same = copy;
  copy = same;
  EXPECT_TRUE(copy.IsValid());
}

TEST(XMLDOMWrapperTest, AssigningABarePointerAddsAReference) {
  const XMLDOMDocument document = Load("<r><a/></r>");
  XMLDOMNode node;
  {
    win::ComPtr<win::IXMLDOMNode> a;
    a.Attach(document.GetDocumentElement().GetFirstChild().GetInterface());
    node = a.Get();
  }
  EXPECT_EQ(Ansi(node.GetNodeName()), "a");
  XMLDOMDocument other = document;
  other = static_cast<win::IXMLDOMDocument*>(nullptr);
  EXPECT_TRUE(other.IsValid());
  EXPECT_FALSE(other == document);
  XMLDOMNodeList children;
  win::ComPtr<win::IXMLDOMNodeList> list;
  list.Attach(document.GetDocumentElement().GetChildNodes().GetInterface());
  children = list.Get();
  EXPECT_EQ(children.GetLength(), 1);
}

TEST(XMLDOMWrapperTest, FailedCallsRaiseAndRefusedTextDoesNot) {
  XMLDOMDocument document;
  EXPECT_FALSE(document.LoadXML(Bstr("<a>")));
  EXPECT_NE(document.GetParseError().GetErrorCode(), 0);
  EXPECT_THROW(document.CreateElement(Bstr("")), win::_com_error);
  const XMLDOMDocument loaded = Load("<r><a/></r>");
  const XMLDOMNode a = loaded.GetDocumentElement().GetFirstChild();
  EXPECT_THROW(a.AppendChild(loaded.GetDocumentElement()), win::_com_error);
  EXPECT_THROW(XMLDOMNode().GetNodeName(), win::_com_error);
}

TEST(XMLDOMWrapperTest, InsertBeforeANodeWrapper) {
  const XMLDOMDocument document = Load("<r><c/></r>");
  const XMLDOMElement root = document.GetDocumentElement();
  root.InsertBefore(document.CreateElement(Bstr("b")), root.GetFirstChild());
  EXPECT_EQ(Xml(root), "<r><b/><c/></r>");
}

TEST(XMLNodeHelperTest, AssignCopiesContentUnderTheOtherName) {
  const XMLDOMDocument document = Load("<r><old x=\"1\"><gone/></old></r>");
  const XMLDOMDocument source = Load(
      "<m:New xmlns:m=\"urn:m\" y=\"2\"><a>t</a><![CDATA[a<b]]><!--note--><?pi data?></m:New>");
  XMLNodeHelper helper(document.GetDocumentElement().GetFirstChild());
  helper.Assign(source.GetDocumentElement());
  EXPECT_EQ(Xml(document),
            "<r><m:New xmlns:m=\"urn:m\" y=\"2\"><a>t</a><![CDATA[a<b]]><!--note--><?pi data?>"
            "</m:New></r>");
  EXPECT_TRUE(helper.GetNode() == document.GetDocumentElement().GetFirstChild());

  const XMLDOMNode before = helper.GetNode();
  helper.Assign(before);
  EXPECT_TRUE(helper.GetNode() == before);
}

TEST(XMLNodeHelperTest, FillFromKeepsNameAndOwnAttributes) {
  const XMLDOMDocument document = Load("<r><detail keep=\"1\" y=\"old\"><gone/></detail></r>");
  const XMLDOMDocument source = Load("<x y=\"new\"><s>1</s></x>");
  XMLNodeHelper helper(document.GetDocumentElement().GetFirstChild());
  helper.FillFrom(source.GetDocumentElement());
  EXPECT_EQ(Xml(helper.GetNode()), "<detail keep=\"1\" y=\"new\"><s>1</s></detail>");
}

TEST(XMLNodeHelperTest, RenameKeepsContent) {
  const XMLDOMDocument document = Load("<r><a n=\"1\">t</a></r>");
  XMLNodeHelper helper(document.GetDocumentElement().GetFirstChild());
  helper.Rename("b");
  EXPECT_EQ(Xml(document), "<r><b n=\"1\">t</b></r>");

  XMLNodeHelper detached(document.CreateElement(Bstr("loose")));
  EXPECT_THROW(detached.Rename("c"), win::_com_error);
}

}  // namespace
