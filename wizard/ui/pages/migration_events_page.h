// The summary that ends every migration run on the destination or into a KYV file: the events
// the engine recorded, in the list control whose translator is the engine while the page shows,
// and a Done button that closes the wizard.
#ifndef WIZARD_UI_PAGES_MIGRATION_EVENTS_PAGE_H_
#define WIZARD_UI_PAGES_MIGRATION_EVENTS_PAGE_H_

#include "wizard/app/ready_check_page.h"
#include "wizard/ui/talvora_ax_list_control.h"
#include "wizard/ui/talvora_static_control.h"

class MigrationEventsPage : public ReadyCheckPage<MigratableIsReady> {
 public:
  static constexpr win::UINT kTemplate = 3118;
  static constexpr int kEventsList = 3752;

  MigrationEventsPage();
  ~MigrationEventsPage() override;

  TalvoraAXListControl& GetEventsList() { return events_list_; }

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;

 private:
  TalvoraStaticControl prompt_text_;
  TalvoraAXListControl events_list_;
};

#endif  // WIZARD_UI_PAGES_MIGRATION_EVENTS_PAGE_H_
