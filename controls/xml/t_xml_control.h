// TXMLControl: the XML binding of one kind of control window. Ctrl is the window; it provides
// GetStyleFlags, GetClientRect, GetItemObject (handle to Item, or null), GetParentPath (handle),
// SetCellText and SetCellImage (handle, column, value) and ShowItems (element name, value,
// hide). Item is the kind's XML item; a handle names one item of the window, kNoHandle none.
#ifndef CONTROLS_XML_T_XML_CONTROL_H_
#define CONTROLS_XML_T_XML_CONTROL_H_

#include <memory>
#include <string>

#include "controls/xml/event_handler.h"
#include "controls/xml/xml_control.h"

namespace XMLControl {

template <class Ctrl, class Item, class Handle, Handle kNoHandle>
class TXMLControl : public XMLControlBase {
 public:
  explicit TXMLControl(Ctrl* window) : window_(window), hidden_items_(std::make_unique<Item>()) {}

  // The combo and the list: empty; the trees: the path of the item's parent.
  virtual std::string GetParentPath(Handle handle) { return window_->GetParentPath(handle); }

  // Writes the item's text and image of `column` (every column for -1) into the window; a null
  // item is taken from the window.
  virtual void UpdateItemCells(Handle handle, int column, Item* item) {
    if (!item)
      item = window_->GetItemObject(handle);
    if (!item)
      return;
    const int first = column < 0 ? 0 : column;
    const int last = column < 0 ? GetColumnCount() : column + 1;
    const auto& names = GetColumnElementNames();
    for (int at = first; at < last; ++at) {
      const std::string element =
          at < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(at)] : std::string();
      window_->SetCellText(handle, at, item->Data().GetValue(element));
      if (const int image = item->GetImage(at); image >= 0)
        window_->SetCellImage(handle, at, image);
    }
  }

  // Moves the window's items whose `element_name` has `value` into the hidden-items holder
  // (hide), or the held ones back into the window.
  virtual void ShowItems(const std::string& element_name, const std::string& value, bool hide) {
    window_->ShowItems(element_name, value, hide);
  }

  void FireHilitedEvent(Handle handle, bool hilited) {
    if (EventHandler* handler = GetEventHandler())
      handler->HilitedEvent(GetParentPath(handle), NameOf(handle), hilited);
  }
  void FireSelectedEvent(Handle handle, bool selected) {
    if (EventHandler* handler = GetEventHandler())
      handler->SelectedEvent(GetParentPath(handle), NameOf(handle), selected);
  }
  void FireEnumeratedEvent(Handle handle) {
    EventHandler* handler = GetEventHandler();
    if (!handler)
      return;
    if (handle == kNoHandle)
      handler->EnumeratedEvent(std::string(), std::string());
    else
      handler->EnumeratedEvent(GetParentPath(handle), NameOf(handle));
  }

  // Keeps the items that the filters hide, as its children.
  Item& GetHiddenItems() { return *hidden_items_; }
  Ctrl* GetWindow() const { return window_; }

 protected:
  win::DWORD GetStyleFlags() const override { return window_->GetStyleFlags(); }
  int GetClientWidth() const override {
    win::RECT client{};
    window_->GetClientRect(&client);
    return client.right - client.left;
  }

 private:
  std::string NameOf(Handle handle) {
    Item* item = window_->GetItemObject(handle);
    return item ? item->Data().GetName() : std::string();
  }

  Ctrl* window_;
  std::unique_ptr<Item> hidden_items_;
};

}  // namespace XMLControl

#endif  // CONTROLS_XML_T_XML_CONTROL_H_
