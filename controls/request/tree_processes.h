// The tree control's request processes: Initialize, Get, Set and its response, Show, Select,
// Count, Clear and the reply that fills a drop-down cell editor, registered under their method
// names by RegisterTreeRequests.
#ifndef CONTROLS_REQUEST_TREE_PROCESSES_H_
#define CONTROLS_REQUEST_TREE_PROCESSES_H_

#include "controls/request/combo_processes.h"
#include "controls/request/process_parameters.h"
#include "controls/request/t_item_processes.h"
#include "controls/request/t_tree_processes.h"
#include "controls/xml/t_soap_process.h"

class XMLTreeControl;

namespace XMLControl {

// Makes the tree's prototypes: "InitializeTree", "ShowTreeItems", "SelectTree", "CountTree" and
// "ClearTree" in the static registry, and the Get, Set, Set-response and drop-down reply
// processes that each tree registers under its own method names. Once per process.
void RegisterTreeRequests();

class InitializeTreeProcess : public TClonedProcess<InitializeTreeProcess, XMLTreeControl>,
                              public InitializeProcessParameters {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
  bool AnsweredWithoutReceiver() const override { return true; }
};

class GetTreeProcess : public TGetTreeProcess<GetTreeProcess, XMLTreeControl> {
 public:
  using TGetTreeProcess::TGetTreeProcess;
};

class SetTreeProcess : public TSetTreeProcess<SetTreeProcess, XMLTreeControl> {
 public:
  using TSetTreeProcess::TSetTreeProcess;
};

class SetTreeResponseProcess : public TSetResponseProcess<SetTreeResponseProcess, XMLTreeControl> {
 public:
  using TSetResponseProcess::TSetResponseProcess;
};

class ShowTreeItemsProcess : public TShowItemsProcess<ShowTreeItemsProcess, XMLTreeControl> {
 public:
  using TShowItemsProcess::TShowItemsProcess;
};

class SelectTreeProcess : public TSelectTreeProcess<SelectTreeProcess, XMLTreeControl> {
 public:
  using TSelectTreeProcess::TSelectTreeProcess;

  static XMLTreeControl& TreeOf(XMLTreeControl& tree) { return tree; }
  static void Reinitialize(XMLTreeControl& tree);
};

class CountTreeProcess : public TCountTreeProcess<CountTreeProcess, XMLTreeControl> {
 public:
  using TCountTreeProcess::TCountTreeProcess;

  static XMLTreeControl& TreeOf(XMLTreeControl& tree) { return tree; }
};

class ClearTreeProcess : public TClonedProcess<ClearTreeProcess, XMLTreeControl> {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
};

class TreeGetComboResponseProcess : public TGetComboResponseProcess<TreeGetComboResponseProcess,
                                                                    XMLTreeControl,
                                                                    SetComboProcess,
                                                                    XMLComboControl> {
 public:
  using TGetComboResponseProcess::TGetComboResponseProcess;
};

}  // namespace XMLControl

#endif  // CONTROLS_REQUEST_TREE_PROCESSES_H_
