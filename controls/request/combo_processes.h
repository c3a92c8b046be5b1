// The combo control's request processes: Initialize, Get, Set and its response, Show, Select,
// Count and Clear, registered under their method names by RegisterComboRequests.
#ifndef CONTROLS_REQUEST_COMBO_PROCESSES_H_
#define CONTROLS_REQUEST_COMBO_PROCESSES_H_

#include "controls/request/process_parameters.h"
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

class GetComboProcess : public TClonedProcess<GetComboProcess, XMLComboControl>,
                        public GetProcessParameters {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  // Only with a receiver.
  bool CanRun() const override;
  void Run(XMLArchive& archive) override;
  void WriteAnswer(XMLArchive& answer) override;
};

class SetComboProcess : public TClonedProcess<SetComboProcess, XMLComboControl> {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
};

class SetComboResponseProcess : public TClonedProcess<SetComboResponseProcess, XMLComboControl> {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  // Only without a receiver.
  bool CanRun() const override;
  void Run(XMLArchive& archive) override;
  bool AnsweredWithoutReceiver() const override { return true; }
};

class ShowComboItemsProcess : public TClonedProcess<ShowComboItemsProcess, XMLComboControl> {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
};

class SelectComboProcess : public TClonedProcess<SelectComboProcess, XMLComboControl>,
                           public SelectProcessParameters {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
};

class CountComboProcess : public TClonedProcess<CountComboProcess, XMLComboControl>,
                          public CountProcessParameters {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
  void WriteAnswer(XMLArchive& answer) override;

 private:
  int count_ = 0;
};

class ClearComboProcess : public TClonedProcess<ClearComboProcess, XMLComboControl> {
 public:
  using TClonedProcess::TClonedProcess;

 protected:
  void Run(XMLArchive& archive) override;
};

}  // namespace XMLControl

#endif  // CONTROLS_REQUEST_COMBO_PROCESSES_H_
