/*
 * Sends the list's XML requests to a real list window and compares the answers with the rows,
 * columns, checks and styles it then shows. Requests go through Result, which yields the inside of
 * the answer or "fault" and its code, so an empty string is the expected outcome of a request that
 * returns no data. Rows arrive in two ways: Fill pushes them under the default name
 * GetListResponse, while a list set up by InitializeFilling fetches them from the scripted peer
 * under GetRows. InitializeList therefore comes before the rows in each test that loads some.
 */
#include "controls/request/list_processes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/list/xml_list_control.h"
#include "controls/request/tests/list_fixture.h"
#include "controls/window/control_messages.h"
#include "platform/ui/input.h"

namespace {

constexpr char kPeer[] = "urn:peer";

// The text is inserted as it stands and may hold several elements; each call makes one column, in
// the order the calls are joined.
std::string Column(const std::string& inside) {
  return "<Column>" + inside + "</Column>";
}

class ListRequestsTest : public ListFixture {
 protected:
  // Each row's cells, separated by "|", with "+" in front of a checked row.
  std::vector<std::string> Rows() {
    // Reads the window, not the items' data. A checked row A with size 1 gives "+A|1", and an
    // unchecked row E with an empty second cell gives "E|".
    std::vector<std::string> rows;
    for (int row = 0; row < List().GetItemCount(); ++row) {
      std::string text = List().IsRowChecked(row) ? "+" : "";
      for (int column = 0; column < List().GetColumnCount(); ++column)
        text += (column ? "|" : "") + List().GetCellText(row, column);
      rows.push_back(text);
    }
    return rows;
  }
  // The header text of a list-view column, and its format.
  std::string HeaderOf(int index, int* format = nullptr) {
    // The list view copies the title into the caller's buffer, so 31 characters and the closing
    // zero are the most that fit; the mask names the fields to be filled in.
    win::LVCOLUMN column{};
    char title[32] = {};
    column.mask = win::LVCF_TEXT | win::LVCF_FMT;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    EXPECT_TRUE(List().GetColumn(index, &column));
    if (format)
      *format = column.fmt;
    return title;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int row = 0; row < List().GetItemCount(); ++row)
      names.push_back(List().GetItemText(row));
    return names;
  }
  // Initializes the list to fill itself from the scripted peer's "GetRows", with check boxes.
  void InitializeFilling(const std::string& more_flags = "") {
    // The flags are hexadecimal and `more_flags` goes in front as further high digits: without it
    // the value is 10010, whose 0x10 makes the list fetch its rows itself. The names and the
    // namespace must match those the peer is scripted with.
    ASSERT_EQ(Result("InitializeList", "<Get>GetRows</Get><Set>SetRows</Set><Namespace>" +
                                           std::string(kPeer) + "</Namespace><TalvoraStyleFlags>" +
                                           more_flags + "10010</TalvoraStyleFlags>" +
                                           Column("<Element>Name</Element><Title>Name</Title>") +
                                           Column("<Element>Size</Element><Title>Size</Title>")),
              "");
  }
};

