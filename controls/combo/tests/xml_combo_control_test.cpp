/*
 * Exercises the combo against two scripted peers: one answers its requests, the other receives the
 * replies and hands their items to the combo. MakeCombo creates and wires the window, and a test
 * then calls InitializeControl itself, so that flags, texts and handlers can be set first. Read
 * and Write bypass the peers and run SerializeItems on small documents. Events gather in events_
 * until Take empties it, so a check sees just what happened since the previous Take.
 */
#include "controls/combo/xml_combo_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/testing/recording_event_handler.h"
#include "controls/testing/reply_buffer_server.h"
#include "controls/testing/scripted_peer.h"
#include "controls/window/control_messages.h"
#include "controls/window/tests/window_fixture.h"
#include "controls/xml/xml_image_list.h"
#include "controls/xml/xml_list_column.h"
#include "platform/ui/input.h"
#include "platform/win/error.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using xml_test::Load;
using xml_test::Xml;

constexpr int kComboId = 12;
constexpr char kPeer[] = "urn:peer";

std::string Drive(const std::string& name, const std::string& extra = std::string()) {
  return "<Drive><Name>" + name + "</Name>" + extra + "</Drive>";
}

class XMLComboControlTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    ASSERT_TRUE(RegisterReplyBufferServer());
    translator_ = ScriptedPeer::Create(&peer_);
    receiver_ = ScriptedPeer::Create(&receiver_peer_);
  }
  void TearDown() override {
    // The combo goes first, while the parent window, the peers and the event recorder it uses
    // still exist.
    combo_.reset();
    ControlWindowTest::TearDown();
  }

  // A combo bound to the scripted peer; the replies it receives are read into its items.
  XMLComboControl& MakeCombo(win::DWORD flags, win::DWORD style = win::CBS_DROPDOWNLIST) {
    // InitializeControl is left to the test because with kFillsItself it sends the request at
    // once, and the reply then needs the handler registered here.
    combo_ = std::make_unique<XMLComboControl>();
    combo_->SetStyleFlags(flags);
    EXPECT_TRUE(combo_->Create(win::WS_CHILD | win::WS_VISIBLE | style, win::RECT{10, 10, 210, 34},
                               parent_.get(), kComboId));
    XMLComboControl::Binding& xml = combo_->GetXMLControl();
    xml.Attach(receiver_.Get(), "urn:controls", &events_);
    xml.SetMethodNames(kPeer, "GetDrives", "SetDrives");
    xml.SetItemElementName("Drive");
    receiver_peer_->Handle("GetDrivesResponse", [this](SOAPEnvelope& reply) {
      ReadItems(reply.GetBody().GetMethodElement());
      return win::S_OK;
    });
    xml.SetTranslator(translator_.Get());
    return *combo_;
  }

  void ReadItems(const XMLDOMNode& body) {
    XMLArchive archive(body, true, false);
    // The icon format and colours come from the binding, so icons in a reply are read with the
    // combo's own settings.
    const XMLControl::XMLControlBase& xml = combo_->GetXMLControl();
    combo_->SerializeItems(archive, std::string(), false, xml.GetIconFormat(), xml.GetIconColours(),
                           nullptr);
  }
  // The wrapper's name plays no part; SerializeItems looks for child elements named Drive.
  void Read(const std::string& items) {
    ReadItems(Load("<Reply>" + items + "</Reply>").GetDocumentElement());
  }
  std::string Write(const std::string& item_name, bool selected_only) {
    const XMLDOMDocument document = Load("<Reply/>");
    XMLArchive archive(document, false, false);
    combo_->SerializeItems(archive, item_name, selected_only, 0, 1, nullptr);
    return Xml(document.GetDocumentElement());
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Calls the override, which returns an item's Name element rather than the text shown in the
    // window.
    for (int i = 0; i < combo_->GetCount(); ++i)
      names.push_back(combo_->GetItemText(i));
    return names;
  }

  ScriptedPeer* peer_ = nullptr;
  ScriptedPeer* receiver_peer_ = nullptr;
  win::ComPtr<ITalvoraXML> translator_;
  win::ComPtr<ITalvoraXML> receiver_;
  RecordingEventHandler events_;
  std::unique_ptr<XMLComboControl> combo_;
};

