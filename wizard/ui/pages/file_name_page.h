// The file name page of a Deferred migration: where the KYV file goes. Leaving it checks the
// name (folder made absolute and created on request, a file creatable there, the extension
// "exe", replacing an existing file only when the user agrees), stores it in "KYVFileName" and
// runs the flow's tasks, which write the file.
#ifndef WIZARD_UI_PAGES_FILE_NAME_PAGE_H_
#define WIZARD_UI_PAGES_FILE_NAME_PAGE_H_

#include <string>

#include "platform/ui/standard_controls.h"
#include "wizard/app/ready_check_page.h"

class FileNamePage : public ReadyCheckPage<DeferredIsReady> {
 public:
  static constexpr win::UINT kTemplate = 3113;
  static constexpr int kNameEdit = 3753;
  static constexpr int kBrowseButton = 3740;

  FileNamePage();

  void GoNext() override;
  bool OnFinishButton() override;

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  bool Validate();
  bool CheckPath();
  bool EnsureFolder(const std::string& folder);
  static bool FolderExists(const std::string& folder);
  static bool ConfirmOverwrite(const std::string& full_name);
  void Browse();

  mfc::CEdit name_edit_;
  TalvoraStaticControl hint_text_;
  TalvoraStaticControl label_text_;
  mfc::CButton browse_button_;
  std::string file_name_;
};

#endif  // WIZARD_UI_PAGES_FILE_NAME_PAGE_H_
