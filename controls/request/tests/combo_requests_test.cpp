/*
 * Drives the combo's request processes through the control's XML interface and checks the replies,
 * the window, the binding and the events. Ask sends a request with a receiver and gives back the
 * parsed reply, while Send hands over a whole text, with or without a receiver, and gives back the
 * HRESULT. The scripted peer stands behind the translator and plays the other side for requests
 * that leave the control. Tests that change the current item or the binding depend on the order of
 * their steps, as each check builds on the state left before it.
 */
#include "controls/request/combo_processes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/combo/xml_combo_control.h"
#include "controls/request/tests/control_requests_fixture.h"
#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/request/soap_namespaces.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/tests/test_text.h"

namespace {

using xml_test::Xml;

constexpr char kPeer[] = "urn:peer";

// The extra text goes in as markup after Name, so it must be well-formed elements.
std::string Drive(const std::string& name, const std::string& extra = std::string()) {
  return "<Drive><Name>" + name + "</Name>" + extra + "</Drive>";
}

class ComboRequestsTest : public ControlRequestsTest<XMLComboControl> {
 protected:
  // The prototypes are registered before the base class sets up, so they are there for everything
  // that follows.
  void SetUp() override {
    XMLControl::RegisterComboRequests();
    ControlRequestsTest::SetUp();
  }
  std::unique_ptr<XMLComboControl> MakeWindow(mfc::CWnd* parent) override {
    auto combo = std::make_unique<XMLComboControl>();
    if (!combo->Create(win::WS_CHILD | win::WS_VISIBLE | win::CBS_DROPDOWNLIST,
                       win::RECT{10, 10, 210, 34}, parent, 1))
      return nullptr;
    combo->InitializeControl(nullptr);
    return combo;
  }
  std::string GetName() const override { return "GetCombo"; }
  std::string SetName() const override { return "SetCombo"; }

  XMLComboControl& Combo() { return TheWindow(); }
  // The texts come in display order, so comparing them checks the order of the items too.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < Combo().GetCount(); ++i)
      texts.push_back(Combo().GetCellText(i, 0));
    return texts;
  }
  std::string Count(const std::string& body) { return Result("CountCombo", body); }
};

TEST_F(ComboRequestsTest, EntryRefusesNullTextsAndPassesOnWhatNoRegistryKnows) {
  EXPECT_EQ(control_xml_->ProcessXML(nullptr, receiver_.Get()), win::E_POINTER);
  EXPECT_EQ(Send("", receiver_.Get()), win::E_POINTER);
  // Both calls had a receiver, yet neither a null nor an empty text produces a reply.
  EXPECT_TRUE(receiver_peer_->texts.empty());

  // Known to no registry, no translator: the unhandled fault of code 1.
  Answer answer = Ask("Frobnicate", "");
  EXPECT_EQ(answer.method, "FrobnicateResponse");
  EXPECT_EQ(answer.fault_code, "1");
  // S_FALSE tells the caller that nobody handled the request, although the receiver did get a
  // fault.
  EXPECT_EQ(last_result_, win::S_FALSE);
  // A text that is not an envelope gets no fault.
  receiver_peer_->texts.clear();
  EXPECT_EQ(Send("<not-an-envelope/>", receiver_.Get()), win::S_FALSE);
  EXPECT_TRUE(receiver_peer_->texts.empty());

  // With a translator, the translator gets it with the same receiver.
  control_xml_->put_Translator(translator_.Get());
  peer_->Reply("Frobnicate", "<Done/>");
  answer = Ask("Frobnicate", "");
  EXPECT_EQ(answer.method, "FrobnicateResponse");
  EXPECT_EQ(answer.body, "<Done/>");
  // One text at the peer shows that the request was passed on once, and that the earlier,
  // untranslated one never reached it.
  EXPECT_EQ(peer_->texts.size(), 1u);
}

TEST_F(ComboRequestsTest, NamespacesCompareWithoutCaseMethodsWithCase) {
  std::string upper = kTalvoraControlsNamespace;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Ask("CountCombo", "", upper).body, "<Count>0</Count>");
  EXPECT_EQ(Ask("countcombo", "").fault_code, "1");
  EXPECT_EQ(Ask("CountCombo", "", "urn:other").fault_code, "1");
}