TEST_F(XMLComboControlTest, SelectedItemsOfAReplyAreSelectedInTurn) {
  XMLComboControl& combo = MakeCombo(0);
  combo.InitializeControl(nullptr);
  // AddItem selects a flagged item as soon as it is placed. The combo holds one selection, so C:
  // at index 1 is selected first and then gives way to E: at index 3.
  Read(Drive("A:") + Drive("C:", "<Selected>true</Selected>") + Drive("D:") +
       Drive("E:", "<Selected>1</Selected>"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A:", "C:", "D:", "E:"}));
  EXPECT_EQ(combo.GetCurSel(), 3);
  EXPECT_EQ(events_.Take(),
            (std::vector<std::string>{"Selected(,C:,1)", "Hilited(,C:,1)", "Selected(,C:,0)",
                                      "Hilited(,C:,0)", "Selected(,E:,1)", "Hilited(,E:,1)"}));
  // Selecting through the binding reports; deselecting another index changes nothing.
  combo.SelectItem(1, false);
  EXPECT_TRUE(events_.Take().empty());
  // Index 3 is the current selection, so this call does clear it, and the pair of events names E:
  // as deselected.
  combo.SelectItem(3, false);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(events_.Take(), (std::vector<std::string>{"Selected(,E:,0)", "Hilited(,E:,0)"}));
  // An index of -1 asks about the whole list; any other index asks about that one item.
  EXPECT_EQ(combo.CountItems(-1, true), 0);
  combo.SelectFirst(true);
  EXPECT_EQ(combo.CountItems(-1, true), 1);
  EXPECT_EQ(combo.CountItems(0, true), 1);
  EXPECT_EQ(combo.CountItems(2, true), 0);
  EXPECT_EQ(combo.CountItems(-1, false), 4);
  Shot("selected");
}

TEST_F(XMLComboControlTest, FirstFillOfADropDownListSelectsTheFirstItemQuietly) {
  peer_->Reply("GetDrives", Drive("C:") + Drive("D:", "<Title>Data</Title>"));
  XMLComboControl& combo = MakeCombo(talvora_style::kFillsItself);
  combo.InitializeControl(nullptr);
  // The request went out inside InitializeControl, so no message has to be pumped before this
  // check.
  ASSERT_EQ(peer_->texts.size(), 1u);
  EXPECT_NE(peer_->texts[0].find("<m:GetDrives xmlns:m=\"urn:peer\"><Title/></m:GetDrives>"),
            std::string::npos);
  EXPECT_TRUE(combo.IsFilled());
  EXPECT_EQ(combo.GetFilling(), 0);
  EXPECT_EQ(combo.GetCurSel(), 0);
  // The base class reads the text the window shows, which is the Title here; the override would
  // return D: instead.
  EXPECT_EQ(combo.TalvoraComboControl::GetItemText(1), "Data");
  // The first item was selected by OnDeferredFill with a bare SetCurSel, which does not pass
  // through OnSelectionChanged, so no Selected or Hilited event comes with it.
  EXPECT_EQ(events_.Take(), (std::vector<std::string>{"Enumerated(,)"}));
  // Filled already: no second request.
  combo.Refresh(true);
  EXPECT_EQ(peer_->texts.size(), 1u);

  // A person's choice reports; the arrow keys reach the inner box.
  ui::PressKey(combo.GetComboBoxCtrl()->m_hWnd, win::VK_DOWN);
  EXPECT_EQ(combo.GetCurSel(), 1);
  // The quiet selection left last_selection_ at -1, so moving from index 0 to 1 reports D: as
  // selected without reporting C: as deselected.
  EXPECT_EQ(events_.Take(), (std::vector<std::string>{"Selected(,D:,1)", "Hilited(,D:,1)"}));

  // Cleared, it is not filled and fills again.
  combo.Clear();
  EXPECT_FALSE(combo.IsFilled());
  EXPECT_EQ(combo.GetCount(), 0);
  combo.Refresh(true);
  // Clear reset the filled mark, so OnDeferredFill goes through Fill again and a second request is
  // sent.
  EXPECT_EQ(peer_->texts.size(), 2u);
  EXPECT_EQ(combo.GetCount(), 2);
}

TEST_F(XMLComboControlTest, AFailedFillLeavesTheComboEmptyAndNotFilled) {
  peer_->Fault("GetDrives", "87", "The parameter is incorrect.");
  XMLComboControl& combo = MakeCombo(0);
  // Replaces the reading handler that MakeCombo registered with one that refuses the reply.
  receiver_peer_->Handle("GetDrivesResponse", [](SOAPEnvelope&) { return win::E_FAIL; });
  combo.InitializeControl(nullptr);
  combo.Refresh(true);
  EXPECT_FALSE(combo.IsFilled());
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_TRUE(events_.Take().empty());
}

TEST_F(XMLComboControlTest, HidingKeepsTheSelectionOnItsItem) {
  XMLComboControl& combo = MakeCombo(0);
  combo.InitializeControl(nullptr);
  Read(Drive("A:", "<Type>Floppy</Type>") + Drive("C:") + Drive("D:", "<Type>Floppy</Type>") +
       Drive("E:"));
  combo.SelectItem(1, true);
  events_.Take();

  // Hiding an item before the selection keeps the same item selected at its new index.
  combo.GetXMLControl().ShowItems("Type", "Floppy", true);
  // Before the call the indices are A: 0, C: 1, D: 2 and E: 3. Removing A: moves C: from 1 to 0,
  // while D: lies after it and shifts nothing.
  EXPECT_EQ(Names(), (std::vector<std::string>{"C:", "E:"}));
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(combo.GetXMLControl().GetHiddenItems().Data().GetChildren().size(), 2u);
  // ShowItems deselects before it removes anything and selects again at the end, so C: is reported
  // twice although it stays the chosen item.
  EXPECT_EQ(events_.Take(), (std::vector<std::string>{"Selected(,C:,0)", "Hilited(,C:,0)",
                                                      "Selected(,C:,1)", "Hilited(,C:,1)"}));
  // Hiding the selected item leaves none selected.
  combo.GetXMLControl().ShowItems("Name", "C:", true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"E:"}));
  EXPECT_EQ(combo.GetCurSel(), -1);
  events_.Take();

  // Showing moves the held items to the end.
  combo.GetXMLControl().ShowItems("Type", "Floppy", false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"E:", "A:", "D:"}));
  // A:, D: and C: were held; the two floppies went back to the window and C: stays behind.
  EXPECT_EQ(combo.GetXMLControl().GetHiddenItems().Data().GetChildren().size(), 1u);
  EXPECT_FALSE(combo.GetItemObject(1)->Data().IsHidden());
}

