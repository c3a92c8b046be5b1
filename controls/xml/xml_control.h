// The XML binding of a control window: its XML configuration (the element name of its items, the
// peer's namespace and Get and Set method names, the columns, the filters that hide items, the
// icon options), the Get request with which it fills itself from its peer, and the events it
// hands to an XMLControl::EventHandler. XMLControlBase holds what does not depend on the kind of
// window; TXMLControl (t_xml_control.h) binds it to one.
#ifndef CONTROLS_XML_XML_CONTROL_H_
#define CONTROLS_XML_XML_CONTROL_H_

#include <string>
#include <vector>

#include "controls/xml/hidden_item_filters.h"
#include "controls/xml/t_soap_process.h"
#include "controls/xml/xml_list_column.h"
#include "platform/com/com_ptr.h"
#include "platform/win/types.h"
#include "shared/memory/counter.h"
#include "shared/process/status.h"

struct ITalvoraXML;
class SOAPEnvelope;
class XMLComboControl;

namespace XMLControl {

class EventHandler;

class XMLControlBase {
 public:
  enum IconFormat { kFormatNone = 0, kFormatIndex = 1, kFormatPath = 2, kFormatImage = 3 };
  enum IconColours { kColours16 = 0, kColoursTrue = 1 };
  // The answer bits of SetColumn.
  enum ColumnChange { kElementChanged = 1, kSortElementChanged = 2 };

  XMLControlBase();
  XMLControlBase(const XMLControlBase&) = delete;
  XMLControlBase& operator=(const XMLControlBase&) = delete;
  virtual ~XMLControlBase();

  virtual bool IsResponseAccepted() const { return response_accepted_; }
  virtual void SetResponseAccepted(bool accepted) { response_accepted_ = accepted; }
  // 1 at rest, raised around each call that feeds a reply to the receiver.
  virtual int GetNestingCount() const { return nesting_.GetValue(); }
  virtual std::string GetItemElementName() const { return item_element_name_; }
  virtual void SetItemElementName(const std::string& name) { item_element_name_ = name; }
  // Stores a copy of `column` at `index`, or appends it beyond the stored columns (answering
  // 0); otherwise answers the ColumnChange bits of what differs from the column it replaces.
  virtual int SetColumn(int index, const XMLListColumn& column);
  // Forgets the stored columns from `count` on, when a new set of columns replaced them.
  void KeepColumns(int count);
  virtual void SetTranslator(ITalvoraXML* translator);
  // An empty text keeps that setting. A new Get name takes the old one's registrations (it and
  // its "Response" form) away and registers the kind's Get process under it and the Set process
  // under its "Response" form; a new Set name the Set and Set-response processes.
  virtual void SetMethodNames(const std::string& name_space,
                              const std::string& get_method,
                              const std::string& set_method);
  // `receiver` is held without a reference.
  virtual void Attach(ITalvoraXML* receiver,
                      const std::string& controls_namespace,
                      EventHandler* event_handler);
  virtual void SetIconOptions(int format, int colours);
  // Whether a hidden-item filter matches the item.
  virtual bool IsHidden(const XMLControlItemBase& item) const;

  // Writes the Get request's body into the method element of `envelope`: the elements the
  // columns, the check boxes and the filters need (or "Title" alone), and with icons an empty
  // "Icon" naming the format (None becomes Path) and the colours.
  void BuildGetRequest(SOAPEnvelope& envelope);
  // Runs the request in `text` when its method's namespace is the controls' one (the kind's
  // static registry) or the peer's (the control's own registry), namespaces compared without
  // case. False when it is not an envelope or no registry knows the method.
  bool ProcessXML(const std::string& text, ITalvoraXML* receiver, const StatusPtr& status);
  // Answers `request` with a fault of `error`: its system text, the code as "%u" and the
  // request's method element as detail, in "<method>Response". What the receiver does with it
  // is not looked at.
  static void SendFault(ITalvoraXML* receiver, SOAPEnvelope& request, win::DWORD error);
  // Whether the name was registered in the control's own registry.
  virtual bool UnregisterName(const std::string& name) = 0;
  // Sends the Get request to the translator and feeds the reply to the receiver; false without
  // both, or when either call fails.
  bool FillFromPeer();
  // Sends `request` to `translator` with a reply buffer as its receiver, then feeds the buffered
  // reply to `receiver` with the nesting count raised; false when either call fails.
  bool SendAndFeed(SOAPEnvelope& request, ITalvoraXML* translator, ITalvoraXML* receiver);

