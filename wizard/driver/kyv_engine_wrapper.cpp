/*
 * Wraps the engine's COM object: creates it when none is given, exchanges status objects with it
 * and passes it XML requests and command lines. Copies of a wrapper share the engine, the call
 * lock and the locked XML interface, so an XML call through one copy waits for an XML call through
 * another. The last COM result is kept per wrapper. Without an engine the calls return null or
 * false instead of failing hard.
 */
#include "wizard/driver/kyv_engine_wrapper.h"

#include <optional>
#include <utility>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/runtime.h"
#include "shared/request/soap_namespaces.h"
#include "shared/request/talvora_string_buffer.h"
#include "shared/request/talvora_xml_interface.h"

namespace {

// The engine's XML interface as the wrapper hands it on to whoever keeps it and calls it later
// (the translator of a control): each call holds the call lock, as the wrapper's own calls do.
class LockedEngineXML : public win::ComObjectRoot, public win::DispatchImpl<ITalvoraXML> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<LockedEngineXML, win::IUnknown, ITalvoraXML>(),
        win::InterfaceEntryOf<LockedEngineXML, win::IDispatch, ITalvoraXML>(),
        win::InterfaceEntryOf<LockedEngineXML, ITalvoraXML>(),
        {}};
    return map;
  }

  static win::ComPtr<ITalvoraXML> Create(win::ComPtr<ITalvoraXML> engine,
                                         std::shared_ptr<ExclusiveAccess> call_lock) {
    win::ComObject<LockedEngineXML>* object = nullptr;
    if (!engine || win::FAILED(win::ComObject<LockedEngineXML>::CreateInstance(&object)))
      return win::ComPtr<ITalvoraXML>();
    // Engine and lock are set before the pointer is handed out, since every method uses both
    // without a test.
    object->engine_ = std::move(engine);
    object->call_lock_ = std::move(call_lock);
    return win::ComPtr<ITalvoraXML>(object);
  }

  win::HRESULT get_Translator(ITalvoraXML** translator) override {
    AutoExclusiveAccess guard(*call_lock_);
    return engine_->get_Translator(translator);
  }
  win::HRESULT put_Translator(ITalvoraXML* translator) override {
    AutoExclusiveAccess guard(*call_lock_);
    return engine_->put_Translator(translator);
  }
  win::HRESULT ProcessXML(win::BSTR xml, ITalvoraXML* receiver) override {
    // The lock is held for the whole call, so anything the engine does with the receiver during it
    // happens under the lock.
    AutoExclusiveAccess guard(*call_lock_);
    return engine_->ProcessXML(xml, receiver);
  }

 private:
  win::ComPtr<ITalvoraXML> engine_;
  std::shared_ptr<ExclusiveAccess> call_lock_;
};

}  // namespace

KYVEngineWrapper::KYVEngineWrapper(IKYVEngine* engine)
    : engine_(engine), call_lock_(std::make_shared<VirtualExclusiveAccess<CriticalSection>>()) {
  // If creation fails, engine_ stays null and last_result_ holds the reason; the locked interface
  // is then null as well.
  if (!engine_)
    last_result_ = win::CoCreateInstance(CLSID_KYVEngine, nullptr, win::CLSCTX_INPROC_SERVER,
                                         IKYVEngine::kIid, engine_.ReleaseAndGetVoidAddressOf());
  locked_xml_ = LockedEngineXML::Create(EngineXML(), call_lock_);
}

KYVEngineWrapper::KYVEngineWrapper(const KYVEngineWrapper& other) = default;

// Takes over engine, lock and locked interface together, because the lock protects only callers
// that share it. The last result stays this wrapper's own.
KYVEngineWrapper& KYVEngineWrapper::operator=(const KYVEngineWrapper& other) {
  engine_ = other.engine_;
  call_lock_ = other.call_lock_;
  locked_xml_ = other.locked_xml_;
  return *this;
}