TEST_F(XMLComboControlTest, FilteredItemsOfAReplyStayOutAndTheOthersCloseTheGap) {
  XMLComboControl& combo = MakeCombo(0);
  combo.InitializeControl(nullptr);
  // The filter is written as element and value joined by a backslash. It has to be in place before
  // the read, because each item is tested as it comes in.
  combo.GetXMLControl().GetHiddenItemFilters().Add("Type\\CD");
  Read(Drive("A:") + Drive("B:", "<Type>CD</Type>") + Drive("C:") + Drive("D:", "<Type>cd</Type>"));
  // D: stays visible because its type cd differs from CD in case.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A:", "C:", "D:"}));
  const auto& held = combo.GetXMLControl().GetHiddenItems().Data().GetChildren();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0]->Data().GetName(), "B:");
  EXPECT_TRUE(held[0]->Data().IsHidden());
  // C: is third in the reply but is placed at index 1, since the filtered B: did not advance the
  // position.
  EXPECT_EQ(combo.GetItemObject(1)->Item().iItem, 1);
}

TEST_F(XMLComboControlTest, ItemsAreWrittenAllSelectedOnlyOrByName) {
  XMLComboControl& combo = MakeCombo(0);
  combo.InitializeControl(nullptr);
  Read(Drive("C:") + Drive("D:", "<Title>Data</Title><Size>9</Size>"));
  // Nothing is selected, so the loop over the selection has no index to start from and writes no
  // element.
  EXPECT_EQ(Write("", true), "<Reply/>");
  // Title is written even when empty, while Size appears just for the item that brought one.
  EXPECT_EQ(Write("", false),
            "<Reply><Drive><Name>C:</Name><Title/><Selected>false</Selected>"
            "<Enabled>true</Enabled></Drive><Drive><Name>D:</Name><Title>Data</Title>"
            "<Selected>false</Selected><Enabled>true</Enabled><Size>9</Size></Drive></Reply>");
  combo.SelectItem(1, true);
  EXPECT_EQ(Write("", true),
            "<Reply><Drive><Name>D:</Name><Title>Data</Title><Selected>true</Selected>"
            "<Enabled>true</Enabled><Size>9</Size></Drive></Reply>");
  // The name is looked up through FindItem, which ignores case, and that one item is written
  // although D: is the selected one.
  EXPECT_EQ(Write("c:", false),
            "<Reply><Drive><Name>C:</Name><Title/><Selected>false</Selected>"
            "<Enabled>true</Enabled></Drive></Reply>");
  try {
    // No item has this name, so FindItem gives -1, GetItemObject turns that into null and
    // SerializeItems throws.
    Write("Z:", false);
    ADD_FAILURE() << "an unknown item was written";
  } catch (const XMLArchiveException& e) {
    EXPECT_EQ(e.GetCode(), 9);
    EXPECT_EQ(e.GetError(), static_cast<std::uint32_t>(win::ERROR_INVALID_PARAMETER));
  }
}

