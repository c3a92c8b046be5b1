// The processes that carry one request package to the engine, the table entries that create them,
// and the wrapper that makes sure an initialized process is finished exactly once.
#ifndef WIZARD_DRIVER_KYV_ENGINE_DISPATCH_PROCESS_H_
#define WIZARD_DRIVER_KYV_ENGINE_DISPATCH_PROCESS_H_

#include <memory>

#include "shared/memory/reference_counter.h"
#include "shared/process/talvora_process.h"
#include "wizard/driver/kyv_engine_request_package.h"
#include "wizard/driver/kyv_engine_wrapper.h"

class DriverStatusEventHandler;
class ValuePropertyManager;

using DriverStatusEventHandlerPtr = ShareableReferenceCounterPtr<DriverStatusEventHandler>;

// Runs on whatever thread calls Execute. The driver gives it a copy of its engine wrapper (which
// keeps the engine object alive while the process exists), its property bag and its status sink.
class KYVEngineDispatchProcess : public ExecTalvoraProcess {
 public:
  explicit KYVEngineDispatchProcess(const KYVEngineRequestPackagePtr& package);
  ~KYVEngineDispatchProcess() override;

  bool Initialize() override;
  bool Execute() override;
  void Finish() override;

  KYVEngineRequestPackagePtr GetPackage() const { return package_; }
  void SetEngine(const KYVEngineWrapper& engine);
  KYVEngineWrapper* GetEngine() const { return engine_.get(); }
  void SetProperties(ValuePropertyManager* properties) { properties_ = properties; }
  ValuePropertyManager* GetProperties() const { return properties_; }
  void SetStatusHandler(const DriverStatusEventHandlerPtr& handler);
  DriverStatusEventHandlerPtr GetStatusHandler() const;

 private:
  KYVEngineRequestPackagePtr package_;
  std::unique_ptr<KYVEngineWrapper> engine_;
  ValuePropertyManager* properties_ = nullptr;
  DriverStatusEventHandlerPtr status_handler_;
};

// One process class T with the guarantee that, once T's Initialize succeeded, T's Finish runs
// exactly once: after Execute, or when the process is deleted without having run.
template <class T>
class ControlDispatchProcess : public T {
 public:
  explicit ControlDispatchProcess(const KYVEngineRequestPackagePtr& package) : T(package) {}
  ~ControlDispatchProcess() override {
    if (this->IsInitialized() && !finished_)
      Finish();
  }

  bool Execute() override {
    const bool result = T::Execute();
    Finish();
    return result;
  }
  void Finish() override {
    T::Finish();
    finished_ = true;
  }

 private:
  bool finished_ = false;
};

// One entry of a driver's request-name table.
class KYVEngineDispatchCaller {
 public:
  using Creator = KYVEngineDispatchProcess* (*)(const KYVEngineRequestPackagePtr& package);

  explicit KYVEngineDispatchCaller(Creator creator) : creator_(creator) {}
  virtual ~KYVEngineDispatchCaller() = default;

  KYVEngineDispatchProcess* Create(const KYVEngineRequestPackagePtr& package) const {
    return creator_(package);
  }

 private:
  Creator creator_;
};

// The table entry whose processes are ControlDispatchProcess<T>.
template <class T>
std::unique_ptr<KYVEngineDispatchCaller> MakeDispatchCaller() {
  return std::make_unique<KYVEngineDispatchCaller>(
      [](const KYVEngineRequestPackagePtr& package) -> KYVEngineDispatchProcess* {
        return new ControlDispatchProcess<T>(package);
      });
}

#endif  // WIZARD_DRIVER_KYV_ENGINE_DISPATCH_PROCESS_H_
