// The wizard's first page: what the wizard does and the two choices that follow, with a bullet
// beside each choice. The status display is hidden here and Back is disabled.
#ifndef WIZARD_UI_PAGES_WELCOME_PAGE_H_
#define WIZARD_UI_PAGES_WELCOME_PAGE_H_

#include "shared/ui/bitmap.h"
#include "wizard/app/grell_page.h"
#include "wizard/ui/multibold_text_control.h"

class WelcomePage : public GrellPage {
 public:
  static constexpr win::UINT kTemplate = 3108;

  WelcomePage();

  bool ShowsStatus() override;

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  void DrawBullets(win::HDC dc);

  TalvoraStaticControl intro_text_;
  MultiboldTextControl method_text_;
  MultiboldTextControl type_text_;
  TalvoraStaticControl hint_text_;
  Bitmap bullet_;
};

#endif  // WIZARD_UI_PAGES_WELCOME_PAGE_H_
