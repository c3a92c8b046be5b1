// The type page: a Typical migration finishes from here; a Custom one goes on to the custom page,
// which is ready only while "CustomMigration" is in the bag.
#ifndef WIZARD_UI_PAGES_MIGRATION_TYPE_PAGE_H_
#define WIZARD_UI_PAGES_MIGRATION_TYPE_PAGE_H_

#include "wizard/app/ready_check_page.h"
#include "wizard/ui/bitmap_control.h"

class MigrationTypePage : public ReadyCheckPage<ClientDeferredIsReady> {
 public:
  static constexpr win::UINT kTemplate = 3120;
  static constexpr int kTypicalRadio = 3765;
  static constexpr int kCustomRadio = 3764;
  enum Type { kTypical = 0, kCustom = 1 };

  MigrationTypePage();

  void GoNext() override;

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  void OnTypeClicked();

  BitmapControl picture_;
  TalvoraStaticControl prompt_text_;
  int type_ = kTypical;
};

#endif  // WIZARD_UI_PAGES_MIGRATION_TYPE_PAGE_H_
