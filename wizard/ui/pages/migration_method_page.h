// The method page: Real-Time (with this machine's role, source or destination) or Deferred.
// Every choice, and every showing of the page, starts the matching migration flow at once.
#ifndef WIZARD_UI_PAGES_MIGRATION_METHOD_PAGE_H_
#define WIZARD_UI_PAGES_MIGRATION_METHOD_PAGE_H_

#include "platform/ui/combo_ctrl.h"
#include "platform/ui/standard_controls.h"
#include "wizard/app/grell_page.h"
#include "wizard/ui/bitmap_control.h"

class MigrationMethodPage : public GrellPage {
 public:
  static constexpr win::UINT kTemplate = 3119;
  static constexpr int kRealTimeRadio = 3761;
  static constexpr int kDeferredRadio = 3760;
  static constexpr int kRoleCombo = 3762;
  // The combo's entries as the sorted list holds them.
  static constexpr int kDestinationIndex = 0;
  static constexpr int kSourceIndex = 1;
  enum Method { kRealTime = 0, kDeferred = 1 };

  MigrationMethodPage();

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  enum class Flow { kSource, kDestination, kDeferred };
  void Start(Flow flow);
  // The Real-Time flow of the combo's role.
  void StartRealTime();

  BitmapControl picture_;
  TalvoraStaticControl prompt_text_;
  mfc::CComboBox role_combo_;
  mfc::CButton real_time_radio_;
  mfc::CButton deferred_radio_;
  int method_ = kRealTime;
};

#endif  // WIZARD_UI_PAGES_MIGRATION_METHOD_PAGE_H_
