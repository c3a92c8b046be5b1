/*
 * Turns COM calls into engine work. The entry points take the lock, let EnsureInitialized start
 * the services on first use and then report through status_, which a client may swap. A command
 * line runs to its end inside DoCommand. A SOAP request becomes a package of executor, status and
 * reply path, goes to the handler registered for its method and may come back with another
 * executor, which the engine then owns. FinalRelease cancels the work still running and takes
 * everything down in the reverse order of the start.
 */
#include "engine/module/kyv_engine.h"

#include <mutex>
#include <string>

#include "engine/accounts/explorer_shutdown.h"
#include "engine/dispatch/kyv_soap_transaction.h"
#include "engine/dispatch/process_package.h"
#include "engine/dispatch/registerable_process.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/server_connection_process.h"
#include "engine/module/hooked_status.h"
#include "engine/module/kyv_engine_dll.h"
#include "engine/module/quor_clsid_validator.h"
#include "engine/network/connection.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_manager.h"
#include "engine/network/quor_protocol.h"
#include "engine/request/do_command_process.h"
#include "engine/request/log_options.h"
#include "engine/request/options_manager.h"
#include "engine/request/quor_command_line_info.h"
#include "engine/request/running_operations.h"
#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"
#include "platform/win/error.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/errors/com_exception.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log_manager.h"
#include "shared/process/process_runner.h"
#include "shared/request/envelope_limits.h"
#include "shared/xml/soap_envelope.h"

namespace {

constexpr win::UINT kNamespaceString = 9834;

// Reads from the resource handle that KYVEngineDLL sets, so that object must exist first; a string
// that cannot be loaded gives an empty namespace.
std::string EngineNamespace() {
  return win::LoadStringText(mfc::AfxGetResourceHandle(), kNamespaceString).value_or(std::string());
}

// The side of the current executor, which the connection handshake checks.
ExecutorRole CurrentExecutorRole() {
  const ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  // The source flag is asked first, so an executor with both flags set counts as the source.
  if (executor && executor->GetFlag(ExecutorThread::kSourceSide))
    return ExecutorRole::kSource;
  if (executor && executor->GetFlag(ExecutorThread::kDestinationSide))
    return ExecutorRole::kDestination;
  return ExecutorRole::kNone;
}

// The connection of the current executor's peer machine, which the protocols talk over.
Connection* CurrentExecutorConnection() {
  const ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  return executor ? executor->GetConnection() : nullptr;
}

// /W: the source of a connection, the command line's password as the connection password.
std::unique_ptr<ExecTalvoraProcess> MakeServerConnection(const StatusPtr& status,
                                                         const QuorCommandLineInfo& line) {
  // Without an options manager the password is dropped and the process is made all the same.
  if (OptionsManager* options = OptionsManager::GetInstance()) {
    const std::string password = line.GetPassword();
    // An empty password is stored too, so that one left by an earlier command line is not used
    // again.
    options->SetConnectionPassword(
        password.empty() ? EncryptedString()
                         : EncryptedString(password, options->GetCipher(), options->GetKey()));
  }
  return std::make_unique<ServerConnectionProcess>(status, true);
}

}  // namespace

const win::InterfaceEntry* KYVEngine::InterfaceMap() {
  // Several bases derive from IUnknown, so the first two entries name IKYVEngine as the path to
  // take. IMarshal is answered by the aggregated marshaler, and the empty entry ends the table.
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<KYVEngine, win::IUnknown, IKYVEngine>(),
      win::InterfaceEntryOf<KYVEngine, win::IDispatch, IKYVEngine>(),
      win::InterfaceEntryOf<KYVEngine, IKYVEngine>(),
      win::InterfaceEntryOf<KYVEngine, ITalvoraXML>(),
      win::AggregateEntryOf<KYVEngine, win::IMarshal, &KYVEngine::marshaler_>(),
      win::InterfaceEntryOf<KYVEngine, win::IConnectionPointContainer>(),
      {}};
  return map;
}

KYVEngine::KYVEngine() {
  // Comes first because it sets the resource handle and makes the module's registrations, which
  // later calls build on.
  KYVEngineDLL::Get();
  status_ = StatusPtr(new HookedStatus);
  AddConnectionPoint(&events_);
}

KYVEngine::~KYVEngine() = default;

