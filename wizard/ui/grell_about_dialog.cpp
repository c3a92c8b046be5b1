/*
 * Draws a product picture with text over it while a child control scrolls the credits, and closes
 * on the first key or mouse press. OnInitDialog loads the picture, attaches the credits control to
 * its place in the template, configures it and only then starts the scrolling. WindowProc sees the
 * messages first: closing ones go to OnOK, paints to OnPaint, the rest to the base class.
 */
#include "wizard/ui/grell_about_dialog.h"

#include <cstdlib>

#include "platform/ui/input.h"
#include "platform/ui/window_dc.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/ui/product_text.h"

namespace {

constexpr win::UINT kTemplate = 8300;
constexpr win::UINT kCreditsArea = 8400;
constexpr win::UINT kCreditLines = 8007;
constexpr win::UINT kStepInterval = 8008;
constexpr win::UINT kBackgroundColour = 8202;
// Of styles 0 to 3.
constexpr win::UINT kStyleColours[] = {8203, 8205, 8206, 8204};
// This and the next two are each the first of four consecutive string ids, one per style: style 2
// takes its height from 8009 + 2 = 8011, its alignment from 8016 and its weight from 8020.
constexpr win::UINT kStyleHeights = 8009;
constexpr win::UINT kStyleAlignments = 8014;
constexpr win::UINT kStyleWeights = 8018;
constexpr win::UINT kPicture = 8104;
// Where the version line stands.
constexpr int kVersionRightGap = 2;
constexpr int kVersionTopGap = 10;

bool ClosesTheBox(win::UINT message) {
  switch (message) {
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    // Presses on the frame or caption count too, so they close the box before the base class can
    // act on them.
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCRBUTTONDOWN:
    case win::WM_NCMBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

GrellAboutDialog::GrellAboutDialog(mfc::CWnd* parent) : QuorDialog(kTemplate, parent) {}

bool GrellAboutDialog::OnInitDialog() {
  QuorDialog::OnInitDialog();
  if (!picture_.LoadFromResource(kPicture, nullptr, 0, 0, false))
    return false;
  credits_.SubclassDlgItem(kCreditsArea, this);
  ConfigureCredits();
  initialised_ = true;
  credits_.StartScrolling();
  return true;
}

void GrellAboutDialog::ConfigureCredits() {
  auto number = [](win::UINT id) { return std::atoi(LoadResourceString(id).c_str()); };
  credits_.SetLines(kCreditLines, '|');
  credits_.SetStepInterval(number(kStepInterval));
  // Colour 0 is the background, so a style's colour is stored one higher than the style: style 0
  // in slot 1, style 3 in slot 4.
  credits_.SetColour(0, LoadColorResource(kBackgroundColour));
  for (int style = 0; style < 4; ++style) {
    auto offset = static_cast<win::UINT>(style);
    credits_.SetColour(style + 1, LoadColorResource(kStyleColours[style]));
    credits_.SetStyleHeight(style, number(kStyleHeights + offset));
    credits_.SetStyleAlignment(style, number(kStyleAlignments + offset));
    credits_.SetStyleWeight(style, number(kStyleWeights + offset));
  }
  credits_.SetTransparentBitmaps(true);
}

win::LRESULT GrellAboutDialog::WindowProc(win::UINT message,
                                          win::WPARAM wparam,
                                          win::LPARAM lparam) {
  if (ClosesTheBox(message)) {
    OnOK();
    return 0;
  }
  if (message == win::WM_PAINT) {
    OnPaint();
    return 0;
  }
  return QuorDialog::WindowProc(message, wparam, lparam);
}

void GrellAboutDialog::OnPaint() {
  mfc::CPaintDC dc(this);
  // A paint that comes before the picture is ready draws the text alone.
  if (initialised_)
    picture_.Draw(&dc, 0, 0, nullptr);
  win::RECT client{};
  GetClientRect(&client);
  const win::RECT inset{client.left + margin_x_, client.top + margin_y_, client.right - margin_x_,
                        client.bottom - margin_y_};
  DrawProductText(&dc, inset, text_colour_, kVersionRightGap, kVersionTopGap);
}