TEST_F(ListRequestsTest, InitializeListSetsColumnsAndStyles) {
  // Four columns are added at 1 to 4 and the count is then five, so the list starts with one of
  // its own. They are inserted through the base class, past the binding, which learns of columns
  // from InitializeList.
  for (int column = 1; column < 5; ++column)
    List().CListCtrl::InsertColumn(column, "old");
  ASSERT_EQ(List().GetColumnCount(), 5);
  // No Column element leaves the list view's columns as they are.
  EXPECT_EQ(Result("InitializeList", "<EmptyText>Nothing</EmptyText>"), "");
  EXPECT_EQ(List().GetColumnCount(), 5);

  // WindowsStyleFlags replace the low word, never with 0x40, 0x200 or 0x1000.
  const win::DWORD high = List().GetStyle() & ~0xFFFFu;
  EXPECT_EQ(Result("InitializeList",
                   "<TalvoraStyleFlags>01000012</TalvoraStyleFlags>"
                   "<WindowsStyleFlags>000032CD</WindowsStyleFlags>" +
                       Column("<Element>Type</Element>") +
                       Column("<Element>Path</Element><WidthPercent>0</WidthPercent>") +
                       Column("<Element>Message</Element><Title>Text</Title>")),
            "");
  // 32CD without 0x1000, 0x200 and 0x40 is 208D: 32CD becomes 22CD, then 20CD, then 208D. The high
  // word, read before the request, must be unchanged.
  EXPECT_EQ(List().GetStyle(), high | 0x208Du);
  // The flags don't read back as sent: 01000012 comes back with 0x20 added.
  EXPECT_EQ(List().GetStyleFlags(), 0x01000032u);
  // Three Columns on a list view with five columns leave three.
  EXPECT_EQ(List().GetColumnCount(), 3);
  ASSERT_EQ(Binding().GetColumns().size(), 3u);
  EXPECT_EQ(Binding().GetColumnElementNames(),
            (std::vector<std::string>{"Type", "Path", "Message"}));
  EXPECT_EQ(HeaderOf(2), "Text");
  // WidthPercent 0 gives an invisible column.
  EXPECT_EQ(List().GetColumnWidth(1), 0);
  // A column without WidthPercent still gets a visible width; only an explicit 0 hides it.
  EXPECT_GT(List().GetColumnWidth(0), 0);

  // A width beyond 1000 fails the request.
  EXPECT_EQ(
      Result("InitializeList", Column("<Element>A</Element><WidthPercent>1001</WidthPercent>")),
      "fault 87");
  // An Edit of type Event can't have a Control as well, and the request fails as a whole.
  EXPECT_EQ(Result("InitializeList",
                   Column("<Element>A</Element><Edit Type=\"Event\"><Control/></Edit>")),
            "fault 87");
}

TEST_F(ListRequestsTest, ColumnsSortAsTextOrValue) {
  // Flag 01000000 makes the list sort. The second column has no Title, so its header falls back to
  // the element name.
  ASSERT_EQ(Result("InitializeList", "<TalvoraStyleFlags>01000000</TalvoraStyleFlags>" +
                                         Column("<Element>Name</Element><Title>Name</Title>"
                                                "<SortBy Type=\"Text\">Name</SortBy>") +
                                         Column("<Element>Size</Element><Justify>Right</Justify>"
                                                "<SortBy Type=\"Value\">Size</SortBy>")),
            "");
  Fill(Row("beta", "<Size>10</Size>") + Row("Alpha", "<Size>9</Size>") +
       Row("gamma", "<Size>-3</Size>"));
  // Text sorting ignores case.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // The Size column shows Size as its header, right-aligned, and sorts 9 before 10.
  int format = 0;
  EXPECT_EQ(HeaderOf(1, &format), "Size");
  // The format can hold other bits besides the alignment, so it is masked before the comparison.
  EXPECT_EQ(format & win::LVCFMT_JUSTIFYMASK, win::LVCFMT_RIGHT);
  // Imitates the header, which reports a click to its parent, the list, by WM_NOTIFY; iItem is the
  // column clicked.
  win::NMHEADER click{};
  click.hdr.hwndFrom = List().GetHeaderCtrl()->m_hWnd;
  click.hdr.code = win::HDN_ITEMCLICKA;
  click.iItem = 1;
  List().SendMessage(win::WM_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&click));
  // By value the sizes are -3, 9, 10; as text "10" would come before "9" and put beta ahead of
  // Alpha.
  EXPECT_EQ(Names(), (std::vector<std::string>{"gamma", "Alpha", "beta"}));
  List().SendMessage(win::WM_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&click));
  // A second click on the same column reverses the order.
  EXPECT_EQ(Names(), (std::vector<std::string>{"beta", "Alpha", "gamma"}));
  Shot("sorted");
}