TEST_F(ComboRequestsTest, DefaultGetResponseFillsAndNewNamesReplaceTheOldOnes) {
  Fill(Drive("C:") + Drive("D:"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"C:", "D:"}));
  // The default Get name answers with the items.
  EXPECT_EQ(Ask("GetCombo", "<Name/>").body, Drive("C:") + Drive("D:"));

  // From here on the binding answers to GetDrives and SetDrives in the peer's namespace, and the
  // default names fall back to the unhandled fault of code 1.
  EXPECT_EQ(Ask("InitializeCombo", "<Get>GetDrives</Get><Set>SetDrives</Set><Namespace>" +
                                       std::string(kPeer) + "</Namespace>")
                .method,
            "InitializeComboResponse");
  EXPECT_EQ(Binding().GetGetMethodName(), "GetDrives");
  EXPECT_EQ(Ask("GetCombo", "").fault_code, "1");
  EXPECT_EQ(Ask("GetComboResponse", "").fault_code, "1");
  // The small d: finds D:, so item names compare without case.
  EXPECT_EQ(Ask("GetDrives", "<ItemName>d:</ItemName><Name/>", kPeer).body, Drive("D:"));
  // A Get without a receiver is not run, and nothing is answered.
  receiver_peer_->texts.clear();
  // S_OK although CanRun turned the request down: with nobody to answer, that is not reported as
  // an error.
  EXPECT_EQ(Send(ScriptedPeer::Envelope("GetDrives", kPeer, ""), nullptr), win::S_OK);
  EXPECT_TRUE(receiver_peer_->texts.empty());
}

TEST_F(ComboRequestsTest, ParametersAreReadInOrderOnly) {
  Fill(Drive("A:") + Drive("C:") + Drive("D:"));
  // C: becomes the current item, which makes the counts below tell how HilitedOnly was read. Asked
  // for A: with the flag true, the count is 0; with the flag false or never reached, it is 1.
  Combo().SelectItem(1, true);
  struct Case {
    const char* name;
    const char* body;
    const char* count;
  } cases[] = {
      {"none", "", "<Count>3</Count>"},
      {"item name", "<ItemName>C:</ItemName>", "<Count>1</Count>"},
      {"item name before parent path", "<ItemName>A:</ItemName><ParentPath>X:</ParentPath>",
       "<Count>1</Count>"},
      {"both in order", "<ParentPath>X:</ParentPath><ItemName>A:</ItemName>", "<Count>1</Count>"},
      {"parent path alone", "<ParentPath>X:</ParentPath>", "fault 87"},
      {"foreign element first", "<Other/><HilitedOnly>1</HilitedOnly>", "<Count>3</Count>"},
      {"empty boolean", "<HilitedOnly/>", "<Count>1</Count>"},
      {"F", "<ItemName>A:</ItemName><HilitedOnly>F</HilitedOnly>", "<Count>1</Count>"},
      {"f", "<ItemName>A:</ItemName><HilitedOnly>f</HilitedOnly>", "<Count>1</Count>"},
      {"0", "<ItemName>A:</ItemName><HilitedOnly>0</HilitedOnly>", "<Count>1</Count>"},
      {"no", "<ItemName>A:</ItemName><HilitedOnly>no</HilitedOnly>", "<Count>0</Count>"},
      {"indented", "\n  <ItemName>A:</ItemName>\n  <HilitedOnly>1</HilitedOnly>\n",
       "<Count>0</Count>"},
      // A parameter with an attribute nobody reads does not stop the reading.
      {"attribute", "<ItemName type=\"text\">A:</ItemName><HilitedOnly>1</HilitedOnly>",
       "<Count>0</Count>"},
      {"tree-only flag", "<Recurse>0</Recurse>", "<Count>3</Count>"},
      {"tree-only flag set", "<BranchesOnly/>", "fault 87"},
  };
  // Traced through the table: Other is no parameter, so reading stops there, HilitedOnly is never
  // reached and all 3 items count. An empty boolean is true, which leaves only C:, so 1. F, f and
  // 0 are false, but "no" is true and gives 0 for A:. Recurse with 0 is therefore accepted, while
  // an empty BranchesOnly is refused.
  for (const Case& test : cases)
    EXPECT_EQ(Count(test.body), test.count) << test.name;
}

TEST_F(ComboRequestsTest, AFaultCarriesTheCodeTheSystemTextAndTheMethod) {
  const Answer answer = Ask("CountCombo", "<ItemName>Z:</ItemName>");
  EXPECT_EQ(answer.method, "CountComboResponse");
  EXPECT_EQ(answer.fault_code, "87");
  EXPECT_EQ(answer.fault_text, SystemError(87).Message());
  const std::string& reply = receiver_peer_->texts.back();
  // The fault's detail repeats the parameters of the failed request.
  EXPECT_NE(reply.find("<detail xmlns:m=\"" + std::string(kTalvoraControlsNamespace) +
                       "\"><ItemName>Z:</ItemName></detail>"),
            std::string::npos)
      << reply;
  // Without a receiver a failing request sends nothing and still counts as handled.
  receiver_peer_->texts.clear();
  EXPECT_EQ(Send(ScriptedPeer::Envelope("CountCombo", kTalvoraControlsNamespace,
                                        "<ItemName>Z:</ItemName>"),
                 nullptr),
            win::S_OK);
  EXPECT_TRUE(receiver_peer_->texts.empty());
}

