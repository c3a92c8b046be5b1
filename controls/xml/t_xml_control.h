// TXMLControl: the XML binding of one kind of control window. Ctrl is the window; it provides
// GetStyleFlags, GetClientRect, GetItemObject (handle to Item, or null), GetParentPath (handle),
// SetCellText and SetCellImage (handle, column, value), ShowItems (element name, value, hide),
// HasPendingOperation and InitializeWindow (as a TalvoraStyleFlags put runs it), HasSubTree
// (handle: the item asks for an empty "SubTree" in its Set request), and HoldMouse (a scope in
// which the window shows the wait cursor and captures the mouse) with IsWindowAlive. Item is
// the kind's XML item; a handle names one item of the window, kNoHandle none.
#ifndef CONTROLS_XML_T_XML_CONTROL_H_
#define CONTROLS_XML_T_XML_CONTROL_H_

#include <memory>
#include <optional>
#include <string>

#include "controls/xml/event_handler.h"
#include "controls/xml/t_soap_process.h"
#include "controls/xml/xml_control.h"
#include "platform/com/bstr.h"
#include "shared/errors/string_utility.h"
#include "shared/process/auto_run_process.h"
#include "shared/process/status_signal.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {

template <class Ctrl, class Item, class Handle, Handle kNoHandle>
class TXMLControl : public XMLControlBase {
 public:
  using Package = TSOAPPackage<Ctrl>;
  using Process = TSOAPProcess<Ctrl>;
  using Registry = TRequestRegistry<Ctrl>;

  explicit TXMLControl(Ctrl* window) : window_(window), hidden_items_(std::make_unique<Item>()) {}

  // With bit 0x10 and no deferred operation pending, a new translator starts the first fill.
  void SetTranslator(ITalvoraXML* translator) override {
    XMLControlBase::SetTranslator(translator);
    if (translator && !window_->HasPendingOperation() && (GetStyleFlags() & kFillsItselfFlag))
      window_->InitializeWindow();
  }

  bool UnregisterName(const std::string& name) override { return own_.Remove(name); }

  // Stores the edit of one cell (no text: the item as it is, for a column the host edits),
  // offers the Set request to the host through the edit event and sends it to the peer. The
  // edit stands when the peer accepted it (or nothing changed); otherwise, and when the request
  // cannot be written, the old value and image come back.
  virtual bool CommitEdit(Handle handle, int column, const std::optional<std::string>& text) {
    Item* item = window_->GetItemObject(handle);
    if (!item)
      return false;
    const std::string element = ColumnElement(column);
    const std::string old_value = item->Data().GetValue(element);
    const int old_image = item->GetImage(column);
    if (text) {
      if (*text == old_value)
        return true;
      item->Data().Set(element, *text);
    }
    if (GetPendingImage() >= 0) {
      item->SetImage(column, GetPendingImage());
      SetPendingImage(-1);
    }
    UpdateItemCells(handle, column, item);
    auto undo = [&] {
      item->Data().Set(element, old_value);
      if (old_image >= 0)
        item->SetImage(column, old_image);
      UpdateItemCells(handle, column, item);
      return false;
    };
    std::optional<SOAPEnvelope> request;
    try {
      request.emplace(GetSetMethodName(), GetNamespace());
      WriteSetRequest(*request, handle, *item);
    } catch (const XMLArchiveException&) {
      return undo();
    }
    SetResponseAccepted(false);
    const int edit_type = ColumnEditType(column);
    if (edit_type == XMLListColumn::kEditControl || edit_type == XMLListColumn::kEditEvent)
      OfferToHost(*request, handle, column, *item, element, edit_type);
    const win::ComPtr<ITalvoraXML> translator(GetTranslator());
    const win::ComPtr<ITalvoraXML> receiver(GetReceiver());
    if (translator && receiver) {
      SetResponseAccepted(false);
      const win::UniqueBstr request_text(request->GetXML());
      [[maybe_unused]] auto held = window_->HoldMouse();
      {
        AutoCounter raised(&GetNestingCounter());
        translator->ProcessXML(request_text.Get(), receiver.Get());
      }
      if (!window_->IsWindowAlive())
        return false;
    }
    if (IsResponseAccepted())
      return true;
    return undo();
  }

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
  bool Dispatch(bool own_registry,
                SOAPEnvelope& request,
                ITalvoraXML* receiver,
                const StatusPtr& status) override {
    const win::ComPtr<ITalvoraXML> held(receiver);
    const Package package{held, window_, &request, status};
    const Registry& registry = own_registry ? own_ : Registry::GetInstance();
    std::unique_ptr<Process> process(
        registry.Create(request.GetBody().GetMethodName(false), package));
    if (!process)
      return false;
    StatusSignal signal(process->GetStatus(), true);
    AutoRunProcess run(*process, &signal);
    if (receiver && !process->HasResponded())
      SendFault(receiver, request, status->GetErrorCode());
    return true;
  }

