/*
 * Sets up a list from the wizard's Initialize texts and checks the cells and checks it then shows.
 * Each test first sends the text chosen by id, then scripts the engine's reply, and only then
 * hands over the translator, because that call makes the list fetch its items. Rows are read back
 * from the list itself, so the comparisons cover sorting as well as content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/list/xml_list_control.h"
#include "controls/request/tests/list_fixture.h"
#include "controls/testing/wizard_texts.h"
#include "controls/window/control_messages.h"

namespace {

// The number lands in Name and Message, not in the two columns the test compares, so the row order
// shows only through type and path.
std::string Event(const std::string& number, const std::string& type, const std::string& path) {
  return "<Event><Name>" + number + "</Name><Type>" + type + "</Type><Path>" + path +
         "</Path><Message>m" + number + "</Message></Event>";
}

class ListWizardTextsTest : public ListFixture {
 protected:
  // Sends the wizard's Initialize text `id` as the wizard does; the engine's part is played by
  // the scripted peer.
  void Initialize(int id) {
    const std::string text = WizardInitializeText(id);
    ASSERT_FALSE(text.empty());
    // Drops earlier answers, so that the count of one below covers this request alone.
    receiver_peer_->texts.clear();
    ASSERT_EQ(Send(text, receiver_.Get()), win::S_OK);
    ASSERT_EQ(receiver_peer_->texts.size(), 1u);
    EXPECT_NE(receiver_peer_->texts[0].find("InitializeListResponse"), std::string::npos);
    EXPECT_EQ(receiver_peer_->texts[0].find("Fault"), std::string::npos);
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < List().GetItemCount(); ++row)
      cells.push_back(List().GetCellText(row, column));
    return cells;
  }
};

TEST_F(ListWizardTextsTest, TheEventsListSortsByTheNumberInName) {
  Initialize(3532);
  EXPECT_EQ(List().GetStyleFlags(), 0x01000032u);
  EXPECT_EQ(List().GetColumnCount(), 3);
  EXPECT_TRUE(List().ShowsEmptyText());
  peer_->Reply("GetEvents", Event("10", "Error", "C:\\b") + Event("9", "Warning", "C:\\a") +
                                Event("2", "Information", "C:\\c"));
  ASSERT_EQ(control_xml_->put_Translator(translator_.Get()), win::S_OK);
  // The list asked for its columns' elements, the sort element and icons by path.
  ASSERT_EQ(peer_->texts.size(), 1u);
  EXPECT_NE(peer_->texts[0].find("<Icon Format=\"Path\" Colors=\"true\"/><Message/><Name/><Path/>"
                                 "<Type/>"),
            std::string::npos)
      << peer_->texts[0];
  // The numbers 10, 9 and 2 must come out as 2, 9, 10; compared as text they would give 10, 2, 9.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Information", "Warning", "Error"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"C:\\c", "C:\\a", "C:\\b"}));
  Shot("events");
}

TEST_F(ListWizardTextsTest, TheFiltersListShowsTheChecksAsSentAndAnswersThemAsShown) {
  Initialize(3533);
  EXPECT_EQ(List().GetStyleFlags(), 0x01070034u);
  peer_->Reply("GetFilters",
               "<Filter><Name>Documents</Name><Selected>true</Selected></Filter>"
               "<Filter><Name>archives</Name><Selected>false</Selected></Filter>");
  ASSERT_EQ(control_xml_->put_Translator(translator_.Get()), win::S_OK);
  // Documents was sent first, and a case-sensitive sort would also keep it first, since "D"
  // precedes "a" in ASCII.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"archives", "Documents"}));
  EXPECT_FALSE(List().IsRowChecked(0));
  EXPECT_TRUE(List().IsRowChecked(1));
  List().SetRowCheck(0, true);
  List().SetRowCheck(1, false);
  // Both checks were flipped in the list alone, so the answer must come from the rows, in their
  // order, not from the peer's reply.
  EXPECT_EQ(Ask("GetFilters", "<Name/><Selected/>", kKYVEngineNamespace).body,
            "<Filter><Name>archives</Name><Selected>true</Selected></Filter>"
            "<Filter><Name>Documents</Name><Selected>false</Selected></Filter>");
  Shot("filters");
}

}  // namespace