TEST_F(ComboRequestsTest, InitializeCombo) {
  Fill(Drive("C:", "<Label>System</Label>") + Drive("D:", "<Label>Data</Label>"));
  // The request below asks for FFFF as window style, and the style must come out unchanged.
  const win::DWORD style = Combo().GetStyle();
  // The elements stand in the order in which they are read: style flags, empty text, icon, and the
  // columns last.
  Answer answer = Ask("InitializeCombo",
                      "<TalvoraStyleFlags>4</TalvoraStyleFlags><WindowsStyleFlags>FFFF"
                      "</WindowsStyleFlags><EmptyText>None</EmptyText><Icon Format=\"path\"/>"
                      "<Column><Element>Label</Element><Title>Label</Title></Column>");
  EXPECT_EQ(answer.method, "InitializeComboResponse");
  EXPECT_TRUE(answer.fault_code.empty());
  EXPECT_EQ(Combo().GetStyle(), style);
  EXPECT_EQ(Combo().GetStyleFlags(), 0x4u | 0x20u);  // the XML control owns its items' data
  EXPECT_EQ(Combo().GetEmptyText(), "None");
  // The request spelt it "path", so the enumeration's values match without case.
  EXPECT_EQ(Binding().GetIconFormat(), XMLControl::XMLControlBase::kFormatPath);
  // The new display element re-texts the items.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"System", "Data"}));

  // Text that is not hexadecimal sets the flags to 0 without failing the request, which leaves
  // just the control's own 20.
  EXPECT_EQ(Ask("InitializeCombo", "<TalvoraStyleFlags>xyz</TalvoraStyleFlags>").method,
            "InitializeComboResponse");
  EXPECT_EQ(Combo().GetStyleFlags(), 0x20u);
  EXPECT_EQ(Ask("InitializeCombo", "<Icon Format=\"Bitmap\"/>").fault_code, "87");
}

TEST_F(ComboRequestsTest, GetComboRefusesTreeParameters) {
  Fill(Drive("C:") + Drive("D:"));
  EXPECT_EQ(Ask("GetCombo", "<ParentDataOnly>1</ParentDataOnly>").fault_code, "87");
  EXPECT_EQ(Ask("GetCombo", "<Recurse/>").fault_code, "87");
  EXPECT_EQ(Ask("GetCombo", "<ItemName>E:</ItemName>").fault_code, "87");
  Combo().SelectItem(1, true);
  // Index 1 is D:, so C: is left out.
  EXPECT_EQ(Ask("GetCombo", "<SelectedOnly>1</SelectedOnly><Name/>").body,
            "<Drive><Name>D:</Name></Drive>");
}

TEST_F(ComboRequestsTest, SelectAndCountCombo) {
  EXPECT_EQ(Ask("SelectCombo", "").body, "");  // empty combo: nothing happens
  EXPECT_EQ(Count("<HilitedOnly>1</HilitedOnly>"), "<Count>0</Count>");
  Fill(Drive("A:") + Drive("C:") + Drive("D:"));
  // Emptying the recorder drops the events raised so far, so the next check sees those of the
  // selection alone.
  control_->events.Take();

  EXPECT_EQ(Ask("SelectCombo", "<ItemName>c:</ItemName>").method, "SelectComboResponse");
  EXPECT_EQ(Combo().GetCurSel(), 1);
  // The request said c:, but the events carry the item's own spelling.
  EXPECT_EQ(control_->events.Take(),
            (std::vector<std::string>{"Selected(,C:,1)", "Hilited(,C:,1)"}));
  // Select false and Hilite true make the item current.
  Ask("SelectCombo", "<ItemIndex>2</ItemIndex><Select>0</Select><Hilite>1</Hilite>");
  EXPECT_EQ(Combo().GetCurSel(), 2);
  // Select false for an item that is not current changes nothing but answers.
  EXPECT_EQ(Ask("SelectCombo", "<ItemIndex>0</ItemIndex><Select>0</Select>").method,
            "SelectComboResponse");
  EXPECT_EQ(Combo().GetCurSel(), 2);
  // Three items have the indexes 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(Ask("SelectCombo", "<ItemIndex>3</ItemIndex>").fault_code, "87");
  EXPECT_EQ(Ask("SelectCombo", "<ItemName>Z:</ItemName>").fault_code, "87");
  EXPECT_EQ(Combo().GetCurSel(), 2);
  // Without a name or index, Select false clears the selection; Select true, the default, then
  // makes the first item current.
  Ask("SelectCombo", "<Select>0</Select>");
  EXPECT_EQ(Combo().GetCurSel(), -1);
  Ask("SelectCombo", "");
  EXPECT_EQ(Combo().GetCurSel(), 0);

  EXPECT_EQ(Count(""), "<Count>3</Count>");
  EXPECT_EQ(Count("<SelectedOnly>1</SelectedOnly>"), "<Count>1</Count>");
  // A: is current at this point, so D: is found but not counted.
  EXPECT_EQ(Count("<ItemName>D:</ItemName><HilitedOnly/>"), "<Count>0</Count>");
  EXPECT_EQ(Count("<ItemName>D:</ItemName>"), "<Count>1</Count>");
  EXPECT_EQ(Count("<LeavesOnly/>"), "fault 87");
}