TEST_F(ListRequestsTest, ARefillKeepsReturningRowsAndAPlainFillMerges) {
  InitializeFilling();
  // The reply has to be scripted before the translator is attached, because attaching it makes
  // this list fetch its rows at once.
  peer_->Reply("GetRows", Row("A", "<Selected>1</Selected><Size>1</Size>") +
                              Row("B", "<Selected>0</Selected><Size>2</Size>") +
                              Row("C", "<Selected>1</Selected><Size>3</Size>"));
  ASSERT_EQ(control_xml_->put_Translator(translator_.Get()), win::S_OK);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"+A|1", "B|2", "+C|3"}));
  // The request asked for the columns' elements and the check boxes.
  ASSERT_FALSE(peer_->texts.empty());
  EXPECT_NE(peer_->texts.back().find("<Name/><Selected/><Size/>"), std::string::npos)
      << peer_->texts.back();

  // The user unchecks A; F5 refills: A comes back checked by the peer but keeps its box, B's
  // cells change, C is gone and D is new.
  List().SetRowCheck(0, false);
  // The rows come in another order and with a small "b", so they have to be matched by name
  // without regard to case, not by position.
  peer_->Reply("GetRows", Row("D", "<Selected>1</Selected><Size>4</Size>") +
                              Row("b", "<Selected>1</Selected><Size>20</Size>") +
                              Row("A", "<Selected>1</Selected><Size>1</Size>"));
  ui::PressKey(List().m_hWnd, win::VK_F5);
  Settle();
  // Rows that were there keep their place and their check: b stays unchecked although the peer
  // sends 1. Only the new row D takes its check from the peer.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A|1", "b|20", "+D|4"}));
  EXPECT_EQ(List().GetPendingOperation(), TalvoraListControl::kNone);

  // A plain fill (the peer pushing rows) only merges: nothing is deleted, and a row that comes
  // checked is checked.
  EXPECT_EQ(
      Ask("SetRows", Row("A", "<Selected>1</Selected><Size>7</Size>") + Row("E"), kPeer).method,
      "SetRowsResponse");
  // Unlike the refill, this lets the peer's value check A again, and b and D stay although the
  // push doesn't name them.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"+A|7", "b|20", "+D|4", "E|"}));
}

TEST_F(ListRequestsTest, HiddenRowsComeBackAtTheEndUnlessTheListSorts) {
  for (const char* flags : {"00000000", "01000000"}) {
    // Both passes use the same window, so the rows of the first, shown or hidden, must go before
    // the second begins.
    ASSERT_EQ(Result("ClearList", ""), "");
    ASSERT_EQ(Result("InitializeList", "<TalvoraStyleFlags>" + std::string(flags) +
                                           "</TalvoraStyleFlags>" +
                                           Column("<Element>Name</Element><Title>Name</Title>")),
              "");
    Fill(Row("A", "<Type>x</Type>") + Row("B") + Row("C", "<Type>x</Type>") + Row("D"));
    const std::string hide =
        "<ElementName>Type</ElementName><ElementValue>x</ElementValue><Hide>1</Hide>";
    EXPECT_EQ(Result("ShowListItems", hide), "");
    // Repeating the same filter must not hold a row twice; the count below stays at two, A and C.
    EXPECT_EQ(Result("ShowListItems", hide), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "D"})) << flags;
    EXPECT_EQ(Binding().GetHiddenItems().Data().GetChildren().size(), 2u);
    // A row that arrives while the filter stands is held too.
    Fill(Row("E", "<Type>x</Type>"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "D"})) << flags;
    EXPECT_EQ(Result("ShowListItems",
                     "<ElementName>Type</ElementName><ElementValue>x"
                     "</ElementValue><Hide>0</Hide>"),
              "");
    // Unsorted, the hidden rows are appended in the order they were held: A, C, then the late E. A
    // sorting list puts them back among the others.
    EXPECT_EQ(Names(), std::string(flags) == "00000000"
                           ? (std::vector<std::string>{"B", "D", "A", "C", "E"})
                           : (std::vector<std::string>{"A", "B", "C", "D", "E"}))
        << flags;
    EXPECT_TRUE(Binding().GetHiddenItems().Data().GetChildren().empty());
  }
}