KYVEngineWrapper::~KYVEngineWrapper() = default;

StatusPtr KYVEngineWrapper::GetStatus() {
  if (!engine_)
    return StatusPtr();
  win::ComPtr<win::IUnknown> object;
  last_result_ = engine_->get_Status(object.ReleaseAndGetAddressOf());
  if (win::FAILED(last_result_) || !object)
    return StatusPtr();
  StatusPtr status(new Status(0, 100));
  // The new Status is attached to the object the engine returned; if that fails the caller gets
  // null, not an unattached status.
  if (!status->HookUnknown(object.Get()))
    return StatusPtr();
  return status;
}

bool KYVEngineWrapper::PutStatus(const StatusPtr& status) {
  if (!engine_ || !status)
    return false;
  // A status that is not hooked yet is hooked first, before its COM object is requested for the
  // engine.
  if (!status->IsHooked())
    status->Hook(nullptr);
  win::ComPtr<win::IUnknown> object;
  status->GetCOMUnknown(object.ReleaseAndGetAddressOf());
  last_result_ = engine_->put_Status(object.Get());
  return win::SUCCEEDED(last_result_);
}

bool KYVEngineWrapper::ProcessXML(const std::string& request, std::string* reply) {
  const win::UniqueBstr text(win::AnsiToBstr(request));
  Talvora::TalvoraStringBuffer buffer;
  const win::ComPtr<ITalvoraXML> receiver = buffer.GetReceiver();
  if (!buffer.IsValid() || !receiver)
    return false;
  // Uses the engine's own interface, not the locked one, because the lock is taken below and the
  // locked one would take it again.
  const win::ComPtr<ITalvoraXML> xml = EngineXML();
  if (!xml)
    return false;
  {
    // The block ends the lock right after the engine call, so converting the reply does not hold
    // up other callers.
    AutoExclusiveAccess guard(GetCallLock());
    last_result_ = xml->ProcessXML(text.Get(), receiver.Get());
  }
  if (win::FAILED(last_result_))
    return false;
  const win::UniqueBstr answer = buffer.GetText();
  const std::optional<std::string> ansi = win::BstrToAnsi(answer.Get());
  // A reply that cannot be converted counts as failure, and the caller's string is left as it was.
  // Passing null for reply just drops the text.
  if (!ansi)
    return false;
  if (reply)
    *reply = *ansi;
  return true;
}

bool KYVEngineWrapper::DoCommand(const std::string& command_line) {
  if (!engine_)
    return false;
  const win::UniqueBstr text(win::AnsiToBstr(command_line));
  // Starts at 0, so a failed call that leaves it untouched returns false; the COM error itself is
  // in last_result_.
  win::LONG result = 0;
  last_result_ = engine_->DoCommand(text.Get(), &result);
  return result != 0;
}

win::ComPtr<ITalvoraXML> KYVEngineWrapper::GetXMLInterface() const {
  // Hands out the same object each time, or null. It holds its own references to engine and lock,
  // so it stays usable after this wrapper is gone.
  return locked_xml_;
}

win::ComPtr<ITalvoraXML> KYVEngineWrapper::EngineXML() const {
  // Stays null when there is no engine or it does not offer the interface; last_result_ does not
  // record this query.
  win::ComPtr<ITalvoraXML> xml;
  if (engine_)
    engine_->QueryInterface(ITalvoraXML::kIid, xml.ReleaseAndGetVoidAddressOf());
  return xml;
}

win::ComPtr<IKYVEngine> KYVEngineWrapper::GetEngine() const {
  return engine_;
}

win::ComPtr<win::IUnknown> KYVEngineWrapper::GetUnknown() const {
  return win::ComPtr<win::IUnknown>(engine_.Get());
}

std::string KYVEngineWrapper::GetNamespace() {
  // The same namespace the SOAP factory gives to the envelopes of XML packages.
  return kKYVEngineNamespace;
}
