/*
 * Fills the opening page's texts from string resources and paints a bullet beside the two texts
 * that describe the choices. The texts are set in OnInitDialog, through the controls that
 * DoDataExchange ties to the dialog's items. The bullets are not controls: WindowProc paints them
 * after each background erase, at places worked out from where the two texts stand at that moment.
 */
#include "wizard/ui/pages/welcome_page.h"

#include "platform/ui/dc.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/ui/grell_erase.h"
#include "wizard/ui/pages/page_texts.h"

namespace {

constexpr int kIntroText = 3790;
constexpr int kMethodText = 3791;
constexpr int kTypeText = 3792;
constexpr int kHintText = 3793;
constexpr win::UINT kBulletBitmap = 3000;
// With a text at left 100 and top 40, its 7 by 7 bullet is drawn at 85, 45, which leaves 8 pixels
// before the text.
constexpr int kBulletSize = 7;
constexpr int kBulletLeft = 15;
constexpr int kBulletDown = 5;

}  // namespace

WelcomePage::WelcomePage()
    : GrellPage(kTemplate, kWelcomeBitmap, "WelcomePage"), method_text_('-'), type_text_('-') {}

bool WelcomePage::ShowsStatus() {
  return false;
}

void WelcomePage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kIntroText, intro_text_);
  mfc::DDX_Control(exchange, kMethodText, method_text_);
  mfc::DDX_Control(exchange, kTypeText, type_text_);
  mfc::DDX_Control(exchange, kHintText, hint_text_);
}

bool WelcomePage::OnInitDialog() {
  // The base class goes first, so that the member controls are tied to their windows before their
  // texts are set.
  GrellPage::OnInitDialog();
  using namespace page_texts;
  const std::string app = LoadResourceString(kAppName);
  SetTitle(*this, kAppName);
  SetDescription(*this, FormatString(1082u, app.c_str()));
  intro_text_.SetWindowText(FormatString(1083u, app.c_str()).c_str());
  const std::string real_time = Lower(kRealTime), deferred = Lower(kDeferred);
  method_text_.SetWindowText(FormatString(1084u, real_time.c_str(), deferred.c_str()).c_str());
  const std::string typical = Lower(kTypical), custom = Lower(kCustom);
  type_text_.SetWindowText(FormatString(1085u, typical.c_str(), custom.c_str()).c_str());
  hint_text_.SetWindowText(FormatString(1086u, typical.c_str(), custom.c_str()).c_str());
  bullet_.LoadFromResource(kBulletBitmap, GrellErase::Instance().GetPalette(), 0, 0, false);
  return true;
}

bool WelcomePage::OnSetActive() {
  if (!GrellPage::OnSetActive())
    return false;
  // Done on each activation, and only once the base page has accepted it.
  page_texts::EnableButton(*this, kBackButton, false);
  return true;
}

void WelcomePage::DrawBullets(win::HDC dc_handle) {
  if (!bullet_.m_hObject)
    return;
  mfc::CDC* dc = mfc::CDC::FromHandle(dc_handle);
  for (mfc::CWnd* text :
       {static_cast<mfc::CWnd*>(&method_text_), static_cast<mfc::CWnd*>(&type_text_)}) {
    // An erase can arrive before the controls have windows; such a text gets no bullet.
    if (!text->m_hWnd)
      continue;
    win::RECT rect{};
    text->GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates, while the bullet is drawn in the page's own.
    ScreenToClient(&rect);
    bullet_.DrawTransparent(dc, rect.left - kBulletLeft, rect.top + kBulletDown,
                            GetTransparentColor(), GrellErase::Instance().GetPalette(), kBulletSize,
                            kBulletSize);
  }
}

win::LRESULT WelcomePage::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message != win::WM_ERASEBKGND)
    return GrellPage::WindowProc(message, wparam, lparam);
  // The base erases first; in the other order the background would cover the bullets. For this
  // message wparam holds the device context.
  const win::LRESULT result = GrellPage::WindowProc(message, wparam, lparam);
  DrawBullets(reinterpret_cast<win::HDC>(wparam));
  return result;
}
