// TalvoraListControl: the report list under the list and tree-list controls: three shared image
// lists, an empty text, a deferred fill and refill, deletion of the highlighted rows and sorting
// by a clicked header column.
#ifndef CONTROLS_WINDOW_TALVORA_LIST_CONTROL_H_
#define CONTROLS_WINDOW_TALVORA_LIST_CONTROL_H_

#include <string>

#include "platform/ui/list_ctrl.h"
#include "shared/memory/counter.h"
#include "shared/memory/reference_counter.h"

namespace Talvora {
class ListItem;
}

class TalvoraListControl : public mfc::CListCtrl {
 public:
  // An image list held by reference; the last holder deletes a list it owns.
  class ImageListInfo : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
   public:
    ImageListInfo(mfc::CImageList* list, bool owned) : list_(list), owned_(owned) {}
    ImageListInfo(const ImageListInfo&) = delete;
    ImageListInfo& operator=(const ImageListInfo&) = delete;
    ~ImageListInfo() override;
    mfc::CImageList* GetList() const { return list_; }

   private:
    mfc::CImageList* list_;
    bool owned_;
  };

  // Keeps the user's input out while a fill runs: the outermost one shows the wait cursor,
  // captures the mouse and stops redrawing.
  class BusyGuard {
   public:
    explicit BusyGuard(TalvoraListControl* list);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

   private:
    TalvoraListControl* list_;
  };

  enum PendingOperation { kNone = 0, kFill = 1, kRefill = 2 };
  static constexpr char kClassPrefix[] = "List";

  // `empty_text_id`: a string of the resource handle (none when 0).
  TalvoraListControl(win::DWORD style_flags, win::UINT empty_text_id);
  ~TalvoraListControl() override;

  virtual bool Initialize(mfc::CImageList* normal, mfc::CImageList* small, mfc::CImageList* state);
  // The row's data object.
  virtual Talvora::ListItem* GetItemData(int index);
  virtual bool DeleteAllItems();
  virtual void Reload();
  virtual bool DeleteSelectedItems();
  virtual bool DeleteItem(int index);
  // The text of column 0.
  virtual std::string GetItemText(int index);
  // The first row whose text equals `text`, ignoring case; -1.
  virtual int FindItem(const std::string& text);
  virtual bool IsFilled() const { return filled_; }
  virtual void SetFilled(bool filled) { filled_ = filled; }
  virtual void Sort();
  // The sort callback's answer for two rows' data; 0 here.
  virtual int CompareItems(win::LPARAM a, win::LPARAM b);
  virtual bool Fill() { return false; }
  virtual bool CanFill() { return false; }
  virtual void SetPendingOperation(int operation) { pending_ = operation; }
  virtual void Refresh(bool synchronous);
  virtual void Refill(bool synchronous);
  // kind: 0 normal, 1 small, 2 state; none here.
  virtual mfc::CImageList* CreateImageList(int kind);

  // The list the holder of `kind` keeps (the list object itself, not the window's), or null.
  mfc::CImageList* GetHeldImageList(int kind) const;
  bool SetCellImage(int index, int sub_item, int image);
  int GetFirstSelectedRow() const;
  void HighlightRow(int index);
  // 1 without a header.
  int GetColumnCount() const;
  bool ShowsEmptyText() const;
  void SetEmptyText(const std::string& text);
  win::DWORD GetStyleFlags() const { return style_flags_; }
  void SetStyleFlags(win::DWORD flags) { style_flags_ = flags; }
  int GetPendingOperation() const { return pending_; }
  int GetSortColumn() const { return sort_column_; }
  bool IsAscending() const { return ascending_; }
  bool IsInitialized() const { return initialized_; }

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  bool OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) override;
  bool OnChildNotify(win::UINT message,
                     win::WPARAM wparam,
                     win::LPARAM lparam,
                     win::LRESULT* result) override;
  void OnSize(int width);
  void OnFocusChange();
  // The header's item click: sorts by that column.
  void OnHeaderClick(int column);

 private:
  bool OnEraseBackground(win::HDC dc);
  void OnDeferredFill();
  void OnDeleteNextRow();
  void SetImageList(int kind, mfc::CImageList* given);

  int pending_ = kNone;
  win::DWORD style_flags_;
  int sort_column_ = 0;
  bool initialized_ = false;
  bool ascending_ = true;
  bool filled_ = false;
  win::RECT empty_text_rect_{};
  std::string empty_text_;
  ShareableReferenceCounterPtr<ImageListInfo> image_lists_[3];
  Counter busy_;
};

#endif  // CONTROLS_WINDOW_TALVORA_LIST_CONTROL_H_
