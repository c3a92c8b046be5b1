// The combo control's request processes: Initialize, Get, Set and its response, Show, Select,
// Count and Clear, registered under their method names by RegisterComboRequests.
#ifndef CONTROLS_REQUEST_COMBO_PROCESSES_H_
#define CONTROLS_REQUEST_COMBO_PROCESSES_H_

#include "controls/request/process_parameters.h"
#include "controls/request/t_item_processes.h"
#include "controls/xml/t_soap_process.h"

class XMLComboControl;

namespace XMLControl {

using ComboSOAPPackage = TSOAPPackage<XMLComboControl>;
using ComboSOAPProcess = TSOAPProcess<XMLComboControl>;

// Makes the combo's prototypes: "InitializeCombo", "ShowComboItems", "SelectCombo",
// "CountCombo" and "ClearCombo" in the static registry, and the Get, Set and Set-response
// processes that each combo registers under its own method names. Once per process.
void RegisterComboRequests();

class InitializeComboProcess : public TClonedProcess<InitializeComboProcess, XMLComboControl>,
                               public InitializeProcessParameters {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
  bool AnsweredWithoutReceiver() const override { return true; }
};

class GetComboProcess : public TGetItemsProcess<GetComboProcess, XMLComboControl> {
 public:
  using TGetItemsProcess::TGetItemsProcess;
};

class SetComboProcess : public TSetItemsProcess<SetComboProcess, XMLComboControl> {
 public:
  using TSetItemsProcess::TSetItemsProcess;
};

class SetComboResponseProcess
    : public TSetResponseProcess<SetComboResponseProcess, XMLComboControl> {
 public:
  using TSetResponseProcess::TSetResponseProcess;
};

class ShowComboItemsProcess : public TShowItemsProcess<ShowComboItemsProcess, XMLComboControl> {
 public:
  using TShowItemsProcess::TShowItemsProcess;
};

class SelectComboProcess : public TClonedProcess<SelectComboProcess, XMLComboControl>,
                           public SelectProcessParameters {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
};

class CountComboProcess : public TCountItemsProcess<CountComboProcess, XMLComboControl> {
 public:
  using TCountItemsProcess::TCountItemsProcess;

  // Either filter means the current item.
  int CountIn(XMLComboControl& combo, int index);
};

class ClearComboProcess : public TClonedProcess<ClearComboProcess, XMLComboControl> {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
};

}  // namespace XMLControl

#endif  // CONTROLS_REQUEST_COMBO_PROCESSES_H_
