/*
 * Checks what windows look like on screen by saving screenshots and comparing single pixels. A
 * host holds a child that paints itself half red, and the test then draws over it through a window
 * DC and has it repainted, counting the WM_PAINT messages on the way. A second test subclasses a
 * handle that already has a temporary object.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/paint.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/window_dc.h"
#include "platform/ui/wnd.h"

namespace ui {
namespace {

using WindowPaintTest = testing::GuiTest;

constexpr win::COLORREF kRed = win::RGB(255, 0, 0);
constexpr win::COLORREF kBlue = win::RGB(0, 0, 255);

// Paints its left half red; counts its paints.
class HalfRed : public mfc::CWnd {
 public:
  int paints = 0;

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override {
    if (message != win::WM_PAINT)
      return CWnd::WindowProc(message, wparam, lparam);
    ++paints;
    // CPaintDC begins and ends the paint, which marks the area as valid; without that the window
    // would keep being asked to paint.
    mfc::CPaintDC dc(this);
    // 20 of the child's 40 pixels, so its right half stays undrawn.
    dc.FillSolidRect(win::RECT{0, 0, 20, 20}, kRed);
    return 0;
  }
};

// The two formats order their bytes differently: red is 0x0000FF as a COLORREF but 0xFFFF0000 as a
// QRgb, so the values can't be compared directly.
QRgb Rgb(win::COLORREF colour) {
  return qRgb(win::GetRValue(colour), win::GetGValue(colour), win::GetBValue(colour));
}

TEST_F(WindowPaintTest, WindowsShowWhatTheyPaintAndWhatWindowDcsDraw) {
  mfc::CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "Host", win::WS_POPUP | win::WS_VISIBLE,
                            win::RECT{0, 0, 100, 60}, nullptr, 0));
  HalfRed child;
  ASSERT_TRUE(child.CreateEx(0, "Static", "", win::WS_CHILD | win::WS_VISIBLE,
                             win::RECT{10, 10, 50, 30}, &host, 1));
  // Runs the pending events first, so that outstanding paints are in the picture before it is
  // saved.
  auto shot = [&](const char* name) {
    ProcessPendingEvents();
    std::filesystem::path file = screenshots_ / (std::string(name) + ".png");
    EXPECT_TRUE(SaveScreenshot(host.m_hWnd, file));
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  };
  QImage first = shot("first");
  QRgb face = Rgb(win::GetSysColor(win::COLOR_BTNFACE));
  EXPECT_EQ(first.pixel(5, 5), face);  // the host's erased background
  // The child starts at (10, 10), so host pixel (15, 15) is its own (5, 5), inside the red half.
  EXPECT_EQ(first.pixel(15, 15), Rgb(kRed));
  EXPECT_EQ(first.pixel(40, 15), face);  // the child never drew there: the host shows
  int paints = child.paints;

  // A window DC draws over the picture without a WM_PAINT.
  {
    mfc::CClientDC dc(&child);
    dc.FillSolidRect(win::RECT{25, 0, 30, 20}, kBlue);
  }
  QImage drawn = shot("drawn");
  // Host x 37 is the child's 27, within the blue strip from 25 to 30.
  EXPECT_EQ(drawn.pixel(37, 15), Rgb(kBlue));
  EXPECT_EQ(child.paints, paints);

  // Invalidating paints again.
  child.RedrawWindow();
  // No events are processed in between, so RedrawWindow itself must have painted before returning.
  EXPECT_EQ(child.paints, paints + 1);
  EXPECT_EQ(shot("redrawn").pixel(15, 15), Rgb(kRed));
}

TEST_F(WindowPaintTest, SubclassingAWindowWithATemporaryObject) {
  mfc::CWnd host;
  ASSERT_TRUE(
      host.CreateEx(0, nullptr, "Host", win::WS_POPUP, win::RECT{0, 0, 50, 50}, nullptr, 0));
  win::HWND item = win::CreateWindowEx(0, "Static", "", win::WS_CHILD, 0, 0, 10, 10, host.m_hWnd,
                                       reinterpret_cast<win::HMENU>(7), nullptr, nullptr);
  mfc::CWnd* temporary = host.GetDlgItem(7);
  ASSERT_TRUE(temporary);
  mfc::CWnd attached;
  EXPECT_TRUE(attached.SubclassWindow(item));
  // The handle now has to lead to the attached object and no longer to the temporary one that
  // GetDlgItem returned.
  EXPECT_EQ(mfc::CWnd::FromHandle(item), &attached);
  // Lets go of the handle while both the item and its host still exist.
  attached.UnsubclassWindow();
}

}  // namespace
}  // namespace ui
