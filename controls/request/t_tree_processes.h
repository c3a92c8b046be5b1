// The request processes that act alike on the tree and on the tree part of the tree-list: Get,
// Set, Select and Count. Window is the kind's window; Derived::TreeOf (window) gives its
// XMLTreeControl; the window gives GetXMLControl and Serialize.
#ifndef CONTROLS_REQUEST_T_TREE_PROCESSES_H_
#define CONTROLS_REQUEST_T_TREE_PROCESSES_H_

#include <string>

#include "controls/request/process_parameters.h"
#include "controls/tree/xml_tree_control.h"
#include "controls/window/control_messages.h"
#include "controls/xml/request_parameters.h"
#include "controls/xml/t_soap_process.h"
#include "controls/xml/xml_control.h"
#include "controls/xml/xml_control_names.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {

// Answers with the subtree the request asks for. Runs only with a receiver.
template <class Derived, class Window>
class TGetTreeProcess : public TClonedProcess<Derived, Window>, public GetProcessParameters {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  bool CanRun() const override { return this->GetReceiver() != nullptr; }
  void Run(XMLArchive& archive) override {
    RequestParameters parameters(archive);
    Read(parameters);
  }
  void WriteAnswer(XMLArchive& answer) override {
    this->GetWindow().Serialize(answer, item_name, parent_data_only, selected_only, recurse, format,
                                colours, elements.empty() ? nullptr : &elements);
  }
};

// Reads the items of a peer's Set request or Get reply below ParentPath, their subtrees too;
// the first element after ParentPath names the items.
template <class Derived, class Window>
class TSetTreeProcess : public TClonedProcess<Derived, Window> {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override {
    Window& window = this->GetWindow();
    std::string path;
    if (archive.CurrentName() == names::kParentPath)
      archive >> XMLArchive::Tag(names::kParentPath) >> path;
    const std::string element = archive.CurrentName();
    if (!element.empty())
      window.GetXMLControl().SetItemElementName(element);
    window.Serialize(archive, path, false, false, true, XMLControlBase::kFormatNone,
                     XMLControlBase::kColoursTrue, nullptr);
  }
};

// Checks or unchecks (and highlights) the item at Path, or every item for an empty path. A
// path not loaded yet, in a tree that fills itself and keeps its selection (0x110), is kept
// and applied once the item has been loaded.
template <class Derived, class Window>
class TSelectTreeProcess : public TClonedProcess<Derived, Window>, public SelectProcessParameters {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override {
    RequestParameters parameters(archive);
    Read(parameters);
    XMLTreeControl& tree = Derived::TreeOf(this->GetWindow());
    const win::HTREEITEM item = tree.FindItem(item_name);
    constexpr win::DWORD kKeepsPending =
        talvora_style::kFillsItself | talvora_style::kRemembersExpansion;
    if (item_index >= 0 || (!item && (tree.GetStyleFlags() & kKeepsPending) != kKeepsPending))
      SOAPRequestProcess::RefuseParameters(archive);
    tree.SetUserToggle();
    if (item == win::TVI_ROOT) {
      tree.CheckAll(select);
    } else if (item) {
      tree.SetItemCheck(item, select ? check_state::kChecked : check_state::kUnchecked, true);
      // The top level alone does not see a change deeper down.
      if (const win::HTREEITEM parent = tree.GetParentItem(item))
        tree.UpdateStateFromChildren(parent);
      tree.RecomputeTopLevel();
      if (hilite)
        tree.SelectItem(item, talvora_select::kScrollToTop | talvora_select::kMakeSelected);
    } else {
      win::DWORD flags = select ? talvora_select::kCheck : talvora_select::kUncheck;
      if (hilite)
        flags |= talvora_select::kScrollToTop | talvora_select::kMakeSelected;
      tree.SetSavedSelection(item_name, flags);
      Derived::Reinitialize(this->GetWindow());
    }
  }
};

// Counts by the tree's rules; a path that names no item fails with 87.
template <class Derived, class Window>
class TCountTreeProcess : public TClonedProcess<Derived, Window>, public CountProcessParameters {
 public:
  using TClonedProcess<Derived, Window>::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override {
    RequestParameters parameters(archive);
    Read(parameters);
    XMLTreeControl& tree = Derived::TreeOf(this->GetWindow());
    const win::HTREEITEM item = tree.FindItem(item_name);
    if (!item)
      SOAPRequestProcess::RefuseParameters(archive);
    count_ = tree.CountItems(item, parent_data_only, hilited_only, selected_only, branches_only,
                             leaves_only, recurse);
  }
  void WriteAnswer(XMLArchive& answer) override {
    answer << XMLArchive::Tag(names::kCount) << count_;
  }

 private:
  int count_ = 0;
};

}  // namespace XMLControl

#endif  // CONTROLS_REQUEST_T_TREE_PROCESSES_H_