TEST_F(XMLComboControlTest, ACellEditorTakesTheFixedItemsThenAsksTheFillMethod) {
  XMLComboControl& list_owner = MakeCombo(0);
  list_owner.InitializeControl(nullptr);
  // A: is a fixed item of the column definition, and Fill names the method that supplies the rest.
  const XMLDOMDocument definition = Load(
      "<Column><Element>Drive</Element><Edit><Control Type=\"DropDownList\" "
      "Fill=\"GetDrives\"><Drive><Name>A:</Name></Drive></Control></Edit></Column>");
  XMLArchive column_archive(definition, true, false);
  XMLListColumn column;
  column.Serialize(column_archive, nullptr);

  std::unique_ptr<XMLComboControl> editor =
      XMLComboControl::CreateEditor(win::WS_CHILD | win::WS_VISIBLE | win::CBS_DROPDOWNLIST,
                                    win::RECT{10, 40, 210, 64}, parent_.get(), 1024);
  ASSERT_TRUE(editor);
  editor->GetXMLControl().SetItemElementName("Drive");
  peer_->Reply("GetDrives", Drive("C:") + Drive("D:"));
  int nesting = 0;
  // The handler from MakeCombo would read the reply into list_owner; this one reads it into the
  // editor under test.
  receiver_peer_->Handle("GetDrivesResponse", [&](SOAPEnvelope& reply) {
    nesting = editor->GetXMLControl().GetNestingCount();
    XMLArchive archive(reply.GetBody().GetMethodElement(), true, false);
    editor->SerializeItems(archive, std::string(), false, 0, 1, nullptr);
    return win::S_OK;
  });
  EXPECT_TRUE(
      editor->FillFromColumn(column, receiver_.Get(), translator_.Get(), kPeer, "Disks", "Fixed"));
  ASSERT_EQ(peer_->texts.size(), 1u);
  // The parent path and the item name arrive joined as one ItemName, ahead of the column elements.
  EXPECT_NE(peer_->texts[0].find("<m:GetDrives xmlns:m=\"urn:peer\"><ItemName>Disks\\Fixed"
                                 "</ItemName><Title/></m:GetDrives>"),
            std::string::npos)
      << peer_->texts[0];
  EXPECT_EQ(nesting, 2);
  std::vector<std::string> names;
  for (int i = 0; i < editor->GetCount(); ++i)
    names.push_back(editor->GetItemText(i));
  // Fixed items are added before the request is sent, so A: comes ahead of C: and D: from the
  // reply.
  EXPECT_EQ(names, (std::vector<std::string>{"A:", "C:", "D:"}));

  // Without a peer only the fixed items come.
  std::unique_ptr<XMLComboControl> plain = XMLComboControl::CreateEditor(
      win::WS_CHILD | win::CBS_DROPDOWNLIST, win::RECT{10, 70, 210, 94}, parent_.get(), 1025);
  // A null receiver skips the request even though a translator is given. The result is still true,
  // because the one fixed item counts.
  EXPECT_TRUE(plain->FillFromColumn(column, nullptr, translator_.Get(), kPeer, "", "Fixed"));
  EXPECT_EQ(plain->GetCount(), 1);
  EXPECT_EQ(peer_->texts.size(), 1u);
}

