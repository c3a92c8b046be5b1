// TalvoraComboControl: the extended combo box under the combo control and the drop-down cell
// editors: an empty text shown while it has no items (underlined while it has the focus, with
// style flag 0x4), a cover over the inner box meanwhile, and a deferred fill.
#ifndef CONTROLS_COMBO_TALVORA_COMBO_CONTROL_H_
#define CONTROLS_COMBO_TALVORA_COMBO_CONTROL_H_

#include <string>

#include "platform/ui/combo_ctrl.h"

class TalvoraComboControl : public mfc::CComboBoxEx {
 public:
  // The class-name prefix of the combo control's window.
  static constexpr char kClassPrefix[] = "Combo";
  // The control id of the cover.
  static constexpr win::UINT kCoverId = 0xFFFF;

  // `empty_text_id`: a string of the resource handle (none when 0).
  TalvoraComboControl(win::DWORD style_flags, win::UINT empty_text_id);
  ~TalvoraComboControl() override;

  // Takes the image list (a given one replaces the current one; with none, style flag 0x2
  // makes one), shows images or not by style flag 0x2, and with style flag 0x10 fills.
  virtual bool Initialize(mfc::CImageList* images);
  virtual void Clear();
  // True when the item was deleted.
  virtual bool DeleteItemAt(int index);
  virtual std::string GetItemText(int index);
  // The first item whose text equals `text` in any case; -1.
  virtual int FindItem(const std::string& text);
  virtual bool IsFilled() const;
  virtual void SetFilled(bool) {}
  // The list that style flag 0x2 makes; none here.
  virtual mfc::CImageList* CreateImageList() { return nullptr; }
  virtual bool Fill() { return false; }
  virtual void OnFocusGained();
  virtual void OnFocusLost();
  virtual bool CanFill() { return false; }
  virtual void SetFilling(int filling) { filling_ = filling; }
  // Fills now (synchronous) or through a posted message.
  virtual void Refresh(bool synchronous);
  virtual void Sort() {}

  // The combo has no items, an empty text, and no fill is pending.
  bool ShowsEmptyText() const;
  void SetEmptyText(const std::string& text);
  const std::string& GetEmptyText() const { return empty_text_; }
  win::DWORD GetStyleFlags() const { return style_flags_; }
  void SetStyleFlags(win::DWORD flags) { style_flags_ = flags; }
  mfc::CImageList* GetImages() const { return images_; }
  int GetFilling() const { return filling_; }
  bool IsInitialized() const { return initialized_; }
  // The static laid over the inner box while the empty text shows; null before it is made.
  win::HWND GetCover() const { return cover_; }

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  bool OnChildNotify(win::UINT message,
                     win::WPARAM wparam,
                     win::LPARAM lparam,
                     win::LRESULT* result) override;
  // A reflected WM_COMMAND notification other than the focus ones; false when not handled.
  virtual bool OnComboCommand(win::WORD) { return false; }

 private:
  bool OnEraseBackground(win::HDC dc);
  void PlaceCover();
  void OnDeferredFill();
  void RepaintEmptyText();
  void DeleteOwnedImages();

  int notification_marker_ = 0;
  mfc::CImageList* images_ = nullptr;
  int filling_ = 0;
  win::DWORD style_flags_;
  bool initialized_ = false;
  bool owns_images_ = false;
  win::RECT empty_text_rect_{};
  std::string empty_text_;
  win::HWND cover_ = nullptr;
};

#endif  // CONTROLS_COMBO_TALVORA_COMBO_CONTROL_H_