  void RegisterName(ProcessRole role, const std::string& name) override {
    if (Process* prototype = TRolePrototypes<Ctrl>::GetInstance().Create(role, Package()))
      own_.Register(name, prototype, false);
  }

  win::DWORD GetStyleFlags() const override { return window_->GetStyleFlags(); }
  int GetClientWidth() const override {
    win::RECT client{};
    window_->GetClientRect(&client);
    return client.right - client.left;
  }

 private:
  static constexpr win::DWORD kFillsItselfFlag = 0x10;

  int ColumnEditType(int column) const {
    const auto& columns = GetColumns();
    return column >= 0 && column < static_cast<int>(columns.size())
               ? columns[static_cast<std::size_t>(column)].GetEditType()
               : XMLListColumn::kNoEdit;
  }

  // The edit event: a changed request from the host replaces `request` and its value of
  // `element` becomes the item's; no answer (or an empty one) keeps the typed value of an edited
  // column. Either way the item is shown as the request has it and counts as accepted until the
  // peer says otherwise. A changed request for another item, or nothing for an Event column,
  // leaves the request as built and the flag cleared.
  void OfferToHost(SOAPEnvelope& request,
                   Handle handle,
                   int column,
                   Item& item,
                   const std::string& element,
                   int edit_type) {
    EventHandler* handler = GetEventHandler();
    const win::UniqueBstr built(request.GetXML());
    const std::optional<std::string> answer =
        handler ? handler->EditEvent(win::BstrToAnsi(built.Get()).value_or(std::string()), element)
                : std::nullopt;
    std::optional<std::string> value;
    if (answer && !answer->empty()) {
      SOAPEnvelope changed(*answer);
      value = ValueOfChangedRequest(changed, handle, item, element);
      if (!value)
        return;
      request = changed;
    } else if (edit_type == XMLListColumn::kEditControl) {
      value = ValueOfChangedRequest(request, handle, item, element);
    }
    if (!value)
      return;
    item.Data().Set(element, *value);
    UpdateItemCells(handle, column, &item);
    SetResponseAccepted(true);
  }

  // The value of `element` of the item that `request` carries, when the request is a Set
  // request for this very item: "ParentPath" equal to the item's parent path (absent for the
  // top level), then the item element naming the item.
  std::optional<std::string> ValueOfChangedRequest(SOAPEnvelope& request,
                                                   Handle handle,
                                                   Item& item,
                                                   const std::string& element) {
    if (!request.IsValid() || request.GetBody().GetMethodName(false).empty())
      return std::nullopt;
    try {
      XMLArchive archive(request.GetBody().GetMethodElement(), true, false);
      const std::string parent_path = GetParentPath(handle);
      std::string sent_path;
      if (archive.CurrentName() == "ParentPath")
        archive >> XMLArchive::Tag("ParentPath") >> sent_path;
      else if (!parent_path.empty())
        return std::nullopt;
      if (sent_path != parent_path || archive.CurrentName() != GetItemElementName())
        return std::nullopt;
      Item carried;
      {
        XMLArchive::ElementScope scope(archive, GetItemElementName());
        carried.Data().SerializeItem(archive, nullptr);
      }
      if (StringUtility::CompareNoCase(carried.Data().GetName(), item.Data().GetName()) != 0)
        return std::nullopt;
      return carried.Data().GetValue(element);
    } catch (const XMLArchiveException&) {
      return std::nullopt;
    }
  }

  std::string ColumnElement(int column) const {
    const auto& names = GetColumnElementNames();
    return column >= 0 && column < static_cast<int>(names.size())
               ? names[static_cast<std::size_t>(column)]
               : std::string();
  }

  // "ParentPath" when the item has one, then the whole item under the item element name.
  void WriteSetRequest(SOAPEnvelope& request, Handle handle, Item& item) {
    XMLArchive archive(request.GetBody().GetMethodElement(), false, false);
    const std::string parent_path = GetParentPath(handle);
    if (!parent_path.empty())
      archive << XMLArchive::Tag("ParentPath") << parent_path;
    XMLArchive::ElementScope scope(archive, GetItemElementName());
    item.Data().SerializeItem(archive, kFormatNone, kColoursTrue, nullptr, nullptr, nullptr);
    if (window_->HasSubTree(handle))
      archive << XMLArchive::Tag("SubTree") << std::string();
  }

  std::string NameOf(Handle handle) {
    Item* item = window_->GetItemObject(handle);
    return item ? item->Data().GetName() : std::string();
  }

  Ctrl* window_;
  std::unique_ptr<Item> hidden_items_;
  Registry own_;
};

}  // namespace XMLControl

#endif  // CONTROLS_XML_T_XML_CONTROL_H_
