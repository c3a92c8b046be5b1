#include "script/server/script_object.h"

#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "script/cancel_status.h"
#include "script/script_paths.h"
#include "script/script_program.h"
#include "script/server/com_executor.h"
#include "script/server/symbol_object.h"
#include "shared/process/talvora_status_interface.h"

namespace kyvscript {
namespace {

using win::S_OK;

script::OptionalText ToAnsi(BSTR text) {
  return win::BstrToAnsi(text);
}

std::string Ansi(BSTR text) {
  return win::BstrToAnsi(text).value_or(std::string());
}

HRESULT CopyText(const script::OptionalText& text, BSTR* result) {
  if (!result)
    return win::E_POINTER;
  *result = text ? win::AnsiToBstr(*text) : nullptr;
  return S_OK;
}

// The symbol behind a host's ISymbol: only this server's own symbol objects carry one.
HRESULT TakeSymbol(ISymbol* object, ReferenceCounterPtr<script::Symbol>& symbol) {
  if (!object)
    return win::E_POINTER;
  symbol = SymbolObject::FromInterface(object);
  return symbol ? S_OK : win::E_INVALIDARG;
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
      win::InterfaceEntryOf<ScriptObject, IExecutor>(),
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
  *ppUnknown = executor_.Get();
  if (*ppUnknown)
    (*ppUnknown)->AddRef();
  return S_OK;
}

HRESULT ScriptObject::SetExecutor(IUnknown* pUnknown) {
  if (!pUnknown) {
    executor_.Reset();
    core_.SetExternalExecutor(nullptr);
    return S_OK;
  }
  win::ComPtr<IExecutor> executor;
  HRESULT hr = pUnknown->QueryInterface(IExecutor::kIid, executor.ReleaseAndGetVoidAddressOf());
  if (hr != S_OK)
    return hr;
  executor_ = pUnknown;
  core_.SetExternalExecutor(std::make_shared<ComExecutor>(std::move(executor)));
  return S_OK;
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

HRESULT ScriptObject::StoreKey(BSTR bstrKeyPath) {
  return firing_.StoreKey(Ansi(bstrKeyPath));
}

HRESULT ScriptObject::Detect(BSTR bstrFileName, BSTR bstrKeyPath) {
  return firing_.Detect(Ansi(bstrFileName), Ansi(bstrKeyPath));
}

HRESULT ScriptObject::Option(BSTR bstrOption,
                             BSTR bstrStoreFunction,
                             BSTR bstrApplyFunction,
                             BSTR bstrValidateFunction) {
  return firing_.Option(Ansi(bstrOption), Ansi(bstrStoreFunction), Ansi(bstrApplyFunction),
                        Ansi(bstrValidateFunction));
}

HRESULT ScriptObject::StoreValue(BSTR bstrKeyPath, BSTR bstrValueName) {
  return firing_.StoreValue(Ansi(bstrKeyPath), Ansi(bstrValueName));
}

HRESULT ScriptObject::StoreMappedValue(BSTR bstrKeyPath, BSTR bstrValuePath, BSTR bstrDelimiter) {
  return firing_.StoreMappedValue(Ansi(bstrKeyPath), Ansi(bstrValuePath), Ansi(bstrDelimiter));
}

HRESULT ScriptObject::StoreDirectory(BSTR bstrFolderPath) {
  return firing_.StoreDirectory(Ansi(bstrFolderPath));
}

HRESULT ScriptObject::StoreFile(BSTR bstrFileName) {
  return firing_.StoreFile(Ansi(bstrFileName));
}

HRESULT ScriptObject::StoreSubKeys(BSTR bstrSubKeysPath) {
  return firing_.StoreSubKeys(Ansi(bstrSubKeysPath));
}

HRESULT ScriptObject::RetrieveValue(BSTR bstrKeyPath,
                                    BSTR bstrValueName,
                                    LONG nFlags,
                                    BSTR* pbstrReturnedValue) {
  if (!pbstrReturnedValue)
    return win::E_POINTER;
  script::TextAnswer value;
  firing_.RetrieveValue(Ansi(bstrKeyPath), Ansi(bstrValueName), nFlags, value);
  *pbstrReturnedValue = value ? win::AnsiToBstr(*value) : nullptr;
  return win::S_OK;
}

HRESULT ScriptObject::ApplyKey(BSTR bstrOldKeyPath, BSTR bstrNewKeyPath) {
  return firing_.ApplyKey(Ansi(bstrOldKeyPath), Ansi(bstrNewKeyPath));
}

HRESULT ScriptObject::ApplyValue(BSTR bstrKeyPath,
                                 BSTR bstrValueName,
                                 BSTR bstrNewKeyPath,
                                 BSTR bstrNewValueName) {
  return firing_.ApplyValue(Ansi(bstrKeyPath), Ansi(bstrValueName), Ansi(bstrNewKeyPath),
                            Ansi(bstrNewValueName));
}

HRESULT ScriptObject::ApplyMappedValue(BSTR bstrKeyPath,
                                       BSTR bstrValueName,
                                       BSTR bstrNewKeyPath,
                                       BSTR bstrNewValueName,
                                       LONG nShortPathFlag,
                                       BSTR bstrDelimiters) {
  return firing_.ApplyMappedValue(Ansi(bstrKeyPath), Ansi(bstrValueName), Ansi(bstrNewKeyPath),
                                  Ansi(bstrNewValueName), nShortPathFlag, Ansi(bstrDelimiters));
}

HRESULT ScriptObject::ApplySubKeys(BSTR bstrKeyPath, BSTR bstrNewKeyPath) {
  return firing_.ApplySubKeys(Ansi(bstrKeyPath), Ansi(bstrNewKeyPath));
}

HRESULT ScriptObject::ApplyFile(BSTR bstrFileName, BSTR bstrNewFileName, LONG nFlags) {
  return firing_.ApplyFile(Ansi(bstrFileName), Ansi(bstrNewFileName), nFlags);
}

HRESULT ScriptObject::ApplyDirectory(BSTR bstrFolderPath, BSTR bstrNewFolderPath, LONG nFlags) {
  return firing_.ApplyDirectory(Ansi(bstrFolderPath), Ansi(bstrNewFolderPath), nFlags);
}

HRESULT ScriptObject::MapPath(BSTR bstrOldPath, BSTR bstrNewPath) {
  return firing_.MapPath(Ansi(bstrOldPath), Ansi(bstrNewPath));
}

HRESULT ScriptObject::GetMappedPath(BSTR bstrOldPath,
                                    BSTR bstrDelimiters,
                                    BSTR* pbstrReturnedValue) {
  if (!pbstrReturnedValue)
    return win::E_POINTER;
  script::TextAnswer value;
  firing_.GetMappedPath(Ansi(bstrOldPath), Ansi(bstrDelimiters), value);
  *pbstrReturnedValue = value ? win::AnsiToBstr(*value) : nullptr;
  return win::S_OK;
}

HRESULT ScriptObject::Languages(BSTR bstrLanguages) {
  return firing_.Languages(Ansi(bstrLanguages));
}

HRESULT ScriptObject::Language(BSTR* pbstrReturnedValue) {
  if (!pbstrReturnedValue)
    return win::E_POINTER;
  script::TextAnswer value;
  firing_.Language(value);
  *pbstrReturnedValue = value ? win::AnsiToBstr(*value) : nullptr;
  return win::S_OK;
}

HRESULT ScriptObject::Message(BSTR bstrMessage) {
  return firing_.Message(Ansi(bstrMessage));
}

HRESULT ScriptObject::SetKey(BSTR bstrKeyPath) {
  return firing_.SetKey(Ansi(bstrKeyPath));
}

HRESULT ScriptObject::SetValue(BSTR bstrKeyPath,
                               BSTR bstrValueName,
                               BSTR bstrValue,
                               LONG nRegistryValueType) {
  return firing_.SetValue(Ansi(bstrKeyPath), Ansi(bstrValueName), Ansi(bstrValue),
                          nRegistryValueType);
}

HRESULT ScriptObject::KeyExists(BSTR bstrKeyPath, LONG nFlags) {
  return firing_.KeyExists(Ansi(bstrKeyPath), nFlags);
}

HRESULT ScriptObject::ValueExists(BSTR bstrKeyPath, BSTR bstrValueName, LONG nFlags) {
  return firing_.ValueExists(Ansi(bstrKeyPath), Ansi(bstrValueName), nFlags);
}

HRESULT ScriptObject::FileExists(BSTR bstrFileName, LONG nFlags) {
  return firing_.FileExists(Ansi(bstrFileName), nFlags);
}

HRESULT ScriptObject::DirectoryExists(BSTR bstrFolderPath, LONG nFlags) {
  return firing_.DirectoryExists(Ansi(bstrFolderPath), nFlags);
}

HRESULT ScriptObject::GetPlatform(LONG nFlags, LONG* pnOSPlatform) {
  if (!pnOSPlatform)
    return win::E_POINTER;
  int32_t platform = 0;
  firing_.GetPlatform(nFlags, platform);
  *pnOSPlatform = platform;
  return win::S_OK;
}

HRESULT ScriptObject::BeginEnum(ISymbol* pSymbol, BSTR bstrPath, LONG nFlags) {
  ReferenceCounterPtr<script::Symbol> symbol;
  const HRESULT hr = TakeSymbol(pSymbol, symbol);
  return hr == win::S_OK ? firing_.BeginEnum(symbol.get(), Ansi(bstrPath), nFlags) : hr;
}

HRESULT ScriptObject::EnumKey(ISymbol* pSymbol) {
  ReferenceCounterPtr<script::Symbol> symbol;
  const HRESULT hr = TakeSymbol(pSymbol, symbol);
  return hr == win::S_OK ? firing_.EnumKey(symbol.get()) : hr;
}

HRESULT ScriptObject::EnumValue(ISymbol* pSymbol) {
  ReferenceCounterPtr<script::Symbol> symbol;
  const HRESULT hr = TakeSymbol(pSymbol, symbol);
  return hr == win::S_OK ? firing_.EnumValue(symbol.get()) : hr;
}

HRESULT ScriptObject::EnumFiles(ISymbol* pSymbol) {
  ReferenceCounterPtr<script::Symbol> symbol;
  const HRESULT hr = TakeSymbol(pSymbol, symbol);
  return hr == win::S_OK ? firing_.EnumFiles(symbol.get()) : hr;
}

HRESULT ScriptObject::EnumDirectories(ISymbol* pSymbol) {
  ReferenceCounterPtr<script::Symbol> symbol;
  const HRESULT hr = TakeSymbol(pSymbol, symbol);
  return hr == win::S_OK ? firing_.EnumDirectories(symbol.get()) : hr;
}

HRESULT ScriptObject::Execute(BSTR bstrPath, BSTR bstrParameters, LONG nFlags) {
  return firing_.Execute(Ansi(bstrPath), Ansi(bstrParameters), nFlags);
}

HRESULT ScriptObject::DeleteKey(BSTR bstrKeyPath) {
  return firing_.DeleteKey(Ansi(bstrKeyPath));
}

HRESULT ScriptObject::DeleteValue(BSTR bstrKeyPath, BSTR bstrValueName) {
  return firing_.DeleteValue(Ansi(bstrKeyPath), Ansi(bstrValueName));
}

HRESULT ScriptObject::DocExt(BSTR bstrApplication, BSTR bstrExtension) {
  return firing_.DocExt(Ansi(bstrApplication), Ansi(bstrExtension));
}

HRESULT ScriptObject::Register(BSTR bstrPath) {
  return firing_.Register(Ansi(bstrPath));
}

HRESULT ScriptObject::Print(BSTR bstrMessage, LONG nLogLevel) {
  return firing_.Print(Ansi(bstrMessage), nLogLevel);
}

HRESULT ScriptObject::PrintException(BSTR bstrMessage, LONG nLogLevel) {
  return firing_.PrintException(Ansi(bstrMessage), nLogLevel);
}

HRESULT ScriptObject::HandleSyntaxError(LONG nErrorCode, LONG nLineNumber, BSTR bstrScriptPath) {
  return firing_.HandleSyntaxError(nErrorCode, nLineNumber, Ansi(bstrScriptPath));
}

HRESULT ScriptObject::HandleRunTimeError(LONG nErrorCode, BSTR bstrInformation) {
  return firing_.HandleRunTimeError(nErrorCode, Ansi(bstrInformation));
}

HRESULT ScriptObject::ApplicationPath(BSTR* pbstrPath) {
  if (!pbstrPath)
    return win::E_POINTER;
  script::TextAnswer value;
  firing_.ApplicationPath(value);
  *pbstrPath = value ? win::AnsiToBstr(*value) : nullptr;
  return win::S_OK;
}

HRESULT ScriptObject::NewApplicationPath(BSTR* pbstrPath) {
  if (!pbstrPath)
    return win::E_POINTER;
  script::TextAnswer value;
  firing_.NewApplicationPath(value);
  *pbstrPath = value ? win::AnsiToBstr(*value) : nullptr;
  return win::S_OK;
}

HRESULT ScriptObject::SystemPath(BSTR* pbstrPath) {
  if (!pbstrPath)
    return win::E_POINTER;
  script::TextAnswer value;
  firing_.SystemPath(value);
  *pbstrPath = value ? win::AnsiToBstr(*value) : nullptr;
  return win::S_OK;
}

HRESULT ScriptObject::NewSystemPath(BSTR* pbstrPath) {
  if (!pbstrPath)
    return win::E_POINTER;
  script::TextAnswer value;
  firing_.NewSystemPath(value);
  *pbstrPath = value ? win::AnsiToBstr(*value) : nullptr;
  return win::S_OK;
}

HRESULT ScriptObject::WindowsPath(BSTR* pbstrPath) {
  if (!pbstrPath)
    return win::E_POINTER;
  script::TextAnswer value;
  firing_.WindowsPath(value);
  *pbstrPath = value ? win::AnsiToBstr(*value) : nullptr;
  return win::S_OK;
}

HRESULT ScriptObject::NewWindowsPath(BSTR* pbstrPath) {
  if (!pbstrPath)
    return win::E_POINTER;
  script::TextAnswer value;
  firing_.NewWindowsPath(value);
  *pbstrPath = value ? win::AnsiToBstr(*value) : nullptr;
  return win::S_OK;
}

HRESULT ScriptObject::ApplyMappedKey(BSTR bstrOldKeyPath,
                                     BSTR bstrNewKeyPath,
                                     LONG nShortPathFlag,
                                     BSTR bstrDelimiters) {
  return firing_.ApplyMappedKey(Ansi(bstrOldKeyPath), Ansi(bstrNewKeyPath), nShortPathFlag,
                                Ansi(bstrDelimiters));
}

HRESULT ScriptObject::ApplyMappedSubKeys(BSTR bstrKeyPath,
                                         BSTR bstrNewKeyPath,
                                         LONG nShortPathFlag,
                                         BSTR bstrDelimiters) {
  return firing_.ApplyMappedSubKeys(Ansi(bstrKeyPath), Ansi(bstrNewKeyPath), nShortPathFlag,
                                    Ansi(bstrDelimiters));
}

HRESULT ScriptObject::StoreMappedKey(BSTR bstrKeyPath, BSTR bstrDelimiters) {
  return firing_.StoreMappedKey(Ansi(bstrKeyPath), Ansi(bstrDelimiters));
}

HRESULT ScriptObject::StoreMappedSubKeys(BSTR bstrSubKeysPath, BSTR bstrDelimiters) {
  return firing_.StoreMappedSubKeys(Ansi(bstrSubKeysPath), Ansi(bstrDelimiters));
}

HRESULT ScriptObject::SendDebugInfo(BSTR bstrFile, LONG nLine, LONG dwFlags) {
  return firing_.SendDebugInfo(Ansi(bstrFile), nLine, dwFlags);
}

HRESULT ScriptObject::InterfaceSupportsErrorInfo(win::REFIID iid) {
  return iid == IScript::kIid ? S_OK : win::S_FALSE;
}

}  // namespace kyvscript