TEST_F(ComboRequestsTest, ShowClearAndSetRequests) {
  Fill(Drive("A:", "<Type>Floppy</Type>") + Drive("C:") + Drive("D:"));
  // Hiding twice hides once; showing puts the items back.
  EXPECT_EQ(Ask("ShowComboItems",
                "<ElementName>Type</ElementName><ElementValue>Floppy</ElementValue><Hide/>")
                .method,
            "ShowComboItemsResponse");
  // The filter Type\Floppy is already in place, so this second request returns before it touches
  // the items.
  Ask("ShowComboItems",
      "<ElementName>Type</ElementName><ElementValue>Floppy</ElementValue><Hide/>");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"C:", "D:"}));
  // One child, not two: the item was moved to the hidden items a single time.
  EXPECT_EQ(Binding().GetHiddenItems().Data().GetChildren().size(), 1u);
  Ask("ShowComboItems", "<ElementName>Type</ElementName><ElementValue>Floppy</ElementValue>");
  // A shown item goes to the end of the combo, not back to its old place.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"C:", "D:", "A:"}));

  // Clear by a name in other capitals, then everything.
  EXPECT_EQ(Ask("ClearCombo", "<ItemName>d:</ItemName>").method, "ClearComboResponse");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"C:", "A:"}));
  EXPECT_EQ(Ask("ClearCombo", "<ItemName>Z:</ItemName>").fault_code, "87");
  Ask("ClearCombo", "");
  EXPECT_EQ(Combo().GetCount(), 0);

  // The Set name loads items and answers; a first element of another name names the items.
  EXPECT_EQ(Ask("SetCombo", "<Disk><Name>E:</Name></Disk>").method, "SetComboResponse");
  EXPECT_EQ(Binding().GetItemElementName(), "Disk");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"E:"}));
}

TEST_F(ComboRequestsTest, ASetResponseTellsWhetherThePeerAcceptedTheEdit) {
  // Starts as accepted, so that only the fault can turn it to false.
  Binding().SetResponseAccepted(true);
  SOAPEnvelope fault("SetComboResponse", kTalvoraControlsNamespace);
  fault.GetBody().SetFault(SOAPFault("Refused", "5", "", XMLDOMNode()));
  // The temporary string lives to the end of the full expression, which covers the whole call.
  ASSERT_EQ(control_xml_->ProcessXML(win::UniqueBstr(fault.GetXML()).Get(), nullptr), win::S_OK);
  EXPECT_FALSE(Binding().IsResponseAccepted());
  ASSERT_EQ(
      Send(ScriptedPeer::Envelope("SetComboResponse", kTalvoraControlsNamespace, ""), nullptr),
      win::S_OK);
  EXPECT_TRUE(Binding().IsResponseAccepted());
  // With a receiver it is not run: the requester gets a fault.
  Binding().SetResponseAccepted(false);
  // CanRun wants no receiver, and Ask supplies one. Had the process run, this reply without a
  // fault would have set the flag to true.
  EXPECT_EQ(Ask("SetComboResponse", "").fault_code, "0");
  EXPECT_FALSE(Binding().IsResponseAccepted());
}