TEST_F(ListRequestsTest, GetListWritesTheAskedElementsAndTheChecksOnScreen) {
  // No columns are given, so Size is shown nowhere and can reach the answers below only from the
  // items' data.
  ASSERT_EQ(Result("InitializeList", "<TalvoraStyleFlags>10000</TalvoraStyleFlags>"), "");
  Fill(Row("A", "<Title>First</Title><Selected>1</Selected><Size>1</Size>") +
       Row("B", "<Selected>1</Selected><Size>2</Size>"));
  List().SetRowCheck(1, false);
  // B arrived with Selected 1, so "false" shows that the answer takes the check from the screen.
  // The Title of A is left out because it was not asked for.
  EXPECT_EQ(Result("GetList", "<Name/><Selected/>"),
            Row("A", "<Selected>true</Selected>") + Row("B", "<Selected>false</Selected>"));
  EXPECT_EQ(Result("GetList", "<SelectedOnly/><Name/><Size/>"), Row("A", "<Size>1</Size>"));
  EXPECT_EQ(Result("GetList", "<ItemName>b</ItemName><Name/>"), Row("B"));
  // A name that matches no row is a fault, not an empty list; the two requests below fail for an
  // option the list does not accept.
  EXPECT_EQ(Result("GetList", "<ItemName>Z</ItemName>"), "fault 87");
  EXPECT_EQ(Result("GetList", "<Recurse/>"), "fault 87");
  EXPECT_EQ(Result("GetList", "<ParentDataOnly>1</ParentDataOnly>"), "fault 87");
}

TEST_F(ListRequestsTest, IconsGoToTheColumnsTheyName) {
  ASSERT_EQ(Result("InitializeList", "<TalvoraStyleFlags>202</TalvoraStyleFlags>" +
                                         Column("<Element>Name</Element><Title>Name</Title>") +
                                         Column("<Element>Type</Element><Title>Type</Title>")),
            "");
  ASSERT_NE(List().GetSmallImages(), nullptr);
  // The icons come in the reverse order of the columns, so placing them by position would swap
  // them.
  Fill(Row("A",
           "<Icon Index=\"1\" ElementName=\"Type\"/><Icon Index=\"0\" ElementName=\"Name\"/>"
           "<Type>File</Type>"));
  auto image_of = [&](int column) {
    // iItem stays zero, so the image is always that of the first row.
    win::LVITEM item{};
    item.mask = win::LVIF_IMAGE;
    item.iSubItem = column;
    EXPECT_TRUE(List().GetItem(&item));
    return item.iImage;
  };
  EXPECT_EQ(image_of(0), 0);
  EXPECT_EQ(image_of(1), 1);
  // The icons are written in column order, Name before Type, not in the order they arrived.
  EXPECT_EQ(Result("GetList", "<Icon Format=\"Index\"/><Name/>"),
            Row("A",
                "<Icon Index=\"0\" ElementName=\"Name\"/><Icon Index=\"1\" "
                "ElementName=\"Type\"/>"));
}

