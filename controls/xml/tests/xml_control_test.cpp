/*
 * Runs the shared XML control code on a plain stub window instead of a real one. Column
 * definitions, hidden filters and window style shape the Get request; the request goes to a
 * translator, and the reply is handed to a receiver before the event handler is told. The first
 * tests take these steps one at a time, reading the request text, the column changes, the events
 * and the cell calls. The fill tests then run the whole path between two scripted peers.
 */
#include "controls/xml/t_xml_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "controls/testing/recording_event_handler.h"
#include "controls/testing/reply_buffer_server.h"
#include "controls/testing/scripted_peer.h"
#include "controls/window/control_messages.h"
#include "controls/xml/tests/archive_failure.h"
#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using xml_test::Load;
using xml_test::Xml;

// The window side a control binding needs: its style, its width and its items by index.
class TestWindow {
 public:
  win::DWORD GetStyleFlags() const { return style; }
  // The width of 200 is what percentage widths are taken from: 50 percent gives a column of 100.
  void GetClientRect(win::RECT* rect) const { *rect = win::RECT{0, 0, 200, 100}; }
  // An unknown index gives null and adds no entry, which is how an event without an item, fired
  // with -1, is told apart.
  XMLComboItem* GetItemObject(int index) {
    auto found = items.find(index);
    return found == items.end() ? nullptr : &found->second;
  }
  std::string GetParentPath(int) const { return std::string(); }
  // Calls are appended, not overwritten, so a test sees their order and repeats: "[0:3]" is text 3
  // in column 0, and "[0#4]" is image 4 there.
  void SetCellText(int index, int column, const std::string& text) {
    cells[index] += "[" + std::to_string(column) + ":" + text + "]";
  }
  void SetCellImage(int index, int column, int image) {
    cells[index] += "[" + std::to_string(column) + "#" + std::to_string(image) + "]";
  }
  void ShowItems(const std::string&, const std::string&, bool) {}
  bool HasPendingOperation() const { return false; }
  void InitializeWindow() { ++initializations; }
  bool HasSubTree(int) const { return false; }
  int HoldMouse() { return 0; }
  bool IsWindowAlive() const { return true; }

  win::DWORD style = 0;
  int initializations = 0;
  std::map<int, XMLComboItem> items;
  std::map<int, std::string> cells;
};

using TestControl = XMLControl::TXMLControl<TestWindow, XMLComboItem, int, -1>;

// The column read from the inside of a Column element.
XMLListColumn ReadColumn(const std::string& inside, XMLImageList* images = nullptr) {
  // Goes through the same Serialize as a real definition, so a bad one raises its exception out of
  // this helper.
  const XMLDOMDocument document = Load("<Column>" + inside + "</Column>");
  XMLArchive archive(document, true, false);
  XMLListColumn column;
  column.Serialize(archive, images);
  return column;
}

// The inside of the Get request's method element.
std::string GetRequestBody(TestControl& control) {
  SOAPEnvelope envelope("GetCombo", "urn:peer");
  control.BuildGetRequest(envelope);
  std::string method = Xml(envelope.GetBody().GetMethodElement());
  // Cuts between the end of the opening tag and the start of the last closing tag: a method
  // element holding <Title/> gives "<Title/>". A method element without content has no closing
  // tag, so the result is empty.
  const std::size_t open = method.find('>');
  const std::size_t close = method.rfind("</");
  return open == std::string::npos || close == std::string::npos || close < open
             ? std::string()
             : method.substr(open + 1, close - open - 1);
}

