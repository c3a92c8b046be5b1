// CheckedListItem and CheckedListControl: list rows whose check state lives in the platform's
// own list check boxes (state image 1 unchecked, 2 checked).
#ifndef CONTROLS_WINDOW_CHECKED_LIST_CONTROL_H_
#define CONTROLS_WINDOW_CHECKED_LIST_CONTROL_H_

#include <string>

#include "controls/window/list_item.h"
#include "controls/window/talvora_list_control.h"

class CheckedListItem : public Talvora::ListItem {
 public:
  CheckedListItem();
  CheckedListItem(const CheckedListItem&) = delete;
  CheckedListItem& operator=(const CheckedListItem&) = delete;

  // Keeps a copy of a text given with capacity 0 (not the callback marker).
  void SetText(char* text, int capacity);
  // The kept copy of the text.
  const std::string& GetText() const { return text_; }
  bool IsChecked() const;
  void SetChecked(bool checked);

 private:
  std::string text_;
};

class CheckedListControl : public TalvoraListControl {
 public:
  using TalvoraListControl::TalvoraListControl;

  // The row's data object with the row's check box copied into it.
  Talvora::ListItem* GetItemData(int index) override;
  // Check boxes with style bit 0x10000; the rows own their data objects.
  virtual bool InitializeChecked(mfc::CImageList* normal,
                                 mfc::CImageList* small,
                                 mfc::CImageList* state);

  // True unless the row's state image is 1: a row without a state image reads as checked.
  bool IsRowChecked(int index) const;
  void SetRowCheck(int index, bool check);
  void CheckAllRows(bool check);
};

#endif  // CONTROLS_WINDOW_CHECKED_LIST_CONTROL_H_