TEST_F(ListRequestsTest, SelectCountAndClearList) {
  ASSERT_EQ(Result("InitializeList", "<TalvoraStyleFlags>10000</TalvoraStyleFlags>" +
                                         Column("<Element>Name</Element><Title>Name</Title>")),
            "");
  Fill(Row("A", "<Selected>1</Selected>") + Row("B", "<Selected>1</Selected>") +
       Row("C", "<Selected>0</Selected>"));
  // Drops the events of the fill, so the comparison further down sees only those of SelectList.
  control_->events.Take();
  EXPECT_EQ(Result("CountList", ""), "<Count>3</Count>");
  EXPECT_EQ(Result("CountList", "<SelectedOnly/>"), "<Count>2</Count>");
  EXPECT_EQ(Result("CountList", "<ItemName>c</ItemName>"), "<Count>1</Count>");
  // A row that exists but fails the filter counts as 0; only an unknown name is a fault.
  EXPECT_EQ(Result("CountList", "<ItemName>c</ItemName><SelectedOnly/>"), "<Count>0</Count>");
  EXPECT_EQ(Result("CountList", "<BranchesOnly/>"), "fault 87");
  EXPECT_EQ(Result("CountList", "<ItemName>Z</ItemName>"), "fault 87");

  // Select by index; the index equal to the count fails.
  EXPECT_EQ(Result("SelectList", "<ItemIndex>2</ItemIndex><Hilite/>"), "");
  EXPECT_EQ(List().GetFirstSelectedRow(), 2);
  // The two filters apply together: B is checked but not highlighted, so only C counts.
  EXPECT_EQ(Result("CountList", "<HilitedOnly/><SelectedOnly/>"), "<Count>1</Count>");
  // The check is reported first, then the row that loses the highlight, then the one that gains
  // it.
  EXPECT_EQ(control_->events.Take(),
            (std::vector<std::string>{"Selected(,C,1)", "Hilited(,A,0)", "Hilited(,C,1)"}));
  // Indexes start at zero, so with three rows 2 is the last that is valid.
  EXPECT_EQ(Result("SelectList", "<ItemIndex>3</ItemIndex>"), "fault 87");
  EXPECT_EQ(Result("SelectList", "<ItemName>Z</ItemName>"), "fault 87");
  // No name nor index with Select false unchecks every row.
  EXPECT_EQ(Result("SelectList", "<Select>0</Select>"), "");
  EXPECT_EQ(Result("CountList", "<SelectedOnly/>"), "<Count>0</Count>");
  // Without a Select element the request checks the row.
  EXPECT_EQ(Result("SelectList", "<ItemName>b</ItemName>"), "");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "+B", "C"}));

  // Clear one row by a name in other capitals, then everything with the hidden rows; the
  // columns stay.
  ASSERT_EQ(Result("ShowListItems",
                   "<ElementName>Name</ElementName><ElementValue>A"
                   "</ElementValue><Hide/>"),
            "");
  // A is already hidden and C goes here, so only B is left on screen; the empty ClearList further
  // down must remove both B and the held A.
  EXPECT_EQ(Result("ClearList", "<ItemName>c</ItemName>"), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(Result("ClearList", "<ItemName>Z</ItemName>"), "fault 87");
  EXPECT_EQ(Result("ClearList", ""), "");
  EXPECT_EQ(List().GetItemCount(), 0);
  EXPECT_TRUE(Binding().GetHiddenItems().Data().GetChildren().empty());
  EXPECT_EQ(Binding().GetColumnElementNames(), (std::vector<std::string>{"Name"}));
  EXPECT_EQ(List().GetColumnCount(), 1);
}

TEST_F(ListRequestsTest, ASetResponseTellsWhetherThePeerAccepted) {
  ASSERT_EQ(Result("InitializeList",
                   "<Set>SetRows</Set><Namespace>" + std::string(kPeer) + "</Namespace>"),
            "");
  SOAPEnvelope fault("SetRowsResponse", kPeer);
  fault.GetBody().SetFault(SOAPFault("Refused", "5", "", XMLDOMNode()));
  // Starts from true, so the false below can only come from the fault.
  Binding().SetResponseAccepted(true);
  ASSERT_EQ(control_xml_->ProcessXML(win::UniqueBstr(fault.GetXML()).Get(), nullptr), win::S_OK);
  EXPECT_FALSE(Binding().IsResponseAccepted());
  // A response without a fault sets the mark again; it tells of the latest response only.
  ASSERT_EQ(Send(ScriptedPeer::Envelope("SetRowsResponse", kPeer, ""), nullptr), win::S_OK);
  EXPECT_TRUE(Binding().IsResponseAccepted());
  // Ask passes a receiver, unlike the calls above, and the response is then itself answered, with
  // a fault of code 0.
  EXPECT_EQ(Ask("SetRowsResponse", "", kPeer).fault_code, "0");
}

}  // namespace
