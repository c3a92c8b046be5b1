// The tree-list control's request processes: Initialize, Get, Set and its response, Show,
// Select, Count, Clear and the reply that fills a drop-down cell editor, registered under their
// method names by RegisterTreeListRequests. Select and Count act on the tree part.
#ifndef CONTROLS_REQUEST_TREELIST_PROCESSES_H_
#define CONTROLS_REQUEST_TREELIST_PROCESSES_H_

#include "controls/request/combo_processes.h"
#include "controls/request/process_parameters.h"
#include "controls/request/t_item_processes.h"
#include "controls/request/t_tree_processes.h"
#include "controls/treelist/xml_tree_list_control.h"
#include "controls/xml/t_soap_process.h"

namespace XMLControl {

// Makes the tree-list's prototypes: "InitializeTreeList", "ShowTreeListItems",
// "SelectTreeList", "CountTreeList" and "ClearTreeList" in the static registry, and the Get, Set,
// Set-response and drop-down reply processes that each tree-list registers under its own method
// names. Once per process.
void RegisterTreeListRequests();

class InitializeTreeListProcess
    : public TClonedProcess<InitializeTreeListProcess, XMLTreeListControl>,
      public InitializeProcessParameters {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
  bool AnsweredWithoutReceiver() const override { return true; }
};

class GetTreeListProcess : public TGetTreeProcess<GetTreeListProcess, XMLTreeListControl> {
 public:
  using TGetTreeProcess::TGetTreeProcess;
};

class SetTreeListProcess : public TSetTreeProcess<SetTreeListProcess, XMLTreeListControl> {
 public:
  using TSetTreeProcess::TSetTreeProcess;
};

class SetTreeListResponseProcess
    : public TSetResponseProcess<SetTreeListResponseProcess, XMLTreeListControl> {
 public:
  using TSetResponseProcess::TSetResponseProcess;
};

class ShowTreeListItemsProcess
    : public TShowItemsProcess<ShowTreeListItemsProcess, XMLTreeListControl> {
 public:
  using TShowItemsProcess::TShowItemsProcess;
};

class SelectTreeListProcess : public TSelectTreeProcess<SelectTreeListProcess, XMLTreeListControl> {
 public:
  using TSelectTreeProcess::TSelectTreeProcess;

  static XMLTreeControl& TreeOf(XMLTreeListControl& list) { return *list.GetTree(); }
  static void Reinitialize(XMLTreeListControl& list) { list.InitializeXML(); }

 protected:
  bool CanRun() const override { return GetWindow().GetTree() != nullptr; }
};

class CountTreeListProcess : public TCountTreeProcess<CountTreeListProcess, XMLTreeListControl> {
 public:
  using TCountTreeProcess::TCountTreeProcess;

  static XMLTreeControl& TreeOf(XMLTreeListControl& list) { return *list.GetTree(); }

 protected:
  bool CanRun() const override { return GetWindow().GetTree() != nullptr; }
};

class ClearTreeListProcess : public TClonedProcess<ClearTreeListProcess, XMLTreeListControl> {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  bool CanRun() const override { return GetWindow().GetTree() != nullptr; }
  void Run(XMLArchive& archive) override;
};

class TreeListGetComboResponseProcess
    : public TGetComboResponseProcess<TreeListGetComboResponseProcess,
                                      XMLTreeListControl,
                                      SetComboProcess,
                                      XMLComboControl> {
 public:
  using TGetComboResponseProcess::TGetComboResponseProcess;
};

}  // namespace XMLControl

#endif  // CONTROLS_REQUEST_TREELIST_PROCESSES_H_
