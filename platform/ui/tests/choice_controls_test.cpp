// Choosing among items: radio button groups and their data exchange, the sorted drop-down list,
// and the Save As dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/combo_box.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/radio_button.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/user.h"
#include "platform/ui/wnd.h"
#include "platform/win/paths.h"

namespace ui {
namespace {

using ChoiceControlsTest = testing::GuiTest;

// Makes a child control and puts its id in the menu argument. The id also sets the top edge, id *
// 12 with a height of 12, so controls with different ids do not overlap.
win::HWND Child(mfc::CWnd& parent, const char* class_name, int id, win::DWORD style) {
  return win::CreateWindowEx(
      0, class_name, "", win::WS_CHILD | win::WS_VISIBLE | style, 0, id * 12, 80, 12, parent.m_hWnd,
      reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(id)), nullptr, nullptr);
}

// Exchanges two radio groups, each named by the id of its first button (1 and 4). The members hold
// an index within the group, not a control id, and start at -1 for no choice.
class RadioWindow : public mfc::CWnd {
 public:
  int first = -1;
  int second = -1;

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override {
    mfc::DDX_Radio(exchange, 1, first);
    mfc::DDX_Radio(exchange, 4, second);
  }
};

TEST_F(ChoiceControlsTest, ARadioGroupHoldsOneCheckAndExchangesItsIndex) {
  RadioWindow window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "Radios", win::WS_POPUP | win::WS_VISIBLE,
                              win::RECT{0, 0, 200, 100}, nullptr, 0));
  // Group one: radios 1 and 3 with a combo box between them; group two: radios 4 and 5.
  Child(window, "Button", 1, win::WS_GROUP | win::BS_AUTORADIOBUTTON);
  Child(window, "ComboBox", 2, win::CBS_DROPDOWNLIST);
  Child(window, "Button", 3, win::BS_AUTORADIOBUTTON);
  Child(window, "Button", 4, win::WS_GROUP | win::BS_AUTORADIOBUTTON);
  Child(window, "Button", 5, win::BS_AUTORADIOBUTTON);

  // The index counts radio buttons only: 1 means button 3, because the combo box between them is
  // skipped. In the second group 0 means button 4.
  window.first = 1;
  window.second = 0;
  ASSERT_TRUE(window.UpdateData(false));
  // Reads the controls themselves rather than the members, in the order 1, 3, 4, 5, so it shows
  // what the exchange and the clicks really did.
  const auto checks = [&] {
    std::vector<bool> checked;
    for (int id : {1, 3, 4, 5})
      checked.push_back(win::IsDlgButtonChecked(window.m_hWnd, id) == win::BST_CHECKED);
    return checked;
  };
  EXPECT_EQ(checks(), (std::vector<bool>{false, true, true, false}));

  // A click checks its button and clears the rest of its own group only.
  ASSERT_TRUE(PressButton(window.m_hWnd, 1));
  EXPECT_EQ(checks(), (std::vector<bool>{true, false, true, false}));
  // Pressing a checked radio button again leaves it checked, where an automatic check box would
  // change back.
  ASSERT_TRUE(PressButton(window.m_hWnd, 1));
  EXPECT_EQ(checks(), (std::vector<bool>{true, false, true, false}));
  ASSERT_TRUE(PressButton(window.m_hWnd, 5));
  EXPECT_EQ(checks(), (std::vector<bool>{true, false, false, true}));
  ASSERT_TRUE(window.UpdateData(true));
  // Buttons 1 and 5 are now checked: index 0 of the first group and index 1 of the second.
  EXPECT_EQ(window.first, 0);
  EXPECT_EQ(window.second, 1);

  // Nothing checked reads as -1.
  win::CheckDlgButton(window.m_hWnd, 1, win::BST_UNCHECKED);
  ASSERT_TRUE(window.UpdateData(true));
  EXPECT_EQ(window.first, -1);
  window.DestroyWindow();
}

