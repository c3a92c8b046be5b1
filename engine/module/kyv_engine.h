// KYVEngine: the engine's COM object. A client hands it a status object to report through and
// drives it with SOAP requests (ITalvoraXML::ProcessXML, dispatched to the handler registered
// under the request's method name) or with a command line (IKYVEngine::DoCommand). Connection
// changes of the network layer reach its advised sinks as the Connected event.
//
// Every method holds the engine lock for its whole length and first starts the engine's services
// once (the options, log and network managers, the process runner); a start that fails leaves
// the object usable for a later attempt. The last release stops them again.
#ifndef ENGINE_MODULE_KYV_ENGINE_H_
#define ENGINE_MODULE_KYV_ENGINE_H_

#include <memory>

#include "engine/module/connection_state_notify.h"
#include "engine/module/kyv_engine_interfaces.h"
#include "engine/network/network_command.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "shared/memory/exclusive_access.h"
#include "shared/process/status.h"
#include "shared/request/response_policies.h"
#include "shared/request/talvora_xml_impl.h"

class ExecutorThread;
class TalvoraProcessRunner;

class KYVEngine : public win::ComObjectRoot,
                  public win::DispatchImpl<IKYVEngine>,
                  public TTalvoraXMLImpl<SOAPFaultResponsePolicy<ITalvoraXML>>,
                  public win::ConnectionPointContainerImpl,
                  public ConnectionStateNotify {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  KYVEngine();
  ~KYVEngine() override;
  win::HRESULT FinalConstruct();
  // The tear-down: stops what runs, deletes the runner and the executor, and drops this object's
  // use of the services.
  void FinalRelease();

  win::HRESULT get_Status(win::IUnknown** status) override;
  win::HRESULT put_Status(win::IUnknown* status) override;
  win::HRESULT DoCommand(win::BSTR bstrCommandLine, win::LONG* pbResult) override;

 protected:
  // Refuses an envelope beyond the limits of envelope_limits.h with a fault, before parsing it;
  // parses the envelope, checks the engine's namespace and hands the request to the handler
  // registered under its method name: S_OK, E_INVALIDARG for a text that is no envelope in the
  // engine's namespace, or the failure of the services' start.
  win::HRESULT HandleXML(win::BSTR xml, ITalvoraXML* receiver, bool* handled) override;
  void FireConnected(win::LONG connected) override;

 private:
  win::HRESULT EnsureInitialized();
  // The options, log and network managers, in this order; false (none left started) when one
  // raises ComException.
  static bool StartServices();
  static void StopServices();
  // Adopts the executor a request's handler left in its package.
  void AdoptExecutor(ExecutorThread* executor);

  win::ComPtr<win::IUnknown> marshaler_;
  StatusPtr status_;
  std::unique_ptr<ExecutorThread> executor_;
  std::unique_ptr<TalvoraProcessRunner> runner_;
  bool initialized_ = false;
  NetworkCommand connected_callback_;
  NetworkCommand disconnected_callback_;
  VirtualExclusiveAccess<CriticalSection> lock_;
  win::ConnectionPoint events_{this, DIID__IKYVEngineEvents};
};

#endif  // ENGINE_MODULE_KYV_ENGINE_H_
