// The list of the machines a search found: system name, address and operating system, each row
// owning a record of its machine that also tells whether the program must first be installed
// there. The first machine added to an empty list is selected.
#ifndef WIZARD_UI_MACHINE_BROWSER_LIST_CTRL_H_
#define WIZARD_UI_MACHINE_BROWSER_LIST_CTRL_H_

#include <string>

#include "wizard/ui/three_column_list_ctrl.h"

class MachineBrowserListCtrl : public ThreeColumnListCtrl {
 public:
  struct Machine {
    Texts text;
    bool install_needed = false;
  };

  MachineBrowserListCtrl();
  ~MachineBrowserListCtrl() override;

  // The row's index, or -1.
  virtual int AddMachine(const std::string& name,
                         const std::string& address,
                         const std::string& operating_system,
                         bool select,
                         bool install_needed);
  // By the text of the sort column, letter case ignored.
  void Sort() override;

  // Of the selected row; empty (false) when none is selected.
  std::string GetSelectedAddress() const;
  std::string GetSelectedName() const;
  bool GetSelectedInstallNeeded() const;

 protected:
  bool OnChildNotify(win::UINT message,
                     win::WPARAM wparam,
                     win::LPARAM lparam,
                     win::LRESULT* result) override;

 private:
  const Machine* SelectedMachine() const;
};

#endif  // WIZARD_UI_MACHINE_BROWSER_LIST_CTRL_H_
