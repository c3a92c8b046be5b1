// The engine driver: the wizard's only road to the engine. It owns one engine object, a table of
// the request names it accepts with the processes that carry them out, a queue served by a
// thread of its own, a property bag where finished requests leave their results, and the sink of
// the engine status's events.
//
// Post queues a package for the queue thread; Send waits until everything queued so far has run,
// then runs the package on the calling thread. The engine object refuses a second call while one
// is in progress, so the calls of one driver are serialised by its engine's call lock.
#ifndef WIZARD_DRIVER_KYV_ENGINE_DRIVER_H_
#define WIZARD_DRIVER_KYV_ENGINE_DRIVER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/com/com_ptr.h"
#include "shared/memory/reference_counter.h"
#include "shared/process/queue_controller.h"
#include "shared/process/status.h"
#include "shared/values/value_property_manager.h"
#include "wizard/driver/kyv_engine_dispatch_process.h"
#include "wizard/driver/kyv_engine_request_package.h"

class ErrorTranslator;
class KYVEngineWrapper;
struct ITalvoraXML;

class KYVEngineDriver : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // The name of the driver the wizard attaches at start and runs an undo on.
  static constexpr char kDefaultName[] = "DefaultKYVEngineDriver";

  // Creates the engine object, starts the queue thread and registers the requests every driver
  // accepts; the driver kinds add their own.
  explicit KYVEngineDriver(const std::string& name);
  KYVEngineDriver(const KYVEngineDriver&) = delete;
  KYVEngineDriver& operator=(const KYVEngineDriver&) = delete;
  // Lets a running request finish, deletes the queued ones unrun, then releases the engine.
  ~KYVEngineDriver() override;

  // Queues the package's process; false when the name is not in the table, the package is
  // refused, or the queue does not run.
  virtual bool Post(const KYVEngineRequestPackagePtr& package);
  // Waits until the queue is idle, then runs the package's process on the calling thread: its
  // Execute result, false when no process could be made.
  virtual bool Send(const KYVEngineRequestPackagePtr& package);
  // Blocks until the queue is idle or the driver shuts down.
  virtual bool WaitUntilIdle();
  virtual bool IsSourceDriver() const { return false; }
  virtual bool IsDestinationDriver() const { return false; }

  // A later entry under an existing name replaces it.
  void AddRequest(const std::string& name, std::unique_ptr<KYVEngineDispatchCaller> caller);
  // The initialized process for the package's method (exact, case-sensitive name), given the
  // driver's engine, bag and status sink; null when the name is unknown or Initialize refuses.
  KYVEngineDispatchProcess* CreateDispatchProcess(const KYVEngineRequestPackagePtr& package);

  bool HasError() const;
  // The bag's "Error" translated; only after HasError.
  std::int32_t GetError(const ErrorTranslator& translator) const;
  bool IsMigrating() const;
  bool IsMigrated() const;
  bool IsMigratable() const;
  bool IsMultiUser() const;
  bool IsNamed(const std::string& name) const { return name_ == name; }
  const std::string& GetName() const { return name_; }
  // The engine's "Alive" answer.
  bool IsConnectionAlive();
  // The path with its environment variables expanded by the engine; the path unchanged when it
  // holds no "%" or the engine gives nothing.
  std::string ExpandEnvironmentPath(const std::string& path);

  KYVEngineWrapper* GetEngine() const { return engine_.get(); }
  win::ComPtr<ITalvoraXML> GetXMLInterface() const;
  StatusPtr GetStatus() const;
  void SetStatus(const StatusPtr& status);
  DriverStatusEventHandlerPtr GetStatusHandler() const;
  ValuePropertyManager& GetProperties() const { return *properties_; }
  void ClearProperties();

 private:
  bool HasTrue(const char* name) const;

  std::map<std::string, std::unique_ptr<KYVEngineDispatchCaller>> requests_;
  std::unique_ptr<TQueueController<KYVEngineDispatchProcess>> queue_;
  std::unique_ptr<ValuePropertyManager> properties_;
  std::unique_ptr<KYVEngineWrapper> engine_;
  std::string name_;
  DriverStatusEventHandlerPtr status_handler_;
};

using KYVEngineDriverPtr = ShareableReferenceCounterPtr<KYVEngineDriver>;

#endif  // WIZARD_DRIVER_KYV_ENGINE_DRIVER_H_
