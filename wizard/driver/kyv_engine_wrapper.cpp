#include "wizard/driver/kyv_engine_wrapper.h"

#include <optional>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "shared/request/soap_namespaces.h"
#include "shared/request/talvora_string_buffer.h"
#include "shared/request/talvora_xml_interface.h"

KYVEngineWrapper::KYVEngineWrapper(IKYVEngine* engine)
    : engine_(engine), call_lock_(std::make_shared<VirtualExclusiveAccess<CriticalSection>>()) {
  if (!engine_)
    last_result_ = win::CoCreateInstance(CLSID_KYVEngine, nullptr, win::CLSCTX_INPROC_SERVER,
                                         IKYVEngine::kIid, engine_.ReleaseAndGetVoidAddressOf());
}

KYVEngineWrapper::KYVEngineWrapper(const KYVEngineWrapper& other) = default;

KYVEngineWrapper& KYVEngineWrapper::operator=(const KYVEngineWrapper& other) {
  engine_ = other.engine_;
  call_lock_ = other.call_lock_;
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
  if (!status->HookUnknown(object.Get()))
    return StatusPtr();
  return status;
}

bool KYVEngineWrapper::PutStatus(const StatusPtr& status) {
  if (!engine_ || !status)
    return false;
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
  const win::ComPtr<ITalvoraXML> xml = GetXMLInterface();
  if (!xml)
    return false;
  {
    AutoExclusiveAccess guard(GetCallLock());
    last_result_ = xml->ProcessXML(text.Get(), receiver.Get());
  }
  if (win::FAILED(last_result_))
    return false;
  const win::UniqueBstr answer = buffer.GetText();
  const std::optional<std::string> ansi = win::BstrToAnsi(answer.Get());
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
  win::LONG result = 0;
  last_result_ = engine_->DoCommand(text.Get(), &result);
  return result != 0;
}

win::ComPtr<ITalvoraXML> KYVEngineWrapper::GetXMLInterface() const {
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
  return kKYVEngineNamespace;
}