win::HRESULT KYVEngine::FinalConstruct() {
  // The marshaler is aggregated, with this object as its outer unknown. It lets other apartments
  // of the process call the object directly, so calls can arrive on several threads at once and
  // lock_ has to serialise them.
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void KYVEngine::FinalRelease() {
  if (initialized_) {
    // Both commands point to this object, so they must leave the global lists before it is
    // destroyed.
    RemoveGlobalConnectedCommand(connected_callback_);
    RemoveGlobalDisconnectedCommand(disconnected_callback_);
    // Only an operation still running finishes the status; with none, waiting would never end.
    status_->SetCancelled(true);
    // The wait has no time limit, so a running operation has to end once it is cancelled. The
    // runner and the executor are deleted only after it.
    WaitForRunningOperation(status_, win::INFINITE);
    runner_.reset();
    executor_.reset();
    StopServices();
    initialized_ = false;
  }
  marshaler_ = nullptr;
}

win::HRESULT KYVEngine::get_Status(win::IUnknown** status) {
  AutoExclusiveAccess guard(lock_);
  // Even this read starts the services, so a client's first call can fail here before its argument
  // is looked at.
  if (const win::HRESULT hr = EnsureInitialized(); win::FAILED(hr))
    return hr;
  if (!status || *status)
    return win::E_INVALIDARG;
  return status_->GetCOMUnknown(status) ? win::S_OK : win::E_FAIL;
}

win::HRESULT KYVEngine::put_Status(win::IUnknown* status) {
  AutoExclusiveAccess guard(lock_);
  if (const win::HRESULT hr = EnsureInitialized(); win::FAILED(hr))
    return hr;
  if (!status)
    return win::S_OK;
  // The object is tried on a new status first; one that does not hook leaves the old status_ in
  // use.
  StatusPtr hooked(new HookedStatus(status));
  if (!hooked->IsHooked())
    return win::E_INVALIDARG;
  status_ = hooked;
  return win::S_OK;
}

win::HRESULT KYVEngine::DoCommand(win::BSTR bstrCommandLine, win::LONG* pbResult) {
  AutoExclusiveAccess guard(lock_);
  if (const win::HRESULT hr = EnsureInitialized(); win::FAILED(hr))
    return hr;
  // Clears what an earlier command left, so that the code and text read afterwards belong to this
  // one.
  status_->Reset();
  DoCommandProcess process(status_, win::BstrToAnsi(bstrCommandLine).value_or(std::string()));
  win::LONG result = 0;
  // Kept when the line does not parse: "/W /W" leaves result 0, error code 87 and, further down,
  // the parser's text "/W used more than once".
  win::HRESULT hr = win::E_INVALIDARG;
  if (process.Initialize()) {
    result = process.Execute() ? 1 : 0;
    process.Finish();
    // S_FALSE passes a FAILED test as success, so a client has to compare with S_OK or read
    // pbResult to notice a failed run.
    hr = result ? win::S_OK : win::S_FALSE;
  } else {
    status_->SetErrorCode(win::ERROR_INVALID_PARAMETER);
  }
  status_->SetFinished(true);
  // Finishing empties the texts: the parser's reason, or the run's own text for its failure, is
  // shown once the status is finished.
  if (hr == win::E_INVALIDARG)
    status_->SetStatusText(QuorCommandLineInfo::GetInstance().GetErrorText());
  else if (result == 0 && !process.GetFailureText().empty())
    status_->SetStatusText(process.GetFailureText());
  if (pbResult)
    *pbResult = result;
  return hr;
}

// `handled` becomes true for a refused envelope and for a method with a registered handler, even
// when that handler's Initialize fails. For an unknown method it stays false while the result is
// S_OK, which leaves the answer to the caller.
win::HRESULT KYVEngine::HandleXML(win::BSTR xml, ITalvoraXML* receiver, bool* handled) {
  *handled = false;
  // Checked before the lock and the parser: an envelope beyond the limits holds up nobody.
  if (EnvelopeCheck check = CheckEnvelope(xml); check.refusal != EnvelopeRefusal::kNone) {
    *handled = true;
    // A method whose namespace was cut off is answered in the engine's own.
    if (check.method_namespace.empty())
      check.method_namespace = EngineNamespace();
    const win::UniqueBstr reply = MakeEnvelopeRefusalReply(check);
    if (receiver && reply.Get())
      receiver->ProcessXML(reply.Get(), nullptr);
    // The refusal itself went to the receiver as the reply, so the call counts as done.
    return win::S_OK;
  }
  AutoExclusiveAccess guard(lock_);
  if (const win::HRESULT hr = EnsureInitialized(); win::FAILED(hr))
    return hr;
  SOAPEnvelope envelope(win::BstrToAnsi(xml).value_or(std::string()));
  if (!envelope.IsValid())
    return win::E_INVALIDARG;
  SOAPBody& body = envelope.GetBody();
  if (StringUtility::CompareNoCase(body.GetMethodNamespace(), EngineNamespace()) != 0)
    return win::E_INVALIDARG;
  // The package gets a plain pointer, while executor_ remains the owner until AdoptExecutor
  // compares the two below.
  ProcessPackagePtr package(new ProcessPackage(
      executor_.get(), status_, std::make_unique<KYVSOAPTransaction>(envelope, receiver)));
  if (RegisterableProcess* handler =
          RequestRegistry::GetInstance().Create(body.GetMethodName(false), package)) {
    *handled = true;
    // A handler that initialises is given up to RunOn and must not be touched again; one that
    // fails was never handed over, so it is deleted here.
    if (handler->Initialize())
      handler->RunOn(*runner_);
    else
      delete handler;
  }
  AdoptExecutor(package->GetExecutor());
  return win::S_OK;
}

void KYVEngine::FireConnected(win::LONG connected) {
  // A VT_I4 variant owns no memory, so no VariantClear has to follow the call.
  win::VARIANT argument;
  win::VariantInit(&argument);
  argument.vt = win::VT_I4;
  argument.lVal = connected;
  events_.FireInvoke(kConnectedDispid, &argument, 1);
}

// Callers hold lock_, so two first calls cannot both start the services. The flag is set last:
// after a failure it is still false, and the next call tries the whole start again.
win::HRESULT KYVEngine::EnsureInitialized() {
  if (initialized_)
    return win::S_OK;
  if (!QuorCLSIDValidator().RequiredClassesPresent())
    return win::E_FAIL;
  // The status object of a status server that was registered only after construction.
  if (!status_->IsHooked())
    status_->Hook(nullptr);
  status_->SetFinished(true);
  if (!StartServices())
    return win::E_FAIL;
  runner_ = std::make_unique<TalvoraProcessRunner>();
  // The casts choose the interface, and so the event, that each command stands for. Both are kept
  // as members because FinalRelease needs them again to remove them.
  connected_callback_ = NetworkCommand(static_cast<IConnected*>(this));
  disconnected_callback_ = NetworkCommand(static_cast<IDisconnected*>(this));
  AddGlobalConnectedCommand(connected_callback_);
  AddGlobalDisconnectedCommand(disconnected_callback_);
  ExplorerShutdown::RestoreInterruptedRestart();
  initialized_ = true;
  return win::S_OK;
}

bool KYVEngine::StartServices() {
  // The log manager applies the log options through the binding, which must be in place before
  // either manager starts.
  static std::once_flag log_options_installed;
  // Once for the process, not for each engine or each repeated start.
  std::call_once(log_options_installed, &LogOptions::Install);
  // Counts the managers that are up, so that a failure undoes just those: if the log manager
  // throws, it is 1 and only the options are undone; if the network manager throws, it is 2 and
  // both are.
  int started = 0;
  try {
    OptionsManager::Initialize();
    ++started;
    LogManager::Initialize();
    ++started;
    // The network layer gets functions instead of values, because the current executor can change
    // between connections.
    SetExecutorRoleSource(&CurrentExecutorRole);
    SetExecutorConnectionSource(&CurrentExecutorConnection);
    DoCommandProcess::SetMaker(DoCommandProcess::kServerConnection, &MakeServerConnection);
    InitializeNetworkManager();
    return true;
  } catch (const ComException&) {
  }
  if (started > 1)
    LogManager::Terminate();
  if (started > 0)
    OptionsManager::Uninitialize();
  return false;
}

void KYVEngine::StopServices() {
  if (LogManager* logs = LogManager::GetInstance()) {
    // A log that cannot be closed must not keep the managers below from being released.
    try {
      logs->CloseLogs();
    } catch (const ComException&) {
    }
  }
  ReleaseNetworkManager();
  LogManager::Terminate();
  OptionsManager::Uninitialize();
}

// An unchanged pointer needs nothing. For a new one ownership is dropped before the reset, which
// would otherwise delete the old executor a second time. Null is adopted as well and leaves the
// engine without an executor.
void KYVEngine::AdoptExecutor(ExecutorThread* executor) {
  if (executor == executor_.get())
    return;
  // The handler that replaced the executor deleted the one it found.
  static_cast<void>(executor_.release());
  executor_.reset(executor);
}
