#include <gtest/gtest.h>

#include "platform/mfc/exception.h"
#include "platform/res/image.h"
#include "platform/ui/wnd.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/ui/bitmap.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "shared/ui/tests/ui_fixture.h"
#include "shared/ui/window_helpers.h"

namespace {

using HelpersTest = EngineUiTest;

// A parent window with three tab-stop children side by side.
class Panel {
 public:
  Panel() {
    window.CreateEx(0, nullptr, "Panel", win::WS_POPUP | win::WS_VISIBLE, win::RECT{0, 0, 90, 30},
                    nullptr, 0);
    for (int i = 0; i < 3; ++i)
      children[i] = win::CreateWindowEx(
          0, "Button", "", win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP, i * 30, 0, 20, 10,
          window.m_hWnd, reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(i + 1)), nullptr,
          nullptr);
  }
  ~Panel() { window.DestroyWindow(); }

  mfc::CWnd window;
  win::HWND children[3] = {};
};

TEST_F(HelpersTest, DeferredMovesWaitForTheOutermostBatch) {
  Panel panel;
  EXPECT_EQ(GetWindowRectInParent(panel.children[1]).left, 30);
  {
    AutoDeferWindowPos outer;
    {
      AutoDeferWindowPos inner;
      MoveWindowRect(panel.children[1], win::RECT{40, 5, 60, 25}, true);
    }
    EXPECT_EQ(GetWindowRectInParent(panel.children[1]).left, 30);
  }
  win::RECT moved = GetWindowRectInParent(panel.children[1]);
  EXPECT_EQ(moved.left, 40);
  EXPECT_EQ(moved.bottom, 25);
  MoveWindowRect(panel.children[1], win::RECT{1, 2, 3, 4}, false);
  EXPECT_EQ(GetWindowRectInParent(panel.children[1]).top, 2);
  EXPECT_EQ(GetClientRectangle(panel.window.m_hWnd).right, 90);
}

TEST_F(HelpersTest, DisablerAndFocusKeeperGiveEverythingBack) {
  Panel panel;
  win::EnableWindow(panel.children[2], win::FALSE);
  win::SetFocus(panel.children[0]);
  {
    ChildWindowDisabler disabler(panel.window.m_hWnd);
    for (win::HWND child : panel.children)
      EXPECT_FALSE(win::IsWindowEnabled(child));
    win::SetFocus(panel.window.m_hWnd);
  }
  EXPECT_TRUE(win::IsWindowEnabled(panel.children[0]));
  EXPECT_TRUE(win::IsWindowEnabled(panel.children[1]));
  EXPECT_FALSE(win::IsWindowEnabled(panel.children[2]));
  EXPECT_EQ(win::GetFocus(), panel.children[0]);
  // A focus window disabled meanwhile hands the focus to the next tab item.
  win::EnableWindow(panel.children[2], win::TRUE);
  {
    FocusKeeper keeper;
    win::EnableWindow(panel.children[0], win::FALSE);
    win::SetFocus(panel.window.m_hWnd);
  }
  EXPECT_EQ(win::GetFocus(), panel.children[1]);
  // Focus moved to a sibling stays there.
  {
    FocusKeeper keeper;
    win::SetFocus(panel.children[2]);
  }
  EXPECT_EQ(win::GetFocus(), panel.children[2]);
}

