// The SOAP transaction of one package: its request envelope goes to the engine, the reply is
// parsed as an envelope and read back into the package. Every request's process derives from it.
#ifndef WIZARD_DRIVER_GENERIC_DISPATCH_PROCESS_H_
#define WIZARD_DRIVER_GENERIC_DISPATCH_PROCESS_H_

#include "wizard/driver/kyv_engine_dispatch_process.h"

class GenericDispatchProcess : public KYVEngineDispatchProcess {
 public:
  using KYVEngineDispatchProcess::KYVEngineDispatchProcess;

  // Ready only when the package's request is complete: an incomplete package is never sent.
  bool Initialize() override;
  // False when the engine call fails or the reply is no envelope with a method element (the
  // package then stays sent, its reply empty); else the package's IsReplyComplete after reading.
  bool Execute() override;
  void Finish() override;
};

#endif  // WIZARD_DRIVER_GENERIC_DISPATCH_PROCESS_H_
