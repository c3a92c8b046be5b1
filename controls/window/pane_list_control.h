// PaneListControl: a report list with child windows (panes) laid over the areas of its header
// columns, following divider drags and scrolling. The tree-list window builds on it.
#ifndef CONTROLS_WINDOW_PANE_LIST_CONTROL_H_
#define CONTROLS_WINDOW_PANE_LIST_CONTROL_H_

#include <vector>

#include "controls/window/talvora_list_control.h"

class PaneListControl : public TalvoraListControl {
 public:
  using TalvoraListControl::TalvoraListControl;

  // The pane over column `index` (null: none).
  virtual void SetPane(int index, mfc::CWnd* pane);
  virtual void LayoutPanes();

  bool OnCmdMsg(win::UINT id, int code, void* extra) override;

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  bool OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) override;

 private:
  std::vector<mfc::CWnd*> panes_;
  bool command_ = false;
};

#endif  // CONTROLS_WINDOW_PANE_LIST_CONTROL_H_