TEST_F(ComboRequestsTest, CommitEditStandsOnlyWhenThePeerAccepts) {
  Fill(Drive("C:", "<Title>System</Title>"));
  control_xml_->put_Translator(translator_.Get());
  int nesting = 0;
  // The peer answers while CommitEdit is still waiting: its SetComboResponse goes back into the
  // same control as a nested call. This works only because the binding's nesting count is 2 for
  // that time instead of 1.
  peer_->Handle("SetCombo", [&](SOAPEnvelope& request) {
    nesting = Binding().GetNestingCount();
    EXPECT_NE(
        Xml(request.GetBody().GetMethodElement()).find("<Drive><Name>C:</Name><Title>Data</Title>"),
        std::string::npos);
    // This nested reply, not the handler's return alone, is what sets the accepted flag.
    return Send(ScriptedPeer::Envelope("SetComboResponse", kTalvoraControlsNamespace, ""), nullptr);
  });
  EXPECT_TRUE(Binding().CommitEdit(0, 0, std::string("Data")));
  EXPECT_EQ(nesting, 2);
  EXPECT_EQ(Combo().GetItemObject(0)->Data().GetValue("Title"), "Data");
  EXPECT_EQ(Binding().GetNestingCount(), 1);

  // A peer that answers with a fault undoes the edit; so does a peer that does not answer.
  peer_->Fault("SetCombo", "5", "Access is denied.");
  EXPECT_FALSE(Binding().CommitEdit(0, 0, std::string("Other")));
  // The text is back to the last accepted value, "Data", and not to the "System" it began with.
  EXPECT_EQ(Combo().GetItemObject(0)->Data().GetValue("Title"), "Data");
  // The same text stands at once.
  const std::size_t sent = peer_->texts.size();
  EXPECT_TRUE(Binding().CommitEdit(0, 0, std::string("Data")));
  // No new text at the peer: an edit that changes nothing is not sent.
  EXPECT_EQ(peer_->texts.size(), sent);
}

// Calls back into the control from its selection event.
class CallingBackHandler : public RecordingEventHandler {
 public:
  void SelectedEvent(const std::string& parent_path,
                     const std::string& item_name,
                     bool selected) override {
    // The base class records the event first, so it is kept whatever the callback does to the
    // control.
    RecordingEventHandler::SelectedEvent(parent_path, item_name, selected);
    // Calling an empty std::function throws, hence the test.
    if (call_back)
      results.push_back(call_back());
  }

  std::function<win::HRESULT()> call_back;
  std::vector<win::HRESULT> results;
};

TEST_F(ComboRequestsTest, ARequestFromAnEventSinkDuringARequestIsRefused) {
  Fill(Drive("C:") + Drive("D:"));
  CallingBackHandler handler;
  // Clearing would leave a count of 0, so the combo's count shows whether the nested request got
  // through.
  handler.call_back = [this] {
    return Send(ScriptedPeer::Envelope("ClearCombo", kTalvoraControlsNamespace, ""), nullptr);
  };
  Binding().Attach(control_xml_.Get(), kTalvoraControlsNamespace, &handler);
  EXPECT_EQ(Ask("SelectCombo", "<ItemName>D:</ItemName>").method, "SelectComboResponse");
  // SelectCombo is still running when the event fires, and the limit of one call refuses the
  // nested one with E_ABORT.
  EXPECT_EQ(handler.results, (std::vector<win::HRESULT>{win::E_ABORT}));
  EXPECT_EQ(Combo().GetCount(), 2);
  // Outside a request the same call goes through.
  Combo().SelectItem(0, true);
  // An assertion that stops the test, because the next line indexes the second result.
  ASSERT_GE(handler.results.size(), 2u);
  EXPECT_EQ(handler.results[1], win::S_OK);
  EXPECT_EQ(Combo().GetCount(), 0);
  // The handler is a local object, so the binding must point to the fixture's recorder again
  // before it goes out of scope.
  Binding().Attach(control_xml_.Get(), kTalvoraControlsNamespace, &control_->events);
}

TEST_F(ComboRequestsTest, ARequestTheCodePageCannotHoldIsRefused) {
  Fill(Drive("C:"));
  // Written as UTF-16 because the narrow strings of the other helpers could not carry the
  // character 4E00 in the code page.
  const std::u16string text =
      u"<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      u"<SOAP-ENV:Body><m:ClearCombo xmlns:m=\"http://www.varnelltan.com/TalvoraControls/SOAP\">"
      u"<ItemName>C\u4E00</ItemName></m:ClearCombo></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  const win::UniqueBstr request(win::WideToBstr(text));
  EXPECT_EQ(control_xml_->ProcessXML(request.Get(), receiver_.Get()), win::S_OK);
  ASSERT_EQ(receiver_peer_->texts.size(), 1u);
  SOAPEnvelope reply(receiver_peer_->texts.back());
  EXPECT_EQ(reply.GetBody().GetFault().GetFaultCode(), "1113");
  // The item is still there, so the request was refused before ClearCombo could run.
  EXPECT_EQ(Combo().GetCount(), 1);
}

}  // namespace
