/*
 * Feeds small Item documents to the XML side of a list item and compares what arrives in the
 * native item, and what is written back, with literal XML. Read and Write each build a fresh
 * document and archive, so state carried from one call to the next lives in the NativeItem alone.
 * The later tests check the enumeration texts used in attributes and the hidden item filters,
 * which are matched against an item filled by the same Read.
 */
#include "controls/xml/xml_control_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "controls/xml/hidden_item_filters.h"
#include "controls/xml/tests/archive_failure.h"
#include "controls/xml/xml_control_enumerations.h"
#include "platform/win/error.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using xml_test::Load;
using xml_test::Xml;

// A native item: its text and selected state.
class NativeItem {
 public:
  // The XML part gets the address of its owner and reaches the title and the selected state
  // through the owner's accessors, so setting "Title" there changes text here.
  NativeItem() : data(this) {}
  std::string GetText() const { return text; }
  void SetText(const std::string& value) { text = value; }
  bool IsSelected() const { return selected; }
  void SetSelected(bool value) { selected = value; }
  int GetImage(int column) const {
    return column < static_cast<int>(images.size()) ? images[column] : -1;
  }
  void SetImage(int column, int image) {
    // Columns skipped on the way are filled with -1, the value GetImage gives for a column without
    // an image: SetImage(2, 7) on an empty item leaves -1, -1, 7.
    if (column >= static_cast<int>(images.size()))
      images.resize(column + 1, -1);
    images[column] = image;
  }

  std::string text;
  bool selected = false;
  std::vector<int> images;
  XMLControl::TXMLControlItem<NativeItem> data;
};

void Read(NativeItem& item,
          const std::string& body,
          const std::set<std::string>* filter = nullptr) {
  // The body needs a single root element, and SerializeItem starts inside it.
  const XMLDOMDocument document = Load("<Item>" + body + "</Item>");
  XMLArchive archive(document, true, false);
  item.data.SerializeItem(archive, filter);
}

std::string Write(NativeItem& item, const std::set<std::string>* filter = nullptr) {
  const XMLDOMDocument document = Load("<Item/>");
  // The second argument gives the direction: true reads, as in Read above, false writes into the
  // empty Item.
  XMLArchive archive(document, false, false);
  item.data.SerializeItem(archive, filter);
  return Xml(document.GetDocumentElement());
}

