// A top-level window that records what its children tell it: WM_NOTIFY codes (with the item or
// row they name) and the private messages from WM_USER on. For the tests of control windows.
#ifndef PLATFORM_UI_TESTS_RECORDING_PARENT_H_
#define PLATFORM_UI_TESTS_RECORDING_PARENT_H_

#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/wnd.h"

namespace ui::testing {

struct Heard {
  win::UINT message;
  win::WPARAM wparam;
  win::LPARAM lparam;
  win::UINT code = 0;  // of a WM_NOTIFY
  // What the notification names, read while it is sent: the tree item (TVN_DELETEITEM: the
  // deleted item's data; TVN_KEYDOWN: the key), the list row or the header item.
  win::LPARAM item = 0;
  // The list row's new state (LVN_ITEMCHANGED) or the header item's width (HDN_*).
  win::LPARAM detail = 0;
};

inline Heard ReadNotification(win::WPARAM wparam, win::LPARAM lparam) {
  const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
  Heard heard{win::WM_NOTIFY, wparam, lparam, header->code};
  win::UINT code = header->code;
  if (code == win::TVN_DELETEITEMA) {
    heard.item = reinterpret_cast<const win::NMTREEVIEW*>(lparam)->itemOld.lParam;
  } else if (code == win::TVN_KEYDOWN) {
    heard.item = reinterpret_cast<const win::NMTVKEYDOWN*>(lparam)->wVKey;
  } else if (code <= win::TVN_FIRST && code > win::TVN_FIRST - 100) {
    heard.item = reinterpret_cast<win::LPARAM>(
        reinterpret_cast<const win::NMTREEVIEW*>(lparam)->itemNew.hItem);
  } else if (code <= win::LVN_FIRST && code > win::LVN_FIRST - 100) {
    const auto* list = reinterpret_cast<const win::NMLISTVIEW*>(lparam);
    heard.item = code == win::LVN_COLUMNCLICK ? list->iSubItem : list->iItem;
    heard.detail = list->uNewState;
  } else if (code <= win::HDN_FIRST && code > win::HDN_FIRST - 100) {
    const auto* item = reinterpret_cast<const win::NMHEADER*>(lparam);
    heard.item = item->iItem;
    heard.detail = item->pitem ? item->pitem->cxy : 0;
  } else if (code == win::NM_CLICK || code == win::NM_DBLCLK) {
    heard.item = -1;
  }
  return heard;
}

class RecordingParent : public mfc::CWnd {
 public:
  explicit RecordingParent(int width = 320, int height = 240) {
    CreateEx(0, nullptr, "Parent", win::WS_VISIBLE, win::RECT{0, 0, width, height}, nullptr, 0);
  }

  std::vector<win::UINT> Codes() const {
    std::vector<win::UINT> codes;
    for (const Heard& heard : heard_) {
      if (heard.message == win::WM_NOTIFY)
        codes.push_back(heard.code);
    }
    return codes;
  }
  std::vector<Heard> Messages(win::UINT message) const {
    std::vector<Heard> found;
    for (const Heard& heard : heard_) {
      if (heard.message == message)
        found.push_back(heard);
    }
    return found;
  }
  void Forget() { heard_.clear(); }
  // The answer given to a notification code (0 for the others).
  void Answer(win::UINT code, win::LRESULT result) {
    answer_code_ = code;
    answer_ = result;
  }

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override {
    if (message == win::WM_NOTIFY) {
      win::LRESULT result = 0;
      if (OnNotify(wparam, lparam, &result))
        return result;  // reflected to the child, which took it
      heard_.push_back(ReadNotification(wparam, lparam));
      return heard_.back().code == answer_code_ ? answer_ : 0;
    }
    if (message == win::WM_COMMAND) {
      // Reflected to the child first, as MFC does; what the child leaves is heard.
      if (OnCommand(wparam, lparam))
        return 0;
      heard_.push_back(Heard{message, wparam, lparam});
      return 0;
    }
    if (message >= win::WM_USER && message < 0x7FFF)
      heard_.push_back(Heard{message, wparam, lparam});
    return CWnd::WindowProc(message, wparam, lparam);
  }

 private:
  std::vector<Heard> heard_;
  win::UINT answer_code_ = 0;
  win::LRESULT answer_ = 0;
};

}  // namespace ui::testing

#endif  // PLATFORM_UI_TESTS_RECORDING_PARENT_H_
