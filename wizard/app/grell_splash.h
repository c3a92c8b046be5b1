// The splash window shown while the wizard starts: the splash picture with the product text and
// version. It stays at least ten seconds: closing it earlier waits, handling the program's
// messages, until its timer closes it at the first tick after the ten seconds. One at a time,
// process-wide.
#ifndef WIZARD_APP_GRELL_SPLASH_H_
#define WIZARD_APP_GRELL_SPLASH_H_

#include <memory>

#include "platform/ui/wnd.h"

class Bitmap;

class GrellSplash : public mfc::CWnd {
 public:
  static void Enable(bool enable);
  // Shows the splash (owned by `owner` when given) unless disabled or already shown, or its
  // picture cannot be loaded.
  static void Show(mfc::CWnd* owner);
  // Returns once the splash is gone.
  static void Close();

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  void OnTimer(win::UINT_PTR id) override;
  void PostNcDestroy() override;

 private:
  GrellSplash();
  ~GrellSplash() override;
  bool Create(mfc::CWnd* owner);
  void OnPaint();
  // Ends the window once closing is asked for and ten seconds have passed.
  void CloseWhenDue();
  static void WaitUntilClosed();

  int margin_x_ = 14;
  int margin_y_ = 14;
  win::DWORD shown_at_ = 0;
  win::UINT_PTR timer_ = 1;
  std::unique_ptr<Bitmap> bitmap_;
};

#endif  // WIZARD_APP_GRELL_SPLASH_H_