TEST(XMLControlItemTest, ReadAndWrittenBack) {
  // A missing or empty Title makes the name the title. On writing, a title equal to the name goes
  // out as an empty Title, so reading the result gives the same item again. Other elements follow
  // in the order they were read, Type before Size.
  struct Case {
    const char* body;
    const char* title;
    const char* name;
    const char* written;
  } cases[] = {
      {"<Name>A</Name>", "A", "A",
       "<Item><Name>A</Name><Title/><Selected>false</Selected><Enabled>true</Enabled>"
       "</Item>"},
      {"<Name>A</Name><Title></Title>", "A", "A",
       "<Item><Name>A</Name><Title/><Selected>false</Selected><Enabled>true</Enabled>"
       "</Item>"},
      {"<Name>A</Name><Title>Bee</Title><Selected>true</Selected><Enabled>false</Enabled>"
       "<Type>File</Type><Size>3</Size>",
       "Bee", "A",
       "<Item><Name>A</Name><Title>Bee</Title><Selected>true</Selected><Enabled>false</Enabled>"
       "<Type>File</Type><Size>3</Size></Item>"},
      // An icon without an image list is skipped; SubTree is left to the trees.
      {"<Name>A</Name><Icon>x</Icon><Icon/><Type>File</Type><SubTree/>", "A", "A",
       "<Item><Name>A</Name><Title/><Selected>false</Selected><Enabled>true</Enabled>"
       "<Type>File</Type></Item>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    NativeItem item;
    Read(item, c.body);
    EXPECT_EQ(item.text, c.title);
    EXPECT_EQ(item.data.GetName(), c.name);
    EXPECT_EQ(Write(item), c.written);
  }
}

TEST(XMLControlItemTest, DefaultsOfSelectedAndEnabled) {
  NativeItem item;
  // Both states start opposite to their defaults, so the test fails if reading merely leaves
  // absent elements alone.
  item.selected = true;
  item.data.SetEnabled(false);
  Read(item, "<Name>A</Name>");
  EXPECT_FALSE(item.selected);
  EXPECT_TRUE(item.data.IsEnabled());
  // An empty Selected element counts as true, unlike an absent one, and "0" is accepted for false.
  Read(item, "<Name>A</Name><Selected/><Enabled>0</Enabled>");
  EXPECT_TRUE(item.selected);
  EXPECT_FALSE(item.data.IsEnabled());
}

TEST(XMLControlItemTest, ValuesByName) {
  NativeItem item;
  Read(item, "<Name>A</Name><Title>Bee</Title><Type>File</Type>");
  // The empty name stands for the title, and a name the item does not hold gives an empty string,
  // not a failure.
  EXPECT_EQ(item.data.GetValue(""), "Bee");
  EXPECT_EQ(item.data.GetValue("Title"), "Bee");
  EXPECT_EQ(item.data.GetValue("Name"), "A");
  EXPECT_EQ(item.data.GetValue("Type"), "File");
  EXPECT_EQ(item.data.GetValue("Size"), "");

  // Setting through the pairs reaches the name and the title; a name equal to the title is
  // not kept apart from it.
  item.data.Set("Title", "A");
  EXPECT_EQ(item.text, "A");
  EXPECT_EQ(item.data.GetName(), "A");
  // The name has to survive a change of title even after the two were equal, both here and when
  // "Name" is set to the present title before the title moves on to "D".
  item.data.Set("", "C");
  EXPECT_EQ(item.data.GetName(), "A");
  item.data.Set("Name", "C");
  item.data.Set("Title", "D");
  EXPECT_EQ(item.data.GetName(), "C");
  // The name can be read and set like a pair but is not counted among the pairs.
  EXPECT_FALSE(item.data.Has("Name"));
}

TEST(XMLControlItemTest, ItemsWithoutANameFail) {
  NativeItem item;
  EXPECT_EQ(FailureOf([&] { Read(item, "<Name></Name><Title>T</Title>"); }), "9/13");
  // The error for a missing Name is left open; it only has to be an XMLArchiveException, since
  // FailureOf lets other types through.
  EXPECT_NE(FailureOf([&] { Read(item, "<Title>T</Title>"); }), "none");
}

TEST(XMLControlItemTest, FilterLimitsWrittenAndReadPairs) {
  NativeItem item;
  const std::set<std::string> filter = {"Type"};
  // Name is read although the filter does not list it; without it the item would fail.
  Read(item, "<Name>A</Name><Type>File</Type><Size>3</Size>", &filter);
  EXPECT_FALSE(item.data.Has("Size"));
  // Size is put back by hand so that the write below has something for the filter to drop. Title,
  // Selected and Enabled are missing there too, because the filter covers the fixed elements as
  // well.
  item.data.Set("Size", "3");
  EXPECT_EQ(Write(item, &filter), "<Item><Name>A</Name><Type>File</Type></Item>");
  const std::set<std::string> states = {"Title", "Enabled", "Size"};
  EXPECT_EQ(Write(item, &states),
            "<Item><Name>A</Name><Title/><Enabled>true</Enabled><Size>3</Size></Item>");
}

TEST(XMLControlEnumerationTest, TextsMatchInAnyCase) {
  using XMLControl::Enumeration;
  // The result is the position of the text in its enumeration. The whole text has to match:
  // "Values" gives -1 although "Value" is a sort type.
  EXPECT_EQ(XMLControl::FindEnumeration(Enumeration::kIconFormat, "pATH"), 2);
  EXPECT_EQ(XMLControl::FindEnumeration(Enumeration::kIconColors, "TRUE"), 1);
  EXPECT_EQ(XMLControl::FindEnumeration(Enumeration::kEditControl, "dropdownlist"), 1);
  EXPECT_EQ(XMLControl::FindEnumeration(Enumeration::kSortType, "Values"), -1);
  EXPECT_EQ(XMLControl::EnumerationText(Enumeration::kIconFormat, 4), "All");
  // A position outside the enumeration gives an empty text.
  EXPECT_EQ(XMLControl::EnumerationText(Enumeration::kEditType, 2), "");

  const XMLDOMDocument document = Load("<r/>");
  XMLArchive archive(document, true, false);
  EXPECT_EQ(
      FailureOf([&] { XMLControl::ReadEnumeration(archive, Enumeration::kEditType, "Eventx"); }),
      "9/87");
  EXPECT_EQ(XMLControl::ReadEnumeration(archive, Enumeration::kEditType, "event"), 1);
}

TEST(HiddenItemFiltersTest, FiltersMatchTheirElementsValue) {
  // A filter is an element name and a value, split at the first backslash, so "Path\C:\Data\a.txt"
  // compares Path with "C:\Data\a.txt". Values match in exact case and in full. An element the
  // item lacks counts as empty, and a filter without a backslash asks for an empty value.
  struct Case {
    const char* filter;
    const char* body;
    bool hidden;
  } cases[] = {
      {"Type\\File", "<Name>A</Name><Type>File</Type>", true},
      {"Type\\File", "<Name>A</Name><Type>file</Type>", false},
      {"Type\\File", "<Name>A</Name>", false},
      {"Type\\", "<Name>A</Name>", true},
      {"Type\\", "<Name>A</Name><Type></Type>", true},
      {"Type", "<Name>A</Name>", true},
      {"Type\\", "<Name>A</Name><Type>File</Type>", false},
      {"Name\\A", "<Name>A</Name><Title>Bee</Title>", true},
      {"Title\\Bee", "<Name>A</Name><Title>Bee</Title>", true},
      // A value holding a path matches whole.
      {"Path\\C:\\Data\\a.txt", "<Name>A</Name><Path>C:\\Data\\a.txt</Path>", true},
      {"Path\\C:\\Data", "<Name>A</Name><Path>C:\\Data\\a.txt</Path>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " " + c.body);
    NativeItem item;
    Read(item, c.body);
    XMLControl::HiddenItemFilters filters;
    filters.Add(c.filter);
    EXPECT_EQ(filters.Matches(item.data), c.hidden);
    // Removing takes the same text that was added, and an empty set of filters hides nothing.
    filters.Remove(c.filter);
    EXPECT_FALSE(filters.Matches(item.data));
  }
}

}  // namespace
