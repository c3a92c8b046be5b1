// The About box: the product picture with the product text and version line drawn over it, and
// the credits scrolling in its text area after a start delay. Any key or mouse button closes it.
#ifndef WIZARD_UI_GRELL_ABOUT_DIALOG_H_
#define WIZARD_UI_GRELL_ABOUT_DIALOG_H_

#include "shared/ui/bitmap.h"
#include "shared/ui/quor_dialog.h"
#include "wizard/ui/scrolling_static.h"

class GrellAboutDialog : public QuorDialog {
 public:
  explicit GrellAboutDialog(mfc::CWnd* parent = nullptr);

 protected:
  // Without the picture the dialog does not open.
  bool OnInitDialog() override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  void OnPaint();
  // The credits' lines, speed, colours and styles, from the resource library.
  void ConfigureCredits();

  ScrollingStatic credits_;
  Bitmap picture_;
  bool initialised_ = false;
  win::COLORREF text_colour_ = 0x02000000;  // black, palette-relative
  int margin_x_ = 14;
  int margin_y_ = 14;
};

#endif  // WIZARD_UI_GRELL_ABOUT_DIALOG_H_