  int GetIconFormat() const { return icon_format_; }
  int GetIconColours() const { return icon_colours_; }
  int GetPendingImage() const { return pending_image_; }
  void SetPendingImage(int image) { pending_image_ = image; }
  const std::string& GetNamespace() const { return namespace_; }
  const std::string& GetControlsNamespace() const { return controls_namespace_; }
  const std::string& GetGetMethodName() const { return get_method_; }
  const std::string& GetSetMethodName() const { return set_method_; }
  const std::vector<XMLListColumn>& GetColumns() const { return columns_; }
  // One per column: its element, else its title.
  const std::vector<std::string>& GetColumnElementNames() const { return column_names_; }
  HiddenItemFilters& GetHiddenItemFilters() { return filters_; }
  const HiddenItemFilters& GetHiddenItemFilters() const { return filters_; }
  Counter& GetNestingCounter() { return nesting_; }
  ITalvoraXML* GetReceiver() const { return receiver_; }
  ITalvoraXML* GetTranslator() const { return translator_.Get(); }
  EventHandler* GetEventHandler() const { return event_handler_; }
  // The drop-down cell editor while it is being filled; null otherwise.
  XMLComboControl* GetEditor() const { return editor_; }
  void SetEditor(XMLComboControl* editor) { editor_ = editor; }
  // Registers the kind's process of `role` under `name` in the control's own registry (a name
  // already taken keeps its process).
  void Register(ProcessRole role, const std::string& name) { RegisterName(role, name); }

 protected:
  // The window's TalvoraStyleFlags.
  virtual win::DWORD GetStyleFlags() const = 0;
  // The window's client width, on which column widths in percent are taken.
  virtual int GetClientWidth() const = 0;
  // How many columns the window has (the combo: the stored ones).
  virtual int GetColumnCount() const { return static_cast<int>(columns_.size()); }
  // Runs the method of `request` from the kind's static registry or the control's own; false
  // when the registry does not know it.
  virtual bool Dispatch(bool own_registry,
                        SOAPEnvelope& request,
                        ITalvoraXML* receiver,
                        const StatusPtr& status) = 0;
  // Registers a new prototype of the kind's process of `role` under `name` in the control's own
  // registry; a name already taken keeps its process.
  virtual void RegisterName(ProcessRole role, const std::string& name) = 0;
  // The list changes or appends its list-view column; nothing for the combo.
  virtual void ChangeColumn(int, const XMLListColumn&) {}
  virtual void AppendColumn(int, const XMLListColumn&) {}

 private:
  ITalvoraXML* receiver_ = nullptr;
  win::ComPtr<ITalvoraXML> translator_;
  int icon_format_ = kFormatNone;
  int icon_colours_ = kColoursTrue;
  int pending_image_ = -1;
  std::string item_element_name_;
  std::string namespace_;
  std::string controls_namespace_;
  std::string get_method_;
  std::string set_method_;
  std::vector<XMLListColumn> columns_;
  HiddenItemFilters filters_;
  TCounter<VirtualExclusiveAccess<FreeAccess>> nesting_{1};
  EventHandler* event_handler_ = nullptr;
  XMLComboControl* editor_ = nullptr;
  bool response_accepted_ = false;
  std::vector<std::string> column_names_;
};

}  // namespace XMLControl

#endif  // CONTROLS_XML_XML_CONTROL_H_