TEST_F(XMLComboControlTest, EmptyTextIsUnderlinedOnlyWhileFocused) {
  XMLComboControl& combo = MakeCombo(talvora_style::kUnderlineEmptyText);
  combo.SetEmptyText("No drives");
  combo.InitializeControl(nullptr);
  EXPECT_TRUE(combo.ShowsEmptyText());
  // The text starts 4 pixels in; its line lies one pixel above the rectangle's bottom.
  const int y = 10 + 4 + StockLine();
  auto line = [&](const QImage& shot) {
    std::string pixels;
    // Samples eight pixels, x from 14 to 21, where # stands for black. A dotted underline
    // alternates, and plain background gives dots alone.
    for (int x = 10 + 4; x < 10 + 4 + 8; ++x)
      pixels += (shot.pixel(x, y) & 0xFFFFFF) == 0 ? '#' : '.';
    return pixels;
  };
  EXPECT_EQ(line(Shot("unfocused")), "........");
  // The cover is made while the background is erased, so it is looked for after the first shot.
  ASSERT_TRUE(combo.GetCover());
  combo.SetFocus();
  EXPECT_EQ(line(Shot("focused")), "#.#.#.#.");
  EXPECT_EQ(events_.Take(), (std::vector<std::string>{"Focus(1)"}));
  // The parent hears the focus notification as the combo's.
  const auto commands = parent_->Messages(win::WM_COMMAND);
  // The combo takes the first reflection and sends the command on; the marker lets the second
  // pass, so the parent records it once.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wparam, win::MAKEWPARAM(kComboId, win::CBN_SETFOCUS));
  EXPECT_EQ(commands[0].lparam, reinterpret_cast<win::LPARAM>(combo.m_hWnd));

  Read(Drive("C:"));
  EXPECT_FALSE(combo.ShowsEmptyText());
  // The notification of the inserted item hides the cover without waiting for a repaint.
  EXPECT_FALSE(win::IsWindowVisible(combo.GetCover()));
  EXPECT_EQ(line(Shot("with-item")), "........");
}

TEST_F(XMLComboControlTest, IconsOfTheItemsGoToTheComboImageList) {
  XMLComboControl& combo = MakeCombo(talvora_style::kIcons);
  combo.InitializeControl(nullptr);
  // No list was passed in, so with kIcons set Initialize took the one that CreateImageList makes.
  auto* images = dynamic_cast<XMLImageList*>(combo.GetImages());
  ASSERT_TRUE(images);
  EXPECT_EQ(combo.GetExtendedStyle() & win::CBES_EX_NOEDITIMAGE, 0u);
  Read(Drive("C:",
             "<Icon Index=\"2\"><Path Number=\"8\">C:\\WINDOWS\\system32\\shell32.dll"
             "</Path></Icon>"));
  // The icon lands at index 2, which takes a list of three images, 0 to 2.
  EXPECT_EQ(images->GetImageCount(), 3);
  win::COMBOBOXEXITEM item{};
  item.mask = win::CBEIF_IMAGE | win::CBEIF_SELECTEDIMAGE;
  item.iItem = 0;
  ASSERT_TRUE(combo.GetItem(&item));
  EXPECT_EQ(item.iImage, 2);
  // AddItem copies the normal image to the selected one, so the picture stays the same when the
  // item is chosen.
  EXPECT_EQ(item.iSelectedImage, 2);
  combo.SelectItem(0, true);
  Shot("icon");
  // Clearing forgets the images unless the peer names them by index.
  combo.Clear();
  EXPECT_EQ(images->GetImageCount(), 0);
}

}  // namespace
