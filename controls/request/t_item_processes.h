// The request processes that act alike on the combo and the list (and, with their own item
// readers, on the trees): Get, Set, Set response, Show, and the reply that fills a drop-down cell
// editor. Window is the kind's window; it gives GetXMLControl, SerializeItems and ShowItems.
#ifndef CONTROLS_REQUEST_T_ITEM_PROCESSES_H_
#define CONTROLS_REQUEST_T_ITEM_PROCESSES_H_

#include <string>

#include "controls/request/process_parameters.h"
#include "controls/xml/request_parameters.h"
#include "controls/xml/t_soap_process.h"
#include "controls/xml/xml_control.h"
#include "controls/xml/xml_control_names.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {

// Answers with the items the request asks for; tree parameters fail with 87. Runs only with a
// receiver.
template <class Derived, class Window>
class TGetItemsProcess : public TClonedProcess<Derived, Window>, public GetProcessParameters {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  bool CanRun() const override { return this->GetReceiver() != nullptr; }
  void Run(XMLArchive& archive) override {
    RequestParameters parameters(archive);
    Read(parameters);
    if (parent_data_only || recurse)
      SOAPRequestProcess::RefuseParameters(archive);
  }
  void WriteAnswer(XMLArchive& answer) override {
    this->GetWindow().SerializeItems(answer, item_name, selected_only, format, colours,
                                     elements.empty() ? nullptr : &elements);
  }
};

// Reads the items of a peer's Set request or Get reply; the first element names the items.
template <class Derived, class Window>
class TSetItemsProcess : public TClonedProcess<Derived, Window> {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override {
    Window& window = this->GetWindow();
    const std::string element = archive.CurrentName();
    if (!element.empty())
      window.GetXMLControl().SetItemElementName(element);
    window.SerializeItems(archive, std::string(), false, XMLControlBase::kFormatNone,
                          XMLControlBase::kColoursTrue, nullptr);
  }
};

// The peer's answer to the control's own Set request: accepted unless it is a fault. Runs only
// without a receiver and answers nobody.
template <class Derived, class Window>
class TSetResponseProcess : public TClonedProcess<Derived, Window> {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  bool CanRun() const override { return this->GetReceiver() == nullptr; }
  void Run(XMLArchive&) override {
    this->GetWindow().GetXMLControl().SetResponseAccepted(!this->GetRequest().GetBody().HasFault());
  }
  bool AnsweredWithoutReceiver() const override { return true; }
};

// Hides the items whose ElementName has ElementValue (Hide true), or shows them again; a filter
// already in place, or one never set, changes nothing.
template <class Derived, class Window>
class TShowItemsProcess : public TClonedProcess<Derived, Window> {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override {
    RequestParameters parameters(archive);
    std::string element_name;
    std::string element_value;
    bool hide = false;
    parameters.Read(names::kElementName, element_name);
    parameters.Read(names::kElementValue, element_value);
    parameters.Read(names::kHide, hide);
    auto& xml = this->GetWindow().GetXMLControl();
    HiddenItemFilters& filters = xml.GetHiddenItemFilters();
    const std::string filter = element_name + "\\" + element_value;
    if (hide == (filters.GetFilters().count(filter) != 0))
      return;
    if (hide)
      filters.Add(filter);
    else
      filters.Remove(filter);
    xml.ShowItems(element_name, element_value, hide);
  }
};

// Counts a combo's or a list's items (Derived::CountIn counts on the window, for an index or -1);
// the tree flags fail with 87, and so does a name that no item has.
template <class Derived, class Window>
class TCountItemsProcess : public TClonedProcess<Derived, Window>, public CountProcessParameters {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override {
    RequestParameters parameters(archive);
    Read(parameters);
    if (parent_data_only || recurse || branches_only || leaves_only)
      SOAPRequestProcess::RefuseParameters(archive);
    Window& window = this->GetWindow();
    int index = -1;
    if (!item_name.empty()) {
      index = window.FindItem(item_name);
      if (index < 0)
        SOAPRequestProcess::RefuseParameters(archive);
    }
    count_ = static_cast<Derived*>(this)->CountIn(window, index);
  }
  void WriteAnswer(XMLArchive& answer) override {
    answer << XMLArchive::Tag(names::kCount) << count_;
  }

 private:
  int count_ = 0;
};

// The reply to a column's Fill request: read, as a Set on a combo, into the drop-down cell
// editor being filled. Runs only without a receiver and while an editor is being filled.
template <class Derived, class Window, class ComboSetProcess, class Combo>
class TGetComboResponseProcess : public TClonedProcess<Derived, Window> {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  bool CanRun() const override {
    return this->GetReceiver() == nullptr && this->GetWindow().GetXMLControl().GetEditor();
  }
  void Run(XMLArchive&) override {
    const TSOAPPackage<Combo> package{{},
                                      this->GetWindow().GetXMLControl().GetEditor(),
                                      &this->GetRequest(),
                                      this->GetPackage().status};
    ComboSetProcess fill(package);
    if (fill.Initialize())
      fill.Execute();
    fill.Finish();
    responded_ = fill.HasResponded();
  }
  bool AnsweredWithoutReceiver() const override { return responded_; }

 private:
  bool responded_ = false;
};

}  // namespace XMLControl

#endif  // CONTROLS_REQUEST_T_ITEM_PROCESSES_H_