TEST(XMLControlTest, GetRequestAsksForWhatTheControlShows) {
  // The names asked for come out sorted and once each: columns Name and Size with the sort element
  // Bytes give Bytes, Name, Size. Title is asked for when there are no columns. A filter adds its
  // element, so "Type\File" adds Type, while "\Empty" has no element name and adds nothing.
  struct Case {
    const char* name;
    win::DWORD style;
    std::vector<std::string> columns;  // the inside of each Column element
    std::vector<std::string> filters;
    const char* body;
  } cases[] = {
      {"bare", 0, {}, {}, "<Title/>"},
      {"columns and sort elements",
       0,
       {"<Element>Name</Element>",
        "<Element>Size</Element><Title>Bytes</Title>"
        "<SortBy Type=\"Value\">Bytes</SortBy>"},
       {},
       "<Bytes/><Name/><Size/>"},
      {"check boxes", talvora_style::kCheckBoxes, {}, {}, "<Selected/><Title/>"},
      {"hidden filters", 0, {}, {"Type\\File", "\\Empty"}, "<Title/><Type/>"},
      {"icons", talvora_style::kIcons, {}, {}, "<Icon Format=\"Path\" Colors=\"true\"/><Title/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWindow window;
    // The style alone decides whether Selected and Icon are requested; no icon options are set
    // here, so the icons case also shows their defaults, Path and true colour.
    window.style = c.style;
    TestControl control(&window);
    for (std::size_t i = 0; i < c.columns.size(); ++i)
      control.SetColumn(static_cast<int>(i), ReadColumn(c.columns[i]));
    for (const std::string& filter : c.filters)
      control.GetHiddenItemFilters().Add(filter);
    EXPECT_EQ(GetRequestBody(control), c.body);
  }
}

TEST(XMLControlTest, IconFormatNoneBecomesPath) {
  TestWindow window;
  window.style = talvora_style::kIcons;
  TestControl control(&window);
  control.SetIconOptions(XMLControl::XMLControlBase::kFormatNone,
                         XMLControl::XMLControlBase::kColours16);
  EXPECT_EQ(GetRequestBody(control), "<Icon Format=\"Path\" Colors=\"16\"/><Title/>");
  // The control itself now reports Path, so a format of none does not outlive the request.
  EXPECT_EQ(control.GetIconFormat(), XMLControl::XMLControlBase::kFormatPath);
  control.SetIconOptions(XMLControl::XMLControlBase::kFormatImage,
                         XMLControl::XMLControlBase::kColoursTrue);
  EXPECT_EQ(GetRequestBody(control), "<Icon Format=\"Image\" Colors=\"true\"/><Title/>");
}

TEST(XMLControlTest, SetColumnAppendsOrReportsWhatChanged) {
  TestWindow window;
  TestControl control(&window);
  // The list is empty, so index 5 is past its end and the column is appended as number 0.
  // Appending reports no change.
  EXPECT_EQ(
      control.SetColumn(5, ReadColumn("<Element>Name</Element><WidthPercent>50</WidthPercent>")),
      0);
  ASSERT_EQ(control.GetColumns().size(), 1u);
  EXPECT_EQ(control.GetColumns()[0].Column().cx, 100);
  EXPECT_EQ(control.SetColumn(1, ReadColumn("<Element>Size</Element>")), 0);
  // Leaving out WidthPercent changes the width from 50 to the default 100 percent, yet the result
  // is 0: a width is not among the reported changes.
  EXPECT_EQ(control.SetColumn(0, ReadColumn("<Element>Name</Element>")), 0);
  EXPECT_EQ(control.SetColumn(0, ReadColumn("<Element>Type</Element>")),
            XMLControl::XMLControlBase::kElementChanged);
  // The element is still Size and only the sort element is new, so the other flag comes back.
  EXPECT_EQ(control.SetColumn(1, ReadColumn("<Element>Size</Element><SortBy>Bytes</SortBy>")),
            XMLControl::XMLControlBase::kSortElementChanged);
  EXPECT_EQ(control.GetColumnElementNames(), (std::vector<std::string>{"Type", "Size"}));
  // The column's sub-item number follows its position in the list, not the order of later changes.
  EXPECT_EQ(control.GetColumns()[1].Column().iSubItem, 1);
}

TEST(XMLListColumnTest, ReadsItsDefinition) {
  const XMLListColumn plain;
  EXPECT_EQ(plain.GetElement(), "");
  EXPECT_EQ(plain.GetEditType(), XMLListColumn::kNoEdit);
  EXPECT_EQ(plain.GetSortType(), XMLListColumn::kSortText);

  // Without a Title the element name serves as the header text, and the attribute value "value"
  // matches in any case.
  const XMLListColumn size = ReadColumn(
      "<Element>Size</Element><Justify>right</Justify><SortBy Type=\"value\">Size</SortBy>");
  EXPECT_EQ(size.GetElement(), "Size");
  EXPECT_STREQ(size.Column().pszText, "Size");
  EXPECT_EQ(size.GetJustification(), win::LVCFMT_RIGHT);
  EXPECT_EQ(size.GetSortType(), XMLListColumn::kSortValue);
  EXPECT_EQ(size.GetSortElement(), "Size");
  EXPECT_EQ(size.GetWidthPercent(), 100);

  const XMLListColumn titled = ReadColumn(
      "<Element>Kind</Element><Title>What</Title><Justify>Centre</Justify>"
      "<WidthPercent>0</WidthPercent>");
  EXPECT_EQ(titled.GetElement(), "Kind");
  // The header text is a raw pointer inside the Windows column structure, so the checks go through
  // a copy to show that copying keeps it usable.
  const XMLListColumn copy = titled;
  EXPECT_STREQ(copy.Column().pszText, "What");
  EXPECT_EQ(copy.GetJustification(), win::LVCFMT_CENTER);
  // Zero is a valid width and must not be mistaken for a missing one, which would give 100.
  EXPECT_EQ(copy.GetWidthPercent(), 0);

  // A Control inside Edit implies the control edit type, with no Type attribute needed. Its fixed
  // items are the children named like the column's own element, so both Drive elements count and
  // Other is passed over.
  const XMLListColumn choice = ReadColumn(
      "<Element>Drive</Element><Edit><Control Type=\"DropDownList\" Fill=\"GetDrives\">"
      "<Drive><Name>C:</Name></Drive><Other>x</Other><Drive><Name>D:</Name>"
      "<Title>Data</Title></Drive></Control></Edit>");
  EXPECT_EQ(choice.GetEditType(), XMLListColumn::kEditControl);
  EXPECT_EQ(choice.GetEditControl(), XMLListColumn::kDropDownList);
  EXPECT_EQ(choice.GetFillName(), "GetDrives");
  ASSERT_EQ(choice.GetFixedItems().size(), 2u);
  // The second item has a title and a name that differ, so a mix-up of the two would show.
  EXPECT_EQ(choice.GetFixedItems()[1].GetText(), "Data");
  EXPECT_EQ(choice.GetFixedItems()[1].Data().GetName(), "D:");

  const XMLListColumn event = ReadColumn("<Element>Path</Element><Edit Type=\"Event\"/>");
  EXPECT_EQ(event.GetEditType(), XMLListColumn::kEditEvent);
}

TEST(XMLListColumnTest, RefusesBadDefinitions) {
  // Each definition has one fault: a width out of range, an unknown text, an event edit that also
  // holds a control, or a Fill attribute that is present but empty. They share one error.
  for (const char* inside : {
           "<Element>A</Element><WidthPercent>1001</WidthPercent>",
           "<Element>A</Element><WidthPercent>-1</WidthPercent>",
           "<Element>A</Element><SortBy Type=\"Texts\">A</SortBy>",
           "<Element>A</Element><Edit Type=\"Click\"/>",
           "<Element>A</Element><Edit Type=\"Event\"><Control/></Edit>",
           "<Element>A</Element><Edit><Control Type=\"ListBox\"/></Edit>",
           "<Element>A</Element><Edit><Control Type=\"DropDownList\" Fill=\"\"/></Edit>",
       }) {
    SCOPED_TRACE(inside);
    EXPECT_EQ(FailureOf([&] { ReadColumn(inside); }), "9/87");
  }
  // A missing Element must fail as well, but with no particular code demanded.
  EXPECT_NE(FailureOf([] { ReadColumn("<Title>A</Title>"); }), "none");
}

TEST(XMLControlTest, EventsNameTheItem) {
  TestWindow window;
  TestControl control(&window);
  window.items[2].SetText("Second");
  control.FireSelectedEvent(2, true);  // no handler: nothing happens
  RecordingEventHandler events;
  // The receiver is null because events need the handler only.
  control.Attach(nullptr, "urn:controls", &events);
  control.FireSelectedEvent(2, true);
  control.FireHilitedEvent(2, false);
  control.FireEnumeratedEvent(-1);
  // The first field is the parent path, which the stub leaves empty, then come the item's text and
  // the flag. With index -1 there is no item, so both fields of Enumerated are empty.
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"Selected(,Second,1)", "Hilited(,Second,0)",
                                                     "Enumerated(,)"}));
}

