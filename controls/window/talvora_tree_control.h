// TalvoraTreeControl: the tree window under every tree of the XML-driven controls: items named
// by backslash-separated paths, children fetched when an item is expanded, expansion work run
// later through private messages while the window is busy, remembered expansion and selection,
// and a line of text while the tree is empty. What an operation needs from the layers above it
// asks through virtual operations that do the least here.
#ifndef CONTROLS_WINDOW_TALVORA_TREE_CONTROL_H_
#define CONTROLS_WINDOW_TALVORA_TREE_CONTROL_H_

#include <string>
#include <vector>

#include "platform/ui/tree_ctrl.h"
#include "shared/memory/counter.h"

class TalvoraTreeControl : public mfc::CTreeCtrl {
 public:
  enum PendingOperation { kNone = 0, kExpand = 1, kExpandAll = 2, kCollapse = 3, kRefresh = 4 };
  static constexpr char kClassPrefix[] = "Tree";

  // `empty_text_id`: a string of the resource handle (none when 0).
  TalvoraTreeControl(win::DWORD style_flags, win::UINT empty_text_id);
  ~TalvoraTreeControl() override;

  virtual bool Initialize(mfc::CImageList* image_list);
  virtual bool IsLeaf(win::HTREEITEM item);
  virtual bool AreChildrenLoaded(win::HTREEITEM item);
  virtual void SetChildrenLoaded(win::HTREEITEM item, bool loaded);
  virtual bool DeleteAllItems();
  virtual bool SelectItem(win::HTREEITEM item, win::DWORD flags);
  virtual void ExpandAll(win::HTREEITEM item);
  virtual void Refresh(win::HTREEITEM item);
  virtual bool DeleteItem(win::HTREEITEM item);
  virtual bool DeleteSelectedItem(bool prune_empty_parents);
  virtual void SortChildren(win::HTREEITEM item, bool recurse);
  virtual void RefreshIfExpanded(win::HTREEITEM item);
  virtual std::string GetSeparator() const;
  virtual win::HTREEITEM FindItem(const std::string& path);
  virtual std::string GetItemText(win::HTREEITEM item);
  virtual std::string GetItemPath(win::HTREEITEM item);
  virtual win::HTREEITEM FindChild(win::HTREEITEM parent, const std::string& name);
  virtual win::HTREEITEM FindItemByPath(const std::string& path, win::HTREEITEM start);
  // The sort callback's answer for two items' data; 0 here.
  virtual int CompareItems(win::LPARAM data1, win::LPARAM data2);
  virtual bool HasChildItems(win::HTREEITEM item);
  virtual void OnItemCollapsing(win::HTREEITEM item);
  virtual void SelectWithSavedFlags(win::HTREEITEM item);
  virtual bool FillChildren(win::HTREEITEM item);
  virtual void OnItemExpanding(win::HTREEITEM item);
  virtual bool IsExpandedPath(win::HTREEITEM item);
  virtual bool SendsRequestsSynchronously();
  virtual bool DeleteChildren(win::HTREEITEM item);
  virtual void RestoreExpansion(win::HTREEITEM item);
  virtual void SetPendingOperation(int operation, win::HTREEITEM item);
  virtual void RememberExpansion(win::HTREEITEM item, bool expanded);
  virtual void SaveSelection();
  virtual void RequestExpand(win::HTREEITEM item, bool synchronous);
  virtual void RequestExpandAll(win::HTREEITEM item, bool synchronous);
  virtual void RequestRestoreSelection(bool synchronous);
  virtual void RequestRefresh(win::HTREEITEM item, bool synchronous);
  virtual mfc::CImageList* CreateImageList();

  // Replaces the normal image list (see Initialize); the item height grows to fit its images.
  void SetImageList(mfc::CImageList* image_list);
  int GetChildCount(win::HTREEITEM item);
  bool IsEmpty() const;
  bool IsExpanded(win::HTREEITEM item);
  int GetChildrenFlag(win::HTREEITEM item);
  void SetChildrenFlag(win::HTREEITEM item, int count);
  bool IsOnSavedPath(win::HTREEITEM item);
  bool ShowsEmptyText() const;
  void SetEmptyText(const std::string& text);
  void SetSavedSelection(const std::string& path, win::DWORD flags);
  std::string GetFirstComponent(const std::string& path) const;
  void ExpandItem(win::HTREEITEM item);

  win::DWORD GetStyleFlags() const { return style_flags_; }
  void SetStyleFlags(win::DWORD flags) { style_flags_ = flags; }
  int GetPendingOperation() const { return pending_operation_; }
  win::HTREEITEM GetPendingItem() const { return pending_item_; }
  bool IsInitialized() const { return initialized_; }
  const std::string& GetSavedSelectionPath() const { return saved_selection_path_; }

 protected:
  // The busy state: the outermost one shows the wait cursor, captures the mouse and stops
  // redrawing; leaving it asks for the selection to be restored and clears the operation.
  class BusyGuard {
   public:
    explicit BusyGuard(TalvoraTreeControl* tree);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

   private:
    TalvoraTreeControl* tree_;
  };

  // Input is dropped here while an operation is pending; the rest goes to Dispatch, where
  // derived windows add their own handling (calling this class's Dispatch for the rest).
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  virtual win::LRESULT Dispatch(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  bool OnChildNotify(win::UINT message,
                     win::WPARAM wparam,
                     win::LPARAM lparam,
                     win::LRESULT* result) override;
  win::DWORD GetSavedSelectFlags() const { return saved_select_flags_; }

 private:
  void RunPendingOperation();
  void RestoreSelection();
  void OnKeyDown(int key);
  bool OnEraseBackground(win::HDC dc);
  void OnFocusChange();
  void OnItemDeleted(win::LPARAM data);
  void PostOrSend(win::UINT message, bool synchronous);

  int pending_operation_ = kNone;
  mfc::CImageList* image_list_ = nullptr;
  bool owns_image_list_ = false;
  win::HTREEITEM item_to_select_ = nullptr;
  win::HTREEITEM pending_item_ = nullptr;
  win::DWORD style_flags_;
  win::DWORD saved_select_flags_ = 2;
  bool initialized_ = false;
  win::RECT empty_text_rect_{};
  std::string empty_text_;
  std::string saved_selection_path_;
  std::vector<std::string> expanded_paths_;  // sorted byte-wise
  Counter busy_depth_;
};

#endif  // CONTROLS_WINDOW_TALVORA_TREE_CONTROL_H_