TEST_F(HelpersTest, ZOrderKeeperPutsTheWindowBackWithItsStyle) {
  Panel panel;
  win::HWND middle = panel.children[1];
  win::LONG_PTR style = win::GetWindowLongPtr(middle, win::GWL_STYLE);
  {
    ZOrderKeeper keeper(middle);
    win::SetWindowPos(middle, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    win::SetWindowLongPtr(middle, win::GWL_STYLE, style | win::WS_DISABLED);
    EXPECT_EQ(win::GetWindow(panel.window.m_hWnd, win::GW_CHILD), middle);
  }
  EXPECT_EQ(win::GetWindow(panel.children[0], win::GW_HWNDNEXT), middle);
  EXPECT_EQ(win::GetWindowLongPtr(middle, win::GWL_STYLE), style);
  EXPECT_TRUE(win::IsWindowEnabled(middle));
}

TEST_F(HelpersTest, ChildRectanglesAreLeftOutOfTheClip) {
  Panel panel;
  MaskedDrawingSurface surface(90, 30);
  mfc::CDC& dc = surface.GetImageDC();
  dc.FillSolidRect(win::RECT{0, 0, 90, 30}, win::RGB(0, 0, 255));
  ExcludeChildWindowsFromClip(panel.window.m_hWnd, &dc, false);
  dc.FillSolidRect(win::RECT{0, 0, 90, 30}, win::RGB(255, 255, 0));
  EXPECT_EQ(dc.GetPixel(35, 5), win::RGB(0, 0, 255));    // under a child
  EXPECT_EQ(dc.GetPixel(25, 5), win::RGB(255, 255, 0));  // between children
  EXPECT_EQ(dc.GetPixel(35, 20), win::RGB(255, 255, 0));
  // The mask is a monochrome picture of the same size.
  win::BITMAP mask{};
  win::HGDIOBJ held =
      win::SelectObject(surface.GetMaskDC(), win::CreateBitmap(1, 1, 1, 1, nullptr));
  ASSERT_TRUE(win::GetObject(held, sizeof mask, &mask));
  EXPECT_EQ(mask.bmBitsPixel, 1);
  EXPECT_EQ(mask.bmWidth, 90);
  win::DeleteObject(win::SelectObject(surface.GetMaskDC(), held));
}

TEST_F(HelpersTest, TextsColoursAndTokens) {
  EXPECT_EQ(LoadResourceString(9615), "Floppy (%c:)");
  EXPECT_EQ(FormatString(9616u, 'E'), "Removable Disk (E:)");
  EXPECT_EQ(FormatString("%s has %d", "A", 2), "A has 2");
  EXPECT_THROW(LoadColorResource(4321), mfc::CResourceException);
  struct Case {
    std::string text, delimiters;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a;b;;c;", ";", {"a", "b", "c"}},
      {"|None |Quickest |", "|", {"None ", "Quickest "}},
      {"", ";", {}},
      {"a b,c", " ,", {"a", "b", "c"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TokenizeString(c.text, c.delimiters), c.tokens) << c.text;
}

TEST_F(HelpersTest, SystemErrorBoxesJoinTheirTextWithTheSystemMessage) {
  std::string message = SystemError(win::ERROR_FILE_NOT_FOUND).Message();
  struct Case {
    std::function<int()> show;
    std::string text;
  } cases[] = {
      {[] { return SystemErrorMessageBox::ShowLastError("Copy failed."); },
       "Copy failed. " + message},
      {[] { return SystemErrorMessageBox::ShowLastError(); }, message},
      {[this] { return SystemErrorMessageBox::ShowLastError(4321, resources_); },
       "Win32 error # 4321 " + message},
      {[this] { return SystemErrorMessageBox::ShowLastError(9615, resources_); },
       "Floppy (%c:) " + message},
  };
  for (const Case& c : cases) {
    ui::Responder::Instance().Reset();
    win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(c.show(), win::IDOK);
    auto shown = ui::Responder::Instance().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.text);
    EXPECT_EQ(shown[0].icon, win::MB_ICONINFORMATION);
    EXPECT_EQ(ui::Responder::Instance().Beeps(), std::vector<win::UINT>{win::MB_ICONINFORMATION});
  }
}

TEST_F(HelpersTest, IconsAndBitmapsOfAResourceLibrary) {
  std::string path = "Z:" VRNL_BINARY_DIR "/tests/VrnlUiSample.dll";
  win::HMODULE sample = win::LoadLibrary(path.c_str());
  ASSERT_TRUE(sample);
  Panel panel;
  EXPECT_FALSE(SetWindowIcons(panel.window.m_hWnd, 4321, sample));
  EXPECT_EQ(panel.window.GetIcon(true), nullptr);
  EXPECT_EQ(panel.window.GetIcon(false), nullptr);
  ASSERT_TRUE(SetWindowIcons(panel.window.m_hWnd, 128, sample));
  EXPECT_EQ(panel.window.GetIcon(true), win::LoadIcon(sample, win::MAKEINTRESOURCE(128)));
  EXPECT_TRUE(panel.window.GetIcon(false));

  // Bitmap 300 is a 16 x 16 blue square on black with a 2-pixel edge.
  Bitmap own, stretched;
  ASSERT_TRUE(own.LoadFromResource(300, nullptr, 0, 0, false, sample));
  EXPECT_EQ(own.GetBitmapInfo().bmWidth, 16);
  ASSERT_TRUE(stretched.LoadFromResource(300, nullptr, 32, 32, true, sample));
  ASSERT_TRUE(own.LoadFromResource(300, nullptr, 32, 32, false, sample));
  MaskedDrawingSurface surface(32, 32);
  stretched.Draw(&surface.GetImageDC(), 0, 0, nullptr);
  EXPECT_EQ(surface.GetImageDC().GetPixel(5, 5), win::RGB(30, 30, 200));
  EXPECT_EQ(surface.GetImageDC().GetPixel(29, 29), win::RGB(0, 0, 0));
  own.Draw(&surface.GetImageDC(), 0, 0, nullptr);
  EXPECT_EQ(surface.GetImageDC().GetPixel(5, 5), win::RGB(30, 30, 200));
  EXPECT_EQ(surface.GetImageDC().GetPixel(20, 20), win::RGB(255, 255, 255));  // filled white
  auto palette = Bitmap::CreatePaletteFromResource(300, sample);
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->GetEntryCount(), 256);
  EXPECT_FALSE(Bitmap::CreatePaletteFromResource(4321, sample));
  win::FreeLibrary(sample);
}

// A dialog that notes where it is after initialisation and ends itself from its loop.
class ProbeDialog : public QuorDialog {
 public:
  explicit ProbeDialog(win::HINSTANCE resources) : QuorDialog(9101, nullptr, resources) {}

  win::RECT placed{};
  bool visible_at_start = false;
  bool visible_at_end = true;

 protected:
  bool OnInitDialog() override {
    bool focus = QuorDialog::OnInitDialog();
    GetWindowRect(&placed);
    visible_at_start = (GetStyle() & win::WS_VISIBLE) != 0;
    PostMessage(win::WM_COMMAND, win::IDOK);
    return focus;
  }
  void OnOK() override {
    visible_at_end = IsWindowVisible();
    QuorDialog::OnOK();
  }
};

TEST_F(HelpersTest, QuietDialogsRunOutOfSight) {
  QuorDialog::SetQuiet(true);
  ProbeDialog dialog(resources_);
  EXPECT_EQ(dialog.DoModal(), win::IDOK);
  EXPECT_EQ(dialog.placed.left, 1024 + 1000);
  EXPECT_TRUE(dialog.visible_at_start);
  EXPECT_FALSE(dialog.visible_at_end);
  EXPECT_TRUE(ui::Responder::Instance().Shown().empty());
}

}  // namespace
