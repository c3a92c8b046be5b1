#include "script/server/script_object.h"

#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "script/cancel_status.h"
#include "script/script_paths.h"
#include "script/script_program.h"
#include "script/server/symbol_object.h"
#include "shared/process/talvora_status_interface.h"

namespace kyvscript {
namespace {

using win::S_OK;

script::OptionalText ToAnsi(BSTR text) {
  return win::BstrToAnsi(text);
}

HRESULT CopyText(const script::OptionalText& text, BSTR* result) {
  if (!result)
    return win::E_POINTER;
  *result = text ? win::AnsiToBstr(*text) : nullptr;
  return S_OK;
}

bool IsTextEvent(script::ExecutorEvent event) {
  using E = script::ExecutorEvent;
  switch (event) {
    case E::kRetrieveValue:
    case E::kGetMappedPath:
    case E::kLanguage:
    case E::kApplicationPath:
    case E::kNewApplicationPath:
    case E::kSystemPath:
    case E::kNewSystemPath:
    case E::kWindowsPath:
    case E::kNewWindowsPath:
      return true;
    default:
      return false;
  }
}

// The status object's "cancelled" property.
class StatusCancel : public script::CancelStatus {
 public:
  explicit StatusCancel(win::ComPtr<ITalvoraStatus> status) : status_(std::move(status)) {}
  bool GetCancelled(bool& cancelled) override {
    LONG value = 0;
    if (status_->get_Cancelled(&value) != S_OK)
      return false;
    cancelled = value != 0;
    return true;
  }
  void SetCancelled() override { status_->put_Cancelled(1); }

 private:
  win::ComPtr<ITalvoraStatus> status_;
};

}  // namespace

const win::InterfaceEntry* ScriptObject::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<ScriptObject, IScript>(),
      win::InterfaceEntryOf<ScriptObject, win::ISupportErrorInfo>(),
      win::InterfaceEntryOf<ScriptObject, win::IConnectionPointContainer>(),
      win::InterfaceEntryOf<ScriptObject, IScriptEvaluator, IScriptEvaluator2>(),
      win::InterfaceEntryOf<ScriptObject, IScriptEvaluator2>(),
      win::AggregateEntryOf<ScriptObject, win::IMarshal, &ScriptObject::marshaler_>(),
      {}};
  return map;
}

ScriptObject::ScriptObject() {
  AddConnectionPoint(&events_);
}

HRESULT ScriptObject::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

script::EventAnswer ScriptObject::EventFiring::Raise(script::ExecutorEvent event,
                                                     const script::EventArguments& arguments) {
  // One VARIANT per argument, the last first.
  std::vector<win::VARIANT> values(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    win::VARIANT& value = values[arguments.size() - 1 - i];
    win::VariantInit(&value);
    if (auto* text = std::get_if<script::Text>(&arguments[i])) {
      value.vt = win::VT_BSTR;
      value.bstrVal = win::AnsiToBstr(*text);
    } else if (auto* number = std::get_if<int32_t>(&arguments[i])) {
      value.vt = win::VT_I4;
      value.lVal = *number;
    } else {
      ISymbol* symbol = nullptr;
      SymbolObject::Create(std::get<script::Symbol*>(arguments[i]), &symbol);
      value.vt = win::VT_DISPATCH;
      value.pdispVal = symbol;
    }
  }
  const bool text_event = IsTextEvent(event);
  script::EventAnswer answer;
  win::DISPPARAMS params{values.data(), nullptr, static_cast<win::UINT>(values.size()), 0};
  events_.ForEachSink<win::IDispatch>([&](win::IDispatch* sink) {
    win::ScopedVariant result;
    sink->Invoke(static_cast<win::DISPID>(event), win::GUID_NULL, win::LOCALE_USER_DEFAULT,
                 win::DISPATCH_METHOD, &params, result.Get(), nullptr, nullptr);
    const win::VARIANT& value = *result.Get();
    if (value.vt == win::VT_EMPTY)
      return;
    if (text_event) {
      if (value.vt == win::VT_BSTR)
        answer.text = win::BstrToAnsi(value.bstrVal).value_or(std::string());
      return;
    }
    win::ScopedVariant number;
    if (win::VariantChangeType(number.Get(), &value, 0, win::VT_I4) == S_OK)
      answer.number = number.Get()->lVal;
  });
  for (win::VARIANT& value : values)
    win::VariantClear(&value);
  return answer;
}

HRESULT ScriptObject::GetScriptName(BSTR* szScriptName) {
  return CopyText(core_.GetScriptName(), szScriptName);
}

HRESULT ScriptObject::SetScriptName(BSTR strScriptName) {
  core_.SetScriptName(ToAnsi(strScriptName));
  return S_OK;
}

HRESULT ScriptObject::GetExecutor(IUnknown** ppUnknown) {
  if (!ppUnknown)
    return win::E_POINTER;
  *ppUnknown = nullptr;
  return S_OK;
}

HRESULT ScriptObject::SetExecutor(IUnknown* pUnknown) {
  if (!pUnknown)
    return S_OK;
  // Executors of other objects are not served yet: the script keeps raising its events.
  return win::E_NOINTERFACE;
}