TEST(XMLControlTest, UpdateItemCellsWritesTextsAndImages) {
  TestWindow window;
  TestControl control(&window);
  control.SetColumn(0, ReadColumn("<Element>Size</Element>"));
  control.SetColumn(1, ReadColumn("<Element>Type</Element>"));
  XMLComboItem& item = window.items[0];
  item.SetText("A");
  item.Data().Set("Size", "3");
  item.Data().Set("Type", "File");
  item.SetImage(0, 4);
  // Column -1 means all columns, and the null item makes the control look it up in the window by
  // index. Column 1 has no image, so no image call is made for it.
  control.UpdateItemCells(0, -1, nullptr);
  EXPECT_EQ(window.cells[0], "[0:3][0#4][1:File]");
  // Only column 1 of the item passed in is written, which adds a single entry to the record.
  control.UpdateItemCells(0, 1, &item);
  EXPECT_EQ(window.cells[0], "[0:3][0#4][1:File][1:File]");
}

// Filling goes through the real XML reply buffer.
class XMLControlFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterReplyBufferServer());
    // The COM pointer keeps the peer alive; the raw pointer beside it is only for scripting it and
    // reading what it received.
    translator_ = ScriptedPeer::Create(&peer_);
    receiver_ = ScriptedPeer::Create(&receiver_peer_);
  }

  ScriptedPeer* peer_ = nullptr;
  ScriptedPeer* receiver_peer_ = nullptr;
  win::ComPtr<ITalvoraXML> translator_;
  win::ComPtr<ITalvoraXML> receiver_;
};