TEST_F(ChoiceControlsTest, ASortedListPlacesAddedStringsInOrder) {
  mfc::CWnd window;
  ASSERT_TRUE(
      window.CreateEx(0, nullptr, "Lists", win::WS_POPUP, win::RECT{0, 0, 200, 100}, nullptr, 0));
  win::HWND sorted = Child(window, "ComboBox", 1, win::CBS_DROPDOWNLIST | win::CBS_SORT);
  win::HWND plain = Child(window, "ComboBox", 2, win::CBS_DROPDOWNLIST);
  // The mixed case is deliberate input: comparing bytes would put "apple" after "Zebra", while the
  // order expected below ignores case.
  for (const char* text : {"Source System", "Destination System", "apple", "Zebra"}) {
    const auto added = reinterpret_cast<win::LPARAM>(text);
    win::SendMessage(sorted, win::CB_ADDSTRING, 0, added);
    win::SendMessage(plain, win::CB_ADDSTRING, 0, added);
  }
  // Inserting at an index keeps that index even in a sorted list.
  win::SendMessage(sorted, win::CB_INSERTSTRING, 0, reinterpret_cast<win::LPARAM>("Mango"));
  // CB_GETLBTEXT is not told how large the buffer is, so the strings used in this test must stay
  // shorter than 64 characters.
  const auto items = [](win::HWND combo) {
    std::vector<std::string> texts;
    const auto count = static_cast<int>(win::SendMessage(combo, win::CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[64] = {};
      win::SendMessage(combo, win::CB_GETLBTEXT, static_cast<win::WPARAM>(i),
                       reinterpret_cast<win::LPARAM>(text));
      texts.push_back(text);
    }
    return texts;
  };
  EXPECT_EQ(items(sorted), (std::vector<std::string>{"Mango", "apple", "Destination System",
                                                     "Source System", "Zebra"}));
  // Without CBS_SORT the items keep the order in which they were added.
  EXPECT_EQ(items(plain),
            (std::vector<std::string>{"Source System", "Destination System", "apple", "Zebra"}));
  window.DestroyWindow();
}

TEST_F(ChoiceControlsTest, SaveAsPlacesTheNameInTheFolderWithTheDefaultExtension) {
  struct Case {
    const char* typed;
    bool save;
    const char* chosen;  // null: FALSE answered
  };
  // In turn: a bare name gets the initial folder and the default extension, a name with an
  // extension keeps it, a full path overrides the folder, and Cancel answers FALSE.
  const Case cases[] = {
      {"report", true, "C:\\Data\\report.exe"},
      {"report.txt", true, "C:\\Data\\report.txt"},
      {"D:\\Elsewhere\\report", true, "D:\\Elsewhere\\report.exe"},
      {"report", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Responder::Instance().Reset();
    std::string shown_name, shown_folder;
    // The handler has to be in place before GetSaveFileName, which does not return until the
    // dialog ends. It reads what the dialog shows first, since typing the new name replaces the
    // old one.
    Responder::Instance().OnNextDialog("Save As", [&](win::HWND dialog) {
      char text[win::MAX_PATH] = {};
      win::GetDlgItemText(dialog, win::kFileDialogNameEdit, text, sizeof text);
      // Copied at once because the same buffer is used for the folder next.
      shown_name = text;
      win::GetDlgItemText(dialog, win::kFileDialogFolderText, text, sizeof text);
      shown_folder = text;
      win::SetDlgItemText(dialog, win::kFileDialogNameEdit, c.typed);
      PressButton(dialog, c.save ? win::IDOK : win::IDCANCEL);
    });
    char file[win::MAX_PATH] = "first.exe";
    win::OPENFILENAME ofn;
    // The filter is a list of label and pattern pairs, each ended by a null, with an empty string
    // closing the list. The literal's own terminator supplies that last null.
    ofn.lpstrFilter = "KYV Files (*.exe)\0*.exe\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = "C:\\Data";
    ofn.Flags = win::OFN_HIDEREADONLY | win::OFN_NOCHANGEDIR;
    ofn.lpstrDefExt = "exe";
    EXPECT_EQ(win::GetSaveFileName(&ofn) != 0, c.chosen != nullptr);
    EXPECT_EQ(shown_name, "first.exe");
    EXPECT_EQ(shown_folder, "C:\\Data");
    // Zero is expected after Cancel too: it is how a caller tells a cancelled dialog from a failed
    // one.
    EXPECT_EQ(win::CommDlgExtendedError(), 0u);
    if (c.chosen) {
      EXPECT_EQ(std::string(file), c.chosen);
      // nFileOffset is where the file name starts within the path: 8 for "C:\Data\report.exe".
      EXPECT_EQ(std::string(file + ofn.nFileOffset).substr(0, 6), "report");
    }
  }
  // A path longer than the caller's buffer is refused with the reason.
  Responder::Instance().OnNextDialog("Save As", [](win::HWND dialog) {
    win::SetDlgItemText(dialog, win::kFileDialogNameEdit, "a-rather-long-name");
    PressButton(dialog, win::IDOK);
  });
  // The typed name alone has 18 characters, so the path cannot fit in 8 bytes whatever the folder
  // adds.
  char small[8] = "";
  win::OPENFILENAME ofn;
  ofn.lpstrFile = small;
  ofn.nMaxFile = sizeof small;
  ofn.lpstrInitialDir = "C:\\";
  EXPECT_FALSE(win::GetSaveFileName(&ofn));
  EXPECT_EQ(win::CommDlgExtendedError(), win::FNERR_BUFFERTOOSMALL);
}

}  // namespace
}  // namespace ui