HRESULT ScriptObject::UseCompiler(LONG nEnableFlag) {
  core_.UseCompiler(nEnableFlag != 0);
  return S_OK;
}

HRESULT ScriptObject::GetCompilerFolder(BSTR* ppbstrFolderPath) {
  return CopyText(core_.GetEffectiveCompilerFolder(), ppbstrFolderPath);
}

HRESULT ScriptObject::SetCompilerFolder(BSTR bstrFolderPath) {
  core_.SetCompilerFolder(ToAnsi(bstrFolderPath));
  return S_OK;
}

HRESULT ScriptObject::GetScriptFolder(BSTR* ppbstrFolderPath) {
  return CopyText(core_.GetScriptFolder(), ppbstrFolderPath);
}

HRESULT ScriptObject::SetScriptFolder(BSTR bstrFolderPath) {
  core_.SetScriptFolder(ToAnsi(bstrFolderPath));
  return S_OK;
}

HRESULT ScriptObject::GetStatus(IUnknown** ppUnknown) {
  if (!ppUnknown)
    return win::E_POINTER;
  *ppUnknown = status_.Get();
  if (*ppUnknown)
    (*ppUnknown)->AddRef();
  return S_OK;
}

HRESULT ScriptObject::SetStatus(IUnknown* pUnknown) {
  if (!pUnknown) {
    status_.Reset();
    core_.SetStatus(nullptr);
    return S_OK;
  }
  win::ComPtr<ITalvoraStatus> status;
  HRESULT hr = pUnknown->QueryInterface(ITalvoraStatus::kIid,
                                        reinterpret_cast<void**>(status.ReleaseAndGetAddressOf()));
  if (hr != S_OK)
    return hr;
  status_ = pUnknown;
  core_.SetStatus(std::make_shared<StatusCancel>(std::move(status)));
  return S_OK;
}

HRESULT ScriptObject::GetCompiledName(BSTR* pbstrCompiledName) {
  return CopyText(core_.GetCompiledName(), pbstrCompiledName);
}

HRESULT ScriptObject::SetCompiledName(BSTR bstrCompiledName) {
  core_.SetCompiledName(ToAnsi(bstrCompiledName));
  return S_OK;
}

HRESULT ScriptObject::GetRawScriptExtension(BSTR* pbstrExtensionName) {
  return CopyText(std::string(script::kSourceExtension), pbstrExtensionName);
}

HRESULT ScriptObject::GetCompiledScriptExtension(BSTR* pbstrExtensionName) {
  return CopyText(std::string(script::kCompiledExtension), pbstrExtensionName);
}

HRESULT ScriptObject::GetSymbol(BSTR bstrSymbolName, LONG nGlobalFlag, ISymbol** ppSymbol) {
  if (!ppSymbol)
    return win::E_POINTER;
  *ppSymbol = nullptr;
  ReferenceCounterPtr<script::Symbol> symbol =
      core_.GetSymbol(ToAnsi(bstrSymbolName).value_or(std::string()), nGlobalFlag != 0);
  if (!symbol)
    return win::S_FALSE;
  return SymbolObject::Create(symbol.get(), ppSymbol);
}

HRESULT ScriptObject::ReleaseSymbols() {
  core_.ReleaseSymbols();
  return S_OK;
}

HRESULT ScriptObject::Detect() {
  return core_.Detect();
}

HRESULT ScriptObject::Apply(BSTR bstrFunctionName) {
  return core_.Apply(ToAnsi(bstrFunctionName).value_or(std::string()));
}

HRESULT ScriptObject::Store(BSTR bstrFunctionName) {
  return core_.Store(ToAnsi(bstrFunctionName).value_or(std::string()));
}

HRESULT ScriptObject::Validate(BSTR bstrFunctionName) {
  return core_.Validate(ToAnsi(bstrFunctionName).value_or(std::string()));
}

HRESULT ScriptObject::CheckSyntax() {
  return core_.CheckSyntax();
}

HRESULT ScriptObject::DumpSymbols(BSTR bstrFilePath) {
  return core_.DumpSymbols(ToAnsi(bstrFilePath).value_or(std::string()));
}

HRESULT ScriptObject::Cancel() {
  core_.Cancel();
  return S_OK;
}

HRESULT ScriptObject::GetOptions() {
  return core_.GetOptions();
}

HRESULT ScriptObject::GetBreakPoints() {
  core_.GetProgram();
  return win::E_NOTIMPL;
}

HRESULT ScriptObject::get_IsDebugging(LONG* pVal) {
  if (!pVal)
    return win::S_FALSE;
  *pVal = core_.GetDebugging();
  return S_OK;
}

HRESULT ScriptObject::put_IsDebugging(LONG newVal) {
  core_.SetDebugging(newVal);
  return S_OK;
}

HRESULT ScriptObject::FullCompile() {
  return core_.FullCompile();
}

HRESULT ScriptObject::get_IsFullCompiled(LONG* pVal) {
  if (!pVal)
    return win::S_FALSE;
  *pVal = core_.IsFullCompiled() ? 1 : 0;
  return S_OK;
}

HRESULT ScriptObject::InterfaceSupportsErrorInfo(win::REFIID iid) {
  return iid == IScript::kIid ? S_OK : win::S_FALSE;
}

}  // namespace kyvscript
