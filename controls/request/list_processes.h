// The list control's request processes: Initialize, Get, Set and its response, Show, Select,
// Count, Clear and the reply that fills a drop-down cell editor, registered under their method
// names by RegisterListRequests.
#ifndef CONTROLS_REQUEST_LIST_PROCESSES_H_
#define CONTROLS_REQUEST_LIST_PROCESSES_H_

#include "controls/request/combo_processes.h"
#include "controls/request/process_parameters.h"
#include "controls/request/t_item_processes.h"
#include "controls/xml/t_soap_process.h"

class XMLListControl;

namespace XMLControl {

using ListSOAPPackage = TSOAPPackage<XMLListControl>;
using ListSOAPProcess = TSOAPProcess<XMLListControl>;

// Makes the list's prototypes: "InitializeList", "ShowListItems", "SelectList", "CountList" and
// "ClearList" in the static registry, and the Get, Set, Set-response and drop-down reply
// processes that each list registers under its own method names. Once per process.
void RegisterListRequests();

class InitializeListProcess : public TClonedProcess<InitializeListProcess, XMLListControl>,
                              public InitializeProcessParameters {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
  bool AnsweredWithoutReceiver() const override { return true; }
};

class GetListProcess : public TGetItemsProcess<GetListProcess, XMLListControl> {
 public:
  using TGetItemsProcess::TGetItemsProcess;
};

class SetListProcess : public TSetItemsProcess<SetListProcess, XMLListControl> {
 public:
  using TSetItemsProcess::TSetItemsProcess;
};

class SetListResponseProcess : public TSetResponseProcess<SetListResponseProcess, XMLListControl> {
 public:
  using TSetResponseProcess::TSetResponseProcess;
};

class ShowListItemsProcess : public TShowItemsProcess<ShowListItemsProcess, XMLListControl> {
 public:
  using TShowItemsProcess::TShowItemsProcess;
};

class SelectListProcess : public TClonedProcess<SelectListProcess, XMLListControl>,
                          public SelectProcessParameters {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
};

class CountListProcess : public TCountItemsProcess<CountListProcess, XMLListControl> {
 public:
  using TCountItemsProcess::TCountItemsProcess;

  int CountIn(XMLListControl& list, int index);
};

class ClearListProcess : public TClonedProcess<ClearListProcess, XMLListControl> {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
};

class ListGetComboResponseProcess : public TGetComboResponseProcess<ListGetComboResponseProcess,
                                                                    XMLListControl,
                                                                    SetComboProcess,
                                                                    XMLComboControl> {
 public:
  using TGetComboResponseProcess::TGetComboResponseProcess;
};

}  // namespace XMLControl

#endif  // CONTROLS_REQUEST_LIST_PROCESSES_H_