TEST_F(XMLControlFillTest, FillSendsTheGetRequestAndFeedsTheReply) {
  TestWindow window;
  TestControl control(&window);
  RecordingEventHandler events;
  // A fill needs both ends: it is refused first with nothing attached, then with a receiver but no
  // translator.
  EXPECT_FALSE(control.FillFromPeer());
  control.Attach(receiver_.Get(), "urn:controls", &events);
  EXPECT_FALSE(control.FillFromPeer());  // no translator yet
  control.SetTranslator(translator_.Get());
  control.SetMethodNames("urn:peer", "GetDrives", "SetDrives");
  peer_->Reply("GetDrives", "<Drive><Name>C:</Name></Drive>");
  std::string fed;
  int nesting = 0;
  // This handler runs inside FillFromPeer, while the reply is being fed, which is the only moment
  // the raised nesting count can be seen.
  receiver_peer_->Handle("GetDrivesResponse", [&](SOAPEnvelope& reply) {
    fed = Xml(reply.GetBody().GetMethodElement());
    nesting = control.GetNestingCount();
    return win::S_OK;
  });
  ASSERT_TRUE(control.FillFromPeer());
  ASSERT_EQ(peer_->texts.size(), 1u);
  // The control has no columns, so the method element asks for the title alone, in the namespace
  // given to SetMethodNames.
  EXPECT_NE(peer_->texts[0].find("<m:GetDrives xmlns:m=\"urn:peer\"><Title/></m:GetDrives>"),
            std::string::npos)
      << peer_->texts[0];
  EXPECT_EQ(fed,
            "<m:GetDrivesResponse xmlns:m=\"urn:peer\"><Drive><Name>C:</Name></Drive>"
            "</m:GetDrivesResponse>");
  // The count is 2 while the receiver handles the reply and has to be back at 1 afterwards;
  // otherwise the control would still seem to be filling.
  EXPECT_EQ(nesting, 2);
  EXPECT_EQ(control.GetNestingCount(), 1);
  // The test does not fire this event itself; a successful fill does, once and without an item.
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"Enumerated(,)"}));

  // A receiver that refuses the reply, and a translator that fails, fail the fill.
  receiver_peer_->Handle("GetDrivesResponse", [](SOAPEnvelope&) { return win::E_FAIL; });
  EXPECT_FALSE(control.FillFromPeer());
  // Replaces the scripted reply, so this fill fails at the translator, before there is a reply to
  // feed.
  peer_->Handle("GetDrives", [](SOAPEnvelope&) { return win::E_ABORT; });
  EXPECT_FALSE(control.FillFromPeer());
  // Take empties the record, so this covers just the two failed fills: neither may announce an
  // enumeration.
  EXPECT_TRUE(events.Take().empty());
}

}  // namespace
