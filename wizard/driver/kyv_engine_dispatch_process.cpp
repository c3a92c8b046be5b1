/*
 * Holds what one request needs on its way to the engine: the package, a copy of the engine
 * wrapper, the property bag and the status sink.
 */
#include "wizard/driver/kyv_engine_dispatch_process.h"

#include "wizard/driver/driver_status_event_handler.h"

KYVEngineDispatchProcess::KYVEngineDispatchProcess(const KYVEngineRequestPackagePtr& package)
    : ExecTalvoraProcess(3), package_(package) {}

KYVEngineDispatchProcess::~KYVEngineDispatchProcess() = default;

bool KYVEngineDispatchProcess::Initialize() {
  return ExecTalvoraProcess::Initialize();
}

bool KYVEngineDispatchProcess::Execute() {
  return ExecTalvoraProcess::Execute();
}

void KYVEngineDispatchProcess::Finish() {
  ExecTalvoraProcess::Finish();
}

void KYVEngineDispatchProcess::SetEngine(const KYVEngineWrapper& engine) {
  // Assigning into an existing wrapper keeps pointers obtained from GetEngine valid; a new one is
  // made only the first time.
  if (engine_)
    *engine_ = engine;
  else
    engine_ = std::make_unique<KYVEngineWrapper>(engine);
}

void KYVEngineDispatchProcess::SetStatusHandler(const DriverStatusEventHandlerPtr& handler) {
  status_handler_ = handler;
}

DriverStatusEventHandlerPtr KYVEngineDispatchProcess::GetStatusHandler() const {
  return status_handler_;
}
